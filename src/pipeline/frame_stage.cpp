#include "frame_stage.h"

#include "platform/draw.h"

namespace kamiro {

int FrameStage::makeRows(int first, int end) {
    for (int row = first; row < end; ++row) {
        frameRow(row);
    }
    // The softening's last centres, which pull the top row again, ran for the row above the
    // last: the top row, handed on long ago, is framed again.
    if (afterSoftening_ && first > 0 && end >= view_.height() - 1) {
        frameRow(0);
    }
    return end;
}

void FrameStage::frameRow(int row) {
    const int width = view_.width();
    if (row < width_ || row >= view_.height() - width_) {
        fillRect(view_, {0, row, width, row + 1}, color_);
        return;
    }
    fillRect(view_, {0, row, width_, row + 1}, color_);
    fillRect(view_, {width - width_, row, width, row + 1}, color_);
}

}  // namespace kamiro
