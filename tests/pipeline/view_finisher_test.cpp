#include "pipeline/view_finisher.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "pipeline/antialias.h"
#include "pipeline/mosaic.h"
#include "pipeline/outline.h"
#include "pipeline/solid_background.h"
#include "pixel_grid.h"
#include "platform/draw.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

using test::Grid;

constexpr RgbValue kOutline = 0x202020;
constexpr RgbValue kBackground = 0xFFC080;

// A few colours in patches, so that outlines, ties and quiet spans all occur.
Grid patches(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    const RgbValue colours[] = {0x0000FF, 0x00FF00, 0xFF0000, kOutline, kBackground};
    Grid grid(static_cast<std::size_t>(height),
              std::vector<RgbValue>(static_cast<std::size_t>(width)));
    for (auto& row : grid) {
        for (auto& pixel : row) {
            pixel = random() % 3 == 0 ? colours[random() % 5] : colours[0];
        }
    }
    return grid;
}

struct Steps {
    bool background;
    int tileSize;
    bool outline;
    bool softening;
    bool frame;
};

// The steps one after the other on the whole picture, as a run that finishes before writing.
Grid finishedWhole(const Grid& picture, const Steps& steps) {
    Bitmap view = test::toBitmap(picture);
    const int width = view.width();
    const int height = view.height();
    if (steps.tileSize > 1) {
        mosaicTiles(view, steps.tileSize);
    }
    const Bitmap source = view.clone();
    if (steps.background) {
        view = test::toBitmap(picture);
        RgbValue background = kBackground;
        fillBackground(view, width, height, background, kOutline);
        if (steps.tileSize > 1) {
            mosaicTiles(view, steps.tileSize);
        }
    }
    if (steps.outline) {
        drawOutline(view, source, kOutline);
    }
    if (steps.softening) {
        antialias(view, width, height, 30);
    }
    if (steps.frame) {
        frameRect(view, {0, 0, width, height}, kOutline);
    }
    return test::toGrid(view);
}

// The steps of one case, as FinishingSteps.
FinishingSteps finishingOf(const Steps& steps) {
    FinishingSteps finishing;
    if (steps.background) {
        finishing.background = FinishingSteps::Background{kBackground, steps.tileSize};
    }
    if (steps.outline) {
        finishing.outline = kOutline;
    }
    if (steps.softening) {
        finishing.softening = 30;
    }
    if (steps.frame) {
        finishing.frame = kOutline;
    }
    return finishing;
}

// A case's picture, with its tiles, being finished by the stages as its rows are asked for.
class ViewBeingFinished {
  public:
    ViewBeingFinished(const Grid& picture, const Steps& steps)
        : view_(test::toBitmap(picture)),
          finisher_(view_, finishingOf(steps)),
          rows_(view_.height()) {
        if (steps.tileSize > 1) {
            mosaicTiles(view_, steps.tileSize);
        }
        finisher_.addTo(rows_);
    }

    // The whole view once rows [first, end) are asked for.
    Grid ask(int first, int end) {
        rows_.ready(first, end);
        return test::toGrid(view_);
    }

  private:
    Bitmap view_;
    ViewFinisher finisher_;
    RowPipeline rows_;
};

TEST(ViewFinisher, EveryRowAskedForIsAlreadyWhatTheWholeStepsMakeOfIt) {
    const int sizes[][2] = {{1, 1}, {2, 1}, {1, 4},  {2, 2},  {3, 3},
                            {5, 4}, {4, 7}, {13, 6}, {16, 17}};
    for (const auto& size : sizes) {
        for (int k = 0; k < 48; ++k) {
            const Steps steps{k % 2 == 1, 1 + (k / 2) % 3 * 2, (k / 6) % 2 == 1, (k / 12) % 2 == 1,
                              (k / 24) % 2 == 1};
            SCOPED_TRACE(testing::Message()
                         << size[0] << "x" << size[1] << " background " << steps.background
                         << " tiles " << steps.tileSize << " outline " << steps.outline
                         << " softening " << steps.softening << " frame " << steps.frame);
            const Grid picture = patches(size[0], size[1], static_cast<unsigned>(k));
            const Grid expected = finishedWhole(picture, steps);

            ViewBeingFinished view(picture, steps);
            Grid now;
            for (int y = 0; y < size[1]; ++y) {
                now = view.ask(0, y + 1);
                EXPECT_EQ(now[static_cast<std::size_t>(y)], expected[static_cast<std::size_t>(y)])
                    << "row " << y;
            }
            EXPECT_EQ(now, expected);
        }
    }
}

// Marks from a separate source (the drawing stage alone takes one), chained before the
// softening and frame, and a writer that asks for the last row at once (the BMP's bottom row
// comes first).
TEST(ViewFinisher, OutlinesFromAnotherPictureAndAllRowsAtOnce) {
    const Grid picture = patches(9, 7, 3);
    const Grid source = patches(9, 7, 4);
    Bitmap expected = test::toBitmap(picture);
    drawOutline(expected, test::toBitmap(source), kOutline);
    antialias(expected, 9, 7, 30);
    frameRect(expected, {0, 0, 9, 7}, kOutline);

    Bitmap view = test::toBitmap(picture);
    const Bitmap sourceBitmap = test::toBitmap(source);
    DrawStage draw(view, DrawSteps{std::nullopt, 1, &sourceBitmap, kOutline});
    FinishingSteps after;
    after.softening = 30;
    after.frame = kOutline;
    ViewFinisher finisher(view, after);
    RowPipeline rows(7);
    rows.add(draw);
    finisher.addTo(rows);
    rows.ready(6, 7);
    rows.ready(0, 3);  // nothing left to do
    EXPECT_EQ(test::toGrid(view), test::toGrid(expected));
}

