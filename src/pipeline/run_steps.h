#pragma once
// What the run's stages share: not for other callers.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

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

// The road a run takes, chosen once by its entry point (run.h).
enum class Road {
    // posterizeIntoView: the picture stays loaded for later runs, and every stage is done whole,
    // in the run's result and then the view, before the next starts.
    IntoView,
    // posterizeRows: the picture is not looked at again, so the result may take over its memory,
    // and as much as can be is left to the rows as a writer pulls them.
    Rows,
};

// The smoothing stage (smoothing.h): the picture the reduction reads, smoothed, and no palette
// or first colours learned of the picture as loaded, so that the palette is chosen from the
// smoothed picture. On Road::Rows the run's own picture is smoothed where it is. On
// Road::IntoView the picture as loaded stays as it is, for later runs and for the window, which
// may show it while the run works: the reduction works on objects of its own, whose result the
// run's objects take over when this ends.
class SmoothedPicture {
  public:
    SmoothedPicture(RunObjects& objects, int reach, Road road);
    SmoothedPicture(const SmoothedPicture&) = delete;
    SmoothedPicture& operator=(const SmoothedPicture&) = delete;
    ~SmoothedPicture();

    // The objects the reduction is to work on.
    RunObjects& objects() { return own_ ? *own_ : objects_; }

  private:
    RunObjects& objects_;
    std::unique_ptr<RunObjects> own_;
};

// The reduced (and maybe greyed) picture into objects.resultBitmap.
void reduce(RunObjects& objects, const RunSettings& s, Road road);

// The reduction left to be done row by row as the rows are pulled, for a picture whose palette
// and first colours are known (learned while it was read), when no mosaic needs the whole
// reduced picture first: the picture's block becomes the result as it is. Null otherwise.
std::unique_ptr<RowReduction> reductionForLater(RunObjects& objects, const RunSettings& s);

// What was learned of the picture while it was read, kept for this run and later ones.
void keepLearned(RunObjects& objects);

// The plan of one run, built by its stages as each starts (run_plan.cpp): the settings as the
// last stage read them, and what the stages leave to be done on the rows. A step is set once its
// stage has started, so that the rows get every step whose stage started, also when a later
// stage failed.
struct RunPlan {
    explicit RunPlan(Road chosen, const RunSettings& given) : road(chosen), settings(given) {}

    Road road;
    RunSettings settings;
    FinishingSteps steps;
    // The pixels the isolated-pixel removal replaced, when the body did it.
    int removedPixels = 0;
    // On Road::Rows, the isolated-pixel removal and the reduction left to the rows (the
    // reduction null when the body did it).
    bool isolatedLater = false;
    std::unique_ptr<RowReduction> reductionLater;
    // On Road::IntoView, the key of the reduction this run made or took (RunObjects::kept); whether
    // the result is still to be copied from the kept picture (it is once a stage is to change
    // it); and whether the reduction made is yet to be kept.
    std::optional<KeptStages::Key> reducedKey;
    bool resultFromKept = false;
    bool keepReduction = false;
};

// The key of the reduction a run of these settings makes after smoothing by reach, and the
// settings again with the reduction's part from a key.
KeptStages::Key keyOf(int reach, const RunSettings& s);
RunSettings reducedBy(const KeptStages::Key& key, RunSettings s);
// Whether the run may take its reduced picture from the one its objects keep: the same key, and
// no isolated-pixel removal done on it when the settings now leave the isolated pixels.
bool reducedIsKept(const RunObjects& objects, const RunPlan& plan, int reach);
// objects.resultBitmap kept under the plan's key, after the isolated-pixel removal or before.
void keepResult(RunObjects& objects, const RunPlan& plan, bool isolatedRemoved, int removed);
// The result copied from the kept picture when the plan still takes it from there.
void takeKept(RunObjects& objects, RunPlan& plan);

// The stages from the reduction through the outlines, then the last stop point before the rows
// are pulled.
void runBody(RunObjects& objects, RunObserver& observer, RunPlan& plan);

// A stage on the view, RunStage::Antialias or RunStage::Frame, which also follows a failed or
// stopped body: its step goes into the plan when its option is set.
void planViewStage(RunStage stage, RunObserver& observer, RunPlan& plan);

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
// finishing steps are done row by row; so are the reduction and the isolated-pixel removal when
// the stages left them. Their progress goes to observer, which must outlive the rows.
PosterRows rowsLeftToFinish(Bitmap result, RunPlan& plan, RunObserver& observer);

}  // namespace kamiro::pipeline_detail
