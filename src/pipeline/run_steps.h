#pragma once
// What the run's stages share: not for other callers.

#include <memory>
#include <optional>

#include "colour/row_reduction.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "row_pipeline.h"
#include "run.h"
#include "view_finisher.h"

namespace kamiro::pipeline_detail {

inline constexpr int kAntialiasStrength = 30;

// Rows [first, end) of source reduced (and turned grey) into target, in bands when there are
// many.
void reduceRows(const Bitmap& source, Bitmap& target, const RowReduction& reduction, bool grey,
                int first, int end);

// The reduction left to the rows as a stage: each row is reduced (and turned grey) in place, from
// its own pixels as loaded, so it needs no rows of a stage before and may be made in any order.
class ReductionStage final : public RowStage {
  public:
    ReductionStage(Bitmap& picture, std::unique_ptr<RowReduction> reduction, bool grey)
        : picture_(picture), reduction_(std::move(reduction)), grey_(grey) {}

    RowSpan rowsNeeded(int /*first*/, int /*end*/) const override { return {}; }
    int makeRows(int first, int end) override;
    bool fromTheBottom() const override { return true; }

  private:
    Bitmap& picture_;
    std::unique_ptr<RowReduction> reduction_;
    bool grey_;
};

// The reduced (and maybe greyed) picture into objects.resultBitmap. pictureIsView: the picture
// is not looked at again, and the result may take over its memory.
void reduce(RunObjects& objects, RunSettings& s, RunObserver& observer, bool pictureIsView);

// The reduction left to be done row by row as the rows are pulled, for a picture whose palette
// and first colours are known (learned while it was read), when no mosaic needs the whole
// reduced picture first: the picture's block becomes the result as it is. Null otherwise.
std::unique_ptr<RowReduction> reductionForLater(RunObjects& objects, RunSettings& s,
                                                RunObserver& observer);

// What was learned of the picture while it was read, kept for this run and later ones.
void keepLearned(RunObjects& objects);

// What the stages leave to the rows: each step is set once its stage has started, so that the
// rows get every step whose stage started, also when a later stage failed.
struct FinishingPlan {
    int removedPixels = 0;
    bool isolatedLater = false;  // the isolated-pixel removal is left to the rows
    std::optional<RgbValue> background;
    int tileSize = 1;  // the tiles under the background (1: none)
    std::optional<RgbValue> outline;
    bool antialias = false;
    std::optional<RgbValue> frame;

    // The steps that stay in the run's result: the background and outlines.
    FinishingSteps drawing(const Bitmap& result) const;
    // The steps after those, on the view, one after the other: softening, then frame.
    FinishingSteps softening() const;
    FinishingSteps framing() const;
    // All of them on one bitmap.
    FinishingSteps all(const Bitmap& poster) const;
};

// The reduction and the stages up to the last stop point before the rows are pulled
// (run_plan.cpp).
// rowsLater: as much as can be is left to the rows as they are pulled; returns the reduction
// left to them, if any.
std::unique_ptr<RowReduction> runBody(RunObjects& objects, RunSettings& s, RunObserver& observer,
                                      bool rowsLater, FinishingPlan& plan);

// The stages on the view, softening and frame, which also follow a failed body.
void planSoftening(RunSettings& s, RunObserver& observer, FinishingPlan& plan);
void planFrame(RunSettings& s, RunObserver& observer, FinishingPlan& plan);
inline void planViewStages(RunSettings& s, RunObserver& observer, FinishingPlan& plan) {
    planSoftening(s, observer, plan);
    planFrame(s, observer, plan);
}

// The progress of the stages left to the rows, told to observer.
inline StageProgress progressTo(RunObserver& observer) {
    return [&observer](RunStage stage, double part) { observer.progress(stage, part); };
}
inline RowPipeline::Progress progressTo(RunObserver& observer, RunStage stage) {
    return [&observer, stage](double part) { observer.progress(stage, part); };
}

// The picture's transparency mark, taken before the run moves or changes its bitmaps.
struct PictureMark {
    bool marked;
    RgbValue color;

    // The view carries the picture's mark to its PNG file, but not a mark of the outline colour:
    // every outline and the frame would turn transparent.
    void markView(Bitmap& view, const RunSettings& s) const {
        view.setTransparent(marked && (s.noOutline || color != s.outlineColor), color);
    }
};

// The rows left to be finished as they are pulled: result becomes the poster, and the plan's
// steps are done row by row; so are the reduction (when given) and the isolated-pixel removal
// when the stages left it. Their progress goes to observer, which must outlive the rows.
PosterRows rowsLeftToFinish(Bitmap result, std::unique_ptr<RowReduction> reduction,
                            const RunSettings& settings, const FinishingPlan& plan,
                            RunObserver& observer);

}  // namespace kamiro::pipeline_detail
