#pragma once
// The palette roads beside the octree: the best palette for the eye, a palette of the user's own
// colours (read from a file), and colours the computed palette must keep. Each is a function from
// the picture and these settings to a list of colours; every pixel then takes the nearest of them
// (nearest_colour_map.h). With none of them asked for, the run takes the octree's road as it
// always has.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/palette.h"

namespace kamiro {

// A colour of a palette file, with its name there (empty when it has none).
struct NamedColour {
    RgbValue color = kBlack;
    std::string name;
    friend bool operator==(const NamedColour&, const NamedColour&) = default;
};

struct PaletteRoad {
    // The palette is chosen for the eye (k-means in DIN99) instead of by the octree, for 8 to
    // 256 colours; 2 and 4 colours keep their fixed palettes.
    bool best = false;
    // The user's own colours: when given, every pixel takes the nearest of them by CIEDE2000, for
    // any colour count.
    std::vector<NamedColour> fileColours;
    // Whether the run's colour count limits the file colours (the count was asked for): when the
    // file holds more, the ones with the smallest total error are chosen.
    bool fileColoursLimited = false;
    // Colours put into the computed palette (octree or best), for 8 to 256 colours.
    std::vector<RgbValue> keptColours;

    friend bool operator==(const PaletteRoad&, const PaletteRoad&) = default;
};

// Whether a run to colors colours takes a palette road rather than the octree's reduction.
bool takesPaletteRoad(const PaletteRoad& road, int colors);

// The colours of the road for the picture, a 24-bit bitmap. octree is the octree's palette of
// the picture at the run's size (the seeds of the best palette, the base for kept colours); it is
// not looked at for file colours.
std::vector<RgbValue> paletteOfRoad(const Bitmap& picture, const PaletteRoad& road, int colors,
                                    const LogicalPalette& octree);

// The picture reduced by the road into target (a 24-bit bitmap of its size; the picture itself
// is allowed): every pixel takes the colour of its nearest palette entry, in row bands.
void reduceByRoad(const Bitmap& picture, Bitmap& target, const PaletteRoad& road,
                  const std::vector<RgbValue>& palette);

}  // namespace kamiro
