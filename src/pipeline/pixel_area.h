#pragma once
// Checks shared by the pixel passes before their row loops, so the loops themselves can walk raw
// row pointers without a per-pixel range check.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro::pipeline_detail {

// Raises what a row request would raise when rows 0..height-1 are not all there ("Scan line
// index out of range"), and refuses rows narrower than width pixels or not of 24 bits.
void requirePixelArea(const Bitmap& bitmap, int width, int height);

// Column x of a 24-bit row.
inline std::uint8_t* pixelAt(std::uint8_t* row, int x) {
    return row + 3 * static_cast<std::ptrdiff_t>(x);
}
inline const std::uint8_t* pixelAt(const std::uint8_t* row, int x) {
    return row + 3 * static_cast<std::ptrdiff_t>(x);
}

// A pixel's three bytes as one number: equal numbers, equal pixels.
inline std::uint32_t packedPixel(const std::uint8_t* pixel) {
    return pixel[0] | (static_cast<std::uint32_t>(pixel[1]) << 8) |
           (static_cast<std::uint32_t>(pixel[2]) << 16);
}

// The same read as one four-byte load: reads the byte after the pixel too, so only where that
// byte lies inside the bitmap and no other thread writes it.
inline std::uint32_t packedPixelWide(const std::uint8_t* pixel) {
    if constexpr (std::endian::native != std::endian::little) {
        return packedPixel(pixel);
    }
    std::uint32_t value;
    std::memcpy(&value, pixel, sizeof value);
    return value & 0xFFFFFFu;
}

// A packed value back into the pixel's three bytes.
inline void storePacked(std::uint8_t* pixel, std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        const auto low = static_cast<std::uint16_t>(value);
        std::memcpy(pixel, &low, sizeof low);
    } else {
        pixel[0] = static_cast<std::uint8_t>(value);
        pixel[1] = static_cast<std::uint8_t>(value >> 8);
    }
    pixel[2] = static_cast<std::uint8_t>(value >> 16);
}

inline bool samePixel(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

inline void copyPixel(std::uint8_t* to, const std::uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace kamiro::pipeline_detail
