#pragma once
// Photos stored sideways carry an EXIF orientation; we turn them upright as viewers do.

#include <cstdint>
#include <span>

#include "platform/bitmap.h"

namespace kamiro {

// The orientation (1 to 8) recorded in an APP1 marker's data, or 0 when it holds none.
int exifOrientation(std::span<const std::uint8_t> app1);

// The picture as it is meant to be seen for an EXIF orientation; 1 and unknown values leave it
// as it is.
Bitmap orientUpright(Bitmap& picture, int orientation);

}  // namespace kamiro
