#pragma once
// The choice among the user's own colours when the file holds more than the run may use.

#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro {

// The indices (ascending) of count of colours that serve the picture best: the smallest total
// CIEDE2000 between each pixel and its nearest chosen colour, counted on the picture's colour
// histogram. Chosen greedily, each next colour the one that lowers the total most, then improved
// by swapping a chosen colour for one left out while a swap lowers the total. All of them when
// count is not below their number. Ties go to the lower index, so the choice is the same every
// time.
std::vector<int> chooseFileColours(const Bitmap& picture, const std::vector<RgbValue>& colours,
                                   int count);

}  // namespace kamiro
