/*
 * Draws straight into the bytes of 24 and 32-bit bitmaps. drawBitmap and fillRect refuse any other
 * target, clip to its edges, and only then form row pointers, so the row helpers check no bounds
 * of their own. drawBitmap picks one of three row copies by the two formats and spreads the rows
 * over bands; fillRect runs on the calling thread, and frameRect is four fills that each clip for
 * themselves.
 */
#include "draw.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "errors.h"
#include "row_bands.h"

namespace kamiro {

namespace {

int bytesPerPixelOf(const Bitmap& b) {
    return bitsPerPixel(b.pixelFormat()) / 8;
}

void requireTrueColour(const Bitmap& target) {
    if (target.pixelFormat() != PixelFormat::pf24bit &&
        target.pixelFormat() != PixelFormat::pf32bit) {
        throw EInvalidGraphicOperation("Drawing needs a 24 or 32-bit target");
    }
}

// Source row in the target's layout (24 or 32 bits), columns [from, to).
void convertRow(const Bitmap& source, int y, int from, int to, std::uint8_t* out, int outBpp) {
    const std::uint8_t* in = source.row(y);
    const ColorTable& table = source.colorTable();
    for (int x = from; x < to; ++x, out += outBpp) {
        switch (source.pixelFormat()) {
            case PixelFormat::pf24bit:
                std::memcpy(out, in + 3 * x, 3);
                break;
            case PixelFormat::pf32bit:
                // Three bytes of the four: blue, green and red. On a 32-bit target no branch here
                // writes the fourth byte, which keeps its old value.
                std::memcpy(out, in + 4 * x, 3);
                break;
            default: {
                int index = 0;
                if (source.pixelFormat() == PixelFormat::pf8bit) {
                    index = in[x];
                } else if (source.pixelFormat() == PixelFormat::pf4bit) {
                    // Two pixels to a byte, the left one in the high half: x = 5 reads the low
                    // half of byte 2.
                    index = (x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4);
                } else {
                    // Every remaining format is read as one bit per pixel, the leftmost in the top
                    // bit: x = 10 reads bit 5 of byte 1.
                    index = (in[x / 8] >> (7 - x % 8)) & 1;
                }
                out[0] = table[index].blue;
                out[1] = table[index].green;
                out[2] = table[index].red;
            }
        }
    }
}

// The colour table as the three bytes each index draws.
using IndexColours = std::array<std::array<std::uint8_t, 3>, 256>;

IndexColours coloursOf(const ColorTable& table) {
    IndexColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {table[i].blue, table[i].green, table[i].red};
    }
    return colours;
}

// The common case of an 8-bit picture drawn onto a 24-bit one, without a per-pixel switch.
void indexedRowTo24(const std::uint8_t* in, int count, const IndexColours& colours,
                    std::uint8_t* out) {
    for (int i = 0; i < count; ++i, out += 3) {
        std::memcpy(out, colours[in[i]].data(), 3);
    }
}

}  // namespace

void drawBitmap(Bitmap& target, const Bitmap& source, int x, int y) {
    requireTrueColour(target);
    // Drawn onto itself, a bitmap could overwrite rows that are still to be read, so the pixels
    // come from a copy. The copy is another object, so the inner call does not come back here.
    if (&target == &source) {
        const Bitmap copy = source.clone();
        drawBitmap(target, copy, x, y);
        return;
    }
    // The clipped range is in source coordinates. With x = -3, a source 10 wide and a target 5
    // wide, it is [3, 8): source columns 3 to 7 land on target columns 0 to 4.
    const int fromX = std::max(0, -x);
    const int toX = std::min(source.width(), target.width() - x);
    const int fromY = std::max(0, -y);
    const int toY = std::min(source.height(), target.height() - y);
    if (fromX >= toX || fromY >= toY) {
        return;
    }
    const int outBpp = bytesPerPixelOf(target);
    const bool sameLayout = source.pixelFormat() == target.pixelFormat();
    const bool indexedTo24 = source.pixelFormat() == PixelFormat::pf8bit && outBpp == 3;
    // Built once, before the bands start; they all read this one table and none changes it.
    const IndexColours colours = indexedTo24 ? coloursOf(source.colorTable()) : IndexColours{};
    // Target and source are distinct bitmaps here: rows in any order.
    forEachRowBand(toY - fromY, [&](int first, int end) {
        for (int sy = fromY + first; sy < fromY + end; ++sy) {
            // Each source row has a target row of its own, so no two bands write the same bytes.
            std::uint8_t* out = target.row(sy + y) + static_cast<std::size_t>(fromX + x) * outBpp;
            if (sameLayout) {
                // Whole pixels are copied, so between 32-bit bitmaps the fourth byte goes along,
                // unlike in convertRow.
                std::memcpy(out, source.row(sy) + static_cast<std::size_t>(fromX) * outBpp,
                            static_cast<std::size_t>(toX - fromX) * outBpp);
            } else if (indexedTo24) {
                indexedRowTo24(source.row(sy) + fromX, toX - fromX, colours, out);
            } else {
                convertRow(source, sy, fromX, toX, out, outBpp);
            }
        }
    });
}

void fillRect(Bitmap& target, const Rect& rect, RgbValue color) {
    requireTrueColour(target);
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, target.width());
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, target.height());
    // Covers empty and inverted rectangles as well as those wholly outside the bitmap.
    if (left >= right || top >= bottom) {
        return;
    }
    const int bpp = bytesPerPixelOf(target);
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = target.row(y) + static_cast<std::size_t>(left) * bpp;
        for (int x = left; x < right; ++x, p += bpp) {
            storePixel(p, color);
        }
    }
}

void frameRect(Bitmap& target, const Rect& rect, RgbValue color) {
    // An empty rectangle has to stop here: with left = right = 5, the fill of the left edge below
    // would still paint column 5.
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    // The edges overlap at the corners, which does no harm with a single colour. An edge outside
    // the bitmap is clipped away, not moved to the border.
    fillRect(target, {rect.left, rect.top, rect.right, rect.top + 1}, color);
    fillRect(target, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
    fillRect(target, {rect.left, rect.top, rect.left + 1, rect.bottom}, color);
    fillRect(target, {rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

}  // namespace kamiro
