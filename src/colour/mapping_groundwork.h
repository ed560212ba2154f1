#pragma once
// The quantizer runs on one thread. What the nearest-colour mapping needs besides the palette is
// made beside it on the other core: the block of indices, its pages faulted in, and the first
// colour of every colour cell in walk order.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro {

struct MappingGroundwork {
    // 8-bit, the source's size, contents undefined: the mapping writes every pixel.
    Bitmap indexBlock;
    // As findFirstColoursInWalkOrder leaves them.
    std::vector<std::uint32_t> firstColours;
};

// Runs findPalette on the calling thread and lays the groundwork for mapping source (24-bit)
// beside it; both are done when it returns. Where passes keep to one thread, or no thread can be
// had, the groundwork follows on the calling thread. An exception of findPalette passes on once
// the groundwork is done.
MappingGroundwork layGroundworkBeside(const Bitmap& source,
                                      const std::function<void()>& findPalette);

}  // namespace kamiro
