/*
 * Checks the reduction of bitmaps to 8-bit indexed ones: which settings are accepted, how the
 * colour table is filled, which index a pixel gets and what becomes of the source. The tests of
 * reduceBitmap give it a small picture, a mode, a dither and a bit count, then read the result's
 * rows and table. Two tests drive DibReader, DibWriter, DitherEngine and mapRows by hand, one to
 * see the order of the pixels, the other to compare that walk with reduceBitmap. The source's own
 * format matters too, because reduceBitmap can convert it in place.
 */
#include "colour/reduce_bitmap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "colour/color_lookup.h"
#include "colour/dib.h"
#include "colour/dither_engine.h"
#include "colour/palettes.h"
#include "pictures.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using testing::noisyPicture;
using testing::picture;

// Two greys that differ in their low three bits only (160 / 8 and 167 / 8 are both 20), yet whose
// nearest entries in the four-grey palette differ: 160 on its own goes to 1 and 167 to 2.
const RgbValue kGrey160 = rgb(160, 160, 160);
const RgbValue kGrey167 = rgb(167, 167, 167);

TEST(ReduceBitmap, ModeZeroCopiesToTwentyFourBitsAndLeavesTheSource) {
    Bitmap source(3, 2, PixelFormat::pf32bit);
    // At four bytes a pixel, byte 4 is the first byte of the pixel at x = 1; in the 24-bit copy
    // the same byte stands at offset 3.
    source.row(1)[4] = 99;
    const Bitmap result = reduceBitmap(source, ReduceNone, DitherNearest, 8);
    EXPECT_EQ(source.pixelFormat(), PixelFormat::pf32bit);
    EXPECT_EQ(result.pixelFormat(), PixelFormat::pf24bit);
    EXPECT_EQ(result.width(), 3);
    EXPECT_EQ(result.row(1)[3], 99);
}

TEST(ReduceBitmap, ThirtyTwoBitSourceIsConvertedInPlace) {
    Bitmap source(3, 2, PixelFormat::pf32bit);
    const Bitmap result = reduceBitmap(source, ReduceWindowsGray, DitherNearest, 8);
    // The caller's own bitmap has changed format, unlike in mode zero, so code that still needs
    // the 32-bit pixels must clone them first.
    EXPECT_EQ(source.pixelFormat(), PixelFormat::pf24bit);
    EXPECT_EQ(result.pixelFormat(), PixelFormat::pf8bit);
    EXPECT_EQ(result.row(0)[0], 3);  // a fresh bitmap is white
}

TEST(ReduceBitmap, UnusableSettingsGiveAnEmptyBitmap) {
    struct Case {
        const char* what;
        ReductionMode mode;
        DitherMode dither;
        int bits;
    };
    // Each case has one bad setting, the other values being usable, so an empty result can be put
    // down to that setting alone.
    for (const Case& c :
         {Case{"mode 10", 10, DitherNearest, 8}, Case{"mode 255", 255, DitherNearest, 8},
          Case{"custom without palette", ReduceCustomPalette, DitherNearest, 8},
          Case{"error diffusion", ReduceMonochrome, 1, 8}, Case{"dither 7", ReduceQuantize, 7, 8},
          Case{"bits 9", ReduceQuantize, DitherNearest, 9}}) {
        Bitmap source(4, 4, PixelFormat::pf32bit);
        // Starts non-empty, so the check for an empty bitmap passes only if the call's result was
        // really assigned.
        Bitmap result(1, 1);
        EXPECT_NO_THROW(result = reduceBitmap(source, c.mode, c.dither, c.bits)) << c.what;
        EXPECT_TRUE(result.empty()) << c.what;
        // The source is converted before the mode is looked at.
        EXPECT_EQ(source.pixelFormat(), PixelFormat::pf24bit) << c.what;
    }
}

TEST(ReduceBitmap, QuantizingOneColourPadsThePaletteWithBlack) {
    Bitmap source =
        picture({{rgb(30, 60, 90), rgb(30, 60, 90)}, {rgb(30, 60, 90), rgb(30, 60, 90)}});
    // Three bits allow eight colours, but the picture has one, so one slot is filled and the other
    // 255 must be zero. The table stores blue first: rgb(30, 60, 90) becomes {90, 60, 30, 0}.
    const Bitmap result = reduceBitmap(source, ReduceQuantize, DitherNearest, 3);
    const ColorTable& table = result.colorTable();
    EXPECT_EQ(table[0], (RgbQuad{90, 60, 30, 0}));
    for (int i = 1; i < 256; ++i) {
        EXPECT_EQ(table[i], RgbQuad{}) << i;
    }
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(result.row(y)[0], 0);
        EXPECT_EQ(result.row(y)[1], 0);
    }
}

