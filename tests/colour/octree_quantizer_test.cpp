#include "colour/octree_quantizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "colour/dib.h"
#include "pictures.h"

namespace kamiro {
namespace {

using testing::noisyPicture;
using testing::picture;

// The colours the quantizer writes, as RGB values, in slot order.
std::vector<RgbValue> quantize(Bitmap& bitmap, int maxLeaves) {
    ColorQuantizer quantizer(maxLeaves, 8);
    DibReader reader(bitmap, PixelFormat::pf24bit);
    quantizer.addPicture(reader);
    ColorTable table{};
    quantizer.colorTable(table);
    std::vector<RgbValue> colours;
    for (int i = 0; i < quantizer.leafTotal(); ++i) {
        colours.push_back(rgb(table[i].red, table[i].green, table[i].blue));
    }
    return colours;
}

TEST(ColorQuantizer, OneColourGivesOneLeaf) {
    Bitmap b =
        picture({{rgb(10, 200, 30), rgb(10, 200, 30)}, {rgb(10, 200, 30), rgb(10, 200, 30)}});
    EXPECT_EQ(quantize(b, 8), std::vector<RgbValue>{rgb(10, 200, 30)});
}

TEST(ColorQuantizer, ColoursComeOutInChildIndexOrder) {
    // Red, green, blue in the picture; child indexes 4, 2, 1 of the root put blue first.
    Bitmap b = picture({{rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)}});
    EXPECT_EQ(quantize(b, 8),
              (std::vector<RgbValue>{rgb(0, 0, 255), rgb(0, 255, 0), rgb(255, 0, 0)}));
}

TEST(ColorQuantizer, MergeAveragesRoundingDown) {
    Bitmap b = picture({{rgb(0, 0, 1), rgb(0, 0, 2)}});
    EXPECT_EQ(quantize(b, 1), std::vector<RgbValue>{rgb(0, 0, 1)});
}

TEST(ColorQuantizer, MergesTheNewestNodeOfTheDeepestLevelFirst) {
    // The third pixel makes three leaves. The newest level-7 node is white's, with one child:
    // merging it changes nothing, so the next merge joins black and (0, 0, 1).
    Bitmap b = picture({{rgb(0, 0, 0), rgb(255, 255, 255), rgb(0, 0, 1)}});
    EXPECT_EQ(quantize(b, 2), (std::vector<RgbValue>{rgb(0, 0, 0), rgb(255, 255, 255)}));
}

TEST(ColorQuantizer, FewColoursComeBackExactlyWithoutMerging) {
    const std::vector<RgbValue> row{rgb(1, 2, 3), rgb(200, 100, 50), rgb(1, 2, 4), rgb(255, 255, 0),
                                    rgb(1, 2, 3)};
    Bitmap b = picture({row});
    EXPECT_EQ(quantize(b, 4), (std::vector<RgbValue>{rgb(1, 2, 3), rgb(1, 2, 4), rgb(200, 100, 50),
                                                     rgb(255, 255, 0)}));
}

TEST(ColorQuantizer, EmptyPictureWritesNoSlot) {
    Bitmap b;
    ColorQuantizer quantizer(8, 8);
    DibReader reader(b, PixelFormat::pf24bit);
    quantizer.addPicture(reader);
    ColorTable table{};
    table[0] = {1, 2, 3, 0};
    quantizer.colorTable(table);
    EXPECT_EQ(quantizer.leafTotal(), 0);
    EXPECT_EQ(table[0], (RgbQuad{1, 2, 3, 0}));
}

TEST(ColorQuantizer, SumsHoldMoreThanEightMillionWhitePixels) {
    // 8,519,680 pixels of 255: a 32-bit sum would have overflowed past 8,421,504 of them.
    Bitmap white(4096, 2080, PixelFormat::pf24bit);
    EXPECT_EQ(quantize(white, 8), std::vector<RgbValue>{rgb(255, 255, 255)});
}

TEST(ColorQuantizer, PictureGivesTheSameColoursAsAddingPixelByPixel) {
    // addPicture files the pixels row by row from the top, left to right, and merges after
    // each one, exactly as adding them one by one.
    for (int maxLeaves : {8, 32, 236, 256}) {
        Bitmap b = noisyPicture(97, 61, 7);
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 1; x < b.width(); x += 3) {
                std::copy_n(b.row(y) + 3 * (x - 1), 3, b.row(y) + 3 * x);
            }
        }
        ColorQuantizer byPixel(maxLeaves, 8);
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) {
                const std::uint8_t* p = b.row(y) + 3 * x;
                byPixel.addColor(p[2], p[1], p[0]);
            }
        }
        ColorTable expected{};
        byPixel.colorTable(expected);
        ColorQuantizer whole(maxLeaves, 8);
        DibReader reader(b, PixelFormat::pf24bit);
        whole.addPicture(reader);
        ColorTable actual{};
        whole.colorTable(actual);
        EXPECT_EQ(actual, expected) << maxLeaves;
        EXPECT_EQ(whole.leafTotal(), byPixel.leafTotal()) << maxLeaves;
        EXPECT_LE(whole.leafTotal(), maxLeaves);
    }
}

}  // namespace
}  // namespace kamiro
