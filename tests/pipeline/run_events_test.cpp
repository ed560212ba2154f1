// The run's progress events and its stop: fractions from 0 up to 1 within each stage, in the
// plan's order, the isolated-pixel pass after each column; an observer that asks to stop gets
// RunCancelled there, after the window's run has still finished its view.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "colour/palette_ahead.h"
#include "pipeline/run.h"
#include "pixel_grid.h"

namespace kamiro {
namespace {

constexpr RgbValue Sky = rgb(40, 120, 220);
constexpr RgbValue Red = rgb(220, 30, 30);

class ProgressObserver : public RunObserver {
  public:
    void progress(RunStage stage, double fraction) override { seen.emplace_back(stage, fraction); }
    // Stops at the stopAt-th question (counting from 0); never when negative.
    bool stopRequested() override { return asked++ == stopAt; }

    std::vector<std::pair<RunStage, double>> seen;
    int stopAt = -1;
    int asked = 0;
};

// Sky with a red pixel in every other row: isolated pixels to remove, and outlines.
test::Grid spotted(int width, int height) {
    test::Grid grid = test::filledGrid(width, height, Sky);
    for (int y = 1; y < height - 1; y += 2) {
        grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(y % (width - 1) + 1)] = Red;
    }
    return grid;
}

RunSettings everyOption() {
    RunSettings s;
    s.colors = 8;
    s.mosaic = true;
    s.tileSize = 2;
    s.antialias = true;
    s.solidBackground = true;
    return s;
}

// The window's form of the run.
int windowRun(const test::Grid& picture, RunObserver& observer) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = test::toBitmap(picture);
    Bitmap view = test::toBitmap(picture);
    return posterizeIntoView(objects, view, everyOption(), observer);
}

TEST(RunEvents, ProgressRisesFromNoneToAllWithinEachStageInThePlansOrder) {
    const test::Grid picture = spotted(7, 9);
    ProgressObserver observer;
    windowRun(picture, observer);
    std::vector<RunStage> started;
    for (std::size_t i = 0; i < observer.seen.size(); ++i) {
        const auto [stage, fraction] = observer.seen[i];
        if (fraction == 0.0) {
            started.push_back(stage);
            continue;
        }
        ASSERT_GT(i, 0u);
        EXPECT_EQ(stage, observer.seen[i - 1].first);
        EXPECT_GT(fraction, observer.seen[i - 1].second);
        EXPECT_LE(fraction, 1.0);
    }
    EXPECT_EQ(started,
              (std::vector<RunStage>{RunStage::Reduce, RunStage::IsolatedPixels,
                                     RunStage::Background, RunStage::Mosaic, RunStage::Outline,
                                     RunStage::Antialias, RunStage::Frame}));
}

// The parts told of each stage in turn, by stage.
std::map<RunStage, std::vector<double>> partsByStage(
    const std::vector<std::pair<RunStage, double>>& seen) {
    std::map<RunStage, std::vector<double>> parts;
    for (const auto& [stage, part] : seen) {
        parts[stage].push_back(part);
    }
    return parts;
}

// The command line's run, its rows pulled one at a time by a writer: the stages done as rows
// are made tell nothing but their start until rows are pulled, then rising parts up to 1, for
// a tall picture not for every row. The background drawn with outlines is told as them.
TEST(RunEvents, StagesLeftToTheRowsTellTheirPartAsTheRowsArePulled) {
    struct Case {
        const char* what;
        RunSettings settings;
        bool learned;
        std::vector<RunStage> byRows;
    };
    RunSettings plain;
    RunSettings softenedUnframed;
    softenedUnframed.noOutline = true;
    softenedUnframed.antialias = true;
    RunSettings backgroundAlone = softenedUnframed;
    backgroundAlone.antialias = false;
    backgroundAlone.solidBackground = true;
    backgroundAlone.mosaic = true;
    using S = RunStage;
    const Case cases[] = {
        {"every option", everyOption(), false, {S::Outline, S::Antialias, S::Frame}},
        {"defaults", plain, false, {S::IsolatedPixels, S::Outline, S::Frame}},
        {"defaults, learned while read",
         plain,
         true,
         {S::Reduce, S::IsolatedPixels, S::Outline, S::Frame}},
        {"softened, no outline",
         softenedUnframed,
         true,
         {S::Reduce, S::IsolatedPixels, S::Antialias}},
        {"background alone", backgroundAlone, false, {S::Background}},
    };
    const int height = 300;
    const test::Grid picture = spotted(9, height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressObserver observer;
        Bitmap own = test::toBitmap(picture);
        std::optional<QuantizedAhead> learned;
        if (c.learned) {
            PaletteAhead ahead(quantizedPaletteSize(c.settings.colors));
            ahead.rowsReady(own, own.height());
            ahead.pictureEnds(own, true);
            learned = ahead.learnedOf(own);
            ASSERT_TRUE(learned.has_value());
        }
        PosterRows poster = posterizeRows(std::move(own), std::move(learned), c.settings, observer);
        const auto before = partsByStage(observer.seen);
        for (const RunStage stage : c.byRows) {
            EXPECT_EQ(before.at(stage), std::vector<double>{0.0}) << static_cast<int>(stage);
        }
        observer.seen.clear();
        for (int y = 0; y < height; ++y) {
            poster.finishThrough(y);
        }
        const auto pulled = partsByStage(observer.seen);
        std::vector<RunStage> told;
        for (const auto& [stage, parts] : pulled) {
            SCOPED_TRACE(static_cast<int>(stage));
            told.push_back(stage);
            EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end()));
            EXPECT_EQ(std::adjacent_find(parts.begin(), parts.end()), parts.end());
            EXPECT_GT(parts.front(), 0.0);
            EXPECT_EQ(parts.back(), 1.0);
            EXPECT_LT(parts.size(), static_cast<std::size_t>(height / 2));
        }
        EXPECT_EQ(told, c.byRows);

        // The window's run ends the same stages at 1.
        ProgressObserver window;
        RunObjects objects;
        objects.reducerImage = std::make_unique<IndexedImage>();
        objects.loadedBitmap = test::toBitmap(picture);
        Bitmap view = test::toBitmap(picture);
        posterizeIntoView(objects, view, c.settings, window);
        const auto windowParts = partsByStage(window.seen);
        for (const RunStage stage : c.byRows) {
            EXPECT_EQ(windowParts.at(stage).back(), 1.0) << static_cast<int>(stage);
        }
    }
}

