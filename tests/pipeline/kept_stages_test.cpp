// The window's runs of one picture start from the reduced picture the last run kept: every run
// gives the poster a run from scratch gives, whatever changed between the runs or during one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/run.h"
#include "pixel_grid.h"

namespace kamiro {
namespace {

using test::Grid;

// Broad areas with noise and specks, so that the isolated-pixel removal and the outlines work.
Grid speckled(int width, int height) {
    Grid g(height, std::vector<RgbValue>(width));
    std::uint32_t state = 77;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 26) - 32;
            const int base = (x / 19 + y / 13) % 3 == 0   ? 60
                             : (x / 19 + y / 13) % 3 == 1 ? 140
                                                          : 210;
            const auto level = static_cast<std::uint8_t>(std::clamp(base + noise, 0, 255));
            g[y][x] = rgb(level, static_cast<std::uint8_t>((x * 5 + y * 3) % 256),
                          static_cast<std::uint8_t>(255 - level));
        }
    }
    return g;
}

// Changes the settings at one of the run's reads of them, as a control changed while the run
// works does.
class ChangeDuringRun : public RunObserver {
  public:
    ChangeDuringRun(int atRead, std::function<void(RunSettings&)> change)
        : atRead_(atRead), change_(std::move(change)) {}
    void settingsNow(RunSettings& s) override {
        if (reads_++ == atRead_ && change_) {
            change_(s);
        }
    }

  private:
    int atRead_;
    std::function<void(RunSettings&)> change_;
    int reads_ = 0;
};

struct Step {
    Step(std::function<void(RunSettings&)> settings, int read = -1,
         std::function<void(RunSettings&)> change = {})
        : set(std::move(settings)), atRead(read), during(std::move(change)) {}
    std::function<void(RunSettings&)> set;
    int atRead;  // the read of the settings a change during the run comes at
    std::function<void(RunSettings&)> during;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

void colours16(RunSettings& s) {
    s.colors = 16;
}
void isolatedOff(RunSettings& s) {
    s.removeIsolatedPixels = false;
}
void isolatedOn(RunSettings& s) {
    s.removeIsolatedPixels = true;
}
void same(RunSettings&) {}

Grid runOnce(RunObjects& objects, Bitmap& view, const RunSettings& s, const Step& step) {
    ChangeDuringRun observer(step.atRead, step.during);
    posterizeIntoView(objects, view, s, observer);
    return test::toGrid(view);
}

RunObjects objectsOf(const Grid& picture) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = test::toBitmap(picture);
    return objects;
}

TEST(KeptStages, EveryRunFromTheKeptPictureEqualsARunFromScratch) {
    const std::vector<Case> cases = {
        {"the same settings again", {{same}, {same}, {same}}},
        {"antialiasing, then outline colour, then no outline",
         {{same},
          {[](RunSettings& s) { s.antialias = true; }},
          {[](RunSettings& s) { s.outlineColor = rgb(200, 0, 0); }},
          {[](RunSettings& s) { s.noOutline = true; }}}},
        {"background and mosaic", {{same}, {[](RunSettings& s) {
                                       s.solidBackground = true;
                                       s.mosaic = true;
                                       s.tileSize = 4;
                                   }}}},
        {"isolated pixels off, on, off", {{same}, {isolatedOff}, {isolatedOn}, {isolatedOff}}},
        {"colours, then back", {{same}, {colours16}, {[](RunSettings& s) { s.colors = 32; }}}},
        {"greyscale", {{same}, {[](RunSettings& s) { s.greyscaleChecked = true; }}}},
        {"the best palette", {{same}, {[](RunSettings& s) { s.palette.best = true; }}}},
        {"smoothing kept, then another reach",
         {{[](RunSettings& s) { s.smoothReach = 2; }},
          {[](RunSettings& s) {
              s.smoothReach = 2;
              s.antialias = true;
          }},
          {[](RunSettings& s) { s.smoothReach = 3; }}}},
        {"the smallest area after kept isolated pixels",
         {{same}, {[](RunSettings& s) { s.minArea = 12; }}}},
        // The read of the settings at the stage named: 0 smoothing, 1 reduction, 2 isolated
        // pixels.
        {"isolated pixels turned off during a run from a kept picture",
         {{same}, {same, 2, isolatedOff}}},
        {"isolated pixels turned on during a run",
         {{isolatedOff}, {isolatedOff, 2, isolatedOn}, {same}}},
        {"colours changed after the smoothing looked kept",
         {{[](RunSettings& s) { s.smoothReach = 2; }},
          {[](RunSettings& s) { s.smoothReach = 2; }, 1, colours16}}},
        {"antialiasing ticked during a run",
         {{same}, {same, 6, [](RunSettings& s) { s.antialias = true; }}}},
    };
    const Grid picture = speckled(97, 71);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunObjects objects = objectsOf(picture);
        Bitmap view = test::toBitmap(picture);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i));
            RunSettings s;
            c.steps[i].set(s);
            const Grid kept = runOnce(objects, view, s, c.steps[i]);
            RunObjects fresh = objectsOf(picture);
            Bitmap freshView = test::toBitmap(picture);
            EXPECT_EQ(kept, runOnce(fresh, freshView, s, c.steps[i]));
        }
    }
}

