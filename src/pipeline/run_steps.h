#pragma once
// What the run's body and the rows it leaves to be pulled share: not for other callers.

#include <memory>
#include <optional>

#include "colour/row_reduction.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "run.h"

namespace kamiro::pipeline_detail {

inline constexpr int kAntialiasStrength = 30;

// Rows [first, end) of source reduced (and turned grey) into target, in bands when there are
// many.
void reduceRows(const Bitmap& source, Bitmap& target, const RowReduction& reduction, bool grey,
                int first, int end);

// What the passes leave for the finishing steps when those draw the background and outlines.
struct PassesDone {
    int removedPixels = 0;
    bool isolatedLater = false;  // the isolated-pixel removal is left to the finishing steps
    std::optional<RgbValue> background;
    int tileSize = 1;
};

// The picture's transparency mark, taken before the run moves or changes its bitmaps.
struct PictureMark {
    bool marked;
    RgbValue color;

    // The view carries the picture's mark to its PNG file, but not a mark of the outline colour:
    // every outline and the frame would turn transparent.
    void markView(Bitmap& view, const RunSettings& s) const {
        view.setTransparent(marked && (s.noOutline || color != s.outlineColor), color);
    }
};

// A poster with nothing left to do.
PosterRows finishedPoster(Bitmap view, int removedPixels);

// The finishing steps left to the rows as they are pulled: result becomes the view, and the
// background, outlines, softening and frame are done row by row; so are the reduction (when
// given) and the isolated-pixel removal when the passes left them.
PosterRows rowsLeftToFinish(Bitmap result, std::unique_ptr<RowReduction> reduction,
                            RunSettings& settings, RunObserver& observer, PictureMark picture,
                            const PassesDone& passes);

}  // namespace kamiro::pipeline_detail
