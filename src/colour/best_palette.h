#pragma once
// The best palette for the eye: k-means over the picture's colour histogram in DIN99 (CIELAB
// compressed so that its distances follow CIEDE2000), seeded with the octree's palette, so that
// the mean difference between poster and picture is small.

#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/palette.h"

namespace kamiro {

// The seeds of a palette of size colours with kept colours in it: the kept colours (each once,
// at most size of them) first, then the octree's colours (each once), leaving out for each kept
// colour the octree colour nearest to it in CIELAB, which it stands in for.
std::vector<RgbValue> withKeptColours(const LogicalPalette& octree,
                                      const std::vector<RgbValue>& kept, int size);

// At most size colours for a 24-bit picture, from seeds (as withKeptColours makes them) whose
// first fixedCount colours stay as they are. The same picture and seeds give the same colours on
// any number of cores.
std::vector<RgbValue> bestPalette(const Bitmap& picture, const std::vector<RgbValue>& seeds,
                                  int fixedCount);

}  // namespace kamiro
