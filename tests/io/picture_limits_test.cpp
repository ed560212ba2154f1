// Sizes and counts a hostile file can claim: each is refused from its headers with the limit and
// the claim, or its extra data is dropped, before the reader spends memory on it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "io_test_support.h"

namespace kamiro {
namespace {

using test::loadErrorOf;
using test::put16le;
using test::put32be;
using test::put32le;

using Bytes = std::vector<std::uint8_t>;

// A placeable metafile of one rectangle, whose frame is width x height units at unitsPerInch,
// and whose header gives largestRecord words for its largest record.
Bytes metafile(std::int16_t width, std::int16_t height, std::uint16_t unitsPerInch,
               std::uint32_t largestRecord = 7) {
    Bytes records;
    auto record = [&](std::uint16_t function, std::vector<std::int16_t> params) {
        put32le(records, 3 + static_cast<std::uint32_t>(params.size()));
        put16le(records, function);
        for (std::int16_t p : params) {
            put16le(records, static_cast<std::uint16_t>(p));
        }
    };
    record(0x020B, {0, 0});                 // window origin
    record(0x020C, {height, width});        // window extent
    record(0x041B, {height, width, 0, 0});  // rectangle
    record(0x0000, {});                     // end of file
    const std::vector<std::uint16_t> placeable{0xCDD7,
                                               0x9AC6,
                                               0,
                                               0,
                                               0,
                                               static_cast<std::uint16_t>(width),
                                               static_cast<std::uint16_t>(height),
                                               unitsPerInch,
                                               0,
                                               0};
    Bytes b;
    std::uint16_t checksum = 0;
    for (std::uint16_t w : placeable) {
        put16le(b, w);
        checksum ^= w;
    }
    put16le(b, checksum);
    put16le(b, 1);  // in memory
    put16le(b, 9);  // header words
    put16le(b, 0x0300);
    put32le(b, 9 + static_cast<std::uint32_t>(records.size() / 2));
    put16le(b, 0);  // objects
    put32le(b, largestRecord);
    put16le(b, 0);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

void putPngChunk(Bytes& b, const char* type, const Bytes& data) {
    put32be(b, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    put32be(b, static_cast<std::uint32_t>(crc32(0, b.data() + typeAt, b.size() - typeAt)));
}

// A valid PNG file with extra chunks put in after its header.
Bytes pngWithChunksAfterHeader(const Bitmap& picture,
                               const std::vector<std::pair<const char*, Bytes>>& extra) {
    const Bytes plain = encodePng(picture);
    const std::size_t afterHeader = 8 + 25;  // signature, IHDR
    Bytes b(plain.begin(), plain.begin() + afterHeader);
    for (const auto& [type, data] : extra) {
        putPngChunk(b, type, data);
    }
    b.insert(b.end(), plain.begin() + afterHeader, plain.end());
    return b;
}

Bytes pngHeader(std::uint32_t width, std::uint32_t height) {
    Bytes b{137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    put32be(ihdr, width);
    put32be(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    putPngChunk(b, "IHDR", ihdr);
    return b;
}

TEST(PictureLimits, TotalPixelLimitIsExact) {
    // 16384 x 16384 is exactly the limit: it passes, and then fails for its missing pixel data,
    // which a file this small cannot hold even at deflate's best.
    EXPECT_EQ(loadErrorOf(pngHeader(16384, 16384), "at.png"),
              "Cannot read \"at.png\": the file holds 33 bytes, too few for its claimed size of "
              "16384 x 16384");
    EXPECT_EQ(loadErrorOf(pngHeader(16385, 16384), "over.png"),
              "Cannot read \"over.png\": the picture claims 16385 x 16384 pixels; at most 65535 "
              "pixels a side and 268435456 pixels in all can be read");
}

TEST(PictureLimits, PngTooSmallForItsSizeIsRefusedBeforeItsPixelsAreMade) {
    // Every deflate stream expands at most 1032-fold: 1000 x 1000 grey pixels need 969 bytes.
    Bytes grey = pngHeader(1000, 1000);
    grey[24 + 1] = 0;  // colour type grey: one byte a pixel
    // Recompute IHDR's checksum after the change.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, grey.data() + 12, 17));
    grey.resize(29);
    put32be(grey, crc);
    EXPECT_NE(loadErrorOf(grey, "grey.png").find("too few for its claimed size of 1000 x 1000"),
              std::string::npos);
    // A real all-white picture of that size compresses close to the limit, and is read.
    Bitmap white(1000, 1000);
    EXPECT_TRUE(test::samePixels(loadPictureFromMemory(encodePng(white), "white.png"), white));
}

// Compressed data that stops at a marker halfway leaves the rest of the picture grey; from a few
// hundred bytes claiming a wide picture it would also cost a full decode of nothing.
TEST(PictureLimits, JpegDataEndingBeforeThePictureIsRefused) {
    const Bytes whole = test::readBytes(std::string(KAMIRO_IO_FIXTURE_DIR) + "/baseline.jpg");
    if (whole.empty()) {
        GTEST_SKIP() << "Pillow or ImageMagick missing: no fixtures";
    }
    std::size_t scan = 0;
    for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA) {
            scan = i;
        }
    }
    ASSERT_GT(scan, 0u);
    Bytes cut(whole.begin(),
              whole.begin() + static_cast<std::ptrdiff_t>((scan + whole.size()) / 2));
    cut.insert(cut.end(), {0xFF, 0xD9});
    EXPECT_EQ(loadErrorOf(cut, "cut.jpg"),
              "Cannot read \"cut.jpg\": damaged JPEG file (premature end of data segment)");
    EXPECT_NO_THROW(loadPictureFromMemory(whole, "whole.jpg"));
}

TEST(PictureLimits, MetafileFrameOverTheLimitIsRefusedBeforeDrawing) {
    // 30000 units at one unit per inch: 2,880,000 pixels a side at 96 dots per inch.
    const std::string message = loadErrorOf(metafile(30000, 30000, 1), "huge.wmf");
    EXPECT_EQ(message.rfind("Cannot read \"huge.wmf\": the picture claims ", 0), 0u) << message;
    EXPECT_NE(message.find("at most 65535 pixels a side"), std::string::npos) << message;
    // Half that frame at 1440 units per inch is 1000 pixels a side and is drawn.
    const Bitmap drawn = loadPictureFromMemory(metafile(15000, 15000, 1440), "fine.wmf");
    EXPECT_EQ(drawn.width(), 1000);
    EXPECT_EQ(drawn.height(), 1000);
}

TEST(PictureLimits, MetafileIsNotDrawnOverSixteenMegapixels) {
    // 30000 units at 300 units per inch: 100 inches, 9600 pixels a side.
    EXPECT_EQ(loadErrorOf(metafile(30000, 30000, 300), "poster.wmf"),
              "Cannot read \"poster.wmf\": the metafile would be drawn at 9600 x 9600 pixels; at "
              "most 16777216 pixels are drawn");
}

// An inverted frame once sized the picture one way and the drawing another, and took seconds.
TEST(PictureLimits, MetafileWithAnEmptyOrInvertedFrameIsDamaged) {
    EXPECT_EQ(loadErrorOf(metafile(-100, 100, 96), "inverted.wmf"),
              "Cannot read \"inverted.wmf\": damaged WMF file (its header gives a frame of -100 x "
              "100 units)");
    EXPECT_EQ(loadErrorOf(metafile(100, 100, 0), "inch.wmf"),
              "Cannot read \"inch.wmf\": damaged WMF file (its header gives no units per inch)");
}

TEST(PictureLimits, MetafileClaimingARecordLargerThanItselfIsRefused) {
    const Bytes bytes = metafile(100, 100, 96, 0x40000000);
    EXPECT_EQ(loadErrorOf(bytes, "record.wmf"),
              "Cannot read \"record.wmf\": damaged WMF file (its header claims a record of "
              "2147483648 bytes in a file of " +
                  std::to_string(bytes.size()) + ")");
}

TEST(PictureLimits, GifFrameOutsideTheScreenCountsTowardsTheLimit) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16le(b, 10);
    put16le(b, 10);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    b.push_back(0x2C);
    put16le(b, 65535);  // left edge far outside the 10 x 10 screen
    put16le(b, 0);
    put16le(b, 2);
    put16le(b, 2);
    b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    const std::string message = loadErrorOf(b, "far.gif");
    EXPECT_NE(message.find("claims 65537 x 10 pixels"), std::string::npos) << message;
}

Bytes gifOfOneFrame(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t frameWidth,
                    std::uint16_t frameHeight) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16le(b, screenWidth);
    put16le(b, screenHeight);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    b.push_back(0x2C);
    put16le(b, 0);
    put16le(b, 0);
    put16le(b, frameWidth);
    put16le(b, frameHeight);
    b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// An LZW code stands for at most 4096 pixels, so 35 bytes hold at most 1,146,880 of them; the
// blank screen around a frame is held to the same bound.
TEST(PictureLimits, GifTooSmallForItsSizeIsRefusedBeforeItsPixelsAreMade) {
    EXPECT_EQ(loadErrorOf(gifOfOneFrame(10, 10, 5000, 10000), "frame.gif"),
              "Cannot read \"frame.gif\": the file holds 35 bytes, too few for its claimed size "
              "of 5000 x 10000");
    EXPECT_EQ(loadErrorOf(gifOfOneFrame(10000, 10000, 1, 1), "screen.gif"),
              "Cannot read \"screen.gif\": the file holds 35 bytes, too few for its claimed size "
              "of 10000 x 10000");
    // A screen within the bound is read, white around its frame.
    const Bitmap picture = loadPictureFromMemory(gifOfOneFrame(1000, 1000, 1, 1), "fits.gif");
    EXPECT_EQ(picture.width(), 1000);
    EXPECT_EQ(pixelValue(picture.row(999) + 3 * 999), kWhite);
}

// Run-length codes can end the picture after a few bytes and leave the rest blank.
TEST(PictureLimits, RunLengthBmpTooSmallForItsSizeIsRefused) {
    Bytes b{'B', 'M'};
    put32le(b, 0);
    put32le(b, 0);
    put32le(b, 54 + 8);  // pixel data after two palette entries
    put32le(b, 40);
    put32le(b, 5000);
    put32le(b, 5000);
    put16le(b, 1);
    put16le(b, 8);
    put32le(b, 1);  // RLE8
    put32le(b, 2);  // two bytes of codes
    for (int i = 0; i < 4; ++i) {
        put32le(b, 0);
    }
    b.insert(b.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    b.insert(b.end(), {0, 1});  // end of picture
    EXPECT_EQ(loadErrorOf(b, "blank.bmp"),
              "Cannot read \"blank.bmp\": the file holds 64 bytes, too few for its claimed size of "
              "5000 x 5000");
}

TEST(PictureLimits, OversizedAncillaryChunksAreDroppedNotLoaded) {
    const Bitmap picture = test::gradientPicture(5, 4);
    // A compressed text chunk that inflates to 64 MiB, over the reader's chunk limit.
    const Bytes zeros(64u << 20, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    Bytes packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), zeros.size(), 9), Z_OK);
    packed.resize(packedSize);
    Bytes ztxt{'b', 'o', 'm', 'b', 0, 0};
    ztxt.insert(ztxt.end(), packed.begin(), packed.end());
    // And many small text chunks, over the number the reader keeps.
    std::vector<std::pair<const char*, Bytes>> extra{{"zTXt", ztxt}};
    for (int i = 0; i < 3000; ++i) {
        extra.emplace_back("tEXt", Bytes{'k', 0, 'v'});
    }
    const Bitmap loaded = loadPictureFromMemory(pngWithChunksAfterHeader(picture, extra), "t.png");
    EXPECT_TRUE(test::samePixels(loaded, picture));
}

}  // namespace
}  // namespace kamiro
