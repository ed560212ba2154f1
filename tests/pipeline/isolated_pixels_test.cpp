#include "pipeline/isolated/isolated_pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "pixel_grid.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using test::Grid;
using test::toBitmap;
using test::toGrid;

constexpr RgbValue A = 0x0000C0;
constexpr RgbValue B = 0x00C000;
constexpr RgbValue C = 0xC00000;
constexpr RgbValue E = 0x404040;
constexpr RgbValue Y = 0x00FFFF;
constexpr RgbValue Z = 0x808080;
constexpr RgbValue K = kBlack;

struct Outcome {
    Grid picture;
    int removed;
    int columnsReported;
};

// The columns in order, which report each column, held to the rows swept as the runs remove them.
Outcome removeFrom(const Grid& grid) {
    Bitmap bitmap = toBitmap(grid);
    int columns = 0;
    const int removed =
        removeIsolatedPixelsInOrder(bitmap, bitmap.width(), bitmap.height(), [&] { ++columns; });
    Bitmap swept = toBitmap(grid);
    EXPECT_EQ(removeIsolatedPixels(swept, swept.width(), swept.height()), removed);
    EXPECT_EQ(toGrid(swept), toGrid(bitmap));
    return {toGrid(bitmap), removed, columns};
}

TEST(RemoveIsolatedPixels, PixelBetweenTwoRunsOfOneColourTakesItsLeftNeighbour) {
    // The row above ends in A, so A is the colour carried into row 2.
    const Outcome out = removeFrom({{A, A, A, A, A}, {A, A, A, A, A}, {A, A, B, A, A}});
    EXPECT_EQ(out.picture, (Grid{{A, A, A, A, A}, {A, A, A, A, A}, {A, A, A, A, A}}));
    EXPECT_EQ(out.removed, 1);
}

TEST(RemoveIsolatedPixels, TwoPixelsBetweenRunsStay) {
    const Grid picture{{A, A, A, A, A}, {A, A, A, A, A}, {A, A, B, B, A}};
    const Outcome out = removeFrom(picture);
    EXPECT_EQ(out.picture, picture);
    EXPECT_EQ(out.removed, 0);
}

TEST(RemoveIsolatedPixels, FirstPixelIsComparedWithBlack) {
    // (1, 1) differs from black and its right neighbour is black: it is replaced from (0, 1).
    const Outcome out = removeFrom({{A, A, A}, {A, B, K}});
    EXPECT_EQ(out.picture, (Grid{{A, A, A}, {A, A, K}}));
    EXPECT_EQ(out.removed, 1);
}

TEST(RemoveIsolatedPixels, PreviousColourRunsOnIntoTheNextRow) {
    // Row 1 ends in A; in row 2, B at column 1 lies between C and A. Only with A carried over
    // from the end of row 1 is B isolated.
    const Outcome out = removeFrom({{Z, Z, A}, {Z, Z, A}, {C, B, A}});
    EXPECT_EQ(out.picture, (Grid{{Z, Z, A}, {Z, Z, A}, {C, C, A}}));
    EXPECT_EQ(out.removed, 1);
}

TEST(RemoveIsolatedPixels, RowZeroIsNotVisitedAlongTheRow) {
    // Visited first with black as the previous colour, B in row 0 would be replaced.
    const Grid picture{{K, B, K}, {Z, Z, Y}};
    const Outcome out = removeFrom(picture);
    EXPECT_EQ(out.picture, picture);
    EXPECT_EQ(out.removed, 0);
}

// Column 1 reads A, E, B, E from the top and the bottom-right pixel is A, so the vertical pass
// meets row 0 of column 1 with A as the previous colour. The E in row 1 stays (the pixel below
// is not A); the B in row 2 differs from E while the pixel below is E: it is replaced from its
// left neighbour, and counted even when that neighbour is B too.
class VerticalPassColumn : public testing::TestWithParam<RgbValue> {};

