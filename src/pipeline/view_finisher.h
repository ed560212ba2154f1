#pragma once
// The run's last steps on the view: the solid background, outlines, softening and the frame,
// as three stages of the rows (draw_stage.h, soften_stage.h, frame_stage.h), so that a writer
// can take each row as soon as it is final while the rows below are still being worked on. The
// rows come out as the whole steps give them one after the other. This is the only form of these
// steps: the window pulls every row at once.

#include <functional>
#include <optional>

#include "draw_stage.h"
#include "frame_stage.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "row_pipeline.h"
#include "run.h"
#include "soften_stage.h"
#include "wide_outline.h"

namespace kamiro {

// The finishing steps of a run, in their order, each there only when its stage is on: the one
// value the run's plan builds (run_plan.cpp) and both of its roads finish with. Every step works
// in place on the bitmap being finished.
struct FinishingSteps {
    struct Background {
        RgbValue color;
        // The mosaic tiles the background is laid over, fillBackground's rule per tile (1: every
        // pixel its own tile, as without a mosaic).
        int tileSize = 1;
    };

    // Laid over the bitmap before the outlines.
    std::optional<Background> background;
    // The colour of the outlines found in the bitmap as it was before them.
    std::optional<RgbValue> outline;
    // The antialias strength of the softening.
    std::optional<int> softening;
    // The colour of a frame round the edge.
    std::optional<RgbValue> frame;
    // The widths of the outlines (above 1: wide_outline.h) and of the frame, in pixels.
    int outlineWidth = 1;
    int frameWidth = 1;
};

// The part of a run stage's rows made so far, told as the rows are made.
using StageProgress = std::function<void(RunStage stage, double part)>;

// The stages of the steps asked for, chained after whatever the run left to be done on each row
// first. What their progress tells is written in docs/architecture.md ("Progress").
class ViewFinisher {
  public:
    // Refuses what drawOutline and antialias refuse before any change.
    ViewFinisher(Bitmap& view, const FinishingSteps& steps);
    ViewFinisher(const ViewFinisher&) = delete;
    ViewFinisher& operator=(const ViewFinisher&) = delete;

    // The stages after those rows already has; this finisher must outlive rows.
    void addTo(RowPipeline& rows, const StageProgress& progress = {});
    // Every row of a view that is ready as it is.
    void finishAll(const StageProgress& progress = {});

  private:
    Bitmap& view_;
    std::optional<DrawStage> draw_;
    std::optional<WideDrawStage> wideDraw_;
    RunStage drawnAs_ = RunStage::Outline;
    std::optional<SoftenStage> soften_;
    std::optional<FrameStage> frame_;
};

}  // namespace kamiro
