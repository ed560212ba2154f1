#pragma once
// Drawing on bitmaps: one bitmap onto another at an offset, rectangles filled and framed.

#include "bitmap.h"

namespace kamiro {

// Right and bottom edges are exclusive: (0, 0, r, b) covers columns 0..r-1 and rows 0..b-1.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Copies source onto target (24 or 32 bits) with its top-left corner at (x, y); pixels that fall
// outside the target are dropped. Indexed sources give the colour-table colour of each index.
void drawBitmap(Bitmap& target, const Bitmap& source, int x, int y);

// Fills the rectangle, clipped to the bitmap, with color (24 or 32-bit bitmaps).
void fillRect(Bitmap& target, const Rect& rect, RgbValue color);

// A one-pixel frame along the inside of the rectangle, clipped to the bitmap.
void frameRect(Bitmap& target, const Rect& rect, RgbValue color);

}  // namespace kamiro
