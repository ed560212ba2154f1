/*
 * Turns the finishing steps of a run into row stages and chains them onto a pipeline in the order
 * drawing, softening, frame. The constructor builds just the stages asked for, and addTo hands
 * them over by reference. finishAll does both halves for a view that is already complete, with a
 * pipeline of its own.
 */
#include "view_finisher.h"

namespace kamiro {

namespace {

// The drawing stage's part of the steps, its outlines found in the view itself.
DrawSteps drawingOf(const FinishingSteps& steps, const Bitmap& view) {
    DrawSteps drawing;
    if (steps.background) {
        drawing.background = steps.background->color;
        drawing.tileSize = steps.background->tileSize;
    }
    if (steps.outline) {
        drawing.outlineSource = &view;
        drawing.outlineColor = *steps.outline;
        drawing.outlineWidth = steps.outlineWidth;
    }
    return drawing;
}

}  // namespace

ViewFinisher::ViewFinisher(Bitmap& view, const FinishingSteps& steps) : view_(view) {
    if (steps.background || steps.outline) {
        // At most one of the two drawing stages exists. Width 1, or a background alone, goes to
        // the plain one, as the wide stage refuses widths below 2.
        if (steps.outline && steps.outlineWidth > 1) {
            wideDraw_.emplace(view, drawingOf(steps, view));
        } else {
            draw_.emplace(view, drawingOf(steps, view));
        }
        drawnAs_ = steps.outline ? RunStage::Outline : RunStage::Background;
    }
    if (steps.softening) {
        soften_.emplace(view, view.width(), view.height(), *steps.softening,
                        steps.frame.has_value());
    }
    if (steps.frame) {
        frame_.emplace(view, *steps.frame, soften_.has_value(), steps.frameWidth);
    }
}

void ViewFinisher::addTo(RowPipeline& rows, const StageProgress& progress) {
    const auto add = [&rows, &progress](RowStage& stage, RunStage as) {
        if (!progress) {
            rows.add(stage);
            return;
        }
        // Captured by value: the pipeline keeps this callback after addTo has returned.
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
