// The rows of a poster left to be finished as they are pulled (PosterRows).

#include "run.h"

#include <optional>

#include "isolated/isolated_schedules.h"
#include "row_pipeline.h"
#include "run_steps.h"
#include "view_finisher.h"

namespace kamiro {

// The rows still to be finished: reduced, cleaned of isolated pixels, filled, outlined, softened
// and framed as they are pulled, each stage in place on the view.
struct PosterRows::State {
    explicit State(Bitmap poster) : view(std::move(poster)), rows(view.height()) {}

    Bitmap view;
    std::optional<pipeline_detail::ReductionStage> reduction;
    std::optional<IsolatedStage> isolated;
    std::optional<ViewFinisher> finisher;
    RowPipeline rows;
    int removed = 0;
};

PosterRows::PosterRows(std::unique_ptr<State> state) : state_(std::move(state)) {}
PosterRows::PosterRows(PosterRows&&) noexcept = default;
PosterRows& PosterRows::operator=(PosterRows&&) noexcept = default;
PosterRows::~PosterRows() = default;

const Bitmap& PosterRows::picture() const {
    return state_->view;
}

void PosterRows::finishThrough(int lastRow) {
    state_->rows.ready(0, lastRow + 1);
}

Bitmap PosterRows::take() {
    finishThrough(state_->view.height() - 1);
    return std::move(state_->view);
}

int PosterRows::removedPixels() const {
    return state_->isolated ? state_->removed + state_->isolated->removed() : state_->removed;
}

namespace pipeline_detail {

PosterRows rowsLeftToFinish(Bitmap result, RunPlan& plan, RunObserver& observer) {
    auto owned = std::make_unique<PosterRows::State>(std::move(result));
    PosterRows::State& state = *owned;
    state.removed = plan.removedPixels;
    if (plan.reductionLater) {
        const RunSettings& s = plan.settings;
        state.reduction.emplace(state.view, std::move(plan.reductionLater),
                                s.greyscaleEnabled && s.greyscaleChecked);
        state.rows.add(*state.reduction, progressTo(observer, RunStage::Reduce));
    }
    if (plan.isolatedLater) {
        state.rows.add(state.isolated.emplace(state.view),
                       progressTo(observer, RunStage::IsolatedPixels));
    }
    state.finisher.emplace(state.view, plan.steps);
    state.finisher->addTo(state.rows, progressTo(observer));
    return PosterRows(std::move(owned));
}

}  // namespace pipeline_detail

}  // namespace kamiro
