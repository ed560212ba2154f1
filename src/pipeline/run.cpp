#include "run.h"

#include <bit>
#include <memory>
#include <optional>

#include "platform/draw.h"
#include "platform/errors.h"
#include "run_steps.h"

namespace kamiro {

namespace {

using namespace pipeline_detail;

// The drawing's steps of the plan, then the softening, then the frame, each alone.
FinishingSteps drawingOf(const FinishingSteps& steps) {
    FinishingSteps drawing;
    drawing.background = steps.background;
    drawing.outline = steps.outline;
    drawing.outlineWidth = steps.outlineWidth;
    return drawing;
}
FinishingSteps softeningOf(const FinishingSteps& steps) {
    FinishingSteps softening;
    softening.softening = steps.softening;
    return softening;
}
FinishingSteps frameOf(const FinishingSteps& steps) {
    FinishingSteps frame;
    frame.frame = steps.frame;
    frame.frameWidth = steps.frameWidth;
    return frame;
}

// Every row of the result pulled through the plan's background and outlines, then drawn into
// the view, whose every row is pulled through the softening, then through the frame: each stage
// starts once the one before is done.
void finishView(RunObjects& objects, Bitmap& view, RunObserver& observer, RunPlan& plan,
                PictureMark picture) {
    // A run stopped before it took its reduced picture from the kept one still draws it.
    takeKept(objects, plan);
    Bitmap& result = objects.resultBitmap;
    ViewFinisher(result, drawingOf(plan.steps)).finishAll(progressTo(observer));
    drawBitmap(view, result, 0, 0);
    planViewStage(RunStage::Antialias, observer, plan);
    ViewFinisher(view, softeningOf(plan.steps)).finishAll(progressTo(observer));
    planViewStage(RunStage::Frame, observer, plan);
    ViewFinisher(view, frameOf(plan.steps)).finishAll(progressTo(observer));
    picture.markView(view, plan.settings);
}

}  // namespace

int quantizedPaletteSize(int colors) {
    if (colors == 4 || colors == 2 || colors <= 0) {
        return 0;
    }
    const int bits = std::bit_width(static_cast<unsigned>(colors)) - 1;
    return bits >= 3 && bits <= 8 ? 1 << bits : 0;
}

int posterizeIntoView(RunObjects& objects, Bitmap& view, const RunSettings& settings,
                      RunObserver& observer) {
    if (!objects.reducerImage) {
        throw Error("No picture to posterize");
    }
    const PictureMark picture{objects.loadedBitmap.transparent(),
                              objects.loadedBitmap.transparentColor()};
    RunPlan plan(Road::IntoView, settings);
    try {
        runBody(objects, observer, plan);
    } catch (...) {
        finishView(objects, view, observer, plan, picture);
        throw;
    }
    finishView(objects, view, observer, plan, picture);
    return plan.removedPixels;
}

PosterRows posterizeRows(Bitmap loaded, std::optional<QuantizedAhead> learned,
                         const RunSettings& settings, RunObserver& observer) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.learnedAhead = std::move(learned);
    objects.loadedBitmap = std::move(loaded);
    const PictureMark picture{objects.loadedBitmap.transparent(),
                              objects.loadedBitmap.transparentColor()};
    // The result takes over the picture's memory where it can: nothing needs the picture once
    // the reduction has read it.
    RunPlan plan(Road::Rows, settings);
    runBody(objects, observer, plan);
    objects.loadedBitmap.clear();
    planViewStage(RunStage::Antialias, observer, plan);
    planViewStage(RunStage::Frame, observer, plan);
    Bitmap poster = std::move(objects.resultBitmap);
    picture.markView(poster, plan.settings);
    return rowsLeftToFinish(std::move(poster), plan, observer);
}

}  // namespace kamiro
