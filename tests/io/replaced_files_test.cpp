// Replacing a file keeps what the user had: its permission bits (and owner and group where
// allowed), the old file itself until the new one is complete, and no temporary file left
// behind, even for long names or a write killed half-way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "io/atomic_file.h"
#include "io_test_support.h"

namespace kamiro {
namespace {

using test::entriesOf;

const std::vector<std::uint8_t> kOld{'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew(100000, 'n');

void writeNew(const std::string& path, TempKind kind) {
    writeFileAtomically(
        path, [](ByteSink& sink) { sink.write(kNew); }, kind);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ReplacedFiles : public ::testing::TestWithParam<TempKind> {
  protected:
    test::TempDir dir;
};

TEST_P(ReplacedFiles, ReplacedFileKeepsItsPermissionBitsNewFileFollowsTheUmask) {
    const std::string target = dir.file("poster.png");
    for (const mode_t mode : {0640, 0604, 0750, 0600}) {
        SCOPED_TRACE(std::to_string(mode));
        test::writeBytes(target, kOld);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        writeNew(target, GetParam());
        EXPECT_EQ(modeOf(target), mode);
        EXPECT_EQ(test::readBytes(target), kNew);
    }
    const mode_t saved = ::umask(027);
    writeNew(dir.file("fresh.png"), GetParam());
    ::umask(saved);
    EXPECT_EQ(modeOf(dir.file("fresh.png")), 0640u);
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"fresh.png", "poster.png"}));
}

TEST_P(ReplacedFiles, ReplacedFileKeepsItsOwnerAndGroupWhereAllowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can give a file away";
    }
    const std::string target = dir.file("poster.png");
    test::writeBytes(target, kOld);
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    writeNew(target, GetParam());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

// The temporary name is the target's plus a dozen characters; for a name at the file-name limit
// it is cut so that it still fits.
TEST_P(ReplacedFiles, NameAtTheFileNameLimitIsWrittenAndReplaced) {
    const std::string target = dir.file(std::string(NAME_MAX - 4, 'n') + ".png");
    writeNew(target, GetParam());
    test::writeBytes(target, kOld);
    writeNew(target, GetParam());
    EXPECT_EQ(test::readBytes(target), kNew);
    EXPECT_EQ(entriesOf(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ReplacedFiles,
                         ::testing::Values(TempKind::Unnamed, TempKind::Named),
                         [](const auto& info) {
                             return info.param == TempKind::Unnamed ? std::string("Unnamed")
                                                                    : std::string("Named");
                         });

// A write killed in the middle (here by the process itself, at a known point) leaves the old file
// and nothing else: the unnamed temporary file vanishes with the process.
TEST(ReplacedFilesKilled, WriteKilledHalfWayLeavesTheOldFileAndNoNamedTemporary) {
    test::TempDir dir;
    const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    }
    ::close(probe);
    const std::string target = dir.file("poster.png");
    test::writeBytes(target, kOld);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writeFileAtomically(target, [](ByteSink& sink) {
            sink.write(kNew);
            sink.write(kNew);  // past the sink's buffer: bytes are in the file
            ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(test::readBytes(target), kOld);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"poster.png"});
}

}  // namespace
}  // namespace kamiro
