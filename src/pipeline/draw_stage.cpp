#include "draw_stage.h"

#include <algorithm>

#include "outline.h"
#include "pixel_area.h"
#include "platform/draw.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

DrawStage::DrawStage(Bitmap& view, const DrawSteps& steps)
    : view_(view), steps_(steps), width_(view.width()), height_(view.height()) {
    if (steps_.background && steps_.outlineSource != nullptr && !inPlace()) {
        throw EInvalidGraphicOperation("The background needs the outlines found in the view");
    }
    if (steps_.outlineSource != nullptr) {
        const Bitmap& source = *steps_.outlineSource;
        if (source.width() != width_ || source.height() != height_) {
            throw EInvalidGraphicOperation("Outline needs a source of the target's size");
        }
        pipeline_detail::requirePixelArea(source, width_, height_);
    }
    pipeline_detail::requirePixelArea(view_, width_, height_);
    steps_.tileSize = std::max(steps_.tileSize, 1);
}

RowSpan DrawStage::rowsNeeded(int first, int end) const {
    return {first, std::min(end + 1, height_)};
}

int DrawStage::makeRows(int first, int end) {
    // A row or a few, as a writer pulls them, stay on the calling thread.
    constexpr int kRowsForBands = 128;
    const int count = end - first >= kRowsForBands ? rowBandCount(end - first) : 1;
    if (count > 1) {
        drawBands(first, end, count);
        return end;
    }
    for (int y = first; y < end; ++y) {
        drawRow(y, rowAsItWas_, rowBelowAsItWas(y));
    }
    return end;
}

// The rows above these compare their last row with the first of these as it was.
void DrawStage::makeBottomRows(int first, int end) {
    std::vector<std::uint8_t> firstAsItWas;
    drawRow(first, firstAsItWas, rowBelowAsItWas(first));
    for (int y = first + 1; y < end; ++y) {
        drawRow(y, rowAsItWas_, rowBelowAsItWas(y));
    }
    if (inPlace()) {
        keptRow_ = first;
        keptAsItWas_ = std::move(firstAsItWas);
    }
}

// Each band compares its last row with the first row of the band below as it was, saved before
// any band starts.
void DrawStage::drawBands(int first, int end, int count) {
    std::vector<std::vector<std::uint8_t>> bandTops(static_cast<std::size_t>(count));
    for (int k = 1; k < count && inPlace(); ++k) {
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
            const bool nextBand = inPlace() && y + 1 == first + bandEnd && k + 1 < count;
            drawRow(
                y, asItWas,
                nextBand ? bandTops[static_cast<std::size_t>(k) + 1].data() : rowBelowAsItWas(y));
        }
    });
}

// The row below row as the outlines compare it: untouched still, but for the top row of those
// drawn from the bottom, which was kept as it was.
const std::uint8_t* DrawStage::rowBelowAsItWas(int row) const {
    const Bitmap* source = steps_.outlineSource;
    if (source == nullptr || row + 1 >= height_) {
        return nullptr;
    }
    if (!inPlace()) {
        return source->row(row + 1);
    }
    return row + 1 == keptRow_ ? keptAsItWas_.data() : view_.row(row + 1);
}

// Marks drawn onto the source itself must not feed the comparisons, nor the background: the row
// is compared as it was.
void DrawStage::drawRow(int row, std::vector<std::uint8_t>& asItWas,
                        const std::uint8_t* below) const {
    const Bitmap* source = steps_.outlineSource;
    std::uint8_t outline[3];
    storePixel(outline, steps_.outlineColor);
    if (source != nullptr && !inPlace()) {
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

void DrawStage::fillRow(int row) const {
    if (steps_.background) {
        fillBackgroundRow(view_, row, *steps_.background, steps_.tileSize);
    }
}

void fillBackgroundRow(Bitmap& view, int row, RgbValue background, int tileSize) {
    const int width = view.width();
    const int height = view.height();
    if (row - row % tileSize >= height - 1) {
        return;
    }
    const int keptFrom = (width - 1) % tileSize == 0 ? width - 1 : width;
    fillRect(view, {0, row, keptFrom, row + 1}, background);
}

}  // namespace kamiro
