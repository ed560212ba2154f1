/*
 * Holds turnGrey to the result of a second route, the reduction to a grey palette drawn back over
 * the picture, by comparing both on random pictures of several sizes.
 */
#include "pipeline/greyscale.h"

#include <gtest/gtest.h>

#include <random>

#include "colour/indexed_image.h"
#include "pixel_grid.h"

namespace kamiro {
namespace {

// The picture reduced to the 256 greys and drawn back over itself.
Bitmap greyedByReduction(const Bitmap& picture) {
    Bitmap result = picture.clone();
    IndexedImage grey;
    grey.setReductionMode(ReduceGrayScale);
    grey.assign(result);
    grey.draw(result, 0, 0);
    return result;
}

TEST(Greyscale, EveryPixelAsTheReductionToGreysGivesIt) {
    std::mt19937 random(5);
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {64, 33}, {301, 97}}) {
        Bitmap picture(width, height);
        for (int y = 0; y < height; ++y) {
            // Filling byte by byte lets the three channels vary independently.
            for (std::size_t i = 0; i < picture.rowBytes(); ++i) {
                picture.row(y)[i] = static_cast<std::uint8_t>(random());
            }
        }
        // The reference has to be made first, from a clone, because turnGrey overwrites the
        // picture.
        const Bitmap expected = greyedByReduction(picture);
        turnGrey(picture);
        EXPECT_EQ(test::toGrid(picture), test::toGrid(expected)) << width << "x" << height;
    }
    Bitmap empty;
    EXPECT_NO_THROW(turnGrey(empty));
}

}  // namespace
}  // namespace kamiro
