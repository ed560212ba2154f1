// The plan of a run: its stages in their order, each reading the settings where it starts.
// Smoothing, reduce (and grey), isolated pixels, smallest area, background, mosaic and outline
// here, then the last stop point before the rows; softening and frame on the view; the
// transparency mark goes with the poster (run.cpp). What a stage leaves to the rows goes into the
// plan's finishing steps.
//
// A stage is added to the plan in three places: its RunStage, in the order of the stages; its
// option in isOn; and what it does where it starts, in runBody (on the whole picture, or a step
// left to the rows) or planViewStage.

#include <memory>
#include <optional>
#include <utility>

#include "isolated/isolated_pixels.h"
#include "mosaic.h"
#include "run_steps.h"
#include "smallest_area.h"
#include "solid_background.h"

namespace kamiro::pipeline_detail {

namespace {

// Whether the settings ask for a stage: each is off unless its option is set, but the reduction.
bool isOn(RunStage stage, const RunSettings& s) {
    switch (stage) {
        case RunStage::Smooth:
            return s.smoothReach > 0;
        case RunStage::Reduce:
            return true;
        case RunStage::SmallestArea:
            return s.minArea > 0;
        case RunStage::IsolatedPixels:
            return s.removeIsolatedPixels;
        case RunStage::Background:
            return s.solidBackground;
        case RunStage::Mosaic:
            return s.mosaic;
        case RunStage::Outline:
        case RunStage::Frame:
            return !s.noOutline;
        case RunStage::Antialias:
            return s.antialias;
    }
    return false;
}

// Where every stage starts, on or not: the settings as they stand now (the only place the run
// reads them, once a stage: RunObserver::settingsNow), then, for a stage the settings ask for, a
// stop asked for before a stage of the body, and the stage's start. The stages on the view are
// not stopped: they follow the body also when it stopped or failed.
bool starts(RunStage stage, RunObserver& observer, RunPlan& plan) {
    observer.settingsNow(plan.settings);
    if (!isOn(stage, plan.settings)) {
        return false;
    }
    const bool onTheView = stage == RunStage::Antialias || stage == RunStage::Frame;
    if (!onTheView && observer.stopRequested()) {
        throw RunCancelled();
    }
    observer.stageStarts(stage);
    observer.progress(stage, 0.0);
    return true;
}

// The last point before the finishing steps where the observer may stop the run.
void stopPoint(RunObserver& observer) {
    if (observer.stopRequested()) {
        throw RunCancelled();
    }
}

// The background colour the fill paints, told to the observer when the rule changed it.
RgbValue chooseBackground(RunSettings& s, RunObserver& observer) {
    const RgbValue chosen = visibleBackground(s.backgroundColor, s.outlineColor);
    if (chosen != s.backgroundColor) {
        s.backgroundColor = chosen;
        observer.backgroundChosen(chosen);
    }
    return chosen;
}

// The reduction by s, after the smoothing by reach when that was left to it: on Road::Rows left
// to the rows where it can be, on Road::IntoView to be kept.
void makeReduction(RunObjects& objects, std::optional<SmoothedPicture>& smoothed, int reach,
                   RunPlan& plan, const RunSettings& s) {
    if (reach > 0 && !smoothed) {
        smoothed.emplace(objects, reach, plan.road);
    }
    RunObjects& reducing = smoothed ? smoothed->objects() : objects;
    if (plan.road == Road::Rows) {
        plan.reductionLater = reductionForLater(reducing, s);
    }
    if (plan.reductionLater) {
        return;
    }
    reduce(reducing, s, plan.road);
    smoothed.reset();
    if (plan.road == Road::IntoView) {
        plan.reducedKey = keyOf(reach, s);
        plan.keepReduction = true;
    }
}

// The reduction: on Road::IntoView taken from the last run's where it was made by the same
// settings, else made.
void reduceStage(RunObjects& objects, std::optional<SmoothedPicture>& smoothed, int reach,
                 RunObserver& observer, RunPlan& plan) {
    if (reducedIsKept(objects, plan, reach)) {
        plan.reducedKey = objects.kept.key;
        plan.resultFromKept = true;
    } else {
        makeReduction(objects, smoothed, reach, plan, plan.settings);
    }
    if (!plan.reductionLater) {
        observer.progress(RunStage::Reduce, 1.0);
    }
}

// The isolated pixels, left to the rows on Road::Rows unless a mosaic takes its tile colours
// from the pixels the removal may change, or the smallest area follows, which needs the pixels
// the removal leaves. On Road::IntoView taken from the kept picture when the removal was done
// on it, else done and kept.
void isolatedStage(RunObjects& objects, RunObserver& observer, RunPlan& plan) {
    plan.isolatedLater =
        plan.road == Road::Rows && !plan.settings.mosaic && plan.settings.minArea == 0;
    if (plan.isolatedLater) {
        return;
    }
    if (plan.resultFromKept && objects.kept.isolatedRemoved) {
        plan.removedPixels = objects.kept.removedPixels;
    } else {
        takeKept(objects, plan);
        Bitmap& result = objects.resultBitmap;
        plan.removedPixels = removeIsolatedPixels(result, result.width(), result.height());
        if (plan.reducedKey) {
            keepResult(objects, plan, true, plan.removedPixels);
            plan.keepReduction = false;
        }
    }
    observer.progress(RunStage::IsolatedPixels, 1.0);
}

// After the isolated pixels: the reduction kept when it was made, or made again when the kept
// picture had its isolated pixels removed and the settings now leave them (they changed while
// the run worked). Then the result is the run's own, for the stages that change it in place.
void settleReduction(RunObjects& objects, RunPlan& plan) {
    if (plan.resultFromKept && objects.kept.isolatedRemoved &&
        !plan.settings.removeIsolatedPixels) {
        plan.resultFromKept = false;
        std::optional<SmoothedPicture> none;
        makeReduction(objects, none, plan.reducedKey->smoothReach, plan,
                      reducedBy(*plan.reducedKey, plan.settings));
    }
    if (std::exchange(plan.keepReduction, false)) {
        keepResult(objects, plan, false, 0);
    }
    takeKept(objects, plan);
}

// The mosaic tiles, whose size the background is then laid over.
void mosaicStage(Bitmap& result, RunObserver& observer, RunPlan& plan) {
    const int tileSize = plan.settings.tileSize;
    mosaicTiles(result, tileSize);
    observer.progress(RunStage::Mosaic, 1.0);
    if (plan.steps.background) {
        plan.steps.background->tileSize = tileSize;
    }
}

}  // namespace

void runBody(RunObjects& objects, RunObserver& observer, RunPlan& plan) {
    keepLearned(objects);
    Bitmap& result = objects.resultBitmap;
    std::optional<SmoothedPicture> smoothed;
    int reach = 0;
    if (starts(RunStage::Smooth, observer, plan)) {
        reach = plan.settings.smoothReach;
        // Left to the reduction when it looks to be kept: it smooths if it is not after all.
        if (!reducedIsKept(objects, plan, reach)) {
            smoothed.emplace(objects, reach, plan.road);
        }
        observer.progress(RunStage::Smooth, 1.0);
    }
    if (starts(RunStage::Reduce, observer, plan)) {
        reduceStage(objects, smoothed, reach, observer, plan);
    }
    smoothed.reset();
    if (starts(RunStage::IsolatedPixels, observer, plan)) {
        isolatedStage(objects, observer, plan);
    }
    settleReduction(objects, plan);
    if (starts(RunStage::SmallestArea, observer, plan)) {
        observer.areasMerged(mergeSmallAreas(result, plan.settings.minArea));
        observer.progress(RunStage::SmallestArea, 1.0);
    }
    if (starts(RunStage::Background, observer, plan)) {
        plan.steps.background =
            FinishingSteps::Background{chooseBackground(plan.settings, observer), 1};
    }
    if (starts(RunStage::Mosaic, observer, plan)) {
        mosaicStage(result, observer, plan);
    }
    if (starts(RunStage::Outline, observer, plan)) {
        plan.steps.outline = plan.settings.outlineColor;
        plan.steps.outlineWidth = plan.settings.outlineWidth;
    }
    stopPoint(observer);
}

void planViewStage(RunStage stage, RunObserver& observer, RunPlan& plan) {
    if (!starts(stage, observer, plan)) {
        return;
    }
    if (stage == RunStage::Antialias) {
        plan.steps.softening = kAntialiasStrength;
    } else if (stage == RunStage::Frame) {
        plan.steps.frame = plan.settings.outlineColor;
        plan.steps.frameWidth = plan.settings.outlineWidth;
    }
}

}  // namespace kamiro::pipeline_detail
