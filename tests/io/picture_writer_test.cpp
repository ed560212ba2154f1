/*
 * Checks the PNG and BMP encoders byte by byte, and the file writers by what they leave on disk.
 * Encoded PNGs are cut into chunks and their joined IDAT data compared with a stream rebuilt here
 * from the bitmap; libpng then decodes others as a second opinion. The file tests list their
 * folder afterwards, so a stray temporary file shows as well as wrong contents. After a failed
 * write, whatever stood at the target must be unchanged.
 */
#include "io/picture_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <filesystem>

#include "io_test_support.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using test::be32;
using test::le16;
using test::le32;

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool crcOk = false;
};

// Walks the chunks from behind the 8-byte signature, each being length, type, data and CRC. An
// IHDR with 13 data bytes moves the position from 8 to 8 + 12 + 13 = 33.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& file) {
    static const std::vector<std::uint8_t> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
    EXPECT_TRUE(std::equal(kSignature.begin(), kSignature.end(), file.begin()));
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = be32(file, at);
        Chunk c;
        c.type.assign(file.begin() + at + 4, file.begin() + at + 8);
        c.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        // A PNG chunk's CRC covers the type and the data but not the length, hence the start at 4
        // and the 4 extra bytes.
        const uLong crc = crc32(0L, file.data() + at + 4, 4 + length);
        c.crcOk = crc == be32(file, at + 8 + length);
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
    return chunks;
}

// The compressed stream the layout calls for, made independently of the writer.
std::vector<std::uint8_t> expectedStream(const Bitmap& b) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < b.height(); ++y) {
        const std::uint8_t* row = b.row(y);
        // Every row starts with filter type 1 (Sub): each byte is stored as its difference from
        // the same channel of the pixel to the left, or from 0 in the first column.
        raw.push_back(1);
        for (int x = 0; x < b.width(); ++x) {
            // Bitmap rows hold blue, green, red, while PNG wants red first. Differences wrap at
            // 256: a red of 7 after a red of 10 is stored as 253.
            for (int c : {2, 1, 0}) {
                const int left = x == 0 ? 0 : row[3 * (x - 1) + c];
                raw.push_back(static_cast<std::uint8_t>(row[3 * x + c] - left));
            }
        }
    }
    return test::deflatedInOneCall(std::move(raw));
}

// Decodes with libpng's simplified reader into a 24-bit bitmap.
Bitmap decodeWithLibpng(const std::vector<std::uint8_t>& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
    // Set between the two calls because the first fills in the file's own format; asking for BGR
    // makes libpng write the byte order a Bitmap row has.
    image.format = PNG_FORMAT_BGR;
    Bitmap b(static_cast<int>(image.width), static_cast<int>(image.height));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, b.pixels(),
                                      static_cast<png_int_32>(b.stride()), nullptr));
    return b;
}

TEST(EncodeBmp, ThreePixelRowsArePaddedToTwelveBytesBottomUp) {
    Bitmap b = test::gradientPicture(3, 2);
    const auto file = encodeBmp(b);
    // Three pixels take 9 bytes and are padded to 12. With 14 + 40 bytes of headers the file is 54
    // + 24 = 78 bytes long, the value expected at offset 2.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le32(file, 2), 78u);
    EXPECT_EQ(le32(file, 6), 0u);
    EXPECT_EQ(le32(file, 10), 54u);
    EXPECT_EQ(le32(file, 14), 40u);
    EXPECT_EQ(le32(file, 18), 3u);
    EXPECT_EQ(le32(file, 22), 2u);
    EXPECT_EQ(le16(file, 26), 1);
    EXPECT_EQ(le16(file, 28), 24);
    EXPECT_EQ(le32(file, 30), 0u);
    EXPECT_EQ(le32(file, 34), 24u);
    for (std::size_t at : {38u, 42u, 46u, 50u}) {
        EXPECT_EQ(le32(file, at), 0u) << at;
    }
    for (int fileRow = 0; fileRow < 2; ++fileRow) {
        // BMP stores the bottom row first, so file row 0 is compared with bitmap row 1.
        const std::uint8_t* row = b.row(1 - fileRow);
        const std::size_t at = 54 + 12 * fileRow;
        EXPECT_TRUE(std::equal(row, row + 9, file.begin() + at)) << fileRow;
        for (int pad = 9; pad < 12; ++pad) {
            EXPECT_EQ(file[at + pad], 0) << fileRow;
        }
    }
}

