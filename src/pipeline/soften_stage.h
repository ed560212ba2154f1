#pragma once
// The softening (antialias) on the view as a stage of the rows. Its centres go row by row from
// the top, as antialias orders them: a row is softened once the centres of the row below it have
// pulled it. The wrap round makes the top centres pull the bottom row, which is drawn ahead of
// the top rows, and the last centres pull the top row again: only a frame drawn over it after
// the last row lets the top row go before that; without one the view is softened whole.

#include <optional>

#include "antialias.h"
#include "platform/bitmap.h"
#include "row_pipeline.h"

namespace kamiro {

class SoftenStage final : public RowStage {
  public:
    // The first width × height pixels of view, at a strength ≥ 0 (a negative one is refused, as
    // are too few rows or pixels, before any change). framed: a frame is drawn over the edge
    // after the softening, so the top row may be handed on before the last centres pull it.
    SoftenStage(Bitmap& view, int width, int height, int strength, bool framed);

    RowSpan rowsNeeded(int first, int end) const override;
    RowSpan bottomRowsNeeded(int first, int end) const override;
    int makeRows(int first, int end) override;

  private:
    // The centres that finish rows [first, end): the rows above first are finished.
    RowSpan centres(int first, int end) const;

    Bitmap& view_;
    int width_;
    int height_;
    bool whole_;
    std::optional<pipeline_detail::PullTable> table_;
};

}  // namespace kamiro
