#pragma once
// Greyscale: every pixel becomes the grey of its weighted brightness, as reducing the picture to
// the 256 greys and drawing it back gives it.

#include <cstdint>

#include "platform/bitmap.h"

namespace kamiro {

// Works in place on a 24-bit picture, rows in bands on several threads.
void turnGrey(Bitmap& picture);

// The same for one row of width pixels.
void turnRowGrey(std::uint8_t* row, int width);

}  // namespace kamiro
