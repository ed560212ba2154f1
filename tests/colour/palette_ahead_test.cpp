#include "colour/palette_ahead.h"

#include <gtest/gtest.h>

#include <thread>

#include "colour/banded_mapping.h"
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

std::vector<std::uint32_t> firstColoursWhole(const Bitmap& picture) {
    std::vector<std::uint32_t> cells(FastColorLookup::kCellCount, kUnseenCell);
    findFirstColoursInWalkOrder(picture, cells, 1);
    return cells;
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

TEST(PaletteAhead, RowsAsTheyComeGiveTheReductionsPaletteAndFirstColours) {
    for (const int count : {8, 32, 256}) {
        for (const int step : {1, 3, 64}) {
            SCOPED_TRACE(::testing::Message() << count << " colours, rows in steps of " << step);
            Bitmap picture = noisyPicture(131, 77, static_cast<unsigned>(count + step));
            PaletteAhead ahead(count);
            decodeInSteps(ahead, picture, step);
            const std::optional<QuantizedAhead> learned = ahead.learnedOf(picture);
            ASSERT_TRUE(learned.has_value());
            EXPECT_EQ(entriesOf(learned->palette), quantizedWhole(picture, count));
            EXPECT_EQ(learned->firstColours, firstColoursWhole(picture));
        }
    }
}

std::vector<std::uint8_t> indicesOf(const Bitmap& reduced) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < reduced.height(); ++y) {
        bytes.insert(bytes.end(), reduced.row(y), reduced.row(y) + reduced.width());
    }
    return bytes;
}

// The reduction with what was learned (with or without the first colours) is the reduction.
TEST(PaletteAhead, TheReductionWithWhatWasLearnedIsTheReduction) {
    Bitmap picture = noisyPicture(203, 71, 9);
    PaletteAhead ahead(32);
    decodeInSteps(ahead, picture, 5);
    std::optional<QuantizedAhead> learned = ahead.learnedOf(picture);
    ASSERT_TRUE(learned.has_value());
    const Bitmap expected = reduceBitmap(picture, ReduceQuantize, DitherNearest, 5);
    const Bitmap withAll =
        reduceBitmap(picture, ReduceQuantize, DitherNearest, 5, nullptr, &*learned);
    learned->firstColours.clear();
    const Bitmap withPalette =
        reduceBitmap(picture, ReduceQuantize, DitherNearest, 5, nullptr, &*learned);
    EXPECT_EQ(indicesOf(withAll), indicesOf(expected));
    EXPECT_EQ(indicesOf(withPalette), indicesOf(expected));
    EXPECT_EQ(withAll.colorTable(), expected.colorTable());
    // Another colour count does not take it.
    EXPECT_EQ(
        indicesOf(reduceBitmap(picture, ReduceQuantize, DitherNearest, 3, nullptr, &*learned)),
        indicesOf(reduceBitmap(picture, ReduceQuantize, DitherNearest, 3)));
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
    const std::optional<QuantizedAhead> learned = ahead.learnedOf(second);
    ASSERT_TRUE(learned.has_value());
    EXPECT_EQ(entriesOf(learned->palette), quantizedWhole(second, 32));
    EXPECT_EQ(learned->firstColours, firstColoursWhole(second));
}

// No palette unless this very picture went through whole: otherwise the reduction quantizes.
TEST(PaletteAhead, NoPaletteForAPictureNotSeenWhole) {
    Bitmap picture = noisyPicture(50, 30, 3);
    {
        PaletteAhead ahead(32);
        ahead.rowsReady(picture, 12);
        ahead.pictureEnds(picture, false);
        EXPECT_FALSE(ahead.learnedOf(picture).has_value()) << "given up";
    }
    {
        PaletteAhead ahead(32);
        decodeInSteps(ahead, picture, 7);
        const Bitmap copy = picture.clone();
        EXPECT_FALSE(ahead.learnedOf(copy).has_value()) << "another block";
        EXPECT_TRUE(ahead.learnedOf(picture).has_value());
    }
    {
        PaletteAhead ahead(32);
        EXPECT_FALSE(ahead.learnedOf(picture).has_value()) << "never watched";
    }
    {
        PaletteAhead ahead(32);
        ahead.rowsReady(picture, 30);
        // Destroyed while its thread may still be filing rows: it stops and is joined.
    }
}

}  // namespace
}  // namespace kamiro
