#pragma once
// What was learned of a picture before its reduction, while it was read or in an earlier run.

#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace kamiro {

struct QuantizedAhead {
    // The quantizer's palette of the picture, as the reduction would make it.
    LogicalPalette palette;
    // The first colour of every colour cell in walk order, as findFirstColoursInWalkOrder leaves
    // them; empty when not found beforehand.
    std::vector<std::uint32_t> firstColours;
};

}  // namespace kamiro
