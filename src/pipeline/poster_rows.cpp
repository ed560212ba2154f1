// The rows of a poster left to be finished as they are pulled (PosterRows).

#include "run.h"

#include <optional>

#include "greyscale.h"
#include "isolated/isolated_pixels.h"
#include "isolated/isolated_stream.h"
#include "platform/row_bands.h"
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

void pipeline_detail::reduceRows(const Bitmap& source, Bitmap& target,
                                 const RowReduction& reduction, bool grey, int first, int end) {
    forEachRowBand(end - first, [&](int bandFirst, int bandEnd) {
        reduction.reduceRows(source, target, first + bandFirst, first + bandEnd);
        for (int y = first + bandFirst; grey && y < first + bandEnd; ++y) {
            turnRowGrey(target.row(y), target.width());
        }
    });
}

namespace pipeline_detail {

PosterRows finishedPoster(Bitmap view, int removedPixels) {
    auto state = std::make_unique<PosterRows::State>();
    state->view = std::move(view);
    state->removed = removedPixels;
    return PosterRows(std::move(state));
}

PosterRows rowsLeftToFinish(Bitmap result, std::unique_ptr<RowReduction> laterReduction,
                            RunSettings& s, RunObserver& observer, PictureMark picture,
                            const PassesDone& passes) {
    auto owned = std::make_unique<PosterRows::State>();
    PosterRows::State& state = *owned;
    state.view = std::move(result);
    state.reduction = std::move(laterReduction);
    state.removed = passes.removedPixels;
    Bitmap& view = state.view;
    observer.settingsNow(s);
    IsolatedRowStream::PrepareRows reduceThrough;
    if (const RowReduction* reduction = state.reduction.get()) {
        const bool grey = s.greyscaleEnabled && s.greyscaleChecked;
        state.reduced.emplace(view.height(), [&view, reduction, grey](int first, int end) {
            reduceRows(view, view, *reduction, grey, first, end);
        });
        reduceThrough = [&state](int first, int end) { state.reduced->ready(first, end); };
    }
    if (passes.isolatedLater) {
        state.isolated = IsolatedRowStream::start(view, view.width(), view.height(), reduceThrough);
        if (!state.isolated) {
            if (reduceThrough) {
                reduceThrough(0, view.height());
            }
            state.removed += removeIsolatedPixels(view, view.width(), view.height(), {});
        }
    }
    FinishingSteps steps;
    if (state.isolated) {
        steps.rowsBefore = [&state](int row) { state.isolated->passThrough(row); };
    } else if (reduceThrough) {
        steps.rowsBefore = [reduceThrough](int row) { reduceThrough(0, row + 1); };
    }
    steps.background = passes.background;
    steps.tileSize = passes.tileSize;
    observer.settingsNow(s);
    if (!s.noOutline) {
        observer.stageStarts(RunStage::Outline);
        steps.outlineSource = &view;
        steps.outlineColor = s.outlineColor;
        steps.frame = true;
    }
    observer.settingsNow(s);
    if (s.antialias) {
        observer.stageStarts(RunStage::Antialias);
        steps.antialiasStrength = kAntialiasStrength;
    }
    if (steps.frame) {
        observer.stageStarts(RunStage::Frame);
    }
    state.finisher.emplace(view, steps);
    picture.markView(view, s);
    return PosterRows(std::move(owned));
}

}  // namespace pipeline_detail

}  // namespace kamiro
