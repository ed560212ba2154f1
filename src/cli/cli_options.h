#pragma once
// What the command line was asked to do, and how its options become a run's settings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/run.h"
#include "vector/outline.h"

namespace kamiro::cli {

struct CliOptions {
    std::vector<std::string> pictures;
    std::optional<std::string> output;      // -o OUT, one picture only
    std::vector<std::string> batchFolders;  // --batch SOURCE [OUTPUT]
    int colors = 32;
    bool greyscale = false;
    bool keepIsolatedPixels = false;
    bool solidBackground = false;
    std::optional<int> mosaic;
    bool noOutline = false;
    bool antialias = false;
    RgbValue outlineColor = kBlack;
    RgbValue backgroundColor = kWhite;
    bool bmp = false;
    bool palette = false;  // indexed PNG files where the colours fit a palette
    bool force = false;
    bool quiet = false;
    int jobs = 1;  // pictures of a batch at work at once; the command line defaults it to the cores
    bool stopOnError = false;                  // stop at the first picture that fails
    std::optional<std::uint64_t> memoryLimit;  // bytes the pictures at work may take together
    bool svg = false;                          // vector results: SVG
    bool pdf = false;                          // vector results: PDF
    vector::TraceMode trace = vector::TraceMode::Smooth;
    int dpi = 0;              // vector size: 0 is a pixel a px (SVG) or a point (PDF)
    bool noUnderlay = false;  // no rectangle of the commonest colour under the vector's layers
    int smooth = 0;           // the smoothing's reach, 0 for none
    int minArea = 0;          // the smallest area, 0 for none
    int outlineWidth = 1;
    // The palette roads (palette_options.h).
    bool colorsGiven = false;  // --colors was on the command line
    bool bestColors = false;
    std::optional<std::string> colorsFrom;
    std::vector<NamedColour> fileColours;  // read from colorsFrom
    std::vector<RgbValue> keepColors;
    bool separations = false;    // a proof and a plate per colour instead of the vector poster
    std::optional<double> trap;  // points each plate grows under darker colours (--trap)
};

// The window's rules applied to the options: Greyscale has no effect with 2 or 4 colours, and
// Solid Background unchecks Greyscale. Vector results are traced before softening, so a run for
// them does not soften.
RunSettings runSettingsFrom(const CliOptions& options);

// "RRGGBB" (hex, any case, optional leading '#') as an RGB value; nullopt when malformed.
std::optional<RgbValue> parseHexColor(const std::string& text);

}  // namespace kamiro::cli
