/*
 * Makes rows on demand by recursion: a request is cut to the rows its stage has not made, the
 * stage before is asked for their inputs, and then top or bottom moves inwards.
 */
#include "row_pipeline.h"

#include <algorithm>

namespace kamiro {

RowPipeline::RowPipeline(int height) : height_(std::max(height, 0)) {}

void RowPipeline::add(RowStage& stage, Progress progress) {
    stages_.push_back(Step{&stage, std::move(progress), 0, height_, 1});
}

void RowPipeline::ready(std::size_t count, int first, int end) {
    if (count == 0) {
        return;  // the picture the first stage reads is ready as it is
    }
    const std::size_t index = count - 1;
    Step& step = stages_[index];
    first = std::max(first, step.top);
    end = std::min(end, step.bottom);
    if (first >= end) {
        return;
    }
    if (!step.begun) {
        need(index, step.stage->prologue(height_));
        step.stage->begin();
        step.begun = true;
    }
    // With height 10 and top 2, a request for [8, 10) can be made from the bottom, leaving a gap;
    // [5, 7) makes [2, 7).
    if (end == step.bottom && first > step.top && step.stage->fromTheBottom()) {
        need(index, step.stage->bottomRowsNeeded(first, end));
        need(index, step.stage->rowsNeeded(first, end));
        step.stage->makeBottomRows(first, end);
        step.bottom = first;
    } else {
        need(index, step.stage->bottomRowsNeeded(step.top, end));
        need(index, step.stage->rowsNeeded(step.top, end));
        // A stage may run past end, but top must not cross bottom.
        step.top = std::min(std::max(step.stage->makeRows(step.top, end), end), step.bottom);
    }
    tell(step);
}

void RowPipeline::tell(Step& step) const {
    const int made = step.top + height_ - step.bottom;
    if (!step.progress || made < step.nextTold) {
        return;
    }
    step.progress(static_cast<double>(made) / height_);
    // Past the height once all rows are told: told once.
    step.nextTold = made + std::max(height_ / kProgressSteps, 1);
    if (made < height_) {
        // At height 200 the step is 3: after 198 the next would be 201, so it is cut to 200.
        step.nextTold = std::min(step.nextTold, height_);
    }
}

}  // namespace kamiro