// What a run from the kept picture tells: the stages, and the pixels the removal replaced.
TEST(KeptStages, ARunFromTheKeptPictureTellsWhatAFullRunTells) {
    class Stages : public RunObserver {
      public:
        void stageStarts(RunStage stage) override { stages.push_back(stage); }
        std::vector<RunStage> stages;
    };
    const Grid picture = speckled(64, 48);
    RunObjects objects = objectsOf(picture);
    Bitmap view = test::toBitmap(picture);
    Stages first;
    const int removed = posterizeIntoView(objects, view, RunSettings{}, first);
    ASSERT_GT(removed, 0);
    Stages again;
    EXPECT_EQ(posterizeIntoView(objects, view, RunSettings{}, again), removed);
    EXPECT_EQ(again.stages, first.stages);
}

// Objects that keep no stages drop what an earlier run kept, and run whole.
TEST(KeptStages, ObjectsThatKeepNoStagesRunWhole) {
    const Grid picture = speckled(64, 48);
    RunObjects objects = objectsOf(picture);
    Bitmap view = test::toBitmap(picture);
    RunObserver quiet;
    posterizeIntoView(objects, view, RunSettings{}, quiet);
    ASSERT_FALSE(objects.kept.picture.empty());
    objects.keepStages = false;
    RunSettings antialiased;
    antialiased.antialias = true;
    posterizeIntoView(objects, view, antialiased, quiet);
    EXPECT_TRUE(objects.kept.picture.empty());
    EXPECT_FALSE(objects.kept.key.has_value());
    RunObjects fresh = objectsOf(picture);
    Bitmap freshView = test::toBitmap(picture);
    posterizeIntoView(fresh, freshView, antialiased, quiet);
    EXPECT_EQ(test::toGrid(view), test::toGrid(freshView));
}

// The kept picture belongs to the picture its objects hold: objects made for another picture
// start without it, and the writers' road keeps none.
TEST(KeptStages, ObjectsOfAnotherPictureKeepNothingOfTheFirst) {
    const Grid first = speckled(64, 48);
    RunObjects objects = objectsOf(first);
    Bitmap view = test::toBitmap(first);
    RunObserver quiet;
    posterizeIntoView(objects, view, RunSettings{}, quiet);
    EXPECT_TRUE(objects.kept.key.has_value());

    Grid second = first;
    for (auto& row : second) {
        std::reverse(row.begin(), row.end());
    }
    objects = objectsOf(second);
    EXPECT_FALSE(objects.kept.key.has_value());
    EXPECT_TRUE(objects.kept.picture.empty());
    posterizeIntoView(objects, view, RunSettings{}, quiet);
    const Grid poster = test::toGrid(view);
    EXPECT_EQ(
        poster,
        test::toGrid(
            posterizeRows(test::toBitmap(second), std::nullopt, RunSettings{}, quiet).take()));
}

}  // namespace
}  // namespace kamiro
