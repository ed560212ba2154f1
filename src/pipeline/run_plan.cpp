// The plan of a run: its stages in their order, each reading the settings where it starts.
// Reduce (and grey), isolated pixels, background, mosaic and outline here, then the event point
// before the rows; softening and frame on the view; the transparency mark goes with the poster
// (run.cpp). What a stage leaves to the rows goes into the FinishingPlan.

#include <functional>
#include <memory>

#include "isolated/isolated_pixels.h"
#include "mosaic.h"
#include "run_steps.h"
#include "solid_background.h"

namespace kamiro::pipeline_detail {

namespace {

// The call after each column of the vertical isolated-pixel pass, for an observer that takes
// event points; none otherwise, which lets the pass sweep the rows instead.
std::function<void()> afterEachColumn(RunObserver& observer) {
    if (!observer.takesEventPoints()) {
        return {};
    }
    return [&observer] { observer.eventPoint(); };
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
        observer.stageStarts(RunStage::IsolatedPixels);
        observer.settingsNow(s);
        plan.isolatedLater = rowsLater && !s.mosaic;
        if (!plan.isolatedLater) {
            plan.removedPixels = removeIsolatedPixels(result, result.width(), result.height(),
                                                      afterEachColumn(observer));
        }
    }
    observer.settingsNow(s);
    if (s.solidBackground) {
        observer.stageStarts(RunStage::Background);
        plan.background = chooseBackground(s, observer);
    }
    observer.settingsNow(s);
    if (s.mosaic) {
        observer.stageStarts(RunStage::Mosaic);
        mosaicTiles(result, s.tileSize);
        plan.tileSize = s.tileSize;
    }
    observer.settingsNow(s);
    if (!s.noOutline) {
        observer.stageStarts(RunStage::Outline);
        plan.outline = s.outlineColor;
    }
}

}  // namespace

void planViewStages(RunSettings& s, RunObserver& observer, FinishingPlan& plan) {
    observer.settingsNow(s);
    if (s.antialias) {
        observer.stageStarts(RunStage::Antialias);
        plan.antialias = true;
    }
    observer.settingsNow(s);
    if (!s.noOutline) {
        observer.stageStarts(RunStage::Frame);
        plan.frame = s.outlineColor;
    }
}

std::unique_ptr<RowReduction> runBody(RunObjects& objects, RunSettings& s, RunObserver& observer,
                                      bool rowsLater, FinishingPlan& plan) {
    keepLearned(objects);
    observer.stageStarts(RunStage::Reduce);
    std::unique_ptr<RowReduction> reduction;
    if (rowsLater) {
        reduction = reductionForLater(objects, s, observer);
    }
    if (!reduction) {
        reduce(objects, s, observer, rowsLater);
    }
    runPixelStages(objects.resultBitmap, s, observer, rowsLater, plan);
    observer.eventPoint();
    return reduction;
}

}  // namespace kamiro::pipeline_detail
