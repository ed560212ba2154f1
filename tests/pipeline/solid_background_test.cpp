/*
 * Checks which colour fillBackground paints and how far the paint reaches. The colour is passed by
 * reference and may be changed by the call, so the tests look at both the variable and the pixels.
 */
#include "pipeline/solid_background.h"

#include <gtest/gtest.h>

#include <ostream>

#include "pixel_grid.h"

namespace kamiro {
namespace {

using test::Grid;

struct BackgroundCase {
    RgbValue background;
    RgbValue outline;
    RgbValue expectedFill;
};

// GoogleTest finds this by argument lookup and prints a failing case as colours instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const BackgroundCase& c) {
    return out << std::hex << "background " << c.background << " outline " << c.outline;
}

class FillBackgroundColour : public testing::TestWithParam<BackgroundCase> {};

// The starting colour 0x123456 is no case's expected fill, so an untouched pixel fails the last
// check.
TEST_P(FillBackgroundColour, DiffersFromTheOutlineAndPersists) {
    const BackgroundCase c = GetParam();
    Bitmap bitmap = test::toBitmap(test::filledGrid(3, 3, 0x123456));
    RgbValue background = c.background;
    fillBackground(bitmap, 3, 3, background, c.outline);
    EXPECT_EQ(background, c.expectedFill);
    EXPECT_EQ(pixelValue(bitmap.row(0)), c.expectedFill);
}

// Where background and outline are equal, the fill expected is the complement: 0xFFFFFF - 0x0000FF
// = 0xFFFF00.
INSTANTIATE_TEST_SUITE_P(
    Rules, FillBackgroundColour,
    testing::Values(BackgroundCase{kBlack, kBlack, kWhite},        // black on black → white
                    BackgroundCase{0x0000FF, 0x0000FF, 0xFFFF00},  // red on red → cyan
                    BackgroundCase{kWhite, kWhite, kBlack},
                    BackgroundCase{0x203040, kBlack, 0x203040},  // different: kept
                    BackgroundCase{kWhite, kBlack, kWhite}));

TEST(FillBackground, LeavesTheLastColumnAndRowOfThePicture) {
    const Grid picture = test::filledGrid(10, 8, 0x405060);
    Bitmap bitmap = test::toBitmap(picture);
    RgbValue background = 0x00FF00;
    // The rectangle's right and bottom are exclusive: 9 and 7 mean that columns 0 to 8 and rows 0
    // to 6 are filled.
    const Rect rect = fillBackground(bitmap, 10, 8, background, kBlack);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 9);
    EXPECT_EQ(rect.bottom, 7);
    const Grid out = test::toGrid(bitmap);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool filled = x <= 8 && y <= 6;
            EXPECT_EQ(out[y][x], filled ? 0x00FF00u : 0x405060u) << x << "," << y;
        }
    }
}

// The only column and row are also the last ones, so nothing is left to fill.
TEST(FillBackground, OnePixelPictureKeepsItsPixel) {
    Bitmap bitmap = test::toBitmap({{0x405060}});
    RgbValue background = kWhite;
    fillBackground(bitmap, 1, 1, background, kBlack);
    EXPECT_EQ(pixelValue(bitmap.row(0)), 0x405060u);
}

}  // namespace
}  // namespace kamiro
