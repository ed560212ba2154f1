#pragma once
// Pictures with an alpha channel are shown over white: each colour sample c with alpha a becomes
// (c·a + 255·(255 − a) + 127) / 255, the rule of the PNG reader, shared by every reader.

#include <cstdint>

#include "platform/bitmap.h"

namespace kamiro {

inline std::uint8_t overWhite(unsigned sample, unsigned alpha) {
    return static_cast<std::uint8_t>((sample * alpha + 255 * (255 - alpha) + 127) / 255);
}

// A 32-bit bitmap (blue, green, red, alpha) composited in place; it stays 32-bit.
void compositeOverWhite(Bitmap& picture);

// One row of red, green, blue, alpha samples into a 24-bit row (blue, green, red).
void rgbaRowOverWhite(const std::uint8_t* rgba, int width, std::uint8_t* bgr);

// One row of red, green, blue samples into a 24-bit row.
void rgbRowToBgr(const std::uint8_t* rgb, int width, std::uint8_t* bgr);

}  // namespace kamiro
