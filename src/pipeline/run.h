#pragma once
// One posterize run: the reduction, the pixel passes, the view and, in a batch, the PNG file.
//
// The run reads each setting at the moment it needs it, through RunHost::settings(), so a window
// whose controls change while a batch runs is followed as it changes. Status texts and the points
// where pending work may run are reported through the same host.

#include <cstdint>
#include <memory>
#include <string>

#include "colour/indexed_image.h"
#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro {

struct RunSettings {
    int colors = 32;  // 2, 4, 8, 16, 32, 64, 128 or 256
    bool greyscaleEnabled = true;
    bool greyscaleChecked = false;
    bool removeIsolatedPixels = true;
    bool solidBackground = false;
    bool mosaic = false;
    int tileSize = 5;  // 2..99
    bool noOutline = false;
    bool antialias = false;
    RgbValue outlineColor = kBlack;
    RgbValue backgroundColor = kWhite;
};

class RunHost {
public:
    virtual ~RunHost() = default;
    // The settings as they stand now; called again at every point the run reads one.
    virtual RunSettings settings() = 0;
    // The solid background rule may change the background colour for later runs.
    virtual void setBackgroundColor(RgbValue color) = 0;
    virtual void showStatus(const std::string& text) = 0;
    // Where the window lets pending events run (after each column of the vertical isolated-pixel
    // pass and once before the finishing steps); nothing for the command line.
    virtual void letPendingWorkRun() {}
    // In a batch: the view is about to be written (the window repaints it here).
    virtual void repaintView() {}
    // In a batch: writes the finished view as the PNG file at path.
    virtual void writeBatchPng(const Bitmap& view, const std::string& path) = 0;
};

// A host with fixed settings, for the command line and tests.
class FixedRunHost : public RunHost {
public:
    explicit FixedRunHost(RunSettings settings) : settings_(settings) {}
    RunSettings settings() override { return settings_; }
    void setBackgroundColor(RgbValue color) override { settings_.backgroundColor = color; }
    void showStatus(const std::string& text) override { lastStatus_ = text; }
    void writeBatchPng(const Bitmap&, const std::string&) override {}
    const std::string& lastStatus() const { return lastStatus_; }
    RunSettings& mutableSettings() { return settings_; }

private:
    RunSettings settings_;
    std::string lastStatus_;
};

// The objects that live from one Open to the next.
struct RunObjects {
    std::unique_ptr<IndexedImage> reducerImage;
    Bitmap loadedBitmap;
    Bitmap resultBitmap;
};

struct RunReport {
    std::int32_t milliseconds = 0;
    int removedPixels = 0;
};

// The run of a picture. currentFile names the picture for the status texts; outputFile is set
// in a batch (the finished view is then written there through the host). The view receives the
// result; it should have the picture's size (the window's view does, after Open). Exceptions
// from the body still let the finishing steps run, then pass on.
RunReport posterize(RunObjects& objects, Bitmap& view, RunHost& host, const std::string& currentFile,
                    const std::string* outputFile = nullptr);

}  // namespace kamiro
