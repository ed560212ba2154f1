// kamiro-cli reads the newer formats from files and from standard input: a lossless WebP made by
// cwebp from a PNG gives the same result file as the PNG.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "io/picture_writer.h"
#include "support/child_process.h"
#include "support/files.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

TEST(CliNewerFormats, LosslessWebpGivesThePngsResultFromFileAndStandardInput) {
    const fs::path dir =
        fs::temp_directory_path() / ("kamiro-cli-formats-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Bitmap picture(24, 16);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            std::uint8_t* p = picture.row(y) + 3 * x;
            // x * 10 ends at 230 and y * 15 at 225, so both fit a byte; x * y reaches 345 in the
            // last corner and wraps there to 89.
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 15);
            p[2] = static_cast<std::uint8_t>((x * y) % 256);
        }
    }
    writePngFile(picture, (dir / "photo.png").string());
    testing::ChildOptions inDir;
    inDir.workingDir = dir.string();
    // Lossless coding keeps the PNG's pixels, which is what lets the posters be compared byte for
    // byte below.
    const auto made = testing::runChild(
        "/usr/bin/cwebp", {"-quiet", "-lossless", "-exact", "photo.png", "-o", "photo.webp"},
        inDir);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    // The name after -o has no extension here or in the piped run; the results are read back as
    // from-png.png and piped.png.
    ASSERT_EQ(
        testing::runChild(KAMIRO_CLI_PATH, {"-q", "photo.png", "-o", "from-png"}, inDir).exitCode,
        0);
    // Without -o the result is named after the input and lands in the working directory as
    // photo-kamiro.png.
    const auto fromFile = testing::runChild(KAMIRO_CLI_PATH, {"-q", "photo.webp"}, inDir);
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    testing::ChildOptions fromStdin = inDir;
    fromStdin.stdinFile = (dir / "photo.webp").string();
    const auto piped = testing::runChild(KAMIRO_CLI_PATH, {"-q", "-", "-o", "piped"}, fromStdin);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;

    const std::string expected = testing::fileContents(dir / "from-png.png");
    // Empty contents on both sides would compare equal, so the reference must hold something
    // first.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testing::fileContents(dir / "photo-kamiro.png"), expected);
    EXPECT_EQ(testing::fileContents(dir / "piped.png"), expected);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kamiro