using Asks = std::vector<std::pair<int, int>>;

// Ways of asking for the rows of a picture of the given height: from the top one by one, three
// at a time, all at once, the bottom row first, and the bottom half first then the top.
std::vector<Asks> askOrders(int height) {
    Asks oneByOne;
    Asks byThree;
    for (int y = 0; y < height; ++y) {
        oneByOne.emplace_back(0, y + 1);
    }
    for (int y = 0; y < height; y += 3) {
        byThree.emplace_back(y, std::min(y + 3, height));
    }
    return {oneByOne,
            byThree,
            {{0, height}},
            {{height - 1, height}, {0, height}},
            {{height / 2, height}, {0, 1}, {0, height}}};
}

// The stages of the finishing steps chained in every combination, asked for their rows in
// several orders and split into bands on several cores: the rows asked for are always what the
// whole steps make of them, and so is the view at the end.
TEST(ViewFinisher, RowsAskedForInAnyOrderAndBandSplitAreWhatTheWholeStepsMake) {
    const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {7, 5}, {5, 300}};
    for (const int workers : {1, 3}) {
        setRowBandWorkers(workers);
        for (const auto& size : sizes) {
            for (int k = 0; k < 48; ++k) {
                const Steps steps{k % 2 == 1, 1 + (k / 2) % 3 * 2, (k / 6) % 2 == 1,
                                  (k / 12) % 2 == 1, (k / 24) % 2 == 1};
                const Grid picture = patches(size[0], size[1], static_cast<unsigned>(k + 100));
                const Grid expected = finishedWhole(picture, steps);
                for (const Asks& asks : askOrders(size[1])) {
                    SCOPED_TRACE(testing::Message()
                                 << size[0] << "x" << size[1] << " workers " << workers
                                 << " background " << steps.background << " tiles "
                                 << steps.tileSize << " outline " << steps.outline << " softening "
                                 << steps.softening << " frame " << steps.frame << " first ask "
                                 << asks.front().first << ".." << asks.front().second);
                    ViewBeingFinished view(picture, steps);
                    Grid now;
                    for (const auto& [first, end] : asks) {
                        now = view.ask(first, end);
                        for (int y = first; y < end; ++y) {
                            ASSERT_EQ(now[static_cast<std::size_t>(y)],
                                      expected[static_cast<std::size_t>(y)])
                                << "row " << y;
                        }
                    }
                    ASSERT_EQ(now, expected);
                }
            }
        }
    }
    setRowBandWorkers(0);
}

// The drawing alone, asked for from the bottom in steps, with rows from the top asked for in
// between and many rows at once in bands: each row's outlines still compare it with the row
// below as it was, also where that row was drawn first.
TEST(ViewFinisher, DrawingFromBothEndsComparesEachRowWithTheOneBelowAsItWas) {
    const int height = 400;
    const Asks orders[] = {{{height - 2, height}, {0, 1}, {height - 3, height}, {0, height}},
                           {{height - 1, height}, {height - 150, height}, {0, height}},
                           {{200, height}, {0, 199}, {0, height}}};
    const Steps steps{true, 1, true, false, false};
    const Grid picture = patches(5, height, 7);
    const Grid expected = finishedWhole(picture, steps);
    for (const int workers : {1, 3}) {
        setRowBandWorkers(workers);
        for (const Asks& asks : orders) {
            SCOPED_TRACE(testing::Message() << "workers " << workers << " first ask "
                                            << asks.front().first << ".." << asks.front().second);
            Bitmap view = test::toBitmap(picture);
            DrawStage draw(view, DrawSteps{kBackground, 1, &view, kOutline});
            RowPipeline rows(height);
            rows.add(draw);
            for (const auto& [first, end] : asks) {
                rows.ready(first, end);
            }
            EXPECT_EQ(test::toGrid(view), expected);
        }
    }
    setRowBandWorkers(0);
}

TEST(ViewFinisher, RefusesWhatTheStepsRefuseBeforeAnyChange) {
    Bitmap view = test::toBitmap(patches(4, 4, 1));
    const Grid before = test::toGrid(view);
    const Bitmap smaller = test::toBitmap(patches(3, 4, 1));
    EXPECT_THROW(DrawStage(view, DrawSteps{std::nullopt, 1, &smaller, kOutline}),
                 EInvalidGraphicOperation);
    const Bitmap sameSize = test::toBitmap(patches(4, 4, 2));
    EXPECT_THROW(DrawStage(view, DrawSteps{kBackground, 1, &sameSize, kOutline}),
                 EInvalidGraphicOperation);
    Bitmap narrow(4, 4, PixelFormat::pf8bit);
    FinishingSteps outlines;
    outlines.outline = kOutline;
    EXPECT_THROW(ViewFinisher(narrow, outlines), Error);
    FinishingSteps softening;
    softening.softening = 30;
    EXPECT_THROW(ViewFinisher(narrow, softening), Error);
    EXPECT_EQ(test::toGrid(view), before);
}

}  // namespace
}  // namespace kamiro
