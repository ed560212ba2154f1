#pragma once
// RGB values as the program passes them around: 0x00BBGGRR, red in the low byte.

#include <cstdint>

namespace kamiro {

using RgbValue = std::uint32_t;

constexpr RgbValue rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<RgbValue>(red) | (static_cast<RgbValue>(green) << 8) |
           (static_cast<RgbValue>(blue) << 16);
}
constexpr std::uint8_t redOf(RgbValue c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t greenOf(RgbValue c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(RgbValue c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

// The RGB value of a 24-bit pixel whose bytes are blue, green, red.
inline RgbValue pixelValue(const std::uint8_t* bgr) {
    return rgb(bgr[2], bgr[1], bgr[0]);
}

inline void storePixel(std::uint8_t* bgr, RgbValue c) {
    bgr[0] = blueOf(c);
    bgr[1] = greenOf(c);
    bgr[2] = redOf(c);
}

inline constexpr RgbValue kWhite = 0xFFFFFF;
inline constexpr RgbValue kBlack = 0x000000;

// A colour-table slot in the platform's order.
struct RgbQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

}  // namespace kamiro
