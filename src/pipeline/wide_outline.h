#pragma once
// Outlines wider than one pixel as a stage of the rows. The one-pixel outline marks the pixel
// right of a change along the row and the pixel above a change down the column; a wider one
// covers width pixels across each mark, centred where the one-pixel mark sits: half of the
// extra width on either side, the odd pixel towards the change. Every mark is found in the view
// as it was before any is drawn, so this stage needs every row of the stage before first.

#include <cstdint>
#include <vector>

#include "draw_stage.h"
#include "platform/bitmap.h"
#include "row_pipeline.h"

namespace kamiro {

inline constexpr int kOutlineWidthMin = 1;
inline constexpr int kOutlineWidthMax = 50;

class WideDrawStage final : public RowStage {
  public:
    // The same steps as DrawStage, whose checks it shares, with outlines steps.outlineWidth
    // pixels wide (2..kOutlineWidthMax).
    WideDrawStage(Bitmap& view, const DrawSteps& steps);

    RowSpan prologue(int height) const override { return {0, height}; }
    void begin() override;
    RowSpan rowsNeeded(int first, int end) const override { return {first, end}; }
    int makeRows(int first, int end) override;
    bool fromTheBottom() const override { return true; }

  private:
    void markEdges();
    void widenAlongRows();
    void widenDownColumns();

    Bitmap& view_;
    DrawSteps steps_;
    int width_;
    int height_;
    std::vector<std::uint8_t> marks_;  // one byte a pixel: 1 where the outline goes
};

}  // namespace kamiro
