#pragma once
// Pictures the window draws for itself: the placeholder shown before the first Open and the
// window icon.

#include <QIcon>

#include "platform/bitmap.h"

namespace kamiro {

inline constexpr int kPlaceholderWidth = 526;
inline constexpr int kPlaceholderHeight = 448;

// 526 × 448 pixels in four light greys, the program's name faint in the middle.
Bitmap placeholderPicture();

QIcon applicationIcon();

}  // namespace kamiro
