#include "run.h"

#include <bit>
#include <memory>
#include <optional>

#include "isolated/isolated_pixels.h"
#include "mosaic.h"
#include "platform/draw.h"
#include "platform/errors.h"
#include "run_steps.h"
#include "solid_background.h"

namespace kamiro {

namespace {

using namespace pipeline_detail;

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

// The stages on the view, which also follow a failed body.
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

// The reduction and the stages up to the event point before the rows are pulled. rowsLater: as
// much as can be is left to the rows as they are pulled.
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

// Every row of the result pulled through the plan's background and outlines, then drawn into
// the view, whose every row is pulled through the softening and frame.
void finishView(RunObjects& objects, Bitmap& view, RunSettings& s, RunObserver& observer,
                FinishingPlan& plan, PictureMark picture) {
    Bitmap& result = objects.resultBitmap;
    ViewFinisher(result, plan.drawing(result)).finishThrough(result.height() - 1);
    drawBitmap(view, result, 0, 0);
    planViewStages(s, observer, plan);
    ViewFinisher(view, plan.softening()).finishThrough(view.height() - 1);
    picture.markView(view, s);
}

}  // namespace

int quantizedPaletteSize(int colors) {
    if (colors == 4 || colors == 2 || colors <= 0) {
        return 0;
    }
    const int bits = std::bit_width(static_cast<unsigned>(colors)) - 1;
    return bits >= 3 && bits <= 8 ? 1 << bits : 0;
}

int posterize(RunObjects& objects, Bitmap& view, RunSettings settings, RunObserver& observer) {
    if (!objects.reducerImage) {
        throw Error("No picture to posterize");
    }
    const PictureMark picture{objects.loadedBitmap.transparent(),
                              objects.loadedBitmap.transparentColor()};
    FinishingPlan plan;
    try {
        runBody(objects, settings, observer, false, plan);
    } catch (...) {
        finishView(objects, view, settings, observer, plan, picture);
        throw;
    }
    finishView(objects, view, settings, observer, plan, picture);
    return plan.removedPixels;
}

PosterRows posterize(Bitmap loaded, std::optional<QuantizedAhead> learned, RunSettings settings,
                     RunObserver& observer) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.learnedAhead = std::move(learned);
    objects.loadedBitmap = std::move(loaded);
    const PictureMark picture{objects.loadedBitmap.transparent(),
                              objects.loadedBitmap.transparentColor()};
    FinishingPlan plan;
    // The result takes over the picture's memory where it can: nothing needs the picture once
    // the reduction has read it.
    std::unique_ptr<RowReduction> reduction = runBody(objects, settings, observer, true, plan);
    objects.loadedBitmap.clear();
    planViewStages(settings, observer, plan);
    Bitmap poster = std::move(objects.resultBitmap);
    picture.markView(poster, settings);
    return rowsLeftToFinish(std::move(poster), std::move(reduction), settings, plan);
}

}  // namespace kamiro
