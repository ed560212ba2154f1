#include "colour/palette_ahead.h"

#include <gtest/gtest.h>

#include <thread>

#include "colour/dib.h"
#include "colour/reduce_bitmap.h"
#include "pictures.h"

namespace kamiro {
namespace {

using testing::noisyPicture;

std::vector<PaletteEntry> entriesOf(const LogicalPalette& palette) {
    return {palette.entries().begin(), palette.entries().end()};
}

std::vector<PaletteEntry> quantizedWhole(Bitmap& picture, int count) {
    DibReader reader(picture, PixelFormat::pf24bit);
    return entriesOf(quantizedPalette(reader, count, 8, false));
}

// Rows handed over in steps of a given size, as a decoder finishes them, with the decoder's
// thread going on meanwhile.
void decodeInSteps(PaletteAhead& ahead, const Bitmap& picture, int step) {
    for (int end = step; end < picture.height() + step; end += step) {
        ahead.rowsReady(picture, std::min(end, picture.height()));
        std::this_thread::yield();
    }
    ahead.pictureEnds(picture, true);
}

TEST(PaletteAhead, RowsAsTheyComeGiveTheReductionsPalette) {
    for (const int count : {8, 32, 256}) {
        for (const int step : {1, 3, 64}) {
            SCOPED_TRACE(::testing::Message() << count << " colours, rows in steps of " << step);
            Bitmap picture = noisyPicture(131, 77, static_cast<unsigned>(count + step));
            PaletteAhead ahead(count);
            decodeInSteps(ahead, picture, step);
            const std::optional<LogicalPalette> palette = ahead.paletteFor(picture);
            ASSERT_TRUE(palette.has_value());
            EXPECT_EQ(entriesOf(*palette), quantizedWhole(picture, count));
        }
    }
}

// A decoder that starts over (a file read again with its end mended) hands over a new picture:
// only that one counts.
TEST(PaletteAhead, APictureStartedOverForgetsTheFirst) {
    Bitmap first = noisyPicture(64, 40, 1);
    Bitmap second = noisyPicture(64, 40, 2);
    PaletteAhead ahead(32);
    ahead.rowsReady(first, 25);
    ahead.pictureEnds(first, false);
    decodeInSteps(ahead, second, 5);
    const std::optional<LogicalPalette> palette = ahead.paletteFor(second);
    ASSERT_TRUE(palette.has_value());
    EXPECT_EQ(entriesOf(*palette), quantizedWhole(second, 32));
}

// No palette unless this very picture went through whole: otherwise the reduction quantizes.
TEST(PaletteAhead, NoPaletteForAPictureNotSeenWhole) {
    Bitmap picture = noisyPicture(50, 30, 3);
    {
        PaletteAhead ahead(32);
        ahead.rowsReady(picture, 12);
        ahead.pictureEnds(picture, false);
        EXPECT_FALSE(ahead.paletteFor(picture).has_value()) << "given up";
    }
    {
        PaletteAhead ahead(32);
        decodeInSteps(ahead, picture, 7);
        const Bitmap copy = picture.clone();
        EXPECT_FALSE(ahead.paletteFor(copy).has_value()) << "another block";
        EXPECT_TRUE(ahead.paletteFor(picture).has_value());
    }
    {
        PaletteAhead ahead(32);
        EXPECT_FALSE(ahead.paletteFor(picture).has_value()) << "never watched";
    }
    {
        PaletteAhead ahead(32);
        ahead.rowsReady(picture, 30);
        // Destroyed while its thread may still be filing rows: it stops and is joined.
    }
}

}  // namespace
}  // namespace kamiro
