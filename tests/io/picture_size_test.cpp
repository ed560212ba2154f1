/*
 * Checks that a picture's size comes back from its header for PNG, BMP and JPEG files, and that
 * text under a picture's name, a named pipe and a missing path each give an empty result.
 */
#include "io/picture_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "io/picture_writer.h"
#include "io_test_support.h"

namespace kamiro {
namespace {

TEST(PictureSizeFromHeader, ReadsTheSizeOrGivesNoneWithoutWaiting) {
    test::TempDir dir;
    // Width and height differ in both pictures, so a reader that swapped them would fail.
    writePngFile(Bitmap(37, 21), dir.file("a.png"));
    writeBmpFile(Bitmap(5, 300), dir.file("b.bmp"));
    test::writeBytes(dir.file("notes.gif"), {'h', 'e', 'l', 'l', 'o'});
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);  // opening it to read would wait

    const auto png = pictureSizeFromHeader(dir.file("a.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 37);
    EXPECT_EQ(png->height, 21);
    const auto bmp = pictureSizeFromHeader(dir.file("b.bmp"));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->width, 5);
    EXPECT_EQ(bmp->height, 300);
    for (const char* none : {"notes.gif", "pipe.png", "missing.jpg"}) {
        EXPECT_FALSE(pictureSizeFromHeader(dir.file(none))) << none;
    }
}

// Photos are what large batches hold: their size must come from the header too.
TEST(PictureSizeFromHeader, ReadsAJpegsSize) {
    const std::string jpeg = std::string(KAMIRO_IO_FIXTURE_DIR) + "/baseline.jpg";
    if (!std::filesystem::exists(jpeg)) {
        // The JPEG comes from the fixture folder, while the test above writes its own pictures and
        // needs no fixtures.
        GTEST_SKIP() << "Pillow or ImageMagick missing: no fixtures";
    }
    const auto size = pictureSizeFromHeader(jpeg);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 64);
    EXPECT_EQ(size->height, 48);
}

}  // namespace
}  // namespace kamiro
