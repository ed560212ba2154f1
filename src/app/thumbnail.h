#pragma once
// The "Original Image" thumbnail: the opened picture scaled once to fit its box, so that
// repainting the box never goes back to the full picture.

#include <QSize>

#include "platform/bitmap.h"

namespace kamiro {

// picture scaled smoothly to fit box × pixelRatio with its proportions kept (larger or smaller);
// empty for an empty picture. pixelRatio is the screen's device pixel ratio, so that the
// thumbnail is drawn without a second scaling.
Bitmap scaledThumbnail(const Bitmap& picture, QSize box, qreal pixelRatio);

}  // namespace kamiro
