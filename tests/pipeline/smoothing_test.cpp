#include "pipeline/smoothing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "pixel_grid.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

// A step between two noisy flat halves, left dark and right light.
Bitmap noisyStep(int width, int height, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < width; ++x) {
            const int level = x < width / 2 ? 60 : 190;
            for (int c = 0; c < 3; ++c) {
                row[3 * x + c] = static_cast<std::uint8_t>(level + noise(random));
            }
        }
    }
    return b;
}

// The mean distance of one channel from the level of its half, over the half.
double spread(const Bitmap& b, bool left) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = left ? 0 : b.width() / 2; x < (left ? b.width() / 2 : b.width()); ++x) {
            sum += std::abs(b.row(y)[3 * x + 1] - (left ? 60 : 190));
            ++count;
        }
    }
    return sum / count;
}

TEST(Smoothing, FlattensNoiseAndKeepsTheStepWhereItWas) {
    for (const int reach : {1, 3, 20}) {
        const Bitmap picture = noisyStep(60, 40, 7);
        const Bitmap smoothed = smoothPicture(picture, reach);
        // Every pixel keeps to its own side of the step...
        for (int y = 0; y < smoothed.height(); ++y) {
            for (int x = 0; x < smoothed.width(); ++x) {
                const int level = x < 30 ? 60 : 190;
                EXPECT_LT(std::abs(smoothed.row(y)[3 * x] - level), 30)
                    << "reach " << reach << " at " << x << ", " << y;
            }
        }
        // ...and the noise on each side is flattened, the more the farther the reach.
        const double kept = reach == 1 ? 0.9 : 0.5;
        EXPECT_LT(spread(smoothed, true), spread(picture, true) * kept) << reach;
        EXPECT_LT(spread(smoothed, false), spread(picture, false) * kept) << reach;
    }
}

TEST(Smoothing, FlatPictureStaysAsItIsAndThePictureGivenIsLeftAlone) {
    const Bitmap flat = test::toBitmap(test::filledGrid(37, 21, rgb(12, 130, 251)));
    EXPECT_EQ(test::toGrid(smoothPicture(flat, 5)), test::toGrid(flat));

    const Bitmap picture = noisyStep(20, 10, 3);
    const test::Grid before = test::toGrid(picture);
    const Bitmap smoothed = smoothPicture(picture, 2);
    EXPECT_EQ(test::toGrid(picture), before);
    EXPECT_NE(test::toGrid(smoothed), before);
}

TEST(Smoothing, SameBytesOnAnyNumberOfCores) {
    // Sizes that leave blocks of rows and of columns short at the end.
    for (const auto& [width, height] : {std::pair{203, 77}, std::pair{1, 50}, std::pair{50, 1}}) {
        const Bitmap picture = noisyStep(width, height, 11);
        setRowBandWorkers(1);
        const Bitmap alone = smoothPicture(picture, 4);
        setRowBandWorkers(5);
        const Bitmap shared = smoothPicture(picture, 4);
        setRowBandWorkers(0);
        EXPECT_EQ(test::toGrid(alone), test::toGrid(shared)) << width << " x " << height;
    }
}

TEST(Smoothing, RefusesReachOutOfRange) {
    Bitmap picture = noisyStep(4, 4, 1);
    EXPECT_THROW(smoothInPlace(picture, 0), Error);
    EXPECT_THROW(smoothInPlace(picture, 21), Error);
}

}  // namespace
}  // namespace kamiro
