#include "view_finisher.h"

namespace kamiro {

ViewFinisher::ViewFinisher(Bitmap& view, const FinishingSteps& steps) : view_(view) {
    if (steps.background || steps.outlineSource != nullptr) {
        if (steps.outlineWidth > 1) {
            wideDraw_.emplace(view, static_cast<const DrawSteps&>(steps));
        } else {
            draw_.emplace(view, static_cast<const DrawSteps&>(steps));
        }
        drawnAs_ = steps.outlineSource != nullptr ? RunStage::Outline : RunStage::Background;
    }
    if (steps.antialiasStrength >= 0) {
        soften_.emplace(view, view.width(), view.height(), steps.antialiasStrength, steps.frame);
    }
    if (steps.frame) {
        frame_.emplace(view, steps.frameColor.value_or(steps.outlineColor), soften_.has_value(),
                       steps.frameWidth);
    }
}

void ViewFinisher::addTo(RowPipeline& rows, const StageProgress& progress) {
    const auto add = [&rows, &progress](RowStage& stage, RunStage as) {
        if (!progress) {
            rows.add(stage);
            return;
        }
        rows.add(stage, [progress, as](double part) { progress(as, part); });
    };
    if (draw_) {
        add(*draw_, drawnAs_);
    }
    if (wideDraw_) {
        add(*wideDraw_, drawnAs_);
    }
    if (soften_) {
        add(*soften_, RunStage::Antialias);
    }
    if (frame_) {
        add(*frame_, RunStage::Frame);
    }
}

void ViewFinisher::finishAll(const StageProgress& progress) {
    RowPipeline rows(view_.height());
    addTo(rows, progress);
    rows.ready(0, view_.height());
}

}  // namespace kamiro
