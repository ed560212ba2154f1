// The rows of a poster left to be finished as they are pulled (PosterRows).

#include "run.h"

#include <optional>

#include "isolated/isolated_pixels.h"
#include "isolated/isolated_stream.h"
#include "rows_on_demand.h"
#include "run_steps.h"
#include "view_finisher.h"

namespace kamiro {

// The rows still to be finished: reduced, cleaned of isolated pixels, filled, outlined, softened
// and framed as they are pulled.
struct PosterRows::State {
    Bitmap view;
    std::unique_ptr<RowReduction> reduction;
    std::optional<RowsOnDemand> reduced;
    std::unique_ptr<IsolatedRowStream> isolated;
    std::optional<ViewFinisher> finisher;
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
    if (state_->finisher) {
        state_->finisher->finishThrough(lastRow);
    }
}

Bitmap PosterRows::take() {
    finishThrough(state_->view.height() - 1);
    return std::move(state_->view);
}

int PosterRows::removedPixels() const {
    return state_->isolated ? state_->removed + state_->isolated->removed() : state_->removed;
}

namespace pipeline_detail {

FinishingSteps FinishingPlan::drawing(const Bitmap& result) const {
    FinishingSteps steps;
    steps.background = background;
    steps.tileSize = tileSize;
    if (outline) {
        steps.outlineSource = &result;
        steps.outlineColor = *outline;
    }
    return steps;
}

FinishingSteps FinishingPlan::softening() const {
    FinishingSteps steps;
    steps.antialiasStrength = antialias ? kAntialiasStrength : -1;
    steps.frame = frame.has_value();
    steps.outlineColor = frame.value_or(kBlack);
    return steps;
}

FinishingSteps FinishingPlan::all(const Bitmap& poster) const {
    FinishingSteps steps = drawing(poster);
    const FinishingSteps after = softening();
    steps.antialiasStrength = after.antialiasStrength;
    steps.frame = after.frame;
    steps.frameColor = after.outlineColor;
    return steps;
}

PosterRows rowsLeftToFinish(Bitmap result, std::unique_ptr<RowReduction> laterReduction,
                            const RunSettings& s, const FinishingPlan& plan) {
    auto owned = std::make_unique<PosterRows::State>();
    PosterRows::State& state = *owned;
    state.view = std::move(result);
    state.reduction = std::move(laterReduction);
    state.removed = plan.removedPixels;
    Bitmap& view = state.view;
    IsolatedRowStream::PrepareRows reduceThrough;
    if (const RowReduction* reduction = state.reduction.get()) {
        const bool grey = s.greyscaleEnabled && s.greyscaleChecked;
        state.reduced.emplace(view.height(), [&view, reduction, grey](int first, int end) {
            reduceRows(view, view, *reduction, grey, first, end);
        });
        reduceThrough = [&state](int first, int end) { state.reduced->ready(first, end); };
    }
    if (plan.isolatedLater) {
        state.isolated = IsolatedRowStream::start(view, view.width(), view.height(), reduceThrough);
        if (!state.isolated) {
            if (reduceThrough) {
                reduceThrough(0, view.height());
            }
            state.removed += removeIsolatedPixels(view, view.width(), view.height(), {});
        }
    }
    FinishingSteps steps = plan.all(view);
    if (state.isolated) {
        steps.rowsBefore = [&state](int row) { state.isolated->passThrough(row); };
    } else if (reduceThrough) {
        steps.rowsBefore = [reduceThrough](int row) { reduceThrough(0, row + 1); };
    }
    state.finisher.emplace(view, steps);
    return PosterRows(std::move(owned));
}

}  // namespace pipeline_detail

}  // namespace kamiro
