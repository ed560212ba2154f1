// kamiro-cli given names, links and special files a user (or an attacker) may put in its way:
// each is processed as an ordinary name or refused at once with a message naming it, exit code 1.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/picture_writer.h"
#include "platform/bitmap.h"
#include "support/child_process.h"
#include "support/files.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::ChildResult;

// Runs kamiro-cli in folder (no shell), its files limited to fileLimit bytes when given.
Outcome runCli(const fs::path& folder, const std::vector<std::string>& args,
               long long fileLimit = -1) {
    testing::ChildOptions options;
    // Bare names in args resolve against this folder, so a test can pass "pipe.png" and expect
    // that same short name in the message.
    options.workingDir = folder.string();
    options.fileSizeLimit = fileLimit;
    return testing::runChild(KAMIRO_CLI_PATH, args, options);
}

// A gradient whose largest values are 11 * 20 = 220 and 8 * 25 = 200, so neither cast to a byte
// wraps.
Bitmap smallPicture() {
    Bitmap b(12, 9);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            storePixel(b.row(y) + 3 * x, rgb(static_cast<std::uint8_t>(x * 20),
                                             static_cast<std::uint8_t>(y * 25), 90));
        }
    }
    return b;
}

// Lists the direct entries of folder, dot files included, so a leftover temporary file would show
// up. They are sorted because directory_iterator promises no order, and the tests compare whole
// lists.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test an empty folder of its own and removes it afterwards. HostileBatch builds its
// source and output folders inside it.
class HostileFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time, in one
        // process each, out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("kamiro-hostile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Runs even when an ASSERT has ended the test early. The mode is reset first because entries
    // cannot be deleted from a folder without write permission; only dir_ itself is reset, so a
    // test that locks a subfolder has to unlock it.
    void TearDown() override {
        ::chmod(dir_.c_str(), 0755);
        fs::remove_all(dir_);
    }
    void picture(const fs::path& path) { writePngFile(smallPicture(), path.string()); }

    fs::path dir_;
};

TEST_F(HostileFiles, LeadingDashNameAfterDoubleDash) {
    picture(dir_ / "-poster.png");
    const Outcome r = runCli(dir_, {"--", "-poster.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "-poster-kamiro.png"));
    // Without the separator the name is an unknown option: a usage error, nothing written.
    fs::remove(dir_ / "-poster-kamiro.png");
    EXPECT_EQ(runCli(dir_, {"-poster.png"}).exitCode, 2);
    // The first run's result was removed above, so a file found here could only come from the
    // second run.
    EXPECT_FALSE(fs::exists(dir_ / "-poster-kamiro.png"));
}

TEST_F(HostileFiles, AwkwardNamesInAndOut) {
    // None of these contains a slash, so each is a single entry of dir_. In the name with raw
    // bytes the dot ends the last hex escape; a hex digit in its place would be taken as part of
    // the escape.
    const std::vector<std::string> names{
        "with space.png",   "quote\"d.png",           "apos'trophe.png", "new\nline.png",
        "bad-\xff\xfe.png", "$(touch shell-ran).png", "a;b|c&d.png",     "*.png",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        picture(dir_ / name);
        const std::string result = "out " + name;
        const Outcome r = runCli(dir_, {name, "-o", result, "-q"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(dir_ / result));
    }
    // Had a shell expanded the name with $(touch shell-ran), the file would have appeared in dir_,
    // the child's working folder.
    EXPECT_FALSE(fs::exists(dir_ / "shell-ran"));
}

TEST_F(HostileFiles, SpecialFilesNamedLikePicturesAreRefusedAtOnce) {
    // A plain open of a pipe for reading blocks until a writer comes, and none ever does here, so
    // a program that did not check the file type first would hang.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.jpg");
    // /dev/zero never ends, so reading it to the end as a picture would not finish.
    fs::create_symlink("/dev/zero", dir_ / "zero.gif");
    // A link may point to a name that does not exist yet, which lets the two be made one after the
    // other and form a circle.
    fs::create_symlink(dir_ / "loop-b.bmp", dir_ / "loop-a.bmp");
    fs::create_symlink(dir_ / "loop-a.bmp", dir_ / "loop-b.bmp");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"pipe.png", "not a regular file"},
        {"folder.jpg", "it is a folder, not a file"},
        {"zero.gif", "not a regular file"},
        {"loop-a.bmp", "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runCli(dir_, {c.name});
        EXPECT_EQ(r.exitCode, 1);
        // The whole of standard error is compared, so any extra line also fails the case.
        EXPECT_EQ(r.err,
                  std::string("kamiro-cli: Cannot read \"") + c.name + "\": " + c.reason + "\n");
    }
}

// Adds a source folder holding one good picture, a.png, and an empty output folder. The inherited
// TearDown removes both, since they lie under dir_.
class HostileBatch : public HostileFiles {
  protected:
    void SetUp() override {
        // Must come first: it sets dir_, from which both paths are built.
        HostileFiles::SetUp();
        source_ = dir_ / "source";
        output_ = dir_ / "output";
        fs::create_directories(source_);
        fs::create_directories(output_);
        picture(source_ / "a.png");
    }
    // Passes full paths, which is why the expected messages contain full paths too, and no
    // --force; a test that needs other arguments calls runCli itself.
    Outcome batch(long long fileLimit = -1) {
        return runCli(dir_, {"--batch", source_.string(), output_.string()}, fileLimit);
    }
    fs::path source_;
    fs::path output_;
};

TEST_F(HostileBatch, FifoInTheSourceFolderIsReportedByNameWithoutWaiting) {
    ASSERT_EQ(::mkfifo((source_ / "x.png").c_str(), 0600), 0);
    const Outcome r = batch();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(
        r.err.find("Cannot read \"" + (source_ / "x.png").string() + "\": not a regular file"),
        std::string::npos)
        << r.err;
}

// The batch lists its files before it starts; one that is gone when its turn comes (here a link
// whose file has vanished) is reported by name, not skipped.
TEST_F(HostileBatch, FileGoneBeforeItsTurnIsReported) {
    // The target exists while the link is made and is then removed, which leaves c.png dangling
    // beside the good a.png.
    picture(source_ / "b.png");
    fs::create_symlink(source_ / "b.png", source_ / "c.png");
    fs::remove(source_ / "b.png");
    const Outcome r = batch();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Cannot read \"" + (source_ / "c.png").string() +
                         "\": No such file or directory"),
              std::string::npos)
        << r.err;
}

