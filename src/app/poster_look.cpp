#include "poster_look.h"

#include <algorithm>
#include <cmath>

#include "pipeline/smallest_area.h"
#include "pipeline/smoothing.h"

namespace kamiro {

int startingSmoothReach(int width, int height) {
    const double megapixels = static_cast<double>(width) * height / 1e6;
    const auto reach = static_cast<int>(std::lround(megapixels / 4));
    return std::clamp(reach, kSmoothReachMin, kSmoothReachMax);
}

int startingMinArea(int width, int height) {
    const double wanted = static_cast<double>(width) * height / 40000;
    // The steps of 1, 2, 5 times a power of ten; the nearest is the one of the smallest ratio.
    int best = kMinAreaMin;
    for (int decade = 1; decade <= kMinAreaMax; decade *= 10) {
        for (const int step : {1, 2, 5}) {
            const int value = step * decade;
            if (value < kMinAreaMin || value > kMinAreaMax) {
                continue;
            }
            if (std::abs(std::log(value / wanted)) < std::abs(std::log(best / wanted))) {
                best = value;
            }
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
