// The parallel form of the nearest-colour walk must give the sequential walk's indices exactly,
// whatever the number of bands and wherever a band starts (odd rows run right to left).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "colour/banded_mapping.h"
#include "colour/color_lookup.h"
#include "colour/dib.h"
#include "colour/dither_engine.h"
#include "colour/mapping_groundwork.h"
#include "colour/palettes.h"
#include "colour/reduce_bitmap.h"
#include "pictures.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

using testing::noisyPicture;

// The walk as the driver specifies it: one lookup, one engine, row after row.
Bitmap sequentialReduce(Bitmap& source, const LogicalPalette& palette) {
    Bitmap result;
    FastColorLookup lookup(&palette);
    DitherEngine engine(source.width(), lookup);
    DibReader reader(source, PixelFormat::pf24bit);
    DibWriter writer(result, PixelFormat::pf8bit, source.width(), source.height(), &palette);
    mapRows(reader, writer, engine, source.height());
    writer.commit();
    return result;
}

void expectSameIndices(const Bitmap& expected, const Bitmap& actual, const std::string& what) {
    ASSERT_EQ(expected.width(), actual.width()) << what;
    ASSERT_EQ(expected.height(), actual.height()) << what;
    for (int y = 0; y < expected.height(); ++y) {
        const std::uint8_t* e = expected.row(y);
        const std::uint8_t* a = actual.row(y);
        for (int x = 0; x < expected.width(); ++x) {
            ASSERT_EQ(e[x], a[x]) << what << " at (" << x << ", " << y << ")";
        }
    }
}

class BandedMapping : public ::testing::Test {
  protected:
    void TearDown() override { setRowBandWorkers(0); }
};

TEST_F(BandedMapping, QuantizedPaletteGivesTheSequentialIndicesForAnyBandCount) {
    for (const int workers : {1, 2, 3, 4}) {
        setRowBandWorkers(workers);
        // 301 rows in 3 or 4 bands: bands start on odd rows too.
        Bitmap source = noisyPicture(173, 301, 7);
        const LogicalPalette palette = quantizedBitmapPalette(source, 32, 8, false);
        const Bitmap expected = sequentialReduce(source, palette);
        const Bitmap actual = reduceBitmap(source, ReduceQuantize, DitherNearest, 5);
        expectSameIndices(expected, actual, "workers " + std::to_string(workers));
    }
}

// Two colours of one cell with different nearest greys: the first one met decides the cell. A
// band starting on an odd row meets the right end of that row first.
TEST_F(BandedMapping, FirstColourOfACellFollowsTheSerpentineAcrossBands) {
    const RgbValue grey160 = rgb(160, 160, 160);  // ties between 128 and 192: index 1
    const RgbValue grey167 = rgb(167, 167, 167);  // nearer 192: index 2 when first
    for (const int workers : {1, 2, 4}) {
        setRowBandWorkers(workers);
        Bitmap source(6, 256);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                storePixel(source.row(y) + 3 * x, rgb(0, 0, 0));
            }
        }
        // Row 65 (odd) in the second band of four holds 167 at its left end, 160 at its right;
        // the second band's first row is 64, all black.
        storePixel(source.row(65), grey167);
        storePixel(source.row(65) + 15, grey160);
        storePixel(source.row(200), grey167);
        const LogicalPalette palette = fourGreyPalette();
        const Bitmap expected = sequentialReduce(source, palette);
        const Bitmap actual = reduceBitmap(source, ReduceWindowsGray, DitherNearest, 8);
        expectSameIndices(expected, actual, "workers " + std::to_string(workers));
        EXPECT_EQ(actual.row(200)[0], 1) << "160 came first, right to left";
    }
}

// The first colours of the walk's cells are the same over any number of bands (band starts on
// odd rows included), and the same when laid beside the palette search, on a helper thread or
// after the search; a search that fails passes its exception on.
TEST_F(BandedMapping, FirstColoursOfTheWalkDoNotDependOnBandsOrHelper) {
    Bitmap source = noisyPicture(173, 301, 7);
    std::vector<std::uint32_t> inOneBand(FastColorLookup::kCellCount, kUnseenCell);
    findFirstColoursInWalkOrder(source, inOneBand, 1);
    for (const int bands : {2, 3, 4, 7}) {
        std::vector<std::uint32_t> inBands(FastColorLookup::kCellCount, kUnseenCell);
        findFirstColoursInWalkOrder(source, inBands, bands);
        EXPECT_TRUE(inBands == inOneBand) << bands << " bands";
    }
    for (const int workers : {1, 2}) {
        setRowBandWorkers(workers);
        bool searched = false;
        const MappingGroundwork groundwork =
            layGroundworkBeside(source, [&searched] { searched = true; });
        EXPECT_TRUE(searched);
        EXPECT_TRUE(groundwork.firstColours == inOneBand) << "workers " << workers;
        EXPECT_EQ(groundwork.indexBlock.width(), source.width());
        EXPECT_EQ(groundwork.indexBlock.height(), source.height());
        EXPECT_EQ(groundwork.indexBlock.pixelFormat(), PixelFormat::pf8bit);
        EXPECT_THROW(layGroundworkBeside(source, [] { throw std::runtime_error("no palette"); }),
                     std::runtime_error);
    }
}

TEST_F(BandedMapping, FixedPaletteModesMatchTheirLookups) {
    setRowBandWorkers(3);
    Bitmap source = noisyPicture(97, 211, 3);
    for (const ReductionMode mode : {ReduceMonochrome, ReduceGrayScale, ReduceNetscape}) {
        const Bitmap actual = reduceBitmap(source, mode, DitherNearest, 8);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const std::uint8_t* p = source.row(y) + 3 * x;
                const std::uint8_t want =
                    mode == ReduceMonochrome  ? MonochromeLookup::indexOf(p[2], p[1], p[0])
                    : mode == ReduceGrayScale ? GrayScaleLookup::indexOf(p[2], p[1], p[0])
                                              : NetscapeColorLookup::indexOf(p[2], p[1], p[0]);
                ASSERT_EQ(actual.row(y)[x], want)
                    << "mode " << int{mode} << " at " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace kamiro
