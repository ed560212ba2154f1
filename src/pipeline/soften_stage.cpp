#include "soften_stage.h"

#include <algorithm>

#include "pixel_area.h"
#include "platform/errors.h"

namespace kamiro {

SoftenStage::SoftenStage(Bitmap& view, int width, int height, int strength, bool framed)
    : view_(view), width_(width), height_(std::max(height, 0)), whole_(!framed) {
    if (strength < 0) {
        throw EInvalidGraphicOperation("Antialiasing strength must not be negative");
    }
    pipeline_detail::requirePixelArea(view_, width_ > 1 ? width_ : 0, height);
    if (width_ > 1) {
        table_.emplace(strength);  // column 0 is never a centre
    }
}

RowSpan SoftenStage::centres(int first, int end) const {
    if (whole_) {
        return first == 0 ? RowSpan{0, height_} : RowSpan{height_, height_};
    }
    // Row y is finished once centre y + 1 has pulled it; centre 0 is the first to pull row 0.
    return {first == 0 ? 0 : std::min(first + 1, height_), std::min(end + 1, height_)};
}

// The rows themselves, and those each centre reads and pulls: the rows above and below it.
RowSpan SoftenStage::rowsNeeded(int first, int end) const {
    if (whole_) {
        return {0, height_};
    }
    const RowSpan c = centres(first, end);
    return {std::max(std::min(first, c.first - 1), 0), std::min(std::max(end, c.end + 1), height_)};
}

// The top centres pull the bottom row as drawn.
RowSpan SoftenStage::bottomRowsNeeded(int first, int end) const {
    const RowSpan c = centres(first, end);
    return !whole_ && c.first == 0 && c.end > 0 ? RowSpan{height_ - 1, height_} : RowSpan{};
}

int SoftenStage::makeRows(int first, int end) {
    const RowSpan c = centres(first, end);
    for (int y = c.first; table_ && y < c.end; ++y) {
        std::uint8_t* above = view_.row(y >= 1 ? y - 1 : height_ - 1);
        std::uint8_t* below = view_.row(y <= height_ - 2 ? y + 1 : 0);
        pipeline_detail::antialiasRow(view_.row(y), above, below, width_, *table_);
    }
    return whole_ ? height_ : end;
}

}  // namespace kamiro
