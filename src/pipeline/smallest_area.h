#pragma once
// The smallest area: once the colours are final, every area of one colour (4-connected) smaller
// than a given number of pixels takes the colour of a neighbouring area, so that a large poster
// does not fall apart into specks.

#include <cstdint>

#include "platform/bitmap.h"

namespace kamiro {

inline constexpr int kMinAreaMin = 2;
inline constexpr int kMinAreaMax = 100000;

// Merges the areas of poster (24 bits) under minArea pixels (kMinAreaMin..kMinAreaMax), smallest
// first (on equal size the one whose first pixel comes first, row by row), each into the
// neighbouring area nearest in colour, on a tie the one sharing the longest border with it, then
// the one whose first pixel comes first. An area that grows by a merge and is still too small
// takes its turn again, until no area is under minArea; a picture of one colour stays as it is.
// Returns the number of areas merged. The result is the same whatever the number of cores.
std::int64_t mergeSmallAreas(Bitmap& poster, int minArea);

}  // namespace kamiro
