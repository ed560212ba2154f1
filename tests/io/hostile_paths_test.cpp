// Names a user can give a file, and links and special files in place of pictures: each is read
// and written as an ordinary name, or refused at once with the file's name and the reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "io/batch_plan.h"
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "io_test_support.h"

namespace kamiro {
namespace {

using test::entriesOf;
using test::loadErrorOf;

namespace fs = std::filesystem;

// Names that break code which quotes, splits, decodes or hands names to a shell.
const std::vector<std::string>& hostileNames() {
    static const std::vector<std::string> names{
        "with space.png",
        "quote\"double.png",
        "quote'single.png",
        "-leading-dash.png",
        "--flag-like.png",
        "new\nline.png",
        "tab\there.bmp",
        "not-utf8-\xff\xfe.png",
        "latin1-caf\xe9.bmp",
        "$(touch shell-ran).png",
        "semi;colon&amp|pipe.png",
        "back\\slash.bmp",
        "*.png",
        " leading-space.png",
    };
    return names;
}

class HostileNames : public ::testing::TestWithParam<std::string> {
  protected:
    test::TempDir dir;
};

TEST_P(HostileNames, WriteAndReadBackUnderTheExactName) {
    const std::string name = GetParam();
    const std::string path = dir.file(name);
    const Bitmap picture = test::gradientPicture(7, 5);
    const SaveFormat format = isPngName(name) ? SaveFormat::Png : SaveFormat::Bmp;
    writePictureFile(picture, path, format);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{name});
    EXPECT_TRUE(test::samePixels(loadPicture(path), picture));
    // Nothing ran the name through a shell.
    EXPECT_FALSE(fs::exists(dir.file("shell-ran")));

    const std::string missing = dir.file("gone " + name);
    EXPECT_EQ(loadErrorOf(missing), "Cannot read \"" + missing + "\": No such file or directory");
}

TEST_P(HostileNames, BatchPlanKeepsTheNameByteForByte) {
    const std::string name = GetParam();
    test::writeBytes(dir.file(name), {1});
    test::TempDir output;
    const auto plan = planBatch(dir.path(), output.path());
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].name, name);
    EXPECT_EQ(plan[0].currentFile, dir.path() + "/" + name);
    EXPECT_EQ(plan[0].outputFile, output.path() + "/" + name.substr(0, name.size() - 3) + "png");
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNames, ::testing::ValuesIn(hostileNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return "Name" + std::to_string(info.index);
                         });

class LinksAndSpecialFiles : public ::testing::Test {
  protected:
    void SetUp() override { writePngFile(test::gradientPicture(4, 3), dir.file("real.png")); }
    test::TempDir dir;
};

TEST_F(LinksAndSpecialFiles, LinksAreFollowedOrRefusedWithTheSystemsReason) {
    fs::create_symlink(dir.file("real.png"), dir.file("link.png"));
    EXPECT_TRUE(
        test::samePixels(loadPicture(dir.file("link.png")), loadPicture(dir.file("real.png"))));

    fs::create_directory(dir.file("folder"));
    fs::create_directory_symlink(dir.file("folder"), dir.file("to-folder.png"));
    EXPECT_EQ(loadErrorOf(dir.file("to-folder.png")),
              "Cannot read \"" + dir.file("to-folder.png") + "\": it is a folder, not a file");

    fs::create_symlink(dir.file("nothing.png"), dir.file("dangling.png"));
    EXPECT_EQ(loadErrorOf(dir.file("dangling.png")),
              "Cannot read \"" + dir.file("dangling.png") + "\": No such file or directory");

    fs::create_symlink(dir.file("loop-b.png"), dir.file("loop-a.png"));
    fs::create_symlink(dir.file("loop-a.png"), dir.file("loop-b.png"));
    EXPECT_EQ(loadErrorOf(dir.file("loop-a.png")),
              "Cannot read \"" + dir.file("loop-a.png") + "\": Too many levels of symbolic links");
}

// Replacing a link puts the new file in the link's place; the file it pointed to is not touched,
// so no picture the user had is lost through a link.
TEST_F(LinksAndSpecialFiles, WritingOverALinkReplacesTheLinkNotItsTarget) {
    const std::vector<std::uint8_t> original = test::readBytes(dir.file("real.png"));
    fs::create_symlink(dir.file("real.png"), dir.file("link.png"));
    fs::create_symlink(dir.file("nothing.png"), dir.file("dangling.png"));
    const Bitmap picture = test::gradientPicture(9, 2);
    writePngFile(picture, dir.file("link.png"));
    writePngFile(picture, dir.file("dangling.png"));

    EXPECT_EQ(test::readBytes(dir.file("real.png")), original);
    EXPECT_FALSE(fs::exists(dir.file("nothing.png")));
    for (const char* name : {"link.png", "dangling.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(name))));
        EXPECT_EQ(test::readBytes(dir.file(name)), encodePng(picture));
    }
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"dangling.png", "link.png", "real.png"}));
}

TEST_F(LinksAndSpecialFiles, FifoWithAWriterIsStillRefusedWithoutWaiting) {
    const std::string fifo = dir.file("busy.gif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A peer holds the FIFO open for writing and never writes: a blocking read would hang.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(loadErrorOf(fifo), "Cannot read \"" + fifo + "\": not a regular file");
    ::close(writer);
}

// A sparse file claims gigabytes on no disk space; reading it whole would fill memory with zeros.
TEST_F(LinksAndSpecialFiles, HugeFileIsRefusedBeforeItIsRead) {
    const std::string path = dir.file("sparse.png");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const bool grown = ::ftruncate(fd, off_t{1} << 34) == 0;
    ::close(fd);
    if (!grown) {
        GTEST_SKIP() << "the file system cannot hold a 16 GiB sparse file";
    }
    const std::string message = loadErrorOf(path);
    EXPECT_EQ(
        message.rfind("Cannot read \"" + path + "\": the file is 17179869184 bytes; at most ", 0),
        0u)
        << message;
}

TEST_F(LinksAndSpecialFiles, LinkToADeviceIsRefused) {
    fs::create_symlink("/dev/zero", dir.file("zero.jpg"));
    EXPECT_EQ(loadErrorOf(dir.file("zero.jpg")),
              "Cannot read \"" + dir.file("zero.jpg") + "\": not a regular file");
}

}  // namespace
}  // namespace kamiro