TEST(ReduceBitmap, MonochromeTableHoldsBlackAndWhiteThenZeros) {
    // Plain RGB distance would put both colours nearer to black (255 against about 361 to white).
    // Expecting white for green and black for red holds the mapping to counting green for more
    // than red.
    Bitmap source = picture({{rgb(0, 255, 0), rgb(255, 0, 0)}});
    const Bitmap result = reduceBitmap(source, ReduceMonochrome, DitherNearest, 8);
    EXPECT_EQ(result.colorTable()[0], (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(result.colorTable()[1], (RgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(result.colorTable()[2], RgbQuad{});
    EXPECT_EQ(result.row(0)[0], 1);
    EXPECT_EQ(result.row(0)[1], 0);
}

TEST(ReduceBitmap, WindowsGrayMapsToTheNearestGrey) {
    // 250 is 5 away from white and 58 from the 192 in slot 2, so it gets index 3. 64 must fall to
    // black, not to entry 1.
    Bitmap source = picture({{rgb(100, 100, 100), rgb(250, 250, 250), rgb(64, 64, 64)}});
    const Bitmap result = reduceBitmap(source, ReduceWindowsGray, DitherNearest, 8);
    EXPECT_EQ(result.row(0)[0], 1);
    EXPECT_EQ(result.row(0)[1], 3);
    EXPECT_EQ(result.row(0)[2], 0);
    EXPECT_EQ(result.colorTable()[2], (RgbQuad{192, 192, 192, 0}));
}

// Row 1 is mapped right to left, so its right-hand pixel reaches the shared cell first and
// decides for its left-hand neighbour.
TEST(ReduceBitmap, SecondRowIsMappedRightToLeft) {
    // The black row puts the two greys on the second row, the one walked backwards. Black lies far
    // from them, so it doesn't settle their cell beforehand.
    const RgbValue black = rgb(0, 0, 0);
    Bitmap first = picture({{black, black}, {kGrey167, kGrey160}});
    const Bitmap a = reduceBitmap(first, ReduceWindowsGray, DitherNearest, 8);
    EXPECT_EQ(a.row(1)[0], 1);
    EXPECT_EQ(a.row(1)[1], 1);

    // The same greys swapped: now 167 comes first from the right and gives its index 2 to 160,
    // which would get 1 by itself.
    Bitmap second = picture({{black, black}, {kGrey160, kGrey167}});
    const Bitmap b = reduceBitmap(second, ReduceWindowsGray, DitherNearest, 8);
    EXPECT_EQ(b.row(1)[0], 2);
    EXPECT_EQ(b.row(1)[1], 2);
}

TEST(ReduceBitmap, EmptySourceFailsAtTheWriter) {
    for (ReductionMode mode : {ReduceWindowsGray, ReduceQuantize}) {
        Bitmap empty;
        // Caught by hand so that the message can be checked as well as the type. Unlike unusable
        // settings, which quietly give an empty bitmap, a picture without pixels is reported by an
        // exception.
        try {
            reduceBitmap(empty, mode, DitherNearest, 5);
            ADD_FAILURE() << "no exception in mode " << int(mode);
        } catch (const EIndexedImageError& e) {
            EXPECT_STREQ(e.what(), "Invalid image dimensions");
        }
    }
}

TEST(ReduceBitmap, QuantizeSystemKeepsTheSystemColoursAtBothEnds) {
    Bitmap source = noisyPicture(40, 30, 3);
    const Bitmap result = reduceBitmap(source, ReduceQuantizeSystem, DitherNearest, 8);
    const auto& sys = systemColors();
    // The first ten system colours take slots 0 to 9 and the last ten slots 246 to 255, leaving
    // the 236 between them for the picture. Palette entries hold red first and table entries blue
    // first, hence the swapped fields.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(result.colorTable()[i], (RgbQuad{sys[i].blue, sys[i].green, sys[i].red, 0}));
        const PaletteEntry& high = sys[10 + i];
        EXPECT_EQ(result.colorTable()[246 + i], (RgbQuad{high.blue, high.green, high.red, 0}));
    }
}

TEST(ReduceBitmap, CustomPaletteIsUsedAsGiven) {
    // Entry 0 is red and entry 1 blue, so the bluish first pixel gets index 1 and the reddish
    // second one index 0.
    const LogicalPalette palette({{255, 0, 0, 0}, {0, 0, 255, 0}});
    Bitmap source = picture({{rgb(10, 10, 200), rgb(200, 10, 10)}});
    const Bitmap result = reduceBitmap(source, ReduceCustomPalette, DitherNearest, 8, &palette);
    EXPECT_EQ(result.row(0)[0], 1);
    EXPECT_EQ(result.row(0)[1], 0);
    EXPECT_EQ(result.colorTable()[1], (RgbQuad{255, 0, 0, 0}));
    const LogicalPalette empty;
    // A palette without entries is treated like a missing one: the result is an empty bitmap, with
    // no exception.
    EXPECT_TRUE(reduceBitmap(source, ReduceCustomPalette, DitherNearest, 8, &empty).empty());
}

TEST(ReduceBitmap, EveryQuantizedIndexIsBelowThePaletteSize) {
    // An index at or above 1 << bits would point past the colours the quantizer may use; with 3
    // bits the largest allowed is 7. At 8 bits a byte can't break the limit, so that round just
    // exercises the path.
    for (int bits = 3; bits <= 8; ++bits) {
        Bitmap source = noisyPicture(64, 48, static_cast<unsigned>(bits));
        const Bitmap result = reduceBitmap(source, ReduceQuantize, DitherNearest, bits);
        for (int y = 0; y < result.height(); ++y) {
            for (int x = 0; x < result.width(); ++x) {
                ASSERT_LT(result.row(y)[x], 1 << bits) << bits;
            }
        }
    }
}

// A lookup that records the columns of a 3-wide picture in the order it is asked for them; the
// picture's pixels carry their own column in red and row in green.
class RecordingLookup final : public ColorLookup {
  public:
    RecordingLookup() { paletteSize_ = 1; }
    // Returns the number of calls so far, counting from 1, so that a stored index tells when its
    // pixel was mapped. The three reference parameters are left as they came.
    std::uint8_t mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t, std::uint8_t&,
                          std::uint8_t&, std::uint8_t&) override {
        order.emplace_back(green, red);
        return static_cast<std::uint8_t>(order.size());
    }
    // Pairs of row and column, in the order of the calls.
    std::vector<std::pair<int, int>> order;
};

TEST(MapRows, WalksRowsFromTheTopInAlternatingDirection) {
    // Row 0 receives 1, 2, 3 from left to right. Row 1 is walked from column 2 down, so column 2
    // receives 4, column 1 receives 5 and column 0 receives 6.
    Bitmap source = picture(
        {{rgb(0, 0, 0), rgb(1, 0, 0), rgb(2, 0, 0)}, {rgb(0, 1, 0), rgb(1, 1, 0), rgb(2, 1, 0)}});
    Bitmap result;
    RecordingLookup lookup;
    {
        DibReader reader(source, PixelFormat::pf24bit);
        DibWriter writer(result, PixelFormat::pf8bit, 3, 2, nullptr);
        DitherEngine engine(3, lookup);
        mapRows(reader, writer, engine, 2);
    }
    EXPECT_EQ(lookup.order,
              (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}}));
    // Each index is stored at the column it was mapped for.
    EXPECT_EQ(result.row(1)[2], 4);
    EXPECT_EQ(result.row(1)[0], 6);
}

