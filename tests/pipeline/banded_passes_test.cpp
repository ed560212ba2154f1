// The passes that work over row bands must give what one band gives, for any number of bands:
// the isolated-pixel pass in particular carries its previous colour from row to row.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "pipeline/isolated/isolated_pixels.h"
#include "pipeline/outline.h"
#include "pixel_grid.h"
#include "platform/draw.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

using test::toGrid;

// Few colours in short runs: many isolated pixels, many edges.
Bitmap fewColours(int width, int height, unsigned seed) {
    // The standard fixes the output of mt19937, so the same seed and size rebuild the same
    // picture; the tests rely on this to get equal inputs.
    std::mt19937 random(seed);
    const RgbValue colours[] = {kBlack, kWhite, rgb(200, 30, 30), rgb(30, 200, 30)};
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // About two pixels in three repeat their left neighbour. Column 0 has none, so it
            // takes a fresh colour.
            const bool keep = x > 0 && random() % 3 != 0;
            const RgbValue c =
                keep ? pixelValue(bitmap.row(y) + 3 * (x - 1)) : colours[random() % 4];
            storePixel(bitmap.row(y) + 3 * x, c);
        }
    }
    return bitmap;
}

class BandedPasses : public ::testing::TestWithParam<int> {
  protected:
    // The worker count is shared state that outlives a test, so it is reset here, which also
    // happens after a failed ASSERT.
    void TearDown() override { setRowBandWorkers(0); }
};

TEST_P(BandedPasses, GiveWhatOneBandGives) {
    struct Size {
        int width;
        int height;
    };
    // 301 rows divide evenly by none of the worker counts 2, 3 and 5.
    for (const Size size : {Size{37, 301}, Size{2, 260}, Size{130, 129}}) {
        const std::string what = std::to_string(size.width) + " x " + std::to_string(size.height);
        setRowBandWorkers(1);
        Bitmap expected = fewColours(size.width, size.height, 11);
        // Removal edits the bitmap in place, so the outline below starts from the cleaned picture,
        // in the reference and in the banded run alike.
        const int expectedRemoved = removeIsolatedPixels(expected, size.width, size.height);
        Bitmap expectedOutline = expected.clone();
        drawOutline(expectedOutline, fewColours(size.width, size.height, 12), kBlack);

        setRowBandWorkers(GetParam());
        Bitmap actual = fewColours(size.width, size.height, 11);
        // The count is compared as well as the pixels, because a total put together wrongly from
        // several bands would not show in the picture.
        EXPECT_EQ(removeIsolatedPixels(actual, size.width, size.height), expectedRemoved) << what;
        EXPECT_EQ(toGrid(actual), toGrid(expected)) << what;
        Bitmap actualOutline = actual.clone();
        drawOutline(actualOutline, fewColours(size.width, size.height, 12), kBlack);
        EXPECT_EQ(toGrid(actualOutline), toGrid(expectedOutline)) << what;
    }
}

// Drawn onto its own source, the outline keeps each band's neighbour row as it was.
TEST_P(BandedPasses, OutlineOnItsOwnSourceGivesWhatASeparateSourceGives) {
    setRowBandWorkers(GetParam());
    struct Size {
        int width;
        int height;
    };
    // The edge shapes matter here: one column, a single row with no row above or below, and two
    // rows, fewer than 3 or 5 workers.
    for (const Size size :
         {Size{37, 301}, Size{1, 260}, Size{130, 129}, Size{200, 1}, Size{3, 2}}) {
        const std::string what = std::to_string(size.width) + " x " + std::to_string(size.height);
        const Bitmap source = fewColours(size.width, size.height, 13);
        Bitmap separate = source.clone();
        // This colour is not among those of fewColours, so an outlined pixel cannot pass for one
        // of the source. Both drawings use the same worker count; the test above ties the
        // separate-source result to one band.
        drawOutline(separate, source, rgb(1, 2, 3));
        Bitmap inPlace = source.clone();
        drawOutline(inPlace, inPlace, rgb(1, 2, 3));
        EXPECT_EQ(toGrid(inPlace), toGrid(separate)) << what;
    }
}

TEST_P(BandedPasses, DrawingIndicesGivesTheirColours) {
    setRowBandWorkers(GetParam());
    Bitmap indices(50, 200, PixelFormat::pf8bit);
    for (int i = 0; i < 256; ++i) {
        // The first two values run in opposite directions, so all 256 entries differ and most
        // swaps of channels show: entry 100 holds 100, 155 and 50.
        indices.colorTable()[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i / 2), 0};
    }
    for (int y = 0; y < indices.height(); ++y) {
        for (int x = 0; x < indices.width(); ++x) {
            // The sum wraps modulo 256: the last pixel, x = 49 and y = 199, gives 542 and is
            // stored as 30. Every index occurs somewhere.
            indices.row(y)[x] = static_cast<std::uint8_t>(x * 7 + y);
        }
    }
    // Larger than the indices on each side once they are placed at (5, 3): they cover columns 5 to
    // 54 and rows 3 to 202.
    Bitmap target(60, 210);
    drawBitmap(target, indices, 5, 3);
    for (int y = 0; y < indices.height(); ++y) {
        for (int x = 0; x < indices.width(); ++x) {
            const RgbQuad& q = indices.colorTable()[indices.row(y)[x]];
            ASSERT_EQ(pixelValue(target.row(y + 3) + 3 * (x + 5)), rgb(q.red, q.green, q.blue))
                << x << ", " << y;
        }
    }
    // The row just above the drawn area must keep the white of a new bitmap.
    EXPECT_EQ(pixelValue(target.row(2) + 3 * 5), kWhite);
}

// One worker is not listed because it is the reference the first test sets up for itself.
INSTANTIATE_TEST_SUITE_P(Workers, BandedPasses, ::testing::Values(2, 3, 5));

}  // namespace
}  // namespace kamiro
