// The plan of a run: its stages in their order, each reading the settings where it starts.
// Reduce (and grey), isolated pixels, background, mosaic and outline here, then the last stop
// point before the rows; softening and frame on the view; the transparency mark goes with the
// poster (run.cpp). What a stage leaves to the rows goes into the FinishingPlan.

#include <memory>

#include "isolated/isolated_pixels.h"
#include "mosaic.h"
#include "run_steps.h"
#include "solid_background.h"

namespace kamiro::pipeline_detail {

namespace {

void announceStage(RunObserver& observer, RunStage stage) {
    observer.stageStarts(stage);
    observer.progress(stage, 0.0);
}

// A stage of the body starts, unless the observer asked the run to stop. The stages on the view
// are only announced: they follow the body also when it stopped or failed.
void startStage(RunObserver& observer, RunStage stage) {
    if (observer.stopRequested()) {
        throw RunCancelled();
    }
    announceStage(observer, stage);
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

// The stages on the reduced result, as far as they work on the whole picture: the isolated
// pixels (unless left to the rows: rowsLater, and no mosaic takes its tile colours from the
// pixels the removal may change) and the mosaic tiles; the background, outlines and the
// isolated pixels left to the rows go into the plan.
void runPixelStages(Bitmap& result, RunSettings& s, RunObserver& observer, bool rowsLater,
                    FinishingPlan& plan) {
    observer.settingsNow(s);
    if (s.removeIsolatedPixels) {
        startStage(observer, RunStage::IsolatedPixels);
        observer.settingsNow(s);
        plan.isolatedLater = rowsLater && !s.mosaic;
        if (!plan.isolatedLater) {
            plan.removedPixels = removeIsolatedPixels(result, result.width(), result.height());
            observer.progress(RunStage::IsolatedPixels, 1.0);
        }
    }
    observer.settingsNow(s);
    if (s.solidBackground) {
        startStage(observer, RunStage::Background);
        plan.background = chooseBackground(s, observer);
    }
    observer.settingsNow(s);
    if (s.mosaic) {
        startStage(observer, RunStage::Mosaic);
        mosaicTiles(result, s.tileSize);
        observer.progress(RunStage::Mosaic, 1.0);
        plan.tileSize = s.tileSize;
    }
    observer.settingsNow(s);
    if (!s.noOutline) {
        startStage(observer, RunStage::Outline);
        plan.outline = s.outlineColor;
    }
}

}  // namespace

void planSoftening(RunSettings& s, RunObserver& observer, FinishingPlan& plan) {
    observer.settingsNow(s);
    if (s.antialias) {
        announceStage(observer, RunStage::Antialias);
        plan.antialias = true;
    }
}

void planFrame(RunSettings& s, RunObserver& observer, FinishingPlan& plan) {
    observer.settingsNow(s);
    if (!s.noOutline) {
        announceStage(observer, RunStage::Frame);
        plan.frame = s.outlineColor;
    }
}

std::unique_ptr<RowReduction> runBody(RunObjects& objects, RunSettings& s, RunObserver& observer,
                                      bool rowsLater, FinishingPlan& plan) {
    keepLearned(objects);
    startStage(observer, RunStage::Reduce);
    std::unique_ptr<RowReduction> reduction;
    if (rowsLater) {
        reduction = reductionForLater(objects, s, observer);
    }
    if (!reduction) {
        reduce(objects, s, observer, rowsLater);
        observer.progress(RunStage::Reduce, 1.0);
    }
    runPixelStages(objects.resultBitmap, s, observer, rowsLater, plan);
    stopPoint(observer);
    return reduction;
}

}  // namespace kamiro::pipeline_detail
