#pragma once
// The drawing on the view as a stage of the rows: the solid background, then the outlines found
// in the view as it was (or in a separate picture of its size). Many rows asked for at once are
// drawn in bands on the cores; rows may also be drawn from the bottom up.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "row_pipeline.h"

namespace kamiro {

struct DrawSteps {
    // Laid over the view before the outlines: fillBackground's rule, over mosaic tiles of
    // tileSize (1: none). Needs the view itself as the outline source, or none.
    std::optional<RgbValue> background;
    int tileSize = 1;
    // The picture the outlines are found in, of the view's size (the view itself is allowed);
    // null for none.
    const Bitmap* outlineSource = nullptr;
    RgbValue outlineColor = kBlack;
    // The outlines' width in pixels, and the frame's after them; above 1 the drawing is
    // WideDrawStage's (wide_outline.h).
    int outlineWidth = 1;
};

// The background over one row of view: every tile of tileSize pixels whose first pixel is above
// the last row and left of the last column; those tiles keep their own colour.
void fillBackgroundRow(Bitmap& view, int row, RgbValue background, int tileSize);

class DrawStage final : public RowStage {
  public:
    // Refuses what drawOutline refuses, and a background over a separate outline source, before
    // any change. view (and the source) must stay where they are while the stage is used.
    DrawStage(Bitmap& view, const DrawSteps& steps);

    // The row itself, and the row below for its outlines.
    RowSpan rowsNeeded(int first, int end) const override;
    int makeRows(int first, int end) override;
    bool fromTheBottom() const override { return true; }
    void makeBottomRows(int first, int end) override;

  private:
    bool inPlace() const { return steps_.outlineSource == &view_; }
    void drawBands(int first, int end, int count);
    const std::uint8_t* rowBelowAsItWas(int row) const;
    void drawRow(int row, std::vector<std::uint8_t>& asItWas, const std::uint8_t* below) const;
    void fillRow(int row) const;

    Bitmap& view_;
    DrawSteps steps_;
    int width_;
    int height_;
    std::vector<std::uint8_t> rowAsItWas_;
    // The top row of those drawn from the bottom, as it was, for the outlines of the row above.
    int keptRow_ = -1;
    std::vector<std::uint8_t> keptAsItWas_;
};

}  // namespace kamiro