TEST(EncodeBmp, OtherPixelFormatsAreWrittenAs24Bit) {
    Bitmap b(2, 1, PixelFormat::pf32bit);
    b.row(0)[0] = 10;
    b.row(0)[1] = 20;
    b.row(0)[2] = 30;
    const auto file = encodeBmp(b);
    EXPECT_EQ(le16(file, 28), 24);
    // Two pixels of 3 bytes make 6, padded to 8; at 32 bits a pixel the size would also be 8, so
    // the bytes below tell the two apart.
    ASSERT_EQ(file.size(), 54u + 8);
    EXPECT_EQ(file[54], 10);
    EXPECT_EQ(file[55], 20);
    EXPECT_EQ(file[56], 30);
    // Byte 57 is the blue of the second pixel, which keeps the value the constructor gave it.
    EXPECT_EQ(file[57], 0xFF);
}

TEST(EncodePng, SmallPictureHasExactChunkSequenceAndStream) {
    Bitmap b = test::gradientPicture(5, 4);
    const auto chunks = chunksOf(encodePng(b));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 5 and height 4 as big-endian 32-bit numbers, then 8 bits a channel, colour type 2
    // (RGB), and zeros for compression, filter method and no interlacing.
    EXPECT_EQ(chunks[0].data, (std::vector<std::uint8_t>{0, 0, 0, 5, 0, 0, 0, 4, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[1].data, expectedStream(b));
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    for (const Chunk& c : chunks) {
        EXPECT_TRUE(c.crcOk) << c.type;
    }
}

TEST(EncodePng, BigPictureIsSplitIntoFullIdatChunksAndOneRest) {
    // Noise hardly compresses, so the 300 * (1 + 1200) = 360300 raw bytes still fill several
    // chunks.
    Bitmap b = test::noisyPicture(400, 300);
    const auto chunks = chunksOf(encodePng(b));
    ASSERT_GE(chunks.size(), 5u);
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        ASSERT_EQ(chunks[i].type, "IDAT");
        EXPECT_TRUE(chunks[i].crcOk);
        // True for all IDAT chunks but the last, which alone may be shorter than 65535 bytes.
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].data.size(), 65535u) << i;
        } else {
            EXPECT_GE(chunks[i].data.size(), 1u);
            EXPECT_LE(chunks[i].data.size(), 65535u);
        }
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_EQ(stream, expectedStream(b));
}

TEST(EncodePng, TransparencyChunkOnlyWhenMarked) {
    Bitmap b = test::gradientPicture(4, 4);
    auto plain = chunksOf(encodePng(b));
    for (const Chunk& c : plain) {
        EXPECT_NE(c.type, "tRNS");
    }

    b.setTransparent(true, rgb(0x12, 0x34, 0xFE));
    auto marked = chunksOf(encodePng(b));
    ASSERT_EQ(marked.size(), 4u);
    EXPECT_EQ(marked[0].type, "IHDR");
    EXPECT_EQ(marked[1].type, "tRNS");
    EXPECT_TRUE(marked[1].crcOk);
    // tRNS holds each channel as a 16-bit big-endian number even in an 8-bit picture, so 0x12
    // becomes 0, 0x12.
    EXPECT_EQ(marked[1].data, (std::vector<std::uint8_t>{0, 0x12, 0, 0x34, 0, 0xFE}));
    EXPECT_EQ(marked[2].type, "IDAT");
}

