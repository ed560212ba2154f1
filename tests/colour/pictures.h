/*
 * Builds 24-bit bitmaps, three bytes a pixel, from listed colours or from a seed, and reads pixels
 * back from them. Reading one pixel and collecting the distinct colours both assume that layout,
 * so a bitmap of another format would be read at wrong offsets.
 */
#pragma once
// Small pictures for the colour engine's tests.

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro::testing {

// A 24-bit bitmap whose rows are given top-down as RGB values.
inline Bitmap picture(const std::vector<std::vector<RgbValue>>& rows) {
    // The first row sets the width; a shorter later row would be read past its end. No rows give a
    // 0 by 0 bitmap.
    const int height = static_cast<int>(rows.size());
    const int width = height ? static_cast<int>(rows[0].size()) : 0;
    Bitmap b(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            storePixel(b.row(y) + 3 * x, rows[y][x]);
        }
    }
    return b;
}

// Smooth gradients with noise: many distinct colours, repeatable.
inline Bitmap noisyPicture(int width, int height, unsigned seed) {
    Bitmap b(width, height, PixelFormat::pf24bit);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    // Noise can push a gradient outside a byte: at width 40, x = 39 gives 248, and 248 + 12 = 260
    // is cut to 255.
    auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = clamp(255 * x / width + noise(random));
            row[3 * x + 1] = clamp(255 * y / height + noise(random));
            row[3 * x + 2] = clamp((x ^ y) & 0xFF);
        }
    }
    return b;
}

inline RgbValue pixelAt(const Bitmap& b, int x, int y) {
    return pixelValue(b.row(y) + 3 * x);
}

inline std::set<RgbValue> distinctColours(const Bitmap& b) {
    std::set<RgbValue> colours;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            colours.insert(pixelAt(b, x, y));
        }
    }
    return colours;
}

}  // namespace kamiro::testing
