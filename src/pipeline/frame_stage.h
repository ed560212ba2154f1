#pragma once
// The frame round the edge of the view as a stage of the rows: each row gets its frame
// pixels once it is made by the stage before. After softened rows, the last row's centres pull
// the top row again, which is framed again as soon as they have.

#include "platform/bitmap.h"
#include "platform/color.h"
#include "row_pipeline.h"

namespace kamiro {

class FrameStage final : public RowStage {
  public:
    // afterSoftening: the stage before is the softening, whose last centres pull the top row.
    // width: the frame's width in pixels, inwards from the edge.
    FrameStage(Bitmap& view, RgbValue color, bool afterSoftening, int width = 1)
        : view_(view), color_(color), afterSoftening_(afterSoftening), width_(width) {}

    RowSpan rowsNeeded(int first, int end) const override { return {first, end}; }
    int makeRows(int first, int end) override;

  private:
    void frameRow(int row);

    Bitmap& view_;
    RgbValue color_;
    bool afterSoftening_;
    int width_;
};

}  // namespace kamiro
