/*
 * Checks the colour arithmetic and the palette choices built on it, from single distances up to
 * whole reduced pictures. The checks lean on each other: a second CIEDE2000 is held to published
 * pairs, a brute-force search uses it, and that search judges the nearest-colour map. The last
 * tests run the two-step path in which paletteOfRoad picks a palette and reduceByRoad paints the
 * picture with it. Random input comes from generators with fixed seeds, so each run sees the same
 * data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "colour/cielab.h"
#include "colour/file_colour_choice.h"
#include "colour/nearest_colour_map.h"
#include "colour/palette_road.h"
#include "platform/bitmap.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

// CIEDE2000 written out once more, straight from its formulas, to hold the engine's to.
double referenceDe2000(const Lab& p, const Lab& q) {
    const double pi = std::acos(-1.0);
    const auto rad = [pi](double d) { return d * pi / 180; };
    const double cBar = (std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2;
    // The constant is 25^7. It also keeps the division valid for two greys, where cBar is 0 and g
    // becomes 0.5.
    const double g = 0.5 * (1 - std::sqrt(std::pow(cBar, 7) / (std::pow(cBar, 7) + 6103515625.0)));
    const double a1 = p.a * (1 + g), a2 = q.a * (1 + g);
    const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
    // Takes b before a, as atan2 does, and moves negative angles into 0 to 360: -90 becomes 270. A
    // grey has no hue and gets 0.
    auto hue = [pi](double b, double a) {
        double h = (a == 0 && b == 0) ? 0 : std::atan2(b, a) * 180 / pi;
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    // With a grey on either side the hue difference means nothing and counts as 0.
    double dh = c1 * c2 == 0 ? 0 : h2 - h1;
    // Takes the short way round the circle: from 350 to 10 the difference is -340, which becomes
    // 20.
    dh += dh > 180 ? -360 : dh < -180 ? 360 : 0;
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2));
    const double lBar = (p.l + q.l) / 2, cpBar = (c1 + c2) / 2;
    double hBar = h1 + h2;
    if (c1 * c2 != 0) {
        // The mean must lie on the short arc too: 340 and 10 sum to 350 and give (350 + 360) / 2 =
        // 355, not 175. If one colour is grey, the sum stays undivided, because the grey added 0
        // and the sum already is the other colour's hue.
        hBar = std::abs(h1 - h2) <= 180 ? hBar / 2 : (hBar < 360 ? hBar + 360 : hBar - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hBar - 30)) + 0.24 * std::cos(rad(2 * hBar)) +
                     0.32 * std::cos(rad(3 * hBar + 6)) - 0.20 * std::cos(rad(4 * hBar - 63));
    const double sl = 1 + 0.015 * std::pow(lBar - 50, 2) / std::sqrt(20 + std::pow(lBar - 50, 2));
    const double sc = 1 + 0.045 * cpBar, sh = 1 + 0.015 * cpBar * t;
    // The rotation term ties chroma and hue differences together for blues. It is strongest near a
    // mean hue of 275 degrees and fades to almost nothing away from it.
    const double rt = -2 * std::sqrt(std::pow(cpBar, 7) / (std::pow(cpBar, 7) + 6103515625.0)) *
                      std::sin(rad(60 * std::exp(-std::pow((hBar - 275) / 25, 2))));
    const double x = (q.l - p.l) / sl, y = (c2 - c1) / sc, z = dH / sh;
    return std::sqrt(x * x + y * y + z * z + rt * y * z);
}

TEST(Ciede2000, MatchesThePublishedPairsAndTheReference) {
    struct Pair {
        Lab x, y;
        double expected;
    };
    // Pairs of the published test data for CIEDE2000, to four decimals.
    const std::vector<Pair> pairs = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, -1, 2}, {50, 0, 0}, 2.3669},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    // The tolerance is half a unit of the fourth decimal, the precision of the table. The
    // reference is held to the same values because later tests trust it, and the swapped call
    // shows that the order of the two colours does not matter. The pair with {50, 0, 0} goes
    // through the branches for a grey.
    for (const Pair& p : pairs) {
        EXPECT_NEAR(ciede2000(p.x, p.y), p.expected, 5e-5);
        EXPECT_NEAR(referenceDe2000(p.x, p.y), p.expected, 5e-5);
        EXPECT_NEAR(ciede2000(p.y, p.x), p.expected, 5e-5);
    }
}

RgbValue randomColour(std::mt19937& rng) {
    // The generator yields 32 bits; the mask keeps the 24 that make up a colour.
    return rng() & 0xFFFFFF;
}

// The best palette's centres are taken in DIN99 and turned back into colours: both ways must
// meet, and CIELAB must find its way back to the colour it came from.
TEST(Din99, TurnsBackIntoTheColourItCameFrom) {
    std::mt19937 rng(1);
    for (int i = 0; i < 2000; ++i) {
        // Black and white are forced in first, since 2000 random draws would hardly hit these
        // extremes.
        const RgbValue c = i == 0 ? kBlack : i == 1 ? kWhite : randomColour(rng);
        const Lab lab = labOf(c);
        const Lab back = labOfDin99(din99Of(lab));
        ASSERT_NEAR(back.l, lab.l, 1e-9);
        ASSERT_NEAR(back.a, lab.a, 1e-9);
        ASSERT_NEAR(back.b, lab.b, 1e-9);
        // The way back must give exactly the same colour, while the Lab values above may differ by
        // rounding noise.
        ASSERT_EQ(rgbOfLab(back), c) << std::hex << c;
    }
}

// The nearest entry by brute force; ties to the lowest index.
int bruteNearest(const std::vector<RgbValue>& palette, RgbValue c) {
    int best = 0;
    double bestD = 1e300;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const double d = referenceDe2000(labOf(c), labOf(palette[i]));
        // The strict comparison keeps the earlier entry on a tie, which is the rule the map is
        // tested for. An empty palette would return 0.
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

TEST(NearestColourMap, FindsTheExactNearestByCiede2000WithTiesToTheLowestIndex) {
    std::mt19937 rng(7);
    std::vector<RgbValue> palette;
    for (int i = 0; i < 60; ++i) {
        palette.push_back(randomColour(rng));
    }
    // Duplicates: a colour equal to two entries goes to the first of them.
    palette.push_back(palette[5]);
    // Inserting at 2 moves the later entries up by one: old entry 5 is now 6, old entry 40 is now
    // 41, and the copy appended above ends up at 61. The map is built only after this, so its
    // indices refer to the final order.
    palette.insert(palette.begin() + 2, palette[40]);
    const NearestColourMap map(palette, ColourMeasure::Ciede2000);
    for (int i = 0; i < 3000; ++i) {
        const RgbValue c = randomColour(rng);
        ASSERT_EQ(map.nearest(c), bruteNearest(palette, c)) << std::hex << c;
    }
    EXPECT_EQ(map.nearest(palette[6]), 6);  // the old entry 5, duplicated at the end
    EXPECT_EQ(map.nearest(palette[2]), 2);  // entry 41 duplicated before it
}

// A picture of random pixels, many of them repeated.
Bitmap noisyPicture(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One pixel in four gets the fixed red, which supplies the repeats. The other pixels
            // draw from the generator a second time.
            storePixel(b.row(y) + 3 * x, (rng() % 4 == 0) ? rgb(200, 30, 30) : randomColour(rng));
        }
    }
    return b;
}

// Rows mapped band by band must equal a separate lookup for each pixel, so a skipped row, a
// misplaced one or a result that depends on neighbours would show.
TEST(NearestColourMap, MapsRowsInBandsAsEachPixelAlone) {
    std::mt19937 rng(3);
    std::vector<RgbValue> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back(randomColour(rng));
    }
    const Bitmap picture = noisyPicture(97, 300, 11);
    for (const ColourMeasure measure : {ColourMeasure::Din99, ColourMeasure::Ciede2000}) {
        const NearestColourMap map(palette, measure);
        Bitmap mapped(picture.width(), picture.height());
        // All bands write into the same bitmap, each call filling just the rows it is given.
        forEachRowBand(
            picture.height(), [&](int first, int end) { map.mapRows(picture, mapped, first, end); },
            8);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const RgbValue c = pixelValue(picture.row(y) + 3 * x);
                ASSERT_EQ(pixelValue(mapped.row(y) + 3 * x),
                          palette[static_cast<std::size_t>(map.nearest(c))]);
            }
        }
    }
}

// Four broad fields of red, green, blue and yellow in unequal parts.
Bitmap fourFields() {
    Bitmap b(80, 40);
    const RgbValue fields[] = {rgb(220, 20, 30), rgb(30, 160, 40), rgb(20, 40, 200),
                               rgb(240, 220, 30)};
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            // Columns split 30, 20, 20 and 10, which over 40 rows makes 1200 red, 800 green, 800
            // blue and 400 yellow pixels.
            storePixel(b.row(y) + 3 * x, fields[x < 30 ? 0 : x < 50 ? 1 : x < 70 ? 2 : 3]);
        }
    }
    return b;
}

TEST(FileColourChoice, ChoosesTheSubsetThatMatchesThePicture) {
    const std::vector<RgbValue> file = {
        rgb(0, 0, 0),
        rgb(255, 255, 255),
        rgb(30, 160, 40),
        rgb(128, 128, 128),
        rgb(125, 90, 115),  // between the red and the blue: the best single
                            // colour, not in the best four
        rgb(220, 20, 30),
        rgb(255, 0, 255),
        rgb(20, 40, 200),
        rgb(0, 255, 255),
        rgb(240, 220, 30),
        rgb(120, 60, 20),
    };
    const Bitmap picture = fourFields();
    // The result holds indices into the file's list, in ascending order. Entry 4 is the trap: a
    // method that only ever adds the best next colour would start with it and never get rid of it.
    EXPECT_EQ(chooseFileColours(picture, file, 4), (std::vector<int>{2, 5, 7, 9}));
    // Two: the red field is the largest, and green lies nearer yellow than blue does.
    const std::vector<int> two = chooseFileColours(picture, file, 2);
    // Only the size and the repeatability of the pair are checked, not which two entries it names.
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(two, chooseFileColours(picture, file, 2));
    // Asking for 20 out of 11 colours returns all 11 instead of failing.
    EXPECT_EQ(chooseFileColours(picture, file, 20).size(), file.size());
}

TEST(PaletteRoad, TakesTheRoadOnlyWhereItsOptionsApply) {
    PaletteRoad none;
    PaletteRoad best;
    best.best = true;
    PaletteRoad kept;
    kept.keptColours = {kWhite};
    PaletteRoad file;
    file.fileColours = {{kBlack, "ink"}};
    // File colours take the road at every count, while the best palette and kept colours need at
    // least 8, so 2 and 4 must refuse them.
    for (const int colors : {2, 4, 8, 32, 256}) {
        EXPECT_FALSE(takesPaletteRoad(none, colors));
        EXPECT_EQ(takesPaletteRoad(best, colors), colors >= 8);
        EXPECT_EQ(takesPaletteRoad(kept, colors), colors >= 8);
        EXPECT_TRUE(takesPaletteRoad(file, colors));
    }
}

// Packs a list of colours, in order, into the starting palette that paletteOfRoad takes. No
// quantizer runs here.
LogicalPalette octreeOf(const std::vector<RgbValue>& colours) {
    std::vector<PaletteEntry> entries;
    for (const RgbValue c : colours) {
        entries.push_back({redOf(c), greenOf(c), blueOf(c), 0});
    }
    return LogicalPalette(std::move(entries));
}

TEST(PaletteRoad, BestPaletteIsTheSameOnAnyNumberOfCoresAndKeepsItsKeptColours) {
    const Bitmap picture = noisyPicture(400, 300, 5);
    PaletteRoad road;
    road.best = true;
    road.keptColours = {kWhite, rgb(10, 20, 30)};
    std::mt19937 rng(9);
    std::vector<RgbValue> seeds;
    for (int i = 0; i < 32; ++i) {
        seeds.push_back(randomColour(rng));
    }
    std::vector<std::vector<RgbValue>> palettes;
    std::vector<Bitmap> posters;
    // Both steps run once with one worker and once with six, and the outcomes are compared below.
    for (const int workers : {1, 6}) {
        setRowBandWorkers(workers);
        palettes.push_back(paletteOfRoad(picture, road, 32, octreeOf(seeds)));
        posters.emplace_back(picture.width(), picture.height());
        reduceByRoad(picture, posters.back(), road, palettes.back());
    }
    // Reset before the first ASSERT: a failing one returns from the test at once and would leave
    // the shared worker setting at 6 for the tests that follow.
    setRowBandWorkers(0);
    EXPECT_EQ(palettes[0], palettes[1]);
    ASSERT_EQ(palettes[0].size(), 32u);
    // Kept colours come first, in the order given, and count towards the 32.
    EXPECT_EQ(palettes[0][0], kWhite);
    EXPECT_EQ(palettes[0][1], rgb(10, 20, 30));
    for (int y = 0; y < picture.height(); ++y) {
        // Compares three bytes per pixel, so that whatever lies behind the pixels of a row plays
        // no part.
        ASSERT_EQ(std::memcmp(posters[0].row(y), posters[1].row(y), 3 * picture.width()), 0);
    }
}

TEST(PaletteRoad, BestPaletteOfAFewColoursIsThoseColours) {
    const Bitmap picture = fourFields();
    PaletteRoad road;
    road.best = true;
    // Seeds far from the fields: the means still find them.
    const auto palette = paletteOfRoad(
        picture, road, 8, octreeOf({kBlack, kWhite, rgb(128, 128, 128), rgb(0, 255, 255)}));
    Bitmap poster(picture.width(), picture.height());
    reduceByRoad(picture, poster, road, palette);
    for (int y = 0; y < picture.height(); ++y) {
        // The poster equals the picture byte for byte, so the palette must contain all four field
        // colours exactly, although none of the four seeds is one of them.
        ASSERT_EQ(std::memcmp(poster.row(y), picture.row(y), 3 * picture.width()), 0);
    }
}

}  // namespace
}  // namespace kamiro
