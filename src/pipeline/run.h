#pragma once
// One posterize run: the reduction, the pixel passes, the view and, in a batch, the PNG file.
//
// The run reads each setting at the moment it needs it, through RunHost::settings(), so a window
// whose controls change while the run lets pending work run is followed as it changes. Status
// texts and the points where pending work may run are reported through the same host.
//
// What stays with the caller: the wait cursor, keeping the run from being entered again while it
// lets pending work run, enabling Save after a run that returned normally, and, in a batch,
// releasing the run objects once the run has returned or thrown.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour/indexed_image.h"
#include "colour/quantized_ahead.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/finish_rows.h"
#include "platform/palette.h"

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
    // The solid background rule changed the background colour (it equalled the outline colour);
    // later runs are to use the new one.
    virtual void setBackgroundColor(RgbValue color) = 0;
    virtual void showStatus(const std::string& text) = 0;
    // In a batch: the view is about to be written to path; text is the saving notice the status
    // shows. Hosts that act on the notice override this instead of reading the status text.
    virtual void showSavingStatus(const std::string& text, const std::string& /*path*/) {
        showStatus(text);
    }
    // Where the window lets pending events run (after each column of the vertical isolated-pixel
    // pass and once before the finishing steps); nothing for the command line.
    virtual void letPendingWorkRun() {}
    // Whether letPendingWorkRun lets anything run; hosts that override it say so here. Without,
    // the run takes the forms of its passes that have no points to stop at.
    virtual bool letsPendingWorkRun() const { return false; }
    // In a batch: the view is about to be written (the window repaints it here).
    virtual void repaintView() {}
    // In a batch: writes the finished view as the PNG file at path.
    virtual void writeBatchPng(const Bitmap& view, const std::string& path) = 0;
    // True for a host that neither shows nor looks at the view before it is written (the command
    // line): the run then hands it streamBatchPng(view, path, finishRows) while the last steps
    // (outlines, softening, frame) are still to be done, and the writer finishes the rows as it
    // reads them, so the two overlap.
    virtual bool writesWhileFinishing() const { return false; }
    virtual void streamBatchPng(const Bitmap& view, const std::string& path,
                                const FinishRowsThrough& finishRows) {
        finishRows(view.height() - 1);
        writeBatchPng(view, path);
    }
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

// The size of the palette the run's quantizer makes for a colour count; 0 when the run does not
// quantize (2 and 4 colours use fixed palettes; other counts fail in the run).
int quantizedPaletteSize(int colors);

// The objects that live from one Open to the next.
struct RunObjects {
    std::unique_ptr<IndexedImage> reducerImage;
    Bitmap loadedBitmap;
    Bitmap resultBitmap;
    // The palettes the quantizer made of loadedBitmap, by size: while the picture stays as
    // loaded (the window), a later run to as many colours takes its palette from here.
    std::map<int, LogicalPalette> quantizedPalettes;
    // What was learned of loadedBitmap while it was read, for the run that follows, which keeps
    // its palette above and its first colours below.
    std::optional<QuantizedAhead> learnedAhead;
    // The first colour of every colour cell of loadedBitmap in walk order, once learned (empty
    // until then): with a kept palette, a run reduces the picture row by row straight into its
    // result instead of quantizing, mapping to indices and drawing them back.
    std::vector<std::uint32_t> firstColours;
};

struct RunReport {
    std::int32_t milliseconds = 0;  // tick difference modulo 2^32, read as signed
    int removedPixels = 0;
};

// The run of a picture, always from objects.loadedBitmap. currentFile names the picture for the
// status texts (the part after its last '/'); outputFile is set in a batch, and the finished view
// is then written there through the host. The view receives the result (an empty result leaves
// it as it was) and is then softened and framed; it should have the picture's size, as the
// window's view has after Open. Afterwards objects.resultBitmap holds the result without
// softening and frame. A caller that passes objects.loadedBitmap itself as the view (the command
// line, which needs neither afterwards) saves a picture's worth of memory: the result then takes
// over the picture's memory and hands it on to the view, and objects.resultBitmap ends empty.
// The view ends with the picture's transparency mark, except a mark of the outline colour when
// the run drew outlines.
//
// An exception from the reduction or the passes still lets the view's finishing steps run (the
// view, its softening and frame), then passes on without the final status text; the batch's PNG
// file is written only after a run that went through, so a failed run never leaves a file. An
// exception in a finishing step skips the steps after it. A missing reducer image is refused at
// once. With a host that writes while finishing, the loaded bitmap as the view and an output
// file, the outlines are drawn by the writer as it goes, and the status texts, the file and the
// view come out the same.
RunReport posterize(RunObjects& objects, Bitmap& view, RunHost& host,
                    const std::string& currentFile, const std::string* outputFile = nullptr);

}  // namespace kamiro
