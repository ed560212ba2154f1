/*
 * Checks mergeSmallAreas, which changes a Bitmap in place and returns a count of merges, on
 * hand-drawn pictures and on random ones. Grids go in through test::toBitmap and come back through
 * test::toGrid, so whole pictures compare as plain values. A random picture has no drawn answer,
 * so its result is judged by rules, with a separate flood fill measuring the areas left, and by
 * equality between runs on one and on four row band workers.
 */
#include "pipeline/smallest_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "pixel_grid.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

using test::Grid;

constexpr RgbValue A = rgb(200, 40, 40);
constexpr RgbValue B = rgb(40, 200, 40);
constexpr RgbValue C = rgb(40, 40, 200);
constexpr RgbValue W = kWhite;
constexpr RgbValue K = kBlack;
// Two colours as far from X as each other, one nearer the red, one nearer the blue.
constexpr RgbValue X = rgb(128, 128, 128);
constexpr RgbValue Reddish = rgb(138, 128, 128);
constexpr RgbValue Bluish = rgb(128, 128, 138);

// The sizes of the 4-connected areas of one colour, found by a flood fill of its own.
std::vector<int> areaSizes(const Grid& grid) {
    const int height = static_cast<int>(grid.size());
    const int width = height == 0 ? 0 : static_cast<int>(grid[0].size());
    std::vector<std::vector<bool>> seen(height, std::vector<bool>(width, false));
    std::vector<int> sizes;
    for (int y0 = 0; y0 < height; ++y0) {
        for (int x0 = 0; x0 < width; ++x0) {
            if (seen[y0][x0]) {
                continue;
            }
            int size = 0;
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            // Marked when pushed, not when popped: a pixel next to two pixels of the area would
            // otherwise enter the stack twice and be counted twice.
            seen[y0][x0] = true;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++size;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    // The bounds are tested first because the same condition then indexes seen and
                    // grid with nx and ny.
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height && !seen[ny][nx] &&
                        grid[ny][nx] == grid[y][x]) {
                        seen[ny][nx] = true;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
            sizes.push_back(size);
        }
    }
    return sizes;
}

// An area of exactly minArea pixels stays: two pairs of pixels at minArea 2 expect merged to be 0.
struct Case {
    const char* name;
    Grid before;
    int minArea;
    Grid after;
    std::int64_t merged;
};

TEST(SmallestArea, SmallCases) {
    // In the island case C (1 pixel) joins B (8), and the resulting 9 are still under 10, so they
    // join A: 2 merges. The count is not the number of areas that vanish: in the one pixel wide
    // picture two runs of A become one, yet only B was under 2, so 1 is expected. In the border
    // cases X touches Reddish along 2 pixel sides and Bluish along 4; the flipped twin shows that
    // position does not decide.
    const std::vector<Case> cases = {
        {"one colour smaller than the area stays", test::filledGrid(4, 3, A), 100,
         test::filledGrid(4, 3, A), 0},
        {"an island inside an island goes first, then the island it grew",
         {{A, A, A, A, A}, {A, B, B, B, A}, {A, B, C, B, A}, {A, B, B, B, A}, {A, A, A, A, A}},
         10,
         test::filledGrid(5, 5, A),
         2},
        {"two small areas touching: the first takes the colour nearest to it",
         {{A, A, A, A}, {A, Reddish, Reddish, A}, {A, X, X, A}, {A, A, A, A}},
         3,
         {{A, A, A, A}, {A, X, X, A}, {A, X, X, A}, {A, A, A, A}},
         1},
        {"a checkerboard goes to the first pixel's first neighbour",
         {{K, W}, {W, K}},
         2,
         test::filledGrid(2, 2, W),
         3},
        {"equally near colours: the longer border wins (below)",
         {{Reddish, Reddish, Reddish, Reddish},
          {Bluish, X, X, Bluish},
          {Bluish, Bluish, Bluish, Bluish}},
         3,
         {{Reddish, Reddish, Reddish, Reddish},
          {Bluish, Bluish, Bluish, Bluish},
          {Bluish, Bluish, Bluish, Bluish}},
         1},
        {"equally near colours: the longer border wins (above)",
         {{Bluish, Bluish, Bluish, Bluish},
          {Bluish, X, X, Bluish},
          {Reddish, Reddish, Reddish, Reddish}},
         3,
         {{Bluish, Bluish, Bluish, Bluish},
          {Bluish, Bluish, Bluish, Bluish},
          {Reddish, Reddish, Reddish, Reddish}},
         1},
        {"an area larger than the picture: all of it one colour",
         {{A, B, B}, {A, B, B}, {A, B, B}},
         100,
         test::filledGrid(3, 3, B),
         1},
        {"one pixel wide",
         {{A}, {A}, {B}, {A}, {A}, {C}, {C}},
         2,
         {{A}, {A}, {A}, {A}, {A}, {C}, {C}},
         1},
        {"one pixel high", {{A, A, B, A, A, C, C}}, 2, {{A, A, A, A, A, C, C}}, 1},
        {"nothing under the area", {{A, A, B, B}}, 2, {{A, A, B, B}}, 0},
    };
    for (const Case& c : cases) {
        Bitmap poster = test::toBitmap(c.before);
        EXPECT_EQ(mergeSmallAreas(poster, c.minArea), c.merged) << c.name;
        EXPECT_EQ(test::toGrid(poster), c.after) << c.name;
    }
}

