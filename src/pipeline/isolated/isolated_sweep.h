#pragma once
// The step the row sweeps of the isolated-pixel removal are made of: row y+1 along, then row y
// down, in a strip of columns. Row y of column x needs only row y of column x-1, row y-1 of
// column x and the pixels of column x as the horizontal pass left them, besides the colour
// carried into row 0 of each column.

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro::pipeline_detail {

// A pixel the vertical step replaced, with its place and its colour before.
struct Noted {
    int x;
    int y;
    std::uint32_t original;
};

// Columns [first, end), swept down the rows on one thread.
//
// The fix-up needs the colour before of a replaced pixel only where it may redo the row or look
// at it as the pixel below, so the strip tracks where that can be. A pixel is unsettled when its
// result may differ from the true one: the carry into row 0 is guessed, so row 0 of every column
// but the first comes after an unsettled pixel; a pixel is unsettled when the pixel above it is
// and it differs from the pixel below (equal, it is never replaced), or when the pixel left of it
// is and it takes that pixel's colour. A row may be redone where the pixel above or the pixel to
// the left is unsettled.
struct Strip {
    int first = 0;
    int end = 0;
    // Column end-1 of each row as the horizontal step leaves it, the colour the next strip's
    // horizontal step carries in (the pixel itself may be replaced from above by then), and
    // whether the vertical step left it unsettled.
    std::vector<std::uint32_t> lastAlong;
    std::vector<std::uint8_t> lastUnsettled;
    // Per column, for the row above the one being swept: unsettled, may be redone.
    std::vector<std::uint8_t> unsettled;
    std::vector<std::uint8_t> mayRedo;
    std::vector<Noted> replaced;  // where the fix-up may need them, row after row
    int removed = 0;
    std::atomic<int> rowsDone{0};  // rows finished down; INT_MAX once the strip has stopped
};

// What the strips share and only read.
struct Sweep {
    Bitmap& bitmap;
    int width;
    int height;
    // Into row y along: the last pixel of row y-1, which the horizontal pass never replaces
    // (black for row 1, the first row it visits).
    std::vector<std::uint32_t> alongCarry;
    // Into row 0 of column x down, as a row of pixels above row 0: known for column 1 (the last
    // pixel of the picture, where the horizontal pass ends); for the others guessed as the bottom
    // of the column before was, unless it was found out first. One pixel more, for the wide
    // reads.
    std::vector<std::uint8_t> downCarry;
};

// The sweep of the first width × height pixels of bitmap, with the colour carried into each
// column's row 0 guessed as the bottom of the column before is now.
Sweep startSweep(Bitmap& bitmap, int width, int height);

// Sweep::downCarry of columns [first, end), first >= 2: the bottom (row height-2) of the column
// left of each as it is now, which is the true carry once that column is final.
void carryBottoms(Sweep& sweep, int first, int end);

// Row y+1 along, then row y down, in the strip's columns; the strip to the left (if any) has
// done the same for this y.
void sweepRow(const Sweep& sweep, Strip& strip, const Strip* left, int y);

// Row y down alone, in the strip's columns, for a picture done along already; the strip to the
// left (if any) has done the same for this y.
void sweepRowDown(const Sweep& sweep, Strip& strip, const Strip* left, int y);

}  // namespace kamiro::pipeline_detail
