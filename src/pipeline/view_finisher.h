#pragma once
// The run's last steps on the view: the solid background, outlines, softening and the frame,
// done row by row from the top (after whatever the run left to be done on each row first), so
// that a writer can take each row as soon as it is final while the rows below are still being
// worked on. The rows come out as the whole steps give them one after the other. This is the
// only form of these steps: the window pulls every row at once, and drawOutline is the outline
// step alone with every row pulled.

#include <optional>
#include <vector>

#include "antialias.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "row_pipeline.h"

namespace kamiro {

struct FinishingSteps {
    // The solid background, laid over the view before the outlines, which are then found in the
    // view as it was: fillBackground, followed by mosaicTiles of tileSize when the view holds
    // mosaic tiles (1: none). Needs the view itself as the outline source, or none.
    std::optional<RgbValue> background;
    int tileSize = 1;
    // The picture the outlines are found in, of the view's size (the view itself is allowed);
    // null for none.
    const Bitmap* outlineSource = nullptr;
    RgbValue outlineColor = kBlack;
    int antialiasStrength = -1;  // negative: no softening
    bool frame = false;          // a one-pixel frame round the edge
    std::optional<RgbValue> frameColor;  // the outline colour unless set
};

// A stage of the rows (row_pipeline.h) after whatever the run left to be done on each row first,
// or, with finishAll, the steps on a whole view.
class ViewFinisher final : public RowStage {
  public:
    // Refuses what drawOutline and antialias refuse, and a background over a separate outline
    // source, before any change.
    ViewFinisher(Bitmap& view, const FinishingSteps& steps);

    // Rows [first, end) of the view as the background, drawOutline, antialias and frameRect in
    // turn leave them, the rows above being made. Many rows asked for at once are drawn in bands
    // on the cores.
    int makeRows(int first, int end) override;
    RowSpan rowsNeeded(int first, int end) const override;
    // Every row of a view that is ready as it is.
    void finishAll() {
        if (height_ > 0) {
            makeRows(0, height_);
        }
    }

  private:
    bool softens() const { return table_.has_value(); }
    void finishWhole();
    void makeFinal(int row);
    void softenThrough(int centreRow);
    void drawThrough(int row);
    void drawRows(int first, int end);
    const std::uint8_t* rowBelowAsItWas(int row) const;
    void drawRow(int row, std::vector<std::uint8_t>& asItWas, const std::uint8_t* below);
    void drawLastRowFirst();
    void fillRow(int row);
    void frameRow(int row);
    RgbValue frameColor() const { return steps_.frameColor.value_or(steps_.outlineColor); }

    Bitmap& view_;
    FinishingSteps steps_;
    int width_;
    int height_;
    bool rowByRow_;
    std::optional<pipeline_detail::PullTable> table_;
    int drawnRows_ = 0;  // rows with their background and outlines
    int softenedRows_ = 0;
    bool lastRowDrawn_ = false;
    std::vector<std::uint8_t> rowAsItWas_;
    std::vector<std::uint8_t> lastRowAsItWas_;
};

}  // namespace kamiro
