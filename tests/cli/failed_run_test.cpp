// A batch run that fails after its picture was read (here: memory runs out under an address-space
// limit) must write no file: neither a new one nor, with --force, one over a good earlier result.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/picture_writer.h"
#include "platform/bitmap.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/sanitizer.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

// kamiro-cli with its address space limited to kilobytes.
testing::ChildResult cliWithin(long kilobytes, const std::vector<std::string>& args) {
    testing::ChildOptions options;
    options.addressSpaceLimit = kilobytes * 1024LL;
    return testing::runChild(KAMIRO_CLI_PATH, args, options);
}

TEST(FailedRun, LeavesNoBatchFileAndKeepsTheResultItWouldHaveReplaced) {
    if (kamiro::testing::kSanitized) {
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
    }
    const fs::path dir =
        fs::temp_directory_path() / ("kamiro-failed-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "source");
    fs::create_directories(dir / "out");
    // 16 megapixels of one colour: a small file whose run needs several times what reading it does.
    writePngFile(Bitmap(4000, 4000), (dir / "source" / "big.png").string());
    const fs::path result = dir / "out" / "big.png";
    const std::vector<std::string> args = {
        "--force", "--jobs", "1", "--batch", (dir / "source").string(), (dir / "out").string()};

    // The limit rises until the picture is read but its run runs out of memory.
    bool runFailed = false;
    for (long limit = 100'000; limit <= 1'200'000 && !runFailed; limit += 20'000) {
        std::ofstream(result) << "good earlier result";
        const auto r = cliWithin(limit, args);
        if (r.exitCode == 0) {
            break;  // enough memory for the whole run: no limit in between was found
        }
        if (r.exitCode != 1 || r.err.find("Cannot read") != std::string::npos) {
            continue;  // not even the picture (or the program) fits yet
        }
        runFailed = true;
        SCOPED_TRACE(limit);
        // Compared as a flag: a replaced file would print megabytes.
        EXPECT_TRUE(testing::fileContents(result) == "good earlier result")
            << "replaced; " << r.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
        EXPECT_NE(r.err.find("big.png"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(" 0 written, 0 skipped, 1 failed."), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(" Saving "), std::string::npos) << r.out;
    }
    EXPECT_TRUE(runFailed) << "no address-space limit let the picture be read and its run fail";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kamiro
