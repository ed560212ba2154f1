#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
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

// A PNG file of only a signature and a valid IHDR chunk claiming this size.
Bytes pngHeader(std::uint32_t width, std::uint32_t height) {
    Bytes b{137, 80, 78, 71, 13, 10, 26, 10};
    put32be(b, 13);
    const std::size_t typeAt = b.size();
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    put32be(b, width);
    put32be(b, height);
    b.insert(b.end(), {8, 2, 0, 0, 0});
    put32be(b, static_cast<std::uint32_t>(crc32(0, b.data() + typeAt, 17)));
    return b;
}

Bytes bmpHeader(std::int32_t width, std::int32_t height) {
    Bytes b{'B', 'M'};
    put32le(b, 54);
    put32le(b, 0);
    put32le(b, 54);
    put32le(b, 40);
    put32le(b, static_cast<std::uint32_t>(width));
    put32le(b, static_cast<std::uint32_t>(height));
    put16le(b, 1);
    put16le(b, 24);
    for (int i = 0; i < 6; ++i) {
        put32le(b, 0);
    }
    return b;
}

// A baseline JPEG's headers: SOI, a frame header of three components at this size, and a scan
// header; no tables and no data follow.
Bytes jpegHeader(std::uint16_t width, std::uint16_t height) {
    Bytes b{0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8};
    b.push_back(static_cast<std::uint8_t>(height >> 8));
    b.push_back(static_cast<std::uint8_t>(height));
    b.push_back(static_cast<std::uint8_t>(width >> 8));
    b.push_back(static_cast<std::uint8_t>(width));
    b.insert(b.end(), {3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    b.insert(b.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 63, 0, 0xFF, 0xD9});
    return b;
}

Bytes gifHeader(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t frameWidth,
                std::uint16_t frameHeight) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16le(b, screenWidth);
    put16le(b, screenHeight);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two-colour global table
    b.push_back(0x2C);
    put16le(b, 0);
    put16le(b, 0);
    put16le(b, frameWidth);
    put16le(b, frameHeight);
    b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// A little-endian TIFF of one 8-bit grey strip claiming this size; the strip is one byte.
Bytes tiffHeader(std::uint32_t width, std::uint32_t height) {
    Bytes b{'I', 'I', 42, 0};
    put32le(b, 8);
    const std::vector<std::pair<std::uint16_t, std::uint32_t>> entries{
        {256, width}, {257, height}, {258, 8},      {259, 1}, {262, 1},
        {273, 0},     {277, 1},      {278, height}, {279, 1}};
    put16le(b, static_cast<std::uint16_t>(entries.size()));
    for (const auto& [tag, value] : entries) {
        put16le(b, tag);
        put16le(b, 4);  // LONG
        put32le(b, 1);
        put32le(b, value);
    }
    put32le(b, 0);
    return b;
}

// A lossy WebP claiming this size, its first partition 10 bytes of zeros.
Bytes webpLossy(std::uint16_t width, std::uint16_t height) {
    Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '};
    put32le(b, 30);
    const std::uint32_t tag = (1u << 4) | (10u << 5);  // key frame, shown, partition of 10 bytes
    b.insert(b.end(), {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                       static_cast<std::uint8_t>(tag >> 16), 0x9D, 0x01, 0x2A});
    put16le(b, width);
    put16le(b, height);
    b.resize(b.size() + 20, 0);
    const auto riffSize = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) {
        b[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    }
    return b;
}

// A few bytes claiming a picture of many megapixels within the limits are refused before the
// picture is allocated, where the format bounds the pixels a byte can hold.
TEST(PictureReaderLimits, FewBytesClaimingManyPixelsAreRefused) {
    EXPECT_EQ(loadErrorOf(webpLossy(10000, 10000), "claim.webp"),
              "Cannot read \"claim.webp\": the file holds 50 bytes, too few for its claimed size "
              "of 10000 x 10000");
    // The same header claiming a small picture goes on to the decoder, which finds it damaged.
    EXPECT_EQ(loadErrorOf(webpLossy(30, 20), "small.webp").find("too few"), std::string::npos);
}

struct OversizedCase {
    const char* label;
    Bytes bytes;
    const char* name;
    const char* claim;
};

TEST(PictureReaderLimits, OversizedHeadersAreRefusedBeforeDecoding) {
    const std::vector<OversizedCase> cases{
        {"PNG too wide", pngHeader(70000, 10), "wide.png", "70000 x 10"},
        {"PNG too many pixels", pngHeader(40000, 40000), "big.png", "40000 x 40000"},
        {"BMP too many pixels", bmpHeader(30000, 30000), "big.bmp", "30000 x 30000"},
        {"BMP top-down too tall", bmpHeader(10, -70000), "tall.bmp", "10 x 70000"},
        {"JPEG too many pixels", jpegHeader(20000, 20000), "big.jpg", "20000 x 20000"},
        {"GIF screen too many pixels", gifHeader(65535, 65535, 1, 1), "big.gif", "65535 x 65535"},
        {"TIFF too wide", tiffHeader(70000, 10), "wide.tif", "70000 x 10"},
        {"TIFF too many pixels", tiffHeader(40000, 40000), "big.tif", "40000 x 40000"},
    };
    for (const OversizedCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto start = std::chrono::steady_clock::now();
        const std::string message = loadErrorOf(c.bytes, c.name);
        EXPECT_EQ(message.rfind(std::string("Cannot read \"") + c.name + "\": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.claim), std::string::npos) << message;
        EXPECT_NE(message.find("65535"), std::string::npos) << message;
        // Refused from the header: no time spent on pixels (a generous bound for a loaded box).
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(PictureReaderLimits, LargestSideIsAccepted) {
    // 65535 x 1 is within every limit; the cut file then fails for its missing pixels instead.
    const std::string message = loadErrorOf(pngHeader(65535, 1), "edge.png");
    EXPECT_EQ(message.find("65535 x 1 pixels"), std::string::npos) << message;
}

class PictureReaderPaths : public ::testing::Test {
  protected:
    test::TempDir dir;
};

TEST_F(PictureReaderPaths, MissingFileNamesFileAndReason) {
    const std::string path = dir.file("none.png");
    EXPECT_EQ(loadErrorOf(path), "Cannot read \"" + path + "\": No such file or directory");
}

TEST_F(PictureReaderPaths, FolderFifoAndDeviceAreRefusedAtOnce) {
    const std::string folder = dir.file("pictures.jpg");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(loadErrorOf(folder), "Cannot read \"" + folder + "\": it is a folder, not a file");

    // Nobody writes to this FIFO: a reader that opened it blocking would hang here.
    const std::string fifo = dir.file("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(loadErrorOf(fifo), "Cannot read \"" + fifo + "\": not a regular file");

    EXPECT_EQ(loadErrorOf("/dev/zero"), "Cannot read \"/dev/zero\": not a regular file");
}

TEST_F(PictureReaderPaths, EmptyAndUnknownFilesAreErrorsNotEmptyPictures) {
    test::writeBytes(dir.file("empty.jpg"), {});
    EXPECT_EQ(loadErrorOf(dir.file("empty.jpg")),
              "Cannot read \"" + dir.file("empty.jpg") + "\": the file is empty");
    test::writeBytes(dir.file("notes.gif"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(loadErrorOf(dir.file("notes.gif")),
              "Cannot read \"" + dir.file("notes.gif") +
                  "\": not a JPEG, PNG, BMP, GIF, WMF, HEIF, AVIF, WebP or TIFF file (unknown "
                  "signature)");
}

// A small picture that each writer stores losslessly.
Bitmap smallPicture() {
    Bitmap picture(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = picture.row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(40 * x);
            p[1] = static_cast<std::uint8_t>(90 * y);
            p[2] = static_cast<std::uint8_t>(200 - 30 * x);
        }
    }
    return picture;
}

// The content decides the reader, whatever the name says; only a name ending in "PNG" whose
// content is no known picture is answered by the PNG reader.
TEST(PictureReaderDispatch, ContentDecidesTheReaderWhateverTheName) {
    const Bitmap picture = smallPicture();
    const Bytes png = encodePng(picture);
    const Bytes bmp = encodeBmp(picture);
    struct Case {
        const Bytes* bytes;
        const char* name;
    };
    for (const Case& c : {Case{&png, "photo.png"}, Case{&png, "photo.jpg"}, Case{&png, "scan"},
                          Case{&png, "photo.PNG.bmp"}, Case{&bmp, "download.png"},
                          Case{&bmp, "xpng"}, Case{&bmp, "photo.bmp"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(test::samePixels(loadPictureFromMemory(*c.bytes, c.name), picture));
    }
    const Bytes text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(loadErrorOf(text, "photo.Png"),
              "Cannot read \"photo.Png\": not a PNG file (bad signature)");
    EXPECT_EQ(loadErrorOf(text, "xpng"), "Cannot read \"xpng\": not a PNG file (bad signature)");
    EXPECT_EQ(loadErrorOf(text, "photo.jpeg"),
              "Cannot read \"photo.jpeg\": not a JPEG, PNG, BMP, GIF, WMF, HEIF, AVIF, WebP or "
              "TIFF file (unknown signature)");
    // A cut BMP named .png fails as the BMP it is.
    EXPECT_EQ(loadErrorOf(bmpHeader(1, 1), "photo.png"),
              "Cannot read \"photo.png\": the file ends too early");
}

TEST(PictureReaderDispatch, GifWithoutPictureIsAnError) {
    Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    EXPECT_EQ(loadErrorOf(gif, "blank.gif"),
              "Cannot read \"blank.gif\": the GIF file holds no picture");
}

}  // namespace
}  // namespace kamiro
