// HEIF and AVIF files whose headers disagree or claim far more than they hold (written by
// make_hostile_heif.py with the answer each must get): kamiro-cli refuses each with exit code 1,
// one line on standard error and no file, alone or in a batch; the reader says the same line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "support/child_process.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

struct Hostile {
    std::string name;
    std::string reason;  // what follows 'Cannot read "PATH": ' (a prefix of it)
};

std::vector<Hostile> hostileFiles() {
    std::vector<Hostile> files;
    std::ifstream expected(fs::path(KAMIRO_HOSTILE_HEIF_DIR) / "expected.txt");
    std::string line;
    while (std::getline(expected, line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            files.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
    }
    return files;
}

class HostileHeif : public ::testing::Test {
  protected:
    void SetUp() override {
        files_ = hostileFiles();
        if (files_.empty()) {
            GTEST_SKIP() << "no hostile HEIF files (make_hostile_heif.py needs heif-enc, avifenc "
                            "and ImageMagick)";
        }
        dir_ = fs::temp_directory_path() / ("kamiro-hostile-heif-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static fs::path source(const Hostile& file) {
        return fs::path(KAMIRO_HOSTILE_HEIF_DIR) / file.name;
    }

    std::vector<Hostile> files_;
    fs::path dir_;
};

TEST_F(HostileHeif, TheCommandLineRefusesEachInOneLineAndWritesNothing) {
    for (const Hostile& file : files_) {
        SCOPED_TRACE(file.name);
        const fs::path out = dir_ / "poster.png";
        const testing::ChildResult r =
            testing::runChild(KAMIRO_CLI_PATH, {source(file).string(), "-o", out.string()});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const std::string prefix =
            "kamiro-cli: Cannot read \"" + source(file).string() + "\": " + file.reason;
        EXPECT_EQ(r.err.substr(0, prefix.size()), prefix);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(!r.err.empty() && r.err.back() == '\n') << r.err;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
    }
}

// Named as PNG files in one folder with a real picture, under a memory budget and two jobs: the
// planner asks the decoding worker for their sizes (and gets none from some), each is refused
// in its one line when its turn comes, and the picture is still written.
TEST_F(HostileHeif, ABatchOfThemIsPlannedRefusedFileByFileAndGoesOn) {
    const fs::path source = dir_ / "source";
    const fs::path out = dir_ / "out";
    fs::create_directories(source);
    writePngFile(Bitmap(16, 8), (source / "a-picture.png").string());
    for (const Hostile& file : files_) {
        fs::copy_file(HostileHeif::source(file), source / (file.name + ".png"));
    }
    // Each file may take the worker's time twice (planned, then read): minutes in sanitized
    // builds.
    testing::ChildOptions options;
    options.timeoutSeconds = 900;
    const testing::ChildResult r = testing::runChild(
        KAMIRO_CLI_PATH,
        {"--jobs", "2", "--memory", "1G", "--batch", source.string(), out.string()}, options);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(fs::exists(out / "a-picture.png"));
    for (const Hostile& file : files_) {
        SCOPED_TRACE(file.name);
        const std::string line = "kamiro-cli: Cannot read \"" +
                                 (source / (file.name + ".png")).string() + "\": " + file.reason;
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out / (file.name + ".png")));
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
              static_cast<std::ptrdiff_t>(files_.size()))
        << r.err;
}

TEST_F(HostileHeif, TheReaderRefusesEachWithTheSameReason) {
    for (const Hostile& file : files_) {
        SCOPED_TRACE(file.name);
        try {
            (void)loadPicture(source(file).string());
            ADD_FAILURE() << "read";
        } catch (const LoadError& e) {
            const std::string prefix =
                "Cannot read \"" + source(file).string() + "\": " + file.reason;
            EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
        }
    }
}

}  // namespace
}  // namespace kamiro