TEST(ReduceBitmap, DirectLoopMatchesTheEngineWalk) {
    Bitmap source = noisyPicture(123, 77, 11);
    const Bitmap reduced = reduceBitmap(source, ReduceQuantize, DitherNearest, 5);
    // Five bits mean 32 colours, so this palette has to equal the one reduceBitmap makes for
    // itself. The same object then serves both the lookup and the writer's colour table.
    const LogicalPalette palette = quantizedBitmapPalette(source, 32, 8, false);
    Bitmap expected;
    {
        FastColorLookup lookup(&palette);
        DibReader reader(source, PixelFormat::pf24bit);
        DibWriter writer(expected, PixelFormat::pf8bit, 123, 77, &palette);
        DitherEngine engine(123, lookup);
        mapRows(reader, writer, engine, 77);
    }
    for (int y = 0; y < 77; ++y) {
        // Compares the 123 index bytes of each row and leaves out whatever padding follows them.
        // Since the first pixel to reach a shared cell decides its index, a loop that walked in
        // another order could differ here.
        ASSERT_TRUE(std::equal(reduced.row(y), reduced.row(y) + 123, expected.row(y))) << y;
    }
    EXPECT_EQ(reduced.colorTable(), expected.colorTable());
}

TEST(Palettes, FixedTablesHaveTheirSizes) {
    EXPECT_EQ(systemPalette().entryCount(), 20);
    EXPECT_EQ(screenHalftonePalette().entryCount(), 256);
    EXPECT_EQ(greyRampPalette().entry(77), (PaletteEntry{77, 77, 77, 0}));
    // The cube has six levels in steps of 51, with red as the highest place: levels 1, 2 and 3
    // give index 51 and the colour 51, 102, 153.
    EXPECT_EQ(webCubePalette().entry(36 * 1 + 6 * 2 + 3), (PaletteEntry{51, 102, 153, 0}));
    EXPECT_EQ(fourGreyPalette().entry(2), (PaletteEntry{192, 192, 192, 0}));
}

}  // namespace
}  // namespace kamiro