TEST_P(VerticalPassColumn, ReplacesFromTheLeftNeighbourAndCountsIt) {
    const RgbValue left = GetParam();
    const Outcome out = removeFrom({{Z, A, Z}, {Z, E, Z}, {left, B, Y}, {Z, E, A}});
    EXPECT_EQ(out.picture, (Grid{{Z, A, Z}, {Z, E, Z}, {left, left, Y}, {Z, E, A}}));
    EXPECT_EQ(out.removed, 1);
}

INSTANTIATE_TEST_SUITE_P(LeftNeighbour, VerticalPassColumn, testing::Values(B, C));

TEST(RemoveIsolatedPixels, BothPassesAddToTheCount) {
    // Row 2 has an isolated B (horizontal); column 2 has an isolated C in row 0 between the
    // carried colour A and the A below it (vertical).
    const Outcome out = removeFrom({{A, A, C, A}, {A, A, A, A}, {A, B, A, A}});
    EXPECT_EQ(out.picture, (Grid{{A, A, A, A}, {A, A, A, A}, {A, A, A, A}}));
    EXPECT_EQ(out.removed, 2);
}

TEST(RemoveIsolatedPixels, OneColumnOrOneRowIsLeftAlone) {
    const Grid column{{A}, {B}, {A}, {B}};
    const Grid row{{A, B, A, A, B, A}};
    for (const Grid& picture : {column, row}) {
        const Outcome out = removeFrom(picture);
        EXPECT_EQ(out.picture, picture);
        EXPECT_EQ(out.removed, 0);
    }
}

TEST(RemoveIsolatedPixels, PendingWorkRunsAfterEveryColumnEvenWithoutRows) {
    EXPECT_EQ(removeFrom(test::filledGrid(6, 5, A)).columnsReported, 5);
    EXPECT_EQ(removeFrom(test::filledGrid(6, 1, A)).columnsReported, 5);
    EXPECT_EQ(removeFrom(test::filledGrid(1, 4, A)).columnsReported, 0);
}

TEST(RemoveIsolatedPixels, ColumnZeroNeverChanges) {
    std::mt19937 random(7);
    const RgbValue colours[] = {A, B, K};
    for (int round = 0; round < 20; ++round) {
        Grid picture(9, std::vector<RgbValue>(8));
        for (auto& row : picture) {
            for (auto& pixel : row) {
                pixel = colours[random() % 3];
            }
        }
        const Outcome out = removeFrom(picture);
        for (std::size_t y = 0; y < picture.size(); ++y) {
            EXPECT_EQ(out.picture[y][0], picture[y][0]) << "round " << round << " row " << y;
        }
    }
}

// The rows swept and the columns in order alike.
using Removal = int (*)(Bitmap&, int, int);
const Removal kRemovals[] = {
    [](Bitmap& b, int w, int h) { return removeIsolatedPixels(b, w, h); },
    [](Bitmap& b, int w, int h) { return removeIsolatedPixelsInOrder(b, w, h); },
};

TEST(RemoveIsolatedPixels, WorksOnlyInsideTheGivenSize) {
    // Same picture, but the pass is told it is 3 wide: column 3 is neither read nor written.
    for (const Removal remove : kRemovals) {
        Bitmap bitmap = toBitmap({{A, A, A, A}, {A, B, A, B}, {A, A, A, A}});
        EXPECT_EQ(remove(bitmap, 3, 3), 1);
        EXPECT_EQ(toGrid(bitmap), (Grid{{A, A, A, A}, {A, A, A, B}, {A, A, A, A}}));
    }
}

TEST(RemoveIsolatedPixels, RefusesASizeLargerThanTheBitmap) {
    for (const Removal remove : kRemovals) {
        Bitmap bitmap = toBitmap(test::filledGrid(3, 3, A));
        EXPECT_THROW(remove(bitmap, 3, 4), EInvalidGraphicOperation);
        EXPECT_THROW(remove(bitmap, 4, 3), EInvalidGraphicOperation);
    }
}

}  // namespace
}  // namespace kamiro
