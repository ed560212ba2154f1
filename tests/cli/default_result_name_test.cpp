// kamiro-cli's result name without -o: the picture's path without its real extension, whatever
// its length, plus "-kamiro" and the format's extension. The pictures here are PNG files under
// other names, which the readers take by their content.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "io/picture_writer.h"
#include "support/child_process.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* picture;
    const char* result;
};

TEST(CliDefaultResultName, DropsTheRealExtensionWhateverItsLength) {
    const fs::path dir =
        fs::temp_directory_path() / ("kamiro-cli-names-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "my.pictures");
    const NameCase cases[] = {
        {"photo.jpeg", "photo-kamiro.png"},
        {"photo.webp", "photo-kamiro.png"},
        {"photo.heic", "photo-kamiro.png"},
        {"photo.jpg", "photo-kamiro.png"},
        {"scan", "scan-kamiro.png"},
        {"archive.tar.tif", "archive.tar-kamiro.png"},
        {"my.pictures/scan", "my.pictures/scan-kamiro.png"},
        {".hidden", ".hidden-kamiro.png"},
    };
    Bitmap picture(6, 4);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.picture);
        writePngFile(picture, (dir / c.picture).string());
        fs::remove(dir / c.result);  // several pictures share a result name
        testing::ChildOptions options;
        options.workingDir = dir.string();
        const testing::ChildResult r =
            testing::runChild(KAMIRO_CLI_PATH, {"-q", c.picture}, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir / c.result));
    }
    // With --bmp the same name ends in .bmp.
    testing::ChildOptions options;
    options.workingDir = dir.string();
    EXPECT_EQ(testing::runChild(KAMIRO_CLI_PATH, {"-q", "--bmp", "photo.heic"}, options).exitCode,
              0);
    EXPECT_TRUE(fs::exists(dir / "photo-kamiro.bmp"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kamiro
