// The poster look's stages in a run: their place in the plan, the two roads giving the same
// poster, the window's picture kept as loaded, and the same bytes on any number of cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pipeline/run.h"
#include "pixel_grid.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

using test::Grid;

// Noisy broad areas with specks: every stage of the look has work to do.
Grid texture(int width, int height) {
    Grid g(height, std::vector<RgbValue>(width));
    std::uint32_t state = 2029;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 27) - 16;
            const int base = (x / 23 + y / 17) % 3 == 0 ? 70 : 180;
            const auto level = static_cast<std::uint8_t>(std::clamp(base + noise, 0, 255));
            g[y][x] = rgb(level, static_cast<std::uint8_t>(255 - level),
                          static_cast<std::uint8_t>((x * 3 + y) % 256));
        }
    }
    return g;
}

RunSettings look() {
    RunSettings s;
    s.colors = 16;
    s.smoothReach = 3;
    s.minArea = 30;
    s.outlineWidth = 2;
    return s;
}

class Events : public RunObserver {
  public:
    void stageStarts(RunStage stage) override { stages.push_back(stage); }
    void progress(RunStage stage, double part) override {
        if (part == 1.0) {
            finished.push_back(stage);
        }
    }
    void areasMerged(std::int64_t count) override { merged = count; }

    std::vector<RunStage> stages;
    std::vector<RunStage> finished;
    std::int64_t merged = -1;
};

Grid writersRoad(const Grid& picture, const RunSettings& s) {
    RunObserver quiet;
    return test::toGrid(posterizeRows(test::toBitmap(picture), std::nullopt, s, quiet).take());
}

TEST(PosterLookRun, StagesComeInTheirPlaceAndTellWhatTheyDid) {
    const Grid picture = texture(120, 90);
    Events events;
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = test::toBitmap(picture);
    Bitmap view = test::toBitmap(picture);
    posterizeIntoView(objects, view, look(), events);
    EXPECT_EQ(events.stages,
              (std::vector<RunStage>{RunStage::Smooth, RunStage::Reduce, RunStage::IsolatedPixels,
                                     RunStage::SmallestArea, RunStage::Outline, RunStage::Frame}));
    for (const RunStage stage : {RunStage::Smooth, RunStage::SmallestArea}) {
        EXPECT_NE(std::find(events.finished.begin(), events.finished.end(), stage),
                  events.finished.end());
    }
    EXPECT_GT(events.merged, 0);

    Events none;
    objects.resultBitmap = Bitmap();
    posterizeIntoView(objects, view, RunSettings{}, none);
    EXPECT_EQ(none.merged, -1);
    EXPECT_EQ(std::count(none.stages.begin(), none.stages.end(), RunStage::Smooth), 0);
}

// Looks at the picture as loaded where each stage starts: the window may show it at any time.
class PictureWatch : public RunObserver {
  public:
    PictureWatch(const RunObjects& objects, const Grid& picture)
        : objects_(objects), picture_(picture) {}
    void stageStarts(RunStage stage) override {
        EXPECT_EQ(test::toGrid(objects_.loadedBitmap), picture_) << static_cast<int>(stage);
    }

  private:
    const RunObjects& objects_;
    const Grid& picture_;
};

TEST(PosterLookRun, BothRoadsGiveOnePosterAndTheWindowKeepsThePictureAsLoaded) {
    const Grid picture = texture(150, 110);
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = test::toBitmap(picture);
    Bitmap view = test::toBitmap(picture);
    PictureWatch watch(objects, picture);
    posterizeIntoView(objects, view, look(), watch);
    RunObserver quiet;
    EXPECT_EQ(test::toGrid(view), writersRoad(picture, look()));
    EXPECT_NE(test::toGrid(view), writersRoad(picture, RunSettings{}));
    // The smoothing worked on a copy: the picture and its kept palettes are those of the picture
    // as loaded, so a later run without the look is the plain poster.
    EXPECT_EQ(test::toGrid(objects.loadedBitmap), picture);
    RunSettings plain;
    plain.colors = 16;
    posterizeIntoView(objects, view, plain, quiet);
    EXPECT_EQ(test::toGrid(view), writersRoad(picture, plain));
}

TEST(PosterLookRun, SameBytesOnOneCoreAndOnSeveral) {
    const Grid picture = texture(333, 517);
    setRowBandWorkers(1);
    const Grid alone = writersRoad(picture, look());
    setRowBandWorkers(5);
    const Grid shared = writersRoad(picture, look());
    setRowBandWorkers(0);
    EXPECT_EQ(alone, shared);
}

}  // namespace
}  // namespace kamiro