// Reads the settings where the run asks for them, and at read number changeAt (counting from 0)
// sets one option there: a control changed while the run works.
class ReadingObserver : public RunObserver {
  public:
    ReadingObserver(RunSettings given, int changeAt, void (*change)(RunSettings&))
        : current_(given), changeAt_(changeAt), change_(change) {}
    void settingsNow(RunSettings& settings) override {
        if (reads++ == changeAt_) {
            change_(current_);
        }
        settings = current_;
    }
    void stageStarts(RunStage stage) override { started.push_back(stage); }

    int reads = 0;
    std::vector<RunStage> started;

  private:
    RunSettings current_;
    int changeAt_;
    void (*change_)(RunSettings&);
};

// Both roads read the settings once where each stage starts, in the order of the stages, before
// they know whether the stage is on: an option set at a stage's own read turns it on, one set
// at the read after it is too late for it.
TEST(RunEvents, EachStageReadsTheSettingsOnceWhereItStarts) {
    struct Case {
        RunStage stage;
        void (*turnOn)(RunSettings&);
    };
    const Case cases[] = {
        {RunStage::IsolatedPixels, [](RunSettings& s) { s.removeIsolatedPixels = true; }},
        {RunStage::Background, [](RunSettings& s) { s.solidBackground = true; }},
        {RunStage::Mosaic, [](RunSettings& s) { s.mosaic = true; }},
        {RunStage::Outline, [](RunSettings& s) { s.noOutline = false; }},
        {RunStage::Antialias, [](RunSettings& s) { s.antialias = true; }},
        {RunStage::Frame, [](RunSettings& s) { s.noOutline = false; }},
    };
    RunSettings allOff;
    allOff.colors = 8;
    allOff.removeIsolatedPixels = false;
    allOff.noOutline = true;
    const test::Grid picture = spotted(7, 9);
    for (const Case& c : cases) {
        const int own = static_cast<int>(c.stage);
        for (const int changeAt : {own, own + 1}) {
            SCOPED_TRACE(testing::Message() << "stage " << own << ", set at read " << changeAt);
            const bool expected = changeAt == own;
            ReadingObserver window(allOff, changeAt, c.turnOn);
            RunObjects objects;
            objects.reducerImage = std::make_unique<IndexedImage>();
            objects.loadedBitmap = test::toBitmap(picture);
            Bitmap view = test::toBitmap(picture);
            posterizeIntoView(objects, view, allOff, window);
            EXPECT_EQ(window.reads, kSettingsReads);
            EXPECT_EQ(std::count(window.started.begin(), window.started.end(), c.stage),
                      expected ? 1 : 0);

            ReadingObserver writer(allOff, changeAt, c.turnOn);
            PosterRows rows = posterizeRows(test::toBitmap(picture), std::nullopt, allOff, writer);
            rows.take();
            EXPECT_EQ(writer.reads, kSettingsReads);
            EXPECT_EQ(writer.started, window.started);
        }
    }
}

// Stopped at each question in turn, before each stage up to the outlines and before the
// finishing steps: no stage of the body starts after it, and the window's view is still framed.
TEST(RunEvents, AStopEndsTheRunWhereItWasAskedForAndTheViewIsStillFinished) {
    const test::Grid picture = spotted(7, 9);
    ProgressObserver unstopped;
    windowRun(picture, unstopped);
    ASSERT_GT(unstopped.asked, 5);
    for (int stopAt = 0; stopAt < unstopped.asked; ++stopAt) {
        SCOPED_TRACE(stopAt);
        ProgressObserver observer;
        observer.stopAt = stopAt;
        RunObjects objects;
        objects.reducerImage = std::make_unique<IndexedImage>();
        objects.loadedBitmap = test::toBitmap(picture);
        Bitmap view = test::toBitmap(picture);
        EXPECT_THROW(posterizeIntoView(objects, view, everyOption(), observer), RunCancelled);
        EXPECT_EQ(observer.asked, stopAt + 1);
        const test::Grid finished = test::toGrid(view);
        EXPECT_EQ(finished.front(), std::vector<RgbValue>(7, kBlack));
        EXPECT_EQ(finished.back(), std::vector<RgbValue>(7, kBlack));

        ProgressObserver lineObserver;
        lineObserver.stopAt = std::min(stopAt, 4);  // the command line asks before 5 stages
        EXPECT_THROW(
            posterizeRows(test::toBitmap(picture), std::nullopt, everyOption(), lineObserver),
            RunCancelled);
    }
}

}  // namespace
}  // namespace kamiro
