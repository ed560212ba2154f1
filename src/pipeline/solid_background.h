#pragma once
// Solid background: the picture is painted over in the background colour, so that only the
// outlines drawn later remain on a plain ground.

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/draw.h"

namespace kamiro {

// Fills the rectangle (0, 0, width − 1, height − 1) of a 24-bit bitmap with backgroundColor and
// returns that rectangle. Its right and bottom edges are exclusive, so the last column and the
// last row keep the picture (the run's frame covers them when outlines are on).
// A background equal to the outline colour would hide the outlines: it then becomes
// 0xFFFFFF − outlineColor, and the new value is written back into backgroundColor, which keeps
// it for later runs.
Rect fillBackground(Bitmap& bitmap, int width, int height, RgbValue& backgroundColor,
                    RgbValue outlineColor);

// The background colour that fillBackground paints and keeps.
RgbValue visibleBackground(RgbValue backgroundColor, RgbValue outlineColor);

}  // namespace kamiro
