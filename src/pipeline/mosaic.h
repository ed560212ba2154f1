#pragma once
// Mosaic: the picture is laid out of square tiles, each in the colour of its top-left pixel.

#include "platform/bitmap.h"

namespace kamiro {

// Works in place on a 24-bit bitmap. Tiles of tileSize × tileSize pixels start at the top-left
// corner; tiles at the right and bottom edges may be narrower. Row 0 is requested before any
// bounds test, so an empty bitmap raises "Scan line index out of range" with nothing written.
// A tile size below 1 is refused.
void mosaicTiles(Bitmap& bitmap, int tileSize);

}  // namespace kamiro
