#pragma once
// Small pictures written to a temporary folder for the window to open, and the run the command
// line makes of them, to compare the window's results with.

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "pipeline/run.h"

namespace kamiro::test {

// Colour blocks with a few stray pixels, so every pass has something to do.
inline Bitmap makePicture(int width, int height, int seed = 0) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            const int block = (x / 7 + y / 5 + seed) % 5;
            auto level = static_cast<std::uint8_t>(40 + 45 * block);
            if ((x * 31 + y * 17 + seed) % 23 == 0) {
                level = static_cast<std::uint8_t>(255 - level);
            }
            storePixel(row + 3 * x, rgb(level, static_cast<std::uint8_t>(x * 255 / width),
                                        static_cast<std::uint8_t>(y * 255 / height)));
        }
    }
    return picture;
}

inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline bool sameBitmaps(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.pixelFormat() != b.pixelFormat()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        if (!std::equal(a.rowSpan(y).begin(), a.rowSpan(y).end(), b.rowSpan(y).begin())) {
            return false;
        }
    }
    return true;
}

// The picture at path as the command line posterizes it.
inline Bitmap referenceRun(const std::string& path, const RunSettings& settings) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = loadPicture(path);
    Bitmap view = objects.loadedBitmap.clone();
    RunObserver quiet;
    posterizeIntoView(objects, view, settings, quiet);
    return view;
}

class TempFolder {
  public:
    std::string path() const { return dir_.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

  private:
    QTemporaryDir dir_;
};

}  // namespace kamiro::test
