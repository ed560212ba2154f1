/*
 * Checks the smoothing of colour steps, first as arithmetic on one channel and then on whole
 * pictures. A table of cases fixes how pulledChannel moves a neighbour's value n towards a
 * centre's value p, and how it rounds. The picture tests then run antialias on small bitmaps and
 * compare grids. Their expected values depend on the order of the pulls, because the pass changes
 * the view in place: a pixel already pulled serves as a later centre with its new value. The last
 * tests cover unchanged pictures and refused arguments.
 */
#include "pipeline/antialias.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "pixel_grid.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using test::grey;
using test::Grid;

struct PullCase {
    int strength;
    int p;
    int n;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter as readable
// values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PullCase& c) {
    return out << "s=" << c.strength << " p=" << c.p << " n=" << c.n;
}

class PulledChannel : public testing::TestWithParam<PullCase> {};

TEST_P(PulledChannel, RoundsToNearestWithHalvesToEven) {
    const PullCase c = GetParam();
    EXPECT_EQ(pulledChannel(c.p, c.n, c.strength), c.expected)
        << "s=" << c.strength << " p=" << c.p << " n=" << c.n;
}

// Strength 10 gives the factor 5/6, so n = 9 against p = 0 lands on 7.5 and goes to 8, while n = 3
// lands on 2.5 and goes to 2. For the largest int, s + 50 no longer fits in an int, so the sum has
// to be formed in a wider type.
INSTANTIATE_TEST_SUITE_P(Values, PulledChannel,
                         testing::Values(
                             // The run's strength 30: p + 5(n − p)/8.
                             PullCase{30, 100, 200, 162}, PullCase{30, 200, 100, 138},
                             PullCase{30, 0, 4, 2}, PullCase{30, 1, 5, 4},
                             PullCase{30, 0, 255, 159}, PullCase{30, 255, 0, 96},
                             PullCase{30, 0, 12, 8},  // 7.5 → 8
                             // Other strengths: factor 50/(s + 50).
                             PullCase{0, 17, 230, 230},  // no pull at all
                             PullCase{50, 0, 3, 2}, PullCase{50, 0, 1, 0},
                             PullCase{50, 3, 0, 2},  // halves
                             PullCase{10, 0, 6, 5}, PullCase{10, 0, 3, 2}, PullCase{10, 0, 9, 8},
                             PullCase{10, 255, 0, 42},             // 42.5 → 42
                             PullCase{70, 0, 255, 106},            // 106.25
                             PullCase{2147483647, 40, 250, 40}));  // a huge strength: the centre

TEST(Antialias, ChannelsArePulledSeparately) {
    // Centre red 100, green 0, blue 255; neighbour red 200, green 4, blue 0.
    Bitmap view = test::toBitmap({{rgb(200, 4, 0), rgb(100, 0, 255)}});
    antialias(view, 2, 1, 30);
    // The left neighbour is pulled, then pulled again as the right neighbour of column 1.
    // Once: 162, 2, 96; twice: 138.75, 1.25, 155.625.
    EXPECT_EQ(test::toGrid(view), (Grid{{rgb(139, 1, 156), rgb(100, 0, 255)}}));
}

// Column 0 is both left and, by wrapping round, right neighbour of column 1: 10 becomes 90 − 50 =
// 40, then 90 − 31.25 = 58.75, stored as 59.
TEST(Antialias, TwoColumnsOfGrey) {
    Bitmap view =
        test::toBitmap({{grey(10), grey(90)}, {grey(10), grey(90)}, {grey(10), grey(90)}});
    antialias(view, 2, 3, 30);
    EXPECT_EQ(test::toGrid(view),
              (Grid{{grey(59), grey(90)}, {grey(59), grey(90)}, {grey(59), grey(90)}}));
}

// The input is symmetric about column 3 but the result is not, since pulled values are carried on
// to the right. A black pixel beside a white centre first becomes 255 − 159.375, so 96. Column 0
// changes too, as the right neighbour of the last column.
TEST(Antialias, BlackLineOnWhite) {
    Grid picture = test::filledGrid(7, 4, kWhite);
    for (auto& row : picture) {
        row[3] = kBlack;
    }
    Bitmap view = test::toBitmap(picture);
    antialias(view, 7, 4, 30);
    const int expected[4][7] = {{252, 255, 232, 132, 196, 227, 241},
                                {250, 255, 223, 137, 198, 228, 241},
                                {249, 255, 224, 145, 197, 226, 239},
                                {248, 255, 212, 157, 199, 226, 237}};
    const Grid out = test::toGrid(view);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(out[y][x], grey(static_cast<std::uint8_t>(expected[y][x])))
                << "column " << x << " row " << y;
        }
    }
}

TEST(Antialias, OnePixelHighPullsOnlyAlongTheRow) {
    // Centre 80 pulls both 0s to 30; then centre 30 pulls 80 to 30 + 5·50/8 = 61.25; its right
    // neighbour (column 0) already equals it.
    Bitmap view = test::toBitmap({{grey(0), grey(80), grey(0)}});
    antialias(view, 3, 1, 30);
    EXPECT_EQ(test::toGrid(view), (Grid{{grey(30), grey(61), grey(30)}}));
}

TEST(Antialias, PicturesWithoutStepsOrCentresStay) {
    std::mt19937 random(3);
    Grid noisy(5, std::vector<RgbValue>(6));
    for (auto& row : noisy) {
        for (auto& pixel : row) {
            pixel = random() & 0xFFFFFF;
        }
    }
    Grid column(4, std::vector<RgbValue>(1));
    for (auto& row : column) {
        row[0] = random() & 0xFFFFFF;
    }
    struct Case {
        Grid picture;
        int strength;
    };
    // Each case stays for its own reason: one flat colour has no differences, a single column has
    // no centre because centres begin at column 1, and strength 0 has factor 1, which leaves each
    // neighbour as it was.
    for (const Case& c :
         {Case{test::filledGrid(5, 4, 0x336699), 30}, Case{column, 30}, Case{noisy, 0}}) {
        Bitmap view = test::toBitmap(c.picture);
        antialias(view, view.width(), view.height(), c.strength);
        EXPECT_EQ(test::toGrid(view), c.picture);
    }
}

// The size passed in is not cut down to the bitmap's own: rows the view lacks raise an error,
// while a size of 0 by 0 touches no row.
TEST(Antialias, EmptyViewWithASizeFailsOnRowZero) {
    Bitmap view;
    try {
        antialias(view, 4, 3, 30);
        FAIL() << "no exception";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_STREQ(e.what(), "Scan line index out of range");
    }
    EXPECT_NO_THROW(antialias(view, 0, 0, 30));
}

// Below zero the factor 50/(s + 50) would exceed 1 and push neighbours away from the centre, and
// at −50 it would divide by zero.
TEST(Antialias, RefusesANegativeStrength) {
    Bitmap view = test::toBitmap({{grey(0), grey(80)}});
    EXPECT_THROW(antialias(view, 2, 1, -1), EInvalidGraphicOperation);
}

}  // namespace
}  // namespace kamiro
