/*
 * Checks that mosaicTiles, working in place, spreads the colour of each tile's top-left pixel over
 * the whole tile. The source pictures carry their coordinates in their colours, so a wrong pixel
 * shows where it was copied from. One parameterised test recomputes the expected origin of each
 * pixel for several sizes, and the others pin down the limits: a huge tile size, an empty picture
 * and a refused size.
 */
#include "pipeline/mosaic.h"

#include <gtest/gtest.h>

#include <ostream>

#include "pixel_grid.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using test::Grid;

// Every pixel of its own colour, so each result names the pixel it came from.
Grid distinctPicture(int width, int height) {
    Grid grid(height, std::vector<RgbValue>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The first two channels hold x and y cut to one byte, so colours stay distinct only
            // up to 256 pixels each way.
            grid[y][x] = rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x77);
        }
    }
    return grid;
}

TEST(MosaicTiles, SevenByThreeWithTilesOfFive) {
    Bitmap bitmap = test::toBitmap(distinctPicture(7, 3));
    mosaicTiles(bitmap, 5);
    const RgbValue first = rgb(0, 0, 0x77);
    const RgbValue second = rgb(5, 0, 0x77);
    // Columns 0 to 4 lie in the first tile, 5 and 6 in a second one cut off by the edge. Three
    // rows fit in one band of 5, so all are equal.
    const std::vector<RgbValue> row{first, first, first, first, first, second, second};
    EXPECT_EQ(test::toGrid(bitmap), (Grid{row, row, row}));
}

struct TileCase {
    int width;
    int height;
    int tileSize;
};

std::ostream& operator<<(std::ostream& out, const TileCase& c) {
    return out << c.width << "x" << c.height << " tiles of " << c.tileSize;
}

class MosaicGrid : public testing::TestWithParam<TileCase> {};

// Each pixel takes the colour its tile's top-left pixel had before the pass; the grid is fixed
// to the top-left corner, partial tiles included.
TEST_P(MosaicGrid, EveryPixelTakesItsTilesTopLeftColour) {
    const TileCase c = GetParam();
    const Grid before = distinctPicture(c.width, c.height);
    Bitmap bitmap = test::toBitmap(before);
    mosaicTiles(bitmap, c.tileSize);
    const Grid after = test::toGrid(bitmap);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Integer division rounds down to the tile's edge: with tiles of 5, x = 9 gives 9 / 5
            // * 5 = 5.
            const int left = x / c.tileSize * c.tileSize;
            const int top = y / c.tileSize * c.tileSize;
            ASSERT_EQ(after[y][x], before[top][left]) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MosaicGrid,
                         testing::Values(TileCase{3, 12, 5},   // bands at rows 0, 5 and 10
                                         TileCase{10, 15, 5},  // whole tiles only
                                         TileCase{4, 6, 99},   // one tile: colour of (0, 0)
                                         TileCase{6, 5, 1},    // unchanged
                                         TileCase{13, 9, 2}, TileCase{1, 1, 2}));

TEST(MosaicTiles, HugeTileSizeIsOneTile) {
    Bitmap bitmap = test::toBitmap(distinctPicture(3, 2));
    // The largest 32-bit int, to which not even 1 can be added without overflow.
    mosaicTiles(bitmap, 2147483647);
    EXPECT_EQ(test::toGrid(bitmap), test::filledGrid(3, 2, rgb(0, 0, 0x77)));
}

TEST(MosaicTiles, EmptyPictureFailsOnRowZero) {
    Bitmap empty;
    // Caught by hand because the message is compared too, which EXPECT_THROW does not do.
    try {
        mosaicTiles(empty, 5);
        FAIL() << "no exception";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_STREQ(e.what(), "Scan line index out of range");
    }
}

TEST(MosaicTiles, RefusesATileSizeBelowOne) {
    Bitmap bitmap = test::toBitmap(distinctPicture(3, 3));
    EXPECT_THROW(mosaicTiles(bitmap, 0), EInvalidGraphicOperation);
    // The refusal must come before any pixel is written.
    EXPECT_EQ(test::toGrid(bitmap), distinctPicture(3, 3));
}

}  // namespace
}  // namespace kamiro
