/*
 * Checks which pixels drawOutline marks in a target, judged by the colours of a source of the same
 * size. A pixel is marked when its source colour differs from its left neighbour, with white
 * standing in to the left of column 0, or from the pixel below, which the bottom row does not
 * have. Most tests draw onto plain ground so that marks stand out; the rest cover a patterned
 * target, one bitmap in both roles, unequal sizes and empty pictures.
 */
#include "pipeline/outline.h"

#include <gtest/gtest.h>

#include "pixel_grid.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using test::Grid;

constexpr RgbValue A = 0x0000C0;
constexpr RgbValue B = 0x00C000;
constexpr RgbValue W = kWhite;
constexpr RgbValue G = 0x808080;  // the target's ground
constexpr RgbValue O = 0x112233;  // outline colour: every byte different

// Outlines the source onto a target of plain ground colour.
Grid outlineOnGround(const Grid& source) {
    const Bitmap from = test::toBitmap(source);
    // The width is read from the first row, so source needs at least one row.
    Bitmap target = test::toBitmap(
        test::filledGrid(static_cast<int>(source[0].size()), static_cast<int>(source.size()), G));
    drawOutline(target, from, O);
    EXPECT_EQ(test::toGrid(from), source) << "the source is only read";
    return test::toGrid(target);
}

TEST(DrawOutline, OneColourMarksColumnZeroOnlyUnlessWhite) {
    EXPECT_EQ(outlineOnGround(test::filledGrid(3, 3, A)), (Grid{{O, G, G}, {O, G, G}, {O, G, G}}));
    EXPECT_EQ(outlineOnGround(test::filledGrid(3, 3, W)), test::filledGrid(3, 3, G));
}

TEST(DrawOutline, VerticalBoundaryMarksTheRightHandColumn) {
    EXPECT_EQ(outlineOnGround({{A, A, B, B}, {A, A, B, B}, {A, A, B, B}}),
              (Grid{{O, G, O, G}, {O, G, O, G}, {O, G, O, G}}));
}

TEST(DrawOutline, HorizontalBoundaryMarksTheUpperRow) {
    EXPECT_EQ(outlineOnGround({{A, A, A}, {A, A, A}, {B, B, B}, {B, B, B}}),
              (Grid{{O, G, G}, {O, O, O}, {O, G, G}, {O, G, G}}));
}

TEST(DrawOutline, BottomRowGetsOnlyTheMarksOfItsLeftNeighbours) {
    // The bottom row is compared neither with white nor with the top row.
    EXPECT_EQ(outlineOnGround({{A, B, A}, {A, A, A}}), (Grid{{O, O, O}, {O, G, G}}));
}

TEST(DrawOutline, OnePixelWideComparesWithWhiteAndBelow) {
    // Row 1 is white like its left side but differs from A below; rows 2 and 3 differ from white.
    EXPECT_EQ(outlineOnGround({{W}, {W}, {A}, {A}, {W}}), (Grid{{G}, {O}, {O}, {O}, {G}}));
}

TEST(DrawOutline, OnePixelHighComparesWithTheLeftNeighbourOnly) {
    // Column 4 is marked although it is white: only column 0 is compared with white, this one with
    // B.
    EXPECT_EQ(outlineOnGround({{A, A, B, B, W}}), (Grid{{O, G, O, G, O}}));
}

TEST(DrawOutline, PixelsOffTheEdgesKeepTheirValues) {
    const Bitmap source = test::toBitmap({{A, A, A}, {A, A, A}});
    Bitmap target = test::toBitmap({{B, O, W}, {G, A, B}});
    drawOutline(target, source, O);
    // The target's own colours play no part: its rows vary, yet only column 0 changes, as the
    // source is all A.
    EXPECT_EQ(test::toGrid(target), (Grid{{O, O, W}, {O, A, B}}));
}

TEST(DrawOutline, MarksDoNotFeedLaterComparisonsWhenSourceIsTarget) {
    Bitmap bitmap = test::toBitmap({{A, A, A}, {A, A, A}});
    drawOutline(bitmap, bitmap, O);
    // Were the fresh O in column 0 read back as a left neighbour, column 1 would differ from it
    // and be marked too.
    EXPECT_EQ(test::toGrid(bitmap), (Grid{{O, A, A}, {O, A, A}}));
}

TEST(DrawOutline, RefusesBitmapsOfUnequalSize) {
    const Bitmap source = test::toBitmap(test::filledGrid(3, 2, A));
    Bitmap target = test::toBitmap(test::filledGrid(3, 3, G));
    EXPECT_THROW(drawOutline(target, source, O), EInvalidGraphicOperation);
}

TEST(DrawOutline, EmptyPicturesHaveNothingToMark) {
    // Both bitmaps are 0 by 0, so their sizes agree and nothing is refused.
    Bitmap target;
    const Bitmap source;
    EXPECT_NO_THROW(drawOutline(target, source, O));
}

}  // namespace
}  // namespace kamiro
