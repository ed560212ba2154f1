// A write that cannot finish never costs the user a file: the file already at the target stays as
// it was, no temporary file is left behind, and the message names the file and the reason.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/picture_writer.h"
#include "io_test_support.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using test::entriesOf;

namespace fs = std::filesystem;

std::string writeErrorOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const EFCreateError& e) {
        return e.what();
    }
    return "(written)";
}

// Runs write in a child process whose files may grow to at most maxBytes, as on a full disk, and
// returns the message the write failed with.
std::string writeErrorInChildWithFileLimit(const std::function<void()>& write, rlim_t maxBytes) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "(no pipe)";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of a signal
        const rlimit limit{maxBytes, maxBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = writeErrorOf(write);
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return message;
}

class NoLostFiles : public ::testing::Test {
  protected:
    void SetUp() override { test::writeBytes(target, previous); }

    test::TempDir dir;
    const std::string target = dir.file("poster.png");
    const std::vector<std::uint8_t> previous{'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
};

TEST_F(NoLostFiles, WriteFailingPartWayKeepsTheOldFile) {
    const Bitmap big = test::noisyPicture(400, 300);  // far over the limit in either format
    for (const SaveFormat format : {SaveFormat::Png, SaveFormat::Bmp}) {
        SCOPED_TRACE(format == SaveFormat::Png ? "PNG" : "BMP");
        const std::string message =
            writeErrorInChildWithFileLimit([&] { writePictureFile(big, target, format); }, 50000);
        EXPECT_EQ(message, "Cannot create file " + target + ": File too large");
        EXPECT_EQ(test::readBytes(target), previous);
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"poster.png"});
    }
}

TEST_F(NoLostFiles, WriteThatFitsTheLimitReplacesTheOldFile) {
    const Bitmap small = test::gradientPicture(4, 4);
    EXPECT_EQ(writeErrorInChildWithFileLimit([&] { writePngFile(small, target); }, 50000),
              "(written)");
    EXPECT_EQ(test::readBytes(target), encodePng(small));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"poster.png"});
}

TEST_F(NoLostFiles, PathUnderAMissingFolderCreatesNothing) {
    const std::string path = dir.file("missing/deeper/poster.png");
    EXPECT_EQ(writeErrorOf([&] { writePngFile(test::gradientPicture(2, 2), path); }),
              "Cannot create file " + path + ": No such file or directory");
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"poster.png"});
}

TEST_F(NoLostFiles, PathThroughAFileCreatesNothing) {
    const std::string path = target + "/poster.png";  // a file used as a folder
    EXPECT_EQ(writeErrorOf([&] { writeBmpFile(test::gradientPicture(2, 2), path); }),
              "Cannot create file " + path + ": Not a directory");
    EXPECT_EQ(test::readBytes(target), previous);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"poster.png"});
}

TEST_F(NoLostFiles, ReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which writes into read-only folders anyway";
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const std::string message =
        writeErrorOf([&] { writePngFile(test::gradientPicture(2, 2), target); });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(message, "Cannot create file " + target + ": Permission denied");
    EXPECT_EQ(test::readBytes(target), previous);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"poster.png"});
}

}  // namespace
}  // namespace kamiro
