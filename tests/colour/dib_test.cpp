/*
 * Checks the classes that read and write bitmaps as device-independent bitmap blocks. A writer
 * validates its arguments on construction, builds the header and pixel block at the first request
 * for a row, and hands the result to its target bitmap when it goes out of scope. The header tests
 * read the fields back byte by byte at their offsets. A reader converts its bitmap to the
 * requested format and leaves it that way.
 */
#include "colour/dib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/errors.h"

namespace kamiro {
namespace {

std::uint32_t read32(std::span<const std::uint8_t> block, std::size_t at) {
    // The bytes are little-endian. The top one is widened to unsigned before the shift, since a
    // byte of 128 or more moved up 24 bits would not fit a signed int.
    return block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) |
           (static_cast<std::uint32_t>(block[at + 3]) << 24);
}

std::uint16_t read16(std::span<const std::uint8_t> block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

// Compares only the message and accepts any std::exception; where the type matters, the tests
// check it separately with EXPECT_THROW.
template <class Fn>
void expectThrowWithMessage(Fn fn, const char* message) {
    try {
        fn();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(DibWriter, EightBitLayoutIsBottomUpWithPaddedRows) {
    Bitmap target;
    const LogicalPalette palette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    DibWriter writer(target, PixelFormat::pf8bit, 5, 3, &palette);
    EXPECT_TRUE(writer.headerBlock().empty());  // nothing built before the first row

    std::uint8_t* top = writer.row(0);
    std::uint8_t* bottom = writer.row(2);
    // Five one-byte pixels are padded to the next multiple of four, 8 bytes, so three rows take
    // 24.
    EXPECT_EQ(writer.stride(), 8u);
    EXPECT_EQ(writer.pixelBlock().size(), 24u);
    EXPECT_EQ(bottom, writer.pixelBlock().data());    // last picture row comes first
    EXPECT_EQ(top, writer.pixelBlock().data() + 16);  // row 0 is the block's last row
    EXPECT_EQ(writer.row(1) - writer.row(2), 8);

    const auto header = writer.headerBlock();
    // A 40-byte header followed by 256 colour entries of 4 bytes: 40 + 1024 = 1064. The table has
    // its full size even for a palette of two.
    ASSERT_EQ(header.size(), 1064u);
    EXPECT_EQ(read32(header, 0), 40u);
    EXPECT_EQ(read32(header, 4), 5u);
    EXPECT_EQ(read32(header, 8), 3u);  // positive height: bottom-up
    EXPECT_EQ(read16(header, 12), 1);
    EXPECT_EQ(read16(header, 14), 8);
    EXPECT_EQ(read32(header, 16), 0u);
    EXPECT_EQ(read32(header, 32), 256u);  // colours used
    EXPECT_EQ(read32(header, 36), 2u);    // important colours
    EXPECT_EQ(read32(header, 40), 0x00000000u);
    EXPECT_EQ(read32(header, 44), 0x00FFFFFFu);
    // Slots beyond the palette must be zero and not hold leftover memory.
    for (std::size_t slot = 2; slot < 256; ++slot) {
        EXPECT_EQ(read32(header, 40 + 4 * slot), 0u) << slot;
    }
}

TEST(DibWriter, TwentyFourBitHeaderHasNoColourTable) {
    Bitmap target;
    DibWriter writer(target, PixelFormat::pf24bit, 5, 2, nullptr);
    writer.row(0);
    const auto header = writer.headerBlock();
    ASSERT_EQ(header.size(), 40u);
    EXPECT_EQ(read16(header, 14), 24);
    EXPECT_EQ(read32(header, 32), 0u);
    EXPECT_EQ(read32(header, 36), 0u);
    // Five pixels of three bytes make 15, padded to 16.
    EXPECT_EQ(writer.stride(), 16u);
}

TEST(DibWriter, EightBitWithoutPaletteHasNoImportantColours) {
    Bitmap target;
    DibWriter writer(target, PixelFormat::pf8bit, 1, 1, nullptr);
    writer.row(0);
    EXPECT_EQ(read32(writer.headerBlock(), 36), 0u);
}

TEST(DibWriter, CommitHandsOverTopDownRowsAndTheColourTable) {
    Bitmap target(2, 2, PixelFormat::pf24bit);
    const LogicalPalette palette({{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}});
    {
        // The inner scope matters: the writer's destructor performs the hand-over, so the target
        // has to outlive the writer and is examined only after the brace.
        DibWriter writer(target, PixelFormat::pf8bit, 3, 2, &palette);
        const std::uint8_t first[] = {0, 1, 2};
        const std::uint8_t second[] = {2, 2, 1};
        std::memcpy(writer.row(0), first, 3);
        std::memcpy(writer.row(1), second, 3);
        EXPECT_EQ(target.width(), 2);  // untouched until the hand-over
    }
    ASSERT_EQ(target.pixelFormat(), PixelFormat::pf8bit);
    ASSERT_EQ(target.width(), 3);
    ASSERT_EQ(target.height(), 2);
    EXPECT_EQ(target.row(0)[0], 0);
    EXPECT_EQ(target.row(0)[2], 2);
    EXPECT_EQ(target.row(1)[0], 2);
    EXPECT_EQ(target.row(1)[2], 1);
    // Palette entries are in red, green, blue order and the bitmap's table in blue, green, red, so
    // {40, 50, 60} comes back as {60, 50, 40}.
    EXPECT_EQ(target.colorTable()[1], (RgbQuad{60, 50, 40, 0}));
    EXPECT_EQ(target.colorTable()[3], (RgbQuad{}));
}

TEST(DibWriter, WithoutAnyRowTheBitmapIsLeftAlone) {
    // Size and format differ from the writer's, so an unwanted hand-over would show.
    Bitmap target(4, 4, PixelFormat::pf24bit);
    { DibWriter writer(target, PixelFormat::pf8bit, 2, 2, nullptr); }
    EXPECT_EQ(target.width(), 4);
    EXPECT_EQ(target.pixelFormat(), PixelFormat::pf24bit);
}

TEST(DibWriter, ConstructorChecksFormatFirstThenSize) {
    Bitmap target;
    // Format and size are both wrong here, and the message must be the one about the format.
    expectThrowWithMessage(
        [&] { DibWriter w(target, static_cast<PixelFormat>(16), 0, 0, nullptr); },
        "Unsupported PixelFormat");
    expectThrowWithMessage([&] { DibWriter w(target, PixelFormat::pf32bit, 4, 4, nullptr); },
                           "Unsupported PixelFormat");
    expectThrowWithMessage([&] { DibWriter w(target, PixelFormat::pf8bit, 0, 4, nullptr); },
                           "Invalid image dimensions");
    expectThrowWithMessage([&] { DibWriter w(target, PixelFormat::pf24bit, 4, 0, nullptr); },
                           "Invalid image dimensions");
    EXPECT_THROW(DibWriter(target, PixelFormat::pf4bit, 4, 4, nullptr), EIndexedImageError);
}

TEST(DibWriter, RowsOutsideThePictureAreRefused) {
    Bitmap target;
    // Three rows make 0 to 2 valid, so 3 and -1 are the nearest values outside on either side.
    DibWriter writer(target, PixelFormat::pf8bit, 2, 3, nullptr);
    EXPECT_THROW(writer.row(3), EInvalidGraphicOperation);
    expectThrowWithMessage([&] { writer.row(-1); }, "Scan line index out of range");
}

TEST(DibWriter, UnallocatablePixelBlockReportsTheDibMessage) {
    Bitmap target;
    // Construction succeeds because nothing is allocated yet. The first row would need about 6.4
    // GB per row times two billion rows, which no allocation can meet.
    DibWriter writer(target, PixelFormat::pf24bit, INT_MAX, INT_MAX, nullptr);
    EXPECT_THROW(writer.row(0), EOutOfMemory);
    // A second request after the failure must fail in the same way, not return a pointer into a
    // half-built block, and the header stays empty.
    expectThrowWithMessage([&] { writer.row(0); }, "Failed to allocate memory for GIF DIB");
    EXPECT_TRUE(writer.headerBlock().empty());
}

TEST(DibReader, ConvertsItsBitmapInPlace) {
    Bitmap b(2, 1, PixelFormat::pf32bit);
    // Byte 4 is the first byte of the second 32-bit pixel. At three bytes per pixel the same
    // channel is found at byte 3.
    b.row(0)[4] = 7;
    {
        DibReader reader(b, PixelFormat::pf24bit);
        EXPECT_EQ(reader.row(0)[3], 7);
    }
    // The conversion outlasts the reader; the bitmap does not go back to 32 bits.
    EXPECT_EQ(b.pixelFormat(), PixelFormat::pf24bit);
}

}  // namespace
}  // namespace kamiro
