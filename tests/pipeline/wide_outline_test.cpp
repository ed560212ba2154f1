#include "pipeline/wide_outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/run.h"
#include "pipeline/view_finisher.h"
#include "pixel_grid.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

using test::Grid;

constexpr RgbValue W = kWhite;
constexpr RgbValue B = rgb(40, 90, 200);
constexpr RgbValue K = kBlack;

// The outline pixels of a finished picture as text, a row a line: '#' outline, '.' other.
std::vector<std::string> marks(const Bitmap& b) {
    std::vector<std::string> lines;
    const Grid grid = test::toGrid(b);
    for (const auto& row : grid) {
        std::string line;
        for (const RgbValue v : row) {
            line += v == K ? '#' : '.';
        }
        lines.push_back(line);
    }
    return lines;
}

Bitmap outlined(const Grid& picture, int width, bool frame = false) {
    Bitmap view = test::toBitmap(picture);
    FinishingSteps steps;
    steps.outline = K;
    steps.outlineWidth = width;
    if (frame) {
        steps.frame = K;
    }
    steps.frameWidth = width;
    ViewFinisher(view, steps).finishAll();
    return view;
}

// White left of column 6 and blue from it, or white above row 3 and blue from it.
Grid verticalStep() {
    Grid g = test::filledGrid(10, 4, W);
    for (auto& row : g) {
        std::fill(row.begin() + 6, row.end(), B);
    }
    return g;
}
Grid horizontalStep() {
    Grid g = test::filledGrid(10, 7, W);
    for (int y = 3; y < 7; ++y) {
        g[y] = std::vector<RgbValue>(10, B);
    }
    return g;
}

// Column x of the marks, top to bottom.
std::string column(const std::vector<std::string>& lines, int x) {
    std::string down;
    for (const std::string& line : lines) {
        down += line[static_cast<std::size_t>(x)];
    }
    return down;
}

TEST(WideOutline, CentredWhereTheOnePixelOutlineSits) {
    struct Case {
        int width;
        std::string acrossTheColumns;  // every row of the vertical step
        std::string downTheRows;       // a column of the horizontal step, away from the left edge
    };
    // The one-pixel outline marks column 6 (right of the change) and row 2 (above it); the
    // odd pixel of an even width goes left and down, towards the change.
    const std::vector<Case> cases = {
        {1, "......#...", "..#...."}, {2, ".....##...", "..##..."}, {3, ".....###..", ".###..."},
        {4, "....####..", ".####.."}, {5, "....#####.", "#####.."},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> across = marks(outlined(verticalStep(), c.width));
        EXPECT_EQ(across, std::vector<std::string>(4, c.acrossTheColumns)) << c.width;
        EXPECT_EQ(column(marks(outlined(horizontalStep(), c.width)), 7), c.downTheRows) << c.width;
    }
}

TEST(WideOutline, ClippedAtThePictureBorderAndRoundCorners) {
    // A blue pixel in the top left corner: the one-pixel outline marks it (left of it is the
    // white of column 0's rule, below it white) and the pixel right of it.
    Grid corner = test::filledGrid(6, 5, W);
    corner[0][0] = B;
    EXPECT_EQ(marks(outlined(corner, 1)),
              (std::vector<std::string>{"##....", "......", "......", "......", "......"}));
    EXPECT_EQ(marks(outlined(corner, 3)),
              (std::vector<std::string>{"###...", "###...", "......", "......", "......"}));
    // A blue block in the bottom right corner: its left edge and the row above it.
    Grid block = test::filledGrid(6, 5, W);
    for (int y = 3; y < 5; ++y) {
        block[y][4] = block[y][5] = B;
    }
    EXPECT_EQ(marks(outlined(block, 2)),
              (std::vector<std::string>{"......", "......", "...###", "...###", "...##."}));
}

TEST(WideOutline, FrameIsAsWideInwardsFromTheEdge) {
    EXPECT_EQ(marks(outlined(test::filledGrid(8, 7, W), 3, true)),
              (std::vector<std::string>{"########", "########", "########", "###..###", "########",
                                        "########", "########"}));
    EXPECT_EQ(marks(outlined(test::filledGrid(5, 4, W), 1, true)),
              (std::vector<std::string>{"#####", "#...#", "#...#", "#####"}));
}

// A picture of broad areas with detail, for the runs below.
Grid stripes(int width, int height) {
    Grid g(height, std::vector<RgbValue>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            g[y][x] = (x / 9 + y / 7) % 3 == 0 ? rgb(230, 30, 30)
                      : (x * x + y) % 11 == 0  ? rgb(20, 200, 20)
                                               : rgb(240, 240, 200);
        }
    }
    return g;
}

Grid runOf(const Grid& picture, const RunSettings& s) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = test::toBitmap(picture);
    Bitmap view = test::toBitmap(picture);
    RunObserver quiet;
    posterizeIntoView(objects, view, s, quiet);
    return test::toGrid(view);
}

Grid rowsOf(const Grid& picture, const RunSettings& s) {
    RunObserver quiet;
    return test::toGrid(posterizeRows(test::toBitmap(picture), std::nullopt, s, quiet).take());
}

TEST(WideOutline, WithMosaicBackgroundAndSofteningTheWindowAndTheRowsAgree) {
    const Grid picture = stripes(61, 45);
    for (const bool softened : {false, true}) {
        RunSettings s;
        s.colors = 8;
        s.mosaic = true;
        s.tileSize = 4;
        s.solidBackground = true;
        s.antialias = softened;
        s.outlineWidth = 3;
        const Grid window = runOf(picture, s);
        EXPECT_EQ(rowsOf(picture, s), window);
        // The frame is three pixels of the outline colour, also after softening.
        for (int y = 0; y < 45; ++y) {
            for (const int x : {0, 1, 2, 58, 59, 60}) {
                EXPECT_EQ(window[y][x], K) << x << ", " << y;
            }
        }
        // The outlines follow the tiles: a change between tiles at column 4k is covered from
        // column 4k - 1 to 4k + 1, the middle of the tile stays the background.
        s.outlineWidth = 1;
        const Grid thin = runOf(picture, s);
        for (int y = 3; y < 42; ++y) {
            for (int x = 4; x < 56; x += 4) {
                if (!softened && thin[y][x] == K && thin[y][x - 1] != K) {
                    EXPECT_EQ(window[y][x - 1], K) << x << ", " << y;
                    EXPECT_EQ(window[y][x + 1], K) << x << ", " << y;
                }
            }
        }
    }
}

TEST(WideOutline, SameBytesOnAnyNumberOfCores) {
    const Grid picture = stripes(300, 500);
    RunSettings s;
    s.colors = 8;
    s.outlineWidth = 4;
    setRowBandWorkers(1);
    const Grid alone = rowsOf(picture, s);
    setRowBandWorkers(6);
    const Grid shared = rowsOf(picture, s);
    setRowBandWorkers(0);
    EXPECT_EQ(alone, shared);
}

}  // namespace
}  // namespace kamiro
