#include "view_finisher.h"

#include <algorithm>

#include "outline.h"
#include "pixel_area.h"
#include "platform/draw.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

ViewFinisher::ViewFinisher(Bitmap& view, const FinishingSteps& steps)
    : view_(view), steps_(steps), width_(view.width()), height_(view.height()) {
    if (steps_.background && steps_.outlineSource != nullptr && steps_.outlineSource != &view) {
        throw EInvalidGraphicOperation("The background needs the outlines found in the view");
    }
    if (steps_.background) {
        pipeline_detail::requirePixelArea(view_, width_, height_);
    }
    if (steps_.outlineSource != nullptr) {
        const Bitmap& source = *steps_.outlineSource;
        if (source.width() != width_ || source.height() != height_) {
            throw EInvalidGraphicOperation("Outline needs a source of the target's size");
        }
        pipeline_detail::requirePixelArea(view_, width_, height_);
        pipeline_detail::requirePixelArea(source, width_, height_);
    }
    if (steps_.antialiasStrength >= 0) {
        pipeline_detail::requirePixelArea(view_, width_ > 1 ? width_ : 0, height_);
        table_.emplace(steps_.antialiasStrength);
    }
    steps_.tileSize = std::max(steps_.tileSize, 1);
    // Softening wraps round: without a frame over them, the top rows change again when the last
    // row is softened. Tiny pictures are not worth the bookkeeping.
    rowByRow_ = height_ >= 3 && width_ >= 2 && (steps_.frame || !softens());
}

// The outlines compare a row with the one below it; softening the top row pulls the bottom one,
// so it needs every row, as does a view done whole at once.
RowSpan ViewFinisher::rowsNeeded(int /*first*/, int end) const {
    return {0, rowByRow_ && !softens() ? std::min(end + 1, height_) : height_};
}

int ViewFinisher::makeRows(int first, int end) {
    if (!rowByRow_) {
        finishWhole();
        return height_;
    }
    for (int row = first; row < end; ++row) {
        makeFinal(row);
    }
    return end;
}

void ViewFinisher::finishWhole() {
    drawThrough(height_ - 1);
    if (softens()) {
        antialias(view_, width_, height_, steps_.antialiasStrength);
    }
    if (steps_.frame) {
        frameRect(view_, {0, 0, width_, height_}, frameColor());
    }
}

// A row is final once the centres of the row below it have pulled it (the last row: once every
// centre has), and its frame pixels are drawn.
void ViewFinisher::makeFinal(int row) {
    if (softens()) {
        softenThrough(std::min(row + 1, height_ - 1));
    } else {
        drawThrough(row);
    }
    if (!steps_.frame) {
        return;
    }
    frameRow(row);
    if (row == height_ - 1 && softens()) {
        frameRow(0);  // the last centres pulled the top row, which the frame covers
    }
}

void ViewFinisher::softenThrough(int centreRow) {
    for (; softenedRows_ <= centreRow; ++softenedRows_) {
        const int y = softenedRows_;
        drawThrough(std::min(y + 1, height_ - 1));
        if (y == 0) {
            drawLastRowFirst();  // the top centres pull the bottom row
        }
        pipeline_detail::antialiasRow(view_.row(y), view_.row(y >= 1 ? y - 1 : height_ - 1),
                                      view_.row(y <= height_ - 2 ? y + 1 : 0), width_, *table_);
    }
}

void ViewFinisher::drawThrough(int row) {
    if (row < drawnRows_) {
        return;
    }
    // The last row may have been drawn first, for the softening of the top row.
    const int end = row == height_ - 1 && lastRowDrawn_ ? height_ - 1 : row + 1;
    if (drawnRows_ < end) {
        drawRows(drawnRows_, end);
    }
    drawnRows_ = row + 1;
}

