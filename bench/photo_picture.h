#pragma once
// The photo-like 24-megapixel picture the benchmarks share, built once per process.

#include <cstdint>

#include "platform/bitmap.h"

namespace kamiro_bench {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

inline std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Smooth gradients with sensor-like noise and a few hard-edged shapes: hundreds of thousands of
// distinct colours, built once and shared by every benchmark.
inline const kamiro::Bitmap& photo() {
    static const kamiro::Bitmap picture = [] {
        kamiro::Bitmap b(kWidth, kHeight, kamiro::PixelFormat::pf24bit);
        std::uint32_t state = 0x9E3779B9u;
        auto noise = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<int>(state % 25) - 12;
        };
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = b.row(y);
            for (int x = 0; x < kWidth; ++x) {
                int red = 40 + 180 * x / kWidth + 30 * y / kHeight;
                int green = 60 + 150 * y / kHeight;
                int blue = 200 - 160 * (x + y) / (kWidth + kHeight);
                // Edges: a dark disc, a bright band and a checkered patch.
                const int dx = x - 2000, dy = y - 1800;
                if (dx * dx + dy * dy < 900 * 900) {
                    red /= 3;
                    green = green * 2 / 3;
                }
                if (y > 3000 && y < 3300) {
                    red = 230;
                    blue += 40;
                }
                if (x > 4500 && y < 1200 && ((x / 80 + y / 80) & 1)) {
                    green = 255 - green;
                }
                row[3 * x] = clampByte(blue + noise());
                row[3 * x + 1] = clampByte(green + noise());
                row[3 * x + 2] = clampByte(red + noise());
            }
        }
        return b;
    }();
    return picture;
}

}  // namespace kamiro_bench
