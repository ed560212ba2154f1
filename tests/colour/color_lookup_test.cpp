/*
 * Checks how colours are matched to palette entries and how the dither engine walks a row. The
 * general lookup searches a palette for the nearest entry and remembers the answer per cell of
 * similar colours, so results depend on which colour of a cell is met first. The fixed lookups are
 * held to known indices and output colours for chosen inputs. The engine tests follow only its
 * position and step as rows end.
 */
#include "colour/color_lookup.h"

#include <gtest/gtest.h>

#include <vector>

#include "colour/dither_engine.h"
#include "colour/palettes.h"

namespace kamiro {
namespace {

struct Mapped {
    int index;
    int red, green, blue;
};

// Takes ints so that the tests can pass plain literals, and narrows them to bytes; values must lie
// in 0 to 255. Mapping may settle a cell, so the order of calls on one lookup matters.
Mapped map(ColorLookup& lookup, int r, int g, int b) {
    std::uint8_t outR = 0, outG = 0, outB = 0;
    const int index = lookup.mapColor(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(b), outR, outG, outB);
    return {index, outR, outG, outB};
}

// Each test gets a fresh lookup, so cells settled in one do not affect another. The palette is
// declared first because the lookup is built from a pointer to it.
class FourGreyLookup : public ::testing::Test {
  protected:
    LogicalPalette palette = fourGreyPalette();
    FastColorLookup lookup{&palette};
};

TEST_F(FourGreyLookup, TieGoesToTheLowerIndex) {
    // (64, 64, 64) is 192 away from both black and grey 128.
    const Mapped m = map(lookup, 64, 64, 64);
    EXPECT_EQ(m.index, 0);
    EXPECT_EQ(m.red, 0);
}

TEST_F(FourGreyLookup, FirstColourOfACellDecidesForTheWholeCell) {
    EXPECT_EQ(map(lookup, 160, 160, 160).index, 1);   // tie between 128 and 192: lower wins
    // Alone, 167 would go to 192: it is 3 * 25 = 75 away from it and 3 * 39 = 117 from 128. The
    // cell was settled by 160, which is 96 from both.
    const Mapped later = map(lookup, 167, 167, 167);  // nearer to 192, same cell
    EXPECT_EQ(later.index, 1);
    EXPECT_EQ(later.red, 128);
}

TEST_F(FourGreyLookup, ReversedOrderGivesTheOtherAnswer) {
    // Now 167 settles the cell with index 2, and 160 takes it over although its own tie would have
    // gone to index 1.
    EXPECT_EQ(map(lookup, 167, 167, 167).index, 2);
    EXPECT_EQ(map(lookup, 160, 160, 160).index, 2);
}

TEST_F(FourGreyLookup, CellsOfPaletteColoursAreSeededBeforeAnySearch) {
    // Grey 135 shares the cell of palette entry 128, which is filled on construction. The value -1
    // marks a cell not settled yet, and asking for it does not settle it.
    EXPECT_EQ(lookup.cellIndex(FastColorLookup::cellKey(135, 135, 135)), 1);
    EXPECT_EQ(lookup.cellIndex(FastColorLookup::cellKey(64, 64, 64)), -1);
    EXPECT_EQ(map(lookup, 135, 135, 135).index, 1);
    EXPECT_EQ(lookup.paletteSize(), 4);
}

TEST(FastColorLookup, LowestEntryKeepsASharedCellEvenForAnExactMatch) {
    // Both entries fall into one cell and the lower index holds it. So 12, an exact match for
    // entry 1, still comes back as entry 0 with the colour 10.
    const LogicalPalette palette({{10, 10, 10, 0}, {12, 12, 12, 0}});
    FastColorLookup lookup(&palette);
    const Mapped m = map(lookup, 12, 12, 12);
    EXPECT_EQ(m.index, 0);
    EXPECT_EQ(m.red, 10);
    EXPECT_EQ(m.green, 10);
    EXPECT_EQ(m.blue, 10);
}

TEST(FastColorLookup, DistanceIsTheSumOfChannelDifferences) {
    // Entry 0 is 90 away in one channel (sum 90); entry 1 is 40 away in each (sum 120), which a
    // Euclidean distance would prefer.
    const LogicalPalette palette({{90, 0, 0, 0}, {40, 40, 40, 0}});
    FastColorLookup lookup(&palette);
    EXPECT_EQ(map(lookup, 0, 0, 0).index, 0);
}

TEST(FastColorLookup, NoPaletteOrAnEmptyOneHasSizeZero) {
    EXPECT_EQ(FastColorLookup(nullptr).paletteSize(), 0);
    const LogicalPalette empty;
    EXPECT_EQ(FastColorLookup(&empty).paletteSize(), 0);
}

struct FixedCase {
    const char* what;
    int r, g, b;
    int index;
    int outR, outG, outB;
};

TEST(FixedPaletteLookups, GreyScale) {
    GrayScaleLookup lookup;
    EXPECT_EQ(lookup.paletteSize(), 256);
    // The primaries give 76, 149 and 28, which add up to 253, yet white must reach 255. The
    // weighted channels therefore have to be summed before the fraction is dropped.
    for (const FixedCase& c : std::vector<FixedCase>{{"white", 255, 255, 255, 255, 255, 255, 255},
                                                     {"red", 255, 0, 0, 76, 76, 76, 76},
                                                     {"green", 0, 255, 0, 149, 149, 149, 149},
                                                     {"blue", 0, 0, 255, 28, 28, 28, 28}}) {
        const Mapped m = map(lookup, c.r, c.g, c.b);
        EXPECT_EQ(m.index, c.index) << c.what;
        EXPECT_EQ(m.red, c.outR) << c.what;
        EXPECT_EQ(m.blue, c.outB) << c.what;
    }
}

TEST(FixedPaletteLookups, Monochrome) {
    MonochromeLookup lookup;
    EXPECT_EQ(lookup.paletteSize(), 2);
    // The threshold lies between grey 127 and grey 128. Of the primaries only green is heavy
    // enough to pass it alone.
    for (const FixedCase& c :
         std::vector<FixedCase>{{"weighted sum exactly 127*256", 127, 127, 127, 0, 0, 0, 0},
                                {"grey 128", 128, 128, 128, 1, 255, 255, 255},
                                {"green", 0, 255, 0, 1, 255, 255, 255},
                                {"red", 255, 0, 0, 0, 0, 0, 0},
                                {"blue", 0, 0, 255, 0, 0, 0, 0}}) {
        const Mapped m = map(lookup, c.r, c.g, c.b);
        EXPECT_EQ(m.index, c.index) << c.what;
        EXPECT_EQ(m.green, c.outG) << c.what;
    }
}

TEST(FixedPaletteLookups, WebCube) {
    NetscapeColorLookup lookup;
    EXPECT_EQ(lookup.paletteSize(), 216);
    const LogicalPalette cube = webCubePalette();
    // The index is 36 * red level + 6 * green level + blue level: levels 2, 3 and 0 give 72 + 18 =
    // 90. Inputs 47 and 48 lie on either side of an edge. This is not a nearest search, as 200
    // goes to 153 although 204 is closer.
    for (const FixedCase& c : std::vector<FixedCase>{{"level edges", 47, 48, 252, 11, 0, 51, 255},
                                                     {"mixed", 100, 200, 30, 90, 102, 153, 0},
                                                     {"white", 255, 255, 255, 215, 255, 255, 255},
                                                     {"black", 0, 0, 0, 0, 0, 0, 0}}) {
        const Mapped m = map(lookup, c.r, c.g, c.b);
        EXPECT_EQ(m.index, c.index) << c.what;
        EXPECT_EQ((std::vector<int>{m.red, m.green, m.blue}),
                  (std::vector<int>{c.outR, c.outG, c.outB}))
            << c.what;
        // The index must name the same colour in the palette the driver builds.
        const PaletteEntry& e = cube.entry(m.index);
        EXPECT_EQ((std::vector<int>{e.red, e.green, e.blue}),
                  (std::vector<int>{c.outR, c.outG, c.outB}))
            << c.what;
    }
}

TEST(DitherEngine, TurnsRoundAtTheEndOfEachRow) {
    MonochromeLookup lookup;
    DitherEngine engine(3, lookup);
    EXPECT_EQ(engine.position(), 0);
    EXPECT_EQ(engine.step(), 1);
    std::uint8_t r, g, b;
    // Only one of three pixels is mapped before the row ends, so the next position can tell a
    // restart at the edge from a continuation.
    engine.mapPixel(0, 0, 0, r, g, b);
    EXPECT_EQ(engine.position(), 1);
    engine.endRow();
    EXPECT_EQ(engine.step(), -1);
    EXPECT_EQ(engine.position(), 2);  // from the new direction, not from where the row ended
    engine.endRow();
    EXPECT_EQ(engine.step(), 1);
    EXPECT_EQ(engine.position(), 0);
}

TEST(DitherEngine, ShortRows) {
    MonochromeLookup lookup;
    DitherEngine one(1, lookup);
    one.endRow();
    EXPECT_EQ(one.position(), 0);
    one.endRow();
    EXPECT_EQ(one.position(), 0);

    // A leftward row starts at width - 1, which is -1 for an empty row, so no pixel may be mapped
    // from there.
    DitherEngine none(0, lookup);
    none.endRow();
    EXPECT_EQ(none.position(), -1);
}

}  // namespace
}  // namespace kamiro