TEST(EncodePng, RoundTripThroughLibpngGivesTheSamePixels) {
    // Rows of 3, 9 and 771 bytes: none is a multiple of four, so row padding that slipped into the
    // stream would spoil the pixels.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 7}, std::pair{257, 31}}) {
        Bitmap b = test::noisyPicture(w, h, static_cast<std::uint32_t>(w * h));
        EXPECT_TRUE(test::samePixels(decodeWithLibpng(encodePng(b)), b)) << w << "x" << h;
    }
}

TEST(EncodePng, EmptyPictureIsRefused) {
    EXPECT_THROW(encodePng(Bitmap()), EInvalidGraphic);
}

// GoogleTest builds a new fixture object for each test, so each has its own dir and entries()
// lists only what that test put there.
class WriteFile : public ::testing::Test {
  protected:
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(e.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
};

TEST_F(WriteFile, WritesTheEncodedBytesWithOrdinaryPermissions) {
    Bitmap b = test::gradientPicture(6, 5);
    writePictureFile(b, dir.file("out.png"), SaveFormat::Png);
    writePictureFile(b, dir.file("out.bmp"), SaveFormat::Bmp);
    EXPECT_EQ(test::readBytes(dir.file("out.png")), encodePng(b));
    EXPECT_EQ(test::readBytes(dir.file("out.bmp")), encodeBmp(b));
    EXPECT_EQ(entries(), (std::vector<std::string>{"out.bmp", "out.png"}));

    // umask can only be read by setting it, so it is put back at once. With a mask of 022 the file
    // must have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("out.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(WriteFile, ReplacesAnExistingFile) {
    // The old file is much longer than the new one, so overwriting without cutting it off would
    // leave a tail of sevens.
    test::writeBytes(dir.file("x.png"), std::vector<std::uint8_t>(100000, 7));
    Bitmap b = test::gradientPicture(2, 2);
    writePngFile(b, dir.file("x.png"));
    EXPECT_EQ(test::readBytes(dir.file("x.png")), encodePng(b));
    EXPECT_EQ(entries(), std::vector<std::string>{"x.png"});
}

TEST_F(WriteFile, MissingFolderGivesCannotCreateFile) {
    const std::string path = dir.file("missing/out.png");
    try {
        writePngFile(test::gradientPicture(2, 2), path);
        FAIL() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + path + ": No such file or directory");
    }
}

TEST_F(WriteFile, TargetThatIsAFolderStaysAndNoTemporaryIsLeft) {
    const std::string path = dir.file("taken.bmp");
    std::filesystem::create_directory(path);
    // The file inside shows that the folder itself survived and was not removed and made again.
    test::writeBytes(path + "/inside", {1, 2});
    try {
        writeBmpFile(test::gradientPicture(2, 2), path);
        FAIL() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path + ": Is a directory");
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(test::readBytes(path + "/inside"), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.bmp"});
}

TEST_F(WriteFile, FailedEncodingLeavesExistingFileUntouched) {
    const std::vector<std::uint8_t> old{1, 2, 3};
    test::writeBytes(dir.file("keep.png"), old);
    // An empty bitmap fails in the encoder, so this holds only while encoding comes before any
    // change to the target.
    EXPECT_THROW(writePngFile(Bitmap(), dir.file("keep.png")), EInvalidGraphic);
    EXPECT_EQ(test::readBytes(dir.file("keep.png")), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.png"});
}

// A file-size limit makes the write fail part-way, as a full disk would.
TEST_F(WriteFile, WriteFailingPartWayGivesTheSystemReason) {
    const std::vector<std::uint8_t> old{9, 9};
    const std::string path = dir.file("big.bmp");
    test::writeBytes(path, old);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with EFBIG, the source of "File too large".
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The BMP needs 54 + 300 * 900 = 270054 bytes, well over this. Only the soft limit is lowered,
    // so it can be raised again without privileges.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        writeBmpFile(test::noisyPicture(300, 300), path);
    } catch (const EFCreateError& e) {
        // Kept for later, so that the limit and the signal handler are restored before anything is
        // checked; it stays empty if nothing was thrown.
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "Cannot create file " + path + ": File too large");
    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"big.bmp"});
}

}  // namespace
}  // namespace kamiro