// The limits accepted are 2 and 100000, both included. The last call returns 0 because the picture
// is a single area with no neighbour to join.
TEST(SmallestArea, RefusesAreasOutOfRange) {
    Bitmap poster = test::toBitmap(test::filledGrid(2, 2, A));
    EXPECT_THROW(mergeSmallAreas(poster, 1), Error);
    EXPECT_THROW(mergeSmallAreas(poster, 100001), Error);
    EXPECT_EQ(mergeSmallAreas(poster, 100000), 0);
}

// Specks of a few colours over blobs: many small areas of every shape.
Grid randomPoster(std::mt19937& random, int width, int height, int colours) {
    std::uniform_int_distribution<int> colour(0, colours - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    // Gives a different colour for each i and fits a byte up to i = 5; at 6 green would be 255 -
    // 300 and wrap. The caller asks for at most 5 colours, so i ends at 4.
    const auto value = [](int i) {
        return rgb(static_cast<std::uint8_t>(40 * i), static_cast<std::uint8_t>(255 - 50 * i),
                   static_cast<std::uint8_t>(90 + 30 * i));
    };
    Grid grid(height, std::vector<RgbValue>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool speck = coin(random) == 0;
            // One pixel in four is a speck; the rest form blocks 7 wide and 5 high whose colour
            // index steps by one to the right and downwards.
            grid[y][x] = value(speck ? colour(random) : ((x / 7 + y / 5) % colours));
        }
    }
    return grid;
}

TEST(SmallestArea, RandomPostersHaveNoAreaUnderTheSizeAndTheSameBytesOnAnyCores) {
    std::mt19937 random(29);
    for (int round = 0; round < 12; ++round) {
        const int width = 1 + static_cast<int>(random() % 90);
        const int height = 1 + static_cast<int>(random() % 300);
        // The cycles of 5 sizes and 4 colour counts share no factor, so the 12 rounds never repeat
        // a pair.
        const int minArea = std::vector<int>{2, 3, 9, 40, 500}[round % 5];
        const Grid before = randomPoster(random, width, height, 2 + round % 4);
        std::set<RgbValue> colours;
        for (const auto& row : before) {
            colours.insert(row.begin(), row.end());
        }

        setRowBandWorkers(1);
        Bitmap alone = test::toBitmap(before);
        const std::int64_t mergedAlone = mergeSmallAreas(alone, minArea);
        setRowBandWorkers(4);
        Bitmap shared = test::toBitmap(before);
        const std::int64_t mergedShared = mergeSmallAreas(shared, minArea);
        // The worker count belongs to neither bitmap and would stay at 4 for later tests, so it
        // goes back to 0.
        setRowBandWorkers(0);

        // The checks below read the one-worker result alone; the equality carries them over to the
        // other.
        const Grid after = test::toGrid(alone);
        EXPECT_EQ(after, test::toGrid(shared)) << width << " x " << height;
        EXPECT_EQ(mergedAlone, mergedShared);
        const std::vector<int> sizes = areaSizes(after);
        // A single remaining area may be smaller than minArea, as with a 1 x 1 picture at 500,
        // since it has nothing to merge into.
        if (sizes.size() > 1) {
            EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), minArea)
                << width << " x " << height << " at " << minArea;
        }
        for (const auto& row : after) {
            for (const RgbValue v : row) {
                EXPECT_TRUE(colours.contains(v));
            }
        }
    }
}

}  // namespace
}  // namespace kamiro
