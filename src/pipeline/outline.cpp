#include "outline.h"

#include <cstdint>

#include "draw_stage.h"
#include "pixel_area.h"
#include "row_pipeline.h"

namespace kamiro {

namespace pipeline_detail {

// The rule of comparing the source with copies of itself shifted one pixel right (column 0 then
// meets the white of a fresh bitmap) and one pixel up (the bottom row, which that copy does not
// reach, still meets the right-shifted copy and so gets no mark of its own).
void outlineRow(std::uint8_t* target, const std::uint8_t* source, const std::uint8_t* below,
                int width, const std::uint8_t outline[3]) {
    static constexpr std::uint8_t kWhitePixel[3] = {0xFF, 0xFF, 0xFF};
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = pixelAt(source, x);
        const std::uint8_t* left = x == 0 ? kWhitePixel : pixelAt(source, x - 1);
        const bool edge =
            !samePixel(pixel, left) || (below && !samePixel(pixel, pixelAt(below, x)));
        if (edge) {
            copyPixel(pixelAt(target, x), outline);
        }
    }
}

}  // namespace pipeline_detail

// The whole picture is every row pulled through the drawing stage, which keeps each row as it
// was for the comparisons when the marks go onto the source itself.
void drawOutline(Bitmap& target, const Bitmap& source, RgbValue outlineColor) {
    DrawSteps steps;
    steps.outlineSource = &source;
    steps.outlineColor = outlineColor;
    DrawStage stage(target, steps);
    RowPipeline rows(target.height());
    rows.add(stage);
    rows.ready(0, target.height());
}

}  // namespace kamiro
