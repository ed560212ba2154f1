/*
 * Maps parsed options onto the run's settings, mostly by copying with a few rules, and reads hex
 * colours. Neither function prints anything: the mapping takes its values as already checked, and
 * a malformed colour comes back as nullopt for the caller to word.
 */
#include "cli/cli_options.h"

#include <cctype>

#include "cli/result_format.h"

namespace kamiro::cli {

RunSettings runSettingsFrom(const CliOptions& options) {
    RunSettings s;
    s.colors = options.colors;
    s.greyscaleEnabled = options.colors >= 8;
    s.greyscaleChecked = options.greyscale && !options.solidBackground;
    s.removeIsolatedPixels = !options.keepIsolatedPixels;
    s.solidBackground = options.solidBackground;
    s.mosaic = options.mosaic.has_value();
    // Without a mosaic the size still gets 5, so the mosaic flag and not tileSize tells whether
    // tiles were asked for.
    s.tileSize = options.mosaic.value_or(5);
    s.noOutline = options.noOutline;
    s.antialias = options.antialias && !tracesVectors(options);
    s.outlineColor = options.outlineColor;
    s.backgroundColor = options.backgroundColor;
    s.smoothReach = options.smooth;
    s.minArea = options.minArea;
    s.outlineWidth = options.outlineWidth;
    s.palette = {options.bestColors, options.fileColours, options.colorsGiven, options.keepColors};
    return s;
}

std::optional<RgbValue> parseHexColor(const std::string& text) {
    std::string hex = text;
    if (!hex.empty() && hex.front() == '#') {
        hex.erase(0, 1);
    }
    if (hex.size() != 6) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        // Shifts in one digit at a time: "1F" gives 1, then 1 * 16 + 15 = 31. Six digits fill 24
        // bits, so value cannot overflow.
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::tolower(c) - 'a' + 10);
    }
    // RRGGBB as written by people; RGB values keep red in the low byte.
    return rgb(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value));
}

}  // namespace kamiro::cli
