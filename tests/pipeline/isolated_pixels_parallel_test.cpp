// The isolated-pixel removal in its parallel form must give, pixel for pixel and in its count,
// what the columns in order give: both passes swept down the rows in column strips on several
// threads.

#include <gtest/gtest.h>

#include <string>

#include "isolated_pictures.h"
#include "pipeline/isolated/isolated_pixels.h"
#include "pixel_grid.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

using test::fewColours;
using test::reducedSample;
using test::toGrid;

class ParallelIsolatedPixels : public testing::TestWithParam<int> {
  protected:
    void TearDown() override { setRowBandWorkers(0); }

    // Every form on copies of picture; the parallel ones with GetParam() workers.
    void expectSameAsInOrder(const Bitmap& picture, const std::string& what) {
        setRowBandWorkers(GetParam());
        Bitmap expected = picture.clone();
        const int expectedRemoved =
            removeIsolatedPixelsInOrder(expected, expected.width(), expected.height());
        Bitmap swept = picture.clone();
        EXPECT_EQ(removeIsolatedPixels(swept, swept.width(), swept.height()), expectedRemoved)
            << what << ", by rows";
        EXPECT_EQ(toGrid(swept), toGrid(expected)) << what << ", by rows";
    }
};

TEST_P(ParallelIsolatedPixels, RandomPicturesWithTiesGiveWhatTheColumnsInOrderGive) {
    struct Case {
        int width;
        int height;
        int colours;
    };
    unsigned seed = 1;
    for (const Case c :
         {Case{1, 50, 2}, Case{2, 40, 2}, Case{300, 2, 2}, Case{257, 3, 3}, Case{200, 150, 2},
          Case{301, 97, 3}, Case{97, 301, 5}, Case{64, 64, 2}, Case{500, 40, 4}, Case{129, 300, 2},
          Case{193, 120, 3}, Case{460, 30, 5}, Case{40, 1, 3}}) {
        for (int repeat = 0; repeat < 3; ++repeat, ++seed) {
            expectSameAsInOrder(fewColours(c.width, c.height, c.colours, seed),
                                std::to_string(c.width) + " x " + std::to_string(c.height) +
                                    ", seed " + std::to_string(seed));
        }
    }
}

// Small pictures in which the row sweep's guess of the colour carried into row 0 of a column is
// wrong and the fix-up must find everything that follows from it: into the next column through a
// pixel that takes its left neighbour's colour, and down past a redone row whose pixel below the
// sweep had replaced (the fix-up needs that pixel's colour from before).
TEST_P(ParallelIsolatedPixels, WrongCarryGuessesAreFollowedAcrossAndDown) {
    constexpr RgbValue K = kBlack;
    constexpr RgbValue A = rgb(200, 30, 30);
    constexpr RgbValue B = rgb(30, 200, 30);
    const test::Grid across{{K, B, K, A, K}, {B, A, A, A, K}, {B, A, K, K, A}, {B, A, A, A, K}};
    const test::Grid down{
        {A, A, B, K, K}, {B, A, K, K, B}, {K, B, A, A, K}, {K, B, K, B, A}, {K, B, K, A, A}};
    expectSameAsInOrder(test::toBitmap(across), "across");
    expectSameAsInOrder(test::toBitmap(down), "down");
}

TEST_P(ParallelIsolatedPixels, SamplePhotographsGiveWhatTheColumnsInOrderGive) {
    for (const int colours : {2, 8, 32, 256}) {
        expectSameAsInOrder(reducedSample("coffee.png", colours),
                            "coffee, " + std::to_string(colours));
        expectSameAsInOrder(reducedSample("sample.jpg", colours),
                            "sample, " + std::to_string(colours));
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelIsolatedPixels, testing::Values(1, 2, 3, 7));

}  // namespace
}  // namespace kamiro
