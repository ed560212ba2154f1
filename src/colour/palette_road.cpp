/*
 * Decides whether a run leaves the octree's reduction, builds the colour list for that case and
 * maps the pixels onto it. File colours win over the other two settings. Without them the octree's
 * palette, with the kept colours worked in, is either the result or the seeds for bestPalette.
 * reduceByRoad needs the same road the palette was built with, since the road also picks the
 * colour measure.
 */
#include "palette_road.h"

#include <algorithm>

#include "best_palette.h"
#include "file_colour_choice.h"
#include "nearest_colour_map.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

// The kept colours that make it into a palette of size colours: each once, at most size.
int keptCount(const std::vector<RgbValue>& kept, int size) {
    // Repeats count once: red, red, blue with size 8 gives 2.
    std::vector<RgbValue> distinct;
    for (const RgbValue c : kept) {
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) {
            distinct.push_back(c);
        }
    }
    return std::min(static_cast<int>(distinct.size()), size);
}

std::vector<RgbValue> fileRoadPalette(const Bitmap& picture, const PaletteRoad& road, int colors) {
    std::vector<RgbValue> all;
    for (const NamedColour& c : road.fileColours) {
        all.push_back(c.color);
    }
    // A count of 16 with 12 file colours returns all 12, in file order, so the palette can be
    // shorter than colors.
    if (!road.fileColoursLimited || colors >= static_cast<int>(all.size())) {
        return all;
    }
    std::vector<RgbValue> chosen;
    // The choice comes back as indexes into all.
    for (const int i : chooseFileColours(picture, all, colors)) {
        chosen.push_back(all[static_cast<std::size_t>(i)]);
    }
    return chosen;
}

}  // namespace

bool takesPaletteRoad(const PaletteRoad& road, int colors) {
    // File colours apply at any count; the other settings are ignored below 8 colours.
    return !road.fileColours.empty() || (colors >= 8 && (road.best || !road.keptColours.empty()));
}

std::vector<RgbValue> paletteOfRoad(const Bitmap& picture, const PaletteRoad& road, int colors,
                                    const LogicalPalette& octree) {
    if (!road.fileColours.empty()) {
        return fileRoadPalette(picture, road, colors);
    }
    std::vector<RgbValue> seeds = withKeptColours(octree, road.keptColours, colors);
    if (!road.best) {
        return seeds;
    }
    return bestPalette(picture, seeds, keptCount(road.keptColours, colors));
}

void reduceByRoad(const Bitmap& picture, Bitmap& target, const PaletteRoad& road,
                  const std::vector<RgbValue>& palette) {
    // Only an empty picture has no colours to choose from.
    if (palette.empty()) {
        return;
    }
    const NearestColourMap map(
        palette, road.fileColours.empty() ? ColourMeasure::Din99 : ColourMeasure::Ciede2000);
    forEachRowBand(picture.height(),
                   [&](int first, int end) { map.mapRows(picture, target, first, end); });
}

}  // namespace kamiro
