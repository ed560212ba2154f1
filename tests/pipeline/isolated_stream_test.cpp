// The isolated-pixel removal done row by row from the top must hand out rows that are already
// what the whole passes, columns in order, leave, and end with the same pixels and count, also
// when each row is made ready only as the removal first asks for it; when
// the colours carried into the tops of the columns cannot be found out, there is no stream and
// the picture is left as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "isolated_pictures.h"
#include "pipeline/isolated/isolated_pixels.h"
#include "pipeline/isolated/isolated_schedules.h"
#include "pipeline/row_pipeline.h"
#include "pixel_grid.h"

namespace kamiro {
namespace {

using test::toGrid;

// Every byte of rows [first, end) turned over: the rows as they are before being made ready.
void invertRows(Bitmap& bitmap, int first, int end) {
    for (int y = first; y < end; ++y) {
        std::uint8_t* row = bitmap.row(y);
        std::transform(row, row + 3 * bitmap.width(), row,
                       [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); });
    }
}

// The picture as a stage before the removal hands it out: inverted until each row is made.
class InvertedRows final : public RowStage {
  public:
    explicit InvertedRows(Bitmap& bitmap) : bitmap_(bitmap) {}
    RowSpan rowsNeeded(int /*first*/, int /*end*/) const override { return {}; }
    int makeRows(int first, int end) override {
        invertRows(bitmap_, first, end);
        return end;
    }
    bool fromTheBottom() const override { return true; }

  private:
    Bitmap& bitmap_;
};

// Asks for the rows in steps of random length (or all in one, as a file written from the bottom
// up asks for them), checking that every row handed out is already as expected.
void expectRowsFinalWhenHandedOut(const Bitmap& actual, const test::Grid& expectedRows,
                                  const std::function<void(int)>& passThrough, std::mt19937& steps,
                                  const std::string& what, bool wholeAtOnce) {
    const int height = actual.height();
    for (int done = 0; done < height;) {
        const int through =
            wholeAtOnce ? height - 1 : std::min(height - 1, done + static_cast<int>(steps() % 40));
        passThrough(through);
        const test::Grid rows = toGrid(actual);
        for (; done <= through; ++done) {
            if (rows[done] != expectedRows[done]) {
                ADD_FAILURE() << what << ": row " << done << " is not final when handed out";
                return;
            }
        }
    }
}

// Streams picture, checking every row handed out; false when there was no stream. With
// prepared rows, the removal is the stage of a row pipeline after one that hands out the
// picture inverted and inverts each row back when it is first asked for, as a reduction left to
// the rows would: the stage must ask for every row it looks at, and give the whole passes'
// result also when it cannot stream.
bool expectStreamGivesTheColumnsInOrder(const Bitmap& picture, std::mt19937& steps,
                                        const std::string& what, bool preparedRows = false,
                                        bool wholeAtOnce = false) {
    const int width = picture.width();
    const int height = picture.height();
    Bitmap expected = picture.clone();
    const int expectedRemoved = removeIsolatedPixelsInOrder(expected, width, height, {});
    const test::Grid expectedRows = toGrid(expected);
    Bitmap actual = picture.clone();
    if (preparedRows) {
        invertRows(actual, 0, height);
        InvertedRows inverted(actual);
        IsolatedStage isolated(actual);
        RowPipeline rows(height);
        rows.add(inverted);
        rows.add(isolated);
        expectRowsFinalWhenHandedOut(
            actual, expectedRows, [&rows](int lastRow) { rows.ready(0, lastRow + 1); }, steps, what,
            wholeAtOnce);
        EXPECT_EQ(isolated.removed(), expectedRemoved) << what;
        EXPECT_EQ(toGrid(actual), expectedRows) << what;
        return true;
    }
    const auto stream = IsolatedRowStream::start(actual, width, height);
    if (!stream) {
        EXPECT_EQ(toGrid(actual), toGrid(picture)) << what;
        return false;
    }
    expectRowsFinalWhenHandedOut(
        actual, expectedRows, [&stream](int lastRow) { stream->passThrough(lastRow); }, steps, what,
        wholeAtOnce);
    EXPECT_EQ(stream->removed(), expectedRemoved) << what;
    EXPECT_EQ(toGrid(actual), expectedRows) << what;
    return true;
}

TEST(IsolatedRowStream, RandomPicturesWithTiesGiveWhatTheColumnsInOrderGive) {
    struct Case {
        int width;
        int height;
        int colours;
    };
    std::mt19937 steps(7);
    unsigned seed = 1;
    int streamed = 0;
    // Heights below, between and beyond the bottom rows looked at first (64, then 512).
    for (const Case c : {Case{2, 40, 2}, Case{3, 100, 3}, Case{300, 2, 2}, Case{257, 3, 3},
                         Case{200, 150, 2}, Case{64, 64, 2}, Case{97, 700, 5}, Case{129, 600, 3},
                         Case{500, 66, 4}, Case{40, 1, 3}, Case{1, 50, 2}}) {
        for (int repeat = 0; repeat < 3; ++repeat, ++seed) {
            const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                     ", seed " + std::to_string(seed);
            const Bitmap picture = test::fewColours(c.width, c.height, c.colours, seed);
            streamed += expectStreamGivesTheColumnsInOrder(picture, steps, what);
            expectStreamGivesTheColumnsInOrder(picture, steps, what + ", rows made ready", true);
            expectStreamGivesTheColumnsInOrder(picture, steps, what + ", all rows at once", true,
                                               true);
        }
    }
    EXPECT_GT(streamed, 10);
}

// Photographs settle within the bottom rows, so they always stream.
TEST(IsolatedRowStream, SamplePhotographsStreamAndGiveWhatTheColumnsInOrderGive) {
    std::mt19937 steps(11);
    for (const int colours : {2, 8, 32, 256}) {
        for (const char* file : {"coffee.png", "sample.jpg"}) {
            EXPECT_TRUE(expectStreamGivesTheColumnsInOrder(
                test::reducedSample(file, colours), steps,
                std::string(file) + ", " + std::to_string(colours)));
        }
    }
}

// Column 1 changes colour at every row and nothing in it is replaced, so whatever colour is
// carried into its top decides its bottom: the carry into column 2 cannot be found out.
TEST(IsolatedRowStream, AColumnThatNeverSettlesGivesNoStream) {
    constexpr RgbValue A = rgb(200, 30, 30);
    constexpr RgbValue B = rgb(30, 200, 30);
    test::Grid grid;
    for (int y = 0; y < 600; ++y) {
        grid.push_back(y % 2 == 0 ? std::vector<RgbValue>{kWhite, A, B, A}
                                  : std::vector<RgbValue>{kWhite, B, A, B});
    }
    Bitmap picture = test::toBitmap(grid);
    EXPECT_EQ(IsolatedRowStream::start(picture, 4, 600), nullptr);
    EXPECT_EQ(toGrid(picture), grid);
}

}  // namespace
}  // namespace kamiro