// A missing output folder is made with its parents; a file in its place stops the batch before
// any work and stays as it was.
TEST_F(HostileBatch, MissingOutputFolderIsMadeAFileInItsPlaceStopsTheBatch) {
    fs::remove(output_);
    // With output_ itself removed, three levels of folders have to be made.
    const fs::path nested = output_ / "posters" / "2026";
    Outcome r = runCli(dir_, {"--batch", source_.string(), nested.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(nested / "a.png"));
    fs::remove_all(output_);
    std::ofstream(output_) << "a file";
    r = batch();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "kamiro-cli: Cannot create folder " + output_.string() + ": Not a directory\n");
    EXPECT_EQ(testing::fileContents(output_), "a file");
}

// A full disk mid-batch: the batch stops naming the file and the reason, the result that was
// there stays, and no temporary file is left.
TEST_F(HostileBatch, WriteFailingPartWayKeepsTheOldResult) {
    // The casts keep the low 8 bits, so x = y = 20 gives 400 - 256 = 144 for the first channel.
    // Such uneven pixels compress poorly, which helps the result outgrow the 256-byte limit below.
    Bitmap big(300, 300);
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            storePixel(big.row(y) + 3 * x,
                       rgb(static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(x ^ y),
                           static_cast<std::uint8_t>(x + 3 * y)));
        }
    }
    // Replaces the small a.png from SetUp. The test process writes it and is not under the child's
    // file size limit.
    writePngFile(big, (source_ / "a.png").string());
    std::ofstream(output_ / "a.png") << "old result";
    // --force makes the batch try to replace the old a.png, which batch() would not ask for.
    const Outcome r = runCli(dir_, {"--force", "--batch", source_.string(), output_.string()}, 256);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Cannot create file " + (output_ / "a.png").string() + ": File too large"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(testing::fileContents(output_ / "a.png"), "old result");
    EXPECT_EQ(entriesOf(output_), std::vector<std::string>{"a.png"});
}

TEST_F(HostileBatch, ReadOnlyOutputFolderStopsWithCannotCreateFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which writes into read-only folders anyway";
    }
    ::chmod(output_.c_str(), 0555);
    // Mode 0555 still lets the folder be entered and listed but not written to. It lasts only for
    // this run and is put back before the checks.
    const Outcome r = batch();
    ::chmod(output_.c_str(), 0755);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Cannot create file " + (output_ / "a.png").string()), std::string::npos)
        << r.err;
    EXPECT_TRUE(entriesOf(output_).empty());
}

TEST_F(HostileBatch, SubfolderThatCannotBeCreatedStopsBeforeAnyWork) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which writes into read-only folders anyway";
    }
    ::chmod(source_.c_str(), 0555);
    // Without an output folder the batch makes kamiro_output inside the source, which is why the
    // source is locked here. Its mode must be restored afterwards, or TearDown could not delete
    // a.png from it.
    const Outcome r = runCli(dir_, {"--batch", source_.string()});
    ::chmod(source_.c_str(), 0755);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Cannot create folder " + source_.string() + "/kamiro_output."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(entriesOf(source_), std::vector<std::string>{"a.png"});
}

}  // namespace
}  // namespace kamiro
