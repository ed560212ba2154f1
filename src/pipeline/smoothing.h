#pragma once
// Smoothing before the colour reduction: an edge-preserving filter that flattens texture and
// noise inside areas and keeps the steps between them sharp, so that the palette is chosen from
// broad areas rather than from specks.

#include "platform/bitmap.h"

namespace kamiro {

inline constexpr int kSmoothReachMin = 1;
inline constexpr int kSmoothReachMax = 20;

// The recursive form of the domain transform: passes along the rows and then along the columns,
// each weighing a pixel's neighbour by how far apart the two are in the picture as it was, so the
// smoothing stops at edges. reach is the spread in pixels (kSmoothReachMin..kSmoothReachMax).
// The picture (24 bits) is smoothed in place; besides it, the pass keeps a byte a pixel. The
// result is the same whatever the number of cores: fixed blocks of rows and of columns are each
// worked on alone.
void smoothInPlace(Bitmap& picture, int reach);

// The same into a new picture; picture itself is left as it is.
Bitmap smoothPicture(const Bitmap& picture, int reach);

}  // namespace kamiro
