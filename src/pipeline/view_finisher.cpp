#include "view_finisher.h"

#include <algorithm>

#include "outline.h"
#include "pixel_area.h"
#include "platform/draw.h"
#include "platform/errors.h"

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

void ViewFinisher::finishThrough(int lastRow) {
    lastRow = std::min(lastRow, height_ - 1);
    if (lastRow < finalRows_) {
        return;
    }
    // The rows the steps below look at, made ready at once, which may use every core: the row
    // below the last one asked for, or every row when the whole view is done at once or softened
    // (softening the top row pulls the bottom one).
    if (steps_.rowsBefore) {
        steps_.rowsBefore(!rowByRow_ || softens() ? height_ - 1
                                                  : std::min(lastRow + 1, height_ - 1));
    }
    if (!rowByRow_) {
        finishWhole();
        finalRows_ = height_;
        return;
    }
    while (finalRows_ <= lastRow) {
        makeFinal(finalRows_);
        ++finalRows_;
    }
}

void ViewFinisher::finishWhole() {
    drawThrough(height_ - 1);
    if (softens()) {
        antialias(view_, width_, height_, steps_.antialiasStrength);
    }
    if (steps_.frame) {
        frameRect(view_, {0, 0, width_, height_}, steps_.outlineColor);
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
    for (; drawnRows_ <= row; ++drawnRows_) {
        if (drawnRows_ < height_ - 1 || !lastRowDrawn_) {
            drawRow(drawnRows_);
        }
    }
}

// Marks drawn onto the source itself must not feed the comparisons, nor the background: the row
// is compared as it was, and the row below is still untouched (the bottom row, drawn early, was
// kept as it was).
void ViewFinisher::drawRow(int row) {
    const Bitmap* source = steps_.outlineSource;
    const bool last = row + 1 >= height_;
    std::uint8_t outline[3];
    storePixel(outline, steps_.outlineColor);
    if (source != nullptr && source != &view_) {
        pipeline_detail::outlineRow(view_.row(row), source->row(row),
                                    last ? nullptr : source->row(row + 1), width_, outline);
        return;
    }
    if (source == nullptr) {
        fillRow(row);
        return;
    }
    const std::uint8_t* current = view_.row(row);
    rowAsItWas_.assign(current, current + view_.rowBytes());
    fillRow(row);
    const std::uint8_t* below = last ? nullptr
                                : row + 2 == height_ && !lastRowAsItWas_.empty()
                                    ? lastRowAsItWas_.data()
                                    : view_.row(row + 1);
    pipeline_detail::outlineRow(view_.row(row), rowAsItWas_.data(), below, width_, outline);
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
    drawRow(last);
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
    if (row == 0 || row == height_ - 1) {
        fillRect(view_, line, steps_.outlineColor);
        return;
    }
    fillRect(view_, {0, row, 1, row + 1}, steps_.outlineColor);
    fillRect(view_, {width_ - 1, row, width_, row + 1}, steps_.outlineColor);
}

}  // namespace kamiro
