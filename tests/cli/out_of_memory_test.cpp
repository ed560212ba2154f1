// kamiro-cli when memory runs out: a sentence that names the picture, its size and the memory a
// run needs, exit status 1, and no result file. The child runs under address-space limits, some of
// which leave room to read the picture but not to posterize it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "io/picture_writer.h"
#include "platform/draw.h"
#include "support/child_process.h"
#include "support/sanitizer.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

// kamiro-cli with args in folder, its address space limited to limitMiB.
testing::ChildResult cliWithin(long limitMiB, const fs::path& folder,
                               const std::vector<std::string>& args) {
    testing::ChildOptions options;
    options.workingDir = folder.string();
    options.addressSpaceLimit = limitMiB * 1024LL * 1024LL;
    return testing::runChild(KAMIRO_CLI_PATH, args, options);
}

// The least address space, in steps of 8 MiB, in which the program starts and answers: what its
// libraries take on this machine.
long startingSpaceMiB(const fs::path& folder) {
    long low = 8;      // too little
    long high = 1024;  // enough
    while (high - low > 8) {
        const long middle = (low + high) / 2;
        (cliWithin(middle, folder, {"--version"}).exitCode == 0 ? high : low) = middle;
    }
    return high;
}

TEST(CliOutOfMemory, SaysHowMuchMemoryThePictureNeedsAndExitsWithOne) {
    if (kamiro::testing::kSanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
    }
    const fs::path folder =
        fs::temp_directory_path() / ("kamiro-cli-oom-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Flat colour areas: a small file, 18 MB of pixels once read.
    Bitmap picture(3000, 2000);
    fillRect(picture, {0, 0, 3000, 2000}, rgb(200, 120, 40));
    fillRect(picture, {500, 400, 2500, 1600}, rgb(20, 60, 160));
    writePngFile(picture, (folder / "big.png").string());

    // Limits from what the program needs to start upwards: too little to read the picture gives
    // the reader's message, room to read but not to posterize gives the sentence, and enough
    // gives the poster. How much each step takes varies with the machine's libraries, so every
    // limit is tried rather than one guessed.
    const std::string sentence =
        "kamiro-cli: Not enough memory to posterize big.png (3000 × 2000 pixels; about 50 MB are "
        "needed)\n";
    const std::string unreadable = "kamiro-cli: Cannot read \"big.png\": not enough memory";
    int sentences = 0;
    bool wentThrough = false;
    for (long limit = startingSpaceMiB(folder); limit < 2048 && !wentThrough; limit += 4) {
        const auto r = cliWithin(limit, folder, {"big.png"});
        wentThrough = r.exitCode == 0;
        if (wentThrough) {
            break;
        }
        EXPECT_EQ(r.exitCode, 1) << "limit " << limit << " MiB: " << r.err;
        if (r.err == sentence) {
            ++sentences;
        } else {
            EXPECT_EQ(r.err.rfind(unreadable, 0), 0u) << "limit " << limit << " MiB: " << r.err;
        }
        EXPECT_FALSE(fs::exists(folder / "big-kamiro.png")) << "limit " << limit << " MiB";
    }
    EXPECT_GT(sentences, 0) << "no limit let the picture be read but not posterized";
    EXPECT_TRUE(wentThrough);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kamiro
