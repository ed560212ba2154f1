// Adding a whole picture skips the tree walk for colours whose cell already knows its leaf; the
// palette must be the one that adding each pixel on its own gives.

#include <gtest/gtest.h>

#include "colour/dib.h"
#include "colour/octree_quantizer.h"
#include "pictures.h"

namespace kamiro {
namespace {

// Colours around a few centres, differing in their low bits only: the tree keeps deep leaves.
Bitmap clusteredPicture(int width, int height, unsigned seed) {
    Bitmap b(width, height);
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const std::uint8_t centres[4][3] = {{16, 64, 128}, {20, 68, 120}, {200, 8, 96}, {24, 64, 136}};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* c = centres[(x / 13 + y / 7) % 4];
            for (int k = 0; k < 3; ++k) {
                row[3 * x + k] = static_cast<std::uint8_t>(c[k] + next() % 8);
            }
        }
    }
    return b;
}

TEST(QuantizerCells, PictureGivesThePaletteOfPixelByPixel) {
    for (const int leaves : {2, 8, 32, 256}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            Bitmap picture =
                seed < 3 ? clusteredPicture(211, 157, seed) : testing::noisyPicture(211, 157, seed);
            ColorQuantizer byPixel(leaves, 8);
            for (int y = 0; y < picture.height(); ++y) {
                const std::uint8_t* p = picture.row(y);
                for (int x = 0; x < picture.width(); ++x, p += 3) {
                    byPixel.addColor(p[2], p[1], p[0]);
                }
            }
            ColorQuantizer whole(leaves, 8);
            DibReader reader(picture, PixelFormat::pf24bit);
            whole.addPicture(reader);
            ColorTable expected{};
            ColorTable actual{};
            byPixel.colorTable(expected);
            whole.colorTable(actual);
            ASSERT_EQ(whole.leafTotal(), byPixel.leafTotal()) << leaves;
            for (int i = 0; i < whole.leafTotal(); ++i) {
                EXPECT_EQ(actual[i].red, expected[i].red) << leaves << " slot " << i;
                EXPECT_EQ(actual[i].green, expected[i].green) << leaves << " slot " << i;
                EXPECT_EQ(actual[i].blue, expected[i].blue) << leaves << " slot " << i;
            }
        }
    }
}

}  // namespace
}  // namespace kamiro
