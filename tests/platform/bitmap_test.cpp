/*
 * Checks that Bitmap keeps, converts and copies its pixels as promised, that drawing clips at the
 * target's edges, and that an overflowing size product raises an exception. The tests write into
 * small pictures through row(), the colour table or the draw functions, then read pixels back with
 * at(). No state is shared, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/checked_size.h"
#include "platform/draw.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

// Steps three bytes a pixel, so it suits pf24bit pictures only; the indexed and 1-bit pictures
// below are converted before they are read with it.
RgbValue at(const Bitmap& b, int x, int y) {
    return pixelValue(b.row(y) + 3 * x);
}

TEST(Bitmap, FreshBitmapIsWhiteWithPaddedRows) {
    Bitmap b(5, 2);
    // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes are 15, stored in 16. With
    // one byte a pixel, 5 become 8.
    EXPECT_EQ(b.stride(), 16u);
    EXPECT_EQ(b.rowBytes(), 15u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(b, x, y), kWhite);
    EXPECT_EQ(Bitmap(5, 1, PixelFormat::pf8bit).stride(), 8u);
}

TEST(Bitmap, RowAccessIsRangeChecked) {
    Bitmap b(3, 2);
    EXPECT_NO_THROW(b.row(1));
    for (int y : {-1, 2}) {
        try {
            b.row(y);
            FAIL() << "row " << y;
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
        }
    }
    // Without rows, even index 0 is out of range.
    Bitmap empty;
    EXPECT_THROW(empty.row(0), EInvalidGraphicOperation);
}

TEST(Bitmap, SetSizeKeepsOverlapAndWhitensTheRest) {
    Bitmap b(2, 2);
    storePixel(b.row(0), 0x123456);
    storePixel(b.row(1) + 3, 0x654321);
    // Shrinking to one row drops the pixel stored at (1, 1). When the height grows back to 2, that
    // place must be white and not show the old value again.
    b.setSize(3, 1);
    EXPECT_EQ(at(b, 0, 0), 0x123456u);
    EXPECT_EQ(at(b, 2, 0), kWhite);
    b.setHeight(2);
    EXPECT_EQ(at(b, 1, 1), kWhite);
}

TEST(Bitmap, AssignIsAnIndependentCopy) {
    Bitmap a(2, 2);
    a.setTransparent(true, 0x0000FF);
    Bitmap b;
    b.assign(a);
    // Changed after the copy: b stays white here only if it has pixels of its own.
    storePixel(a.row(0), 0);
    EXPECT_EQ(at(b, 0, 0), kWhite);
    EXPECT_TRUE(b.transparent());
    EXPECT_EQ(b.transparentColor(), 0x0000FFu);
}

TEST(Bitmap, PixelFormatConversions) {
    Bitmap indexed(3, 1, PixelFormat::pf8bit);
    // RgbQuad lists blue, green, red, so {30, 20, 10} is rgb(10, 20, 30).
    indexed.colorTable()[2] = RgbQuad{30, 20, 10, 0};
    indexed.row(0)[1] = 2;
    indexed.setPixelFormat(PixelFormat::pf24bit);
    EXPECT_EQ(at(indexed, 1, 0), rgb(10, 20, 30));
    EXPECT_EQ(at(indexed, 0, 0), kBlack);  // slot 0 of a zeroed table

    Bitmap b(2, 1);
    storePixel(b.row(0), rgb(1, 2, 3));
    b.setPixelFormat(PixelFormat::pf32bit);
    // Blue lies first in memory, and the fourth byte that conversion adds is zero.
    EXPECT_EQ(b.row(0)[0], 3);
    EXPECT_EQ(b.row(0)[3], 0);
    b.setPixelFormat(PixelFormat::pf24bit);
    EXPECT_EQ(at(b, 0, 0), rgb(1, 2, 3));
    EXPECT_EQ(at(b, 1, 0), kWhite);

    Bitmap mono(9, 1, PixelFormat::pf1bit);
    mono.colorTable()[1] = RgbQuad{255, 255, 255, 0};
    // The leftmost pixel is a byte's top bit: pixel 8 is bit 0x80 of byte 1, pixel 7 the lowest
    // bit of byte 0.
    mono.row(0)[1] = 0x80;  // pixel 8
    mono.setPixelFormat(PixelFormat::pf24bit);
    EXPECT_EQ(at(mono, 8, 0), kWhite);
    EXPECT_EQ(at(mono, 7, 0), kBlack);
}

TEST(Draw, OffsetDrawingDropsPixelsOutside) {
    Bitmap source(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            storePixel(source.row(y) + 3 * x, rgb(x, y, 7));
    Bitmap shiftedRight(3, 3);
    // Target (2, 1) takes source (1, 1); column 0 has no source pixel and keeps its white.
    drawBitmap(shiftedRight, source, 1, 0);
    EXPECT_EQ(at(shiftedRight, 0, 1), kWhite);
    EXPECT_EQ(at(shiftedRight, 2, 1), rgb(1, 1, 7));
    Bitmap shiftedUp(3, 3);
    drawBitmap(shiftedUp, source, 0, -1);
    EXPECT_EQ(at(shiftedUp, 2, 0), rgb(2, 1, 7));
    EXPECT_EQ(at(shiftedUp, 2, 2), kWhite);
}

TEST(Draw, IndexedSourceTakesColourTableColours) {
    Bitmap source(2, 1, PixelFormat::pf8bit);
    source.colorTable()[5] = RgbQuad{0, 0, 200, 0};
    source.row(0)[0] = 5;
    Bitmap target(2, 1);
    drawBitmap(target, source, 0, 0);
    EXPECT_EQ(at(target, 0, 0), rgb(200, 0, 0));
    // Index 0 is drawn like any other: its zeroed slot turns the white target black.
    EXPECT_EQ(at(target, 1, 0), kBlack);
}

TEST(Draw, RectanglesHaveExclusiveRightAndBottomEdges) {
    Bitmap b(4, 3);
    fillRect(b, {0, 0, 3, 2}, kBlack);
    EXPECT_EQ(at(b, 2, 1), kBlack);
    EXPECT_EQ(at(b, 3, 1), kWhite);
    EXPECT_EQ(at(b, 2, 2), kWhite);

    Bitmap f(4, 3);
    frameRect(f, {0, 0, 4, 3}, 0x0000FF);
    // Right 4 and bottom 3 are exclusive, so the frame's last pixel is (3, 2).
    EXPECT_EQ(at(f, 3, 2), 0x0000FFu);
    EXPECT_EQ(at(f, 0, 1), 0x0000FFu);
    EXPECT_EQ(at(f, 3, 1), 0x0000FFu);
    EXPECT_EQ(at(f, 1, 1), kWhite);
}

TEST(CheckedSize, OverflowRaisesOutOfMemory) {
    EXPECT_EQ(checkedMul(3, 4, 5), 60u);
    EXPECT_THROW(checkedMul(SIZE_MAX / 2, 3), EOutOfMemory);
}

}  // namespace
}  // namespace kamiro
