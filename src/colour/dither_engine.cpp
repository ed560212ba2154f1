#include "dither_engine.h"

namespace kamiro {

std::uint8_t DitherEngine::mapPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                    std::uint8_t& outRed, std::uint8_t& outGreen,
                                    std::uint8_t& outBlue) {
    const std::uint8_t index = mapping_->mapColor(red, green, blue, outRed, outGreen, outBlue);
    advance();
    return index;
}

void DitherEngine::endRow() {
    step_ = -step_;
    // Set from the new direction, not from where the last row ended.
    position_ = step_ > 0 ? 0 : rowLength_ - 1;
}

}  // namespace kamiro