// Each band compares its last row with the first row of the band below as it was, saved before
// any band starts.
void ViewFinisher::drawRows(int first, int end) {
    // A row or a few, as a writer pulls them, stay on the calling thread.
    constexpr int kRowsForBands = 128;
    const bool draws = steps_.background || steps_.outlineSource != nullptr;
    const int count = draws && end - first >= kRowsForBands ? rowBandCount(end - first) : 1;
    if (count <= 1) {
        for (int y = first; y < end; ++y) {
            drawRow(y, rowAsItWas_, rowBelowAsItWas(y));
        }
        return;
    }
    const bool inPlace = steps_.outlineSource == &view_;
    std::vector<std::vector<std::uint8_t>> bandTops(static_cast<std::size_t>(count));
    for (int k = 1; k < count && inPlace; ++k) {
        int top = 0;
        int bandEnd = 0;
        rowBand(end - first, count, k, top, bandEnd);
        const std::uint8_t* row = view_.row(first + top);
        bandTops[static_cast<std::size_t>(k)].assign(row, row + view_.rowBytes());
    }
    forEachBand(count, [&](int k) {
        int top = 0;
        int bandEnd = 0;
        rowBand(end - first, count, k, top, bandEnd);
        std::vector<std::uint8_t> asItWas;
        for (int y = first + top; y < first + bandEnd; ++y) {
            const bool nextBand = inPlace && y + 1 == first + bandEnd && k + 1 < count;
            drawRow(y, asItWas,
                    nextBand ? bandTops[static_cast<std::size_t>(k) + 1].data() : rowBelowAsItWas(y));
        }
    });
}

// The row below row as the outlines compare it: untouched still, but for a last row drawn early,
// which was kept as it was.
const std::uint8_t* ViewFinisher::rowBelowAsItWas(int row) const {
    const Bitmap* source = steps_.outlineSource;
    if (source == nullptr || row + 1 >= height_) {
        return nullptr;
    }
    if (source != &view_) {
        return source->row(row + 1);
    }
    return row + 2 == height_ && !lastRowAsItWas_.empty() ? lastRowAsItWas_.data()
                                                          : view_.row(row + 1);
}

// Marks drawn onto the source itself must not feed the comparisons, nor the background: the row
// is compared as it was.
void ViewFinisher::drawRow(int row, std::vector<std::uint8_t>& asItWas,
                           const std::uint8_t* below) {
    const Bitmap* source = steps_.outlineSource;
    std::uint8_t outline[3];
    storePixel(outline, steps_.outlineColor);
    if (source != nullptr && source != &view_) {
        pipeline_detail::outlineRow(view_.row(row), source->row(row), below, width_, outline);
        return;
    }
    if (source == nullptr) {
        fillRow(row);
        return;
    }
    const std::uint8_t* current = view_.row(row);
    asItWas.assign(current, current + view_.rowBytes());
    fillRow(row);
    pipeline_detail::outlineRow(view_.row(row), asItWas.data(), below, width_, outline);
}

void ViewFinisher::drawLastRowFirst() {
    const int last = height_ - 1;
    if (lastRowDrawn_ || drawnRows_ > last) {
        return;
    }
    if (steps_.outlineSource == &view_) {
        const std::uint8_t* row = view_.row(last);
        lastRowAsItWas_.assign(row, row + view_.rowBytes());
    }
    drawRow(last, rowAsItWas_, nullptr);
    lastRowDrawn_ = true;
}

// The background covers every tile whose first pixel is above the last row and left of the last
// column; those tiles keep their own colour.
void ViewFinisher::fillRow(int row) {
    if (!steps_.background) {
        return;
    }
    const int tile = steps_.tileSize;
    if (row - row % tile >= height_ - 1) {
        return;
    }
    const int keptFrom = (width_ - 1) % tile == 0 ? width_ - 1 : width_;
    fillRect(view_, {0, row, keptFrom, row + 1}, *steps_.background);
}

void ViewFinisher::frameRow(int row) {
    const Rect line{0, row, width_, row + 1};
    const RgbValue color = frameColor();
    if (row == 0 || row == height_ - 1) {
        fillRect(view_, line, color);
        return;
    }
    fillRect(view_, {0, row, 1, row + 1}, color);
    fillRect(view_, {width_ - 1, row, width_, row + 1}, color);
}

}  // namespace kamiro
