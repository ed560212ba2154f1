#pragma once
// The run's last steps on the view: the solid background, outlines, softening and the frame,
// as three stages of the rows (draw_stage.h, soften_stage.h, frame_stage.h), so that a writer
// can take each row as soon as it is final while the rows below are still being worked on. The
// rows come out as the whole steps give them one after the other. This is the only form of these
// steps: the window pulls every row at once, and drawOutline is the outline step alone with
// every row pulled.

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

// The drawing (draw_stage.h), then the steps after it.
struct FinishingSteps : DrawSteps {
    int antialiasStrength = -1;          // negative: no softening
    bool frame = false;                  // a frame round the edge
    std::optional<RgbValue> frameColor;  // the outline colour unless set
    int frameWidth = 1;                  // in pixels, inwards from the edge
};

// The part of a run stage's rows made so far, told as the rows are made.
using StageProgress = std::function<void(RunStage stage, double part)>;

// The stages of the steps asked for, chained after whatever the run left to be done on each row
// first. The drawing tells its progress as the outlines' (as the background's without them).
class ViewFinisher {
  public:
    // Refuses what drawOutline and antialias refuse, and a background over a separate outline
    // source, before any change.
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
