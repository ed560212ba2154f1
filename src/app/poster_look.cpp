#include "poster_look.h"

#include <algorithm>
#include <cmath>

#include "pipeline/smallest_area.h"
#include "pipeline/smoothing.h"

namespace kamiro {

int startingSmoothReach(int width, int height) {
    const double megapixels = static_cast<double>(width) * height / 1e6;
    const auto reach = static_cast<int>(std::lround(std::cbrt(megapixels)));
    return std::clamp(reach, kSmoothReachMin, kSmoothReachMax);
}

int startingMinArea(int width, int height) {
    const double pixels = static_cast<double>(width) * height;
    const double wanted = 16 * std::cbrt(pixels / 300000);
    // The nearest power of two is the one of the smallest ratio to the wanted area.
    int best = kMinAreaMin;
    for (int value = kMinAreaMin; value <= kMinAreaMax; value *= 2) {
        if (std::abs(std::log(value / wanted)) < std::abs(std::log(best / wanted))) {
            best = value;
        }
    }
    return best;
}

std::string posterLookText(const RunSettings& settings, std::int64_t areasMerged,
                           const std::string& paletteFileName) {
    std::string text;
    // Appended piece by piece: GCC 12 warns falsely of a string literal plus a temporary.
    if (settings.minArea > 0) {
        text.append(" ").append(std::to_string(areasMerged)).append(" Areas merged.");
    }
    if (takesPaletteRoad(settings.palette, settings.colors)) {
        text.append(" Palette: ")
            .append(settings.palette.fileColours.empty() ? "best colours" : paletteFileName)
            .append(".");
    }
    return text;
}

}  // namespace kamiro
