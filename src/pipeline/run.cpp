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

// Every row of the result pulled through the plan's background and outlines, then drawn into
// the view, whose every row is pulled through the softening, then through the frame: each stage
// is done before the next starts.
void finishView(RunObjects& objects, Bitmap& view, RunSettings& s, RunObserver& observer,
                FinishingPlan& plan, PictureMark picture) {
    Bitmap& result = objects.resultBitmap;
    ViewFinisher(result, plan.drawing(result)).finishAll(progressTo(observer));
    drawBitmap(view, result, 0, 0);
    planSoftening(s, observer, plan);
    ViewFinisher(view, plan.softening()).finishAll(progressTo(observer));
    planFrame(s, observer, plan);
    ViewFinisher(view, plan.framing()).finishAll(progressTo(observer));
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
    return rowsLeftToFinish(std::move(poster), std::move(reduction), settings, plan, observer);
}

}  // namespace kamiro
