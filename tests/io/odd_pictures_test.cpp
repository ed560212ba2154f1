// Odd but valid files read right, and damaged files that look valid refused (make_odd_fixtures.py).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/picture_formats.h"
#include "io/picture_reader.h"
#include "io/picture_size.h"
#include "io_test_support.h"

namespace kamiro {
namespace {

std::string fixture(const std::string& name) {
    return std::string(KAMIRO_IO_FIXTURE_DIR) + "/" + name;
}

class OddPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(fixture("onestrip-rgb8.tif"))) {
            GTEST_SKIP() << "Pillow, tifffile or the codec tools missing: no fixtures";
        }
    }
};

// A strip taller than the reader's band is read a row at a time, a tile taller than it in bands
// of its rows: the same pixels as the same picture in small strips, whatever the samples (packed
// bits, 16 bits, palette, alpha, CMYK; a JPEG strip is among the ReadsFixture cases).
TEST_F(OddPictures, OneTallStripOrTileReadsLikeSmallStrips) {
    for (const char* kind : {"rgb8", "grey16", "palette8", "rgba8", "bilevel", "cmyk8"}) {
        SCOPED_TRACE(kind);
        const Bitmap small = loadPicture(fixture(std::string("strip-") + kind + ".tif"));
        EXPECT_EQ(small.width(), 45);
        EXPECT_EQ(small.height(), 601);
        for (const char* layout : {"onestrip-", "onetile-"}) {
            SCOPED_TRACE(layout);
            const Bitmap tall = loadPicture(fixture(std::string(layout) + kind + ".tif"));
            EXPECT_TRUE(test::samePixels(tall, small));
        }
    }
}

// libjpeg would paint the rows the strip lacks in one colour and carry on; the file is damaged.
TEST_F(OddPictures, JpegStripEndingEarlyIsDamage) {
    const std::string path = fixture("short_jpeg_strip.tif");
    EXPECT_EQ(test::loadErrorOf(path), "Cannot read \"" + path +
                                           "\": damaged TIFF file (JPEGLib: Premature end of "
                                           "JPEG file)");
    const auto bytes = test::readBytes(path);
    EXPECT_EQ(test::loadErrorOf(bytes, "x.tif"),
              "Cannot read \"x.tif\": damaged TIFF file (JPEGLib: Premature end of JPEG file)");
}

// The planner reads sizes with the readers' own header parsers, for every format the reader
// knows by content: those Qt has no plugin for here, directories past the first 80 KB, canvases
// larger than the first frame, BMP headers Qt refuses, and names that do not match the content.
TEST_F(OddPictures, PlannerReadsEveryFormatsHeaderSize) {
    struct Case {
        const char* file;
        int width;
        int height;
        double bytesPerPixel;
    };
    const Case cases[] = {
        {"photo.heic", 13, 7, 10},
        {"photo.avif", 13, 7, 10},
        {"rotated.avif", 7, 13, 10},  // a quarter turn
        {"alpha.avif", 13, 7, 26},    // alpha and deep samples take more while decoding
        {"deep10.avif", 13, 7, 26},
        {"lossy.webp", 13, 7, 10},
        {"lossless_alpha.webp", 13, 7, 10},
        {"first_frame_lossy.webp", 59, 39, 10},
        {"rgb8.tif", 13, 7, 10},
        {"tiled16_uncompressed.tif", 40, 23, 10},
        {"late_directory.tif", 211, 157, 10},
        {"alpha_v3.bmp", 9, 5, 10},
        {"full_code_table.gif", 200, 160, 10},
        {"baseline.jpg", 64, 48, 10},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = test::readBytes(fixture(c.file));
        ASSERT_NE(formatByContent(bytes), nullptr);
        // Named as another format, as the reader would still read it.
        const std::string renamed = dir.file(std::string(c.file) + ".png");
        test::writeBytes(renamed, bytes);
        for (const std::string& path : {fixture(c.file), renamed}) {
            const auto size = pictureSizeFromHeader(path);
            ASSERT_TRUE(size) << path;
            EXPECT_EQ(size->width, c.width);
            EXPECT_EQ(size->height, c.height);
            EXPECT_EQ(size->runBytesPerPixel, c.bytesPerPixel);
        }
    }
}

}  // namespace
}  // namespace kamiro
