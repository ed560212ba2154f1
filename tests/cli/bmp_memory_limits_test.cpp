// A BMP read by kamiro-cli with little address space ends, with the picture written or a message
// about memory: never a hang, never a word about threads.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string_view>
#include <vector>

#include "io/picture_writer.h"
#include "support/child_process.h"
#include "support/sanitizer.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

TEST(BmpUnderMemoryLimits, EveryRunEndsWithThePictureOrAMemoryMessage) {
    if (kamiro::testing::kSanitized) {
        GTEST_SKIP() << "an address-space limit does not go with the sanitizer's shadow memory";
    }
    const fs::path dir =
        fs::temp_directory_path() / ("kamiro-bmp-limits-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Bitmap picture(2000, 1500);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.row(y);
        for (std::size_t i = 0; i < picture.rowBytes(); ++i) {
            row[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y) * 3);
        }
    }
    writeBmpFile(picture, (dir / "photo.bmp").string());

    // From too little to load the program to plenty; somewhere between, the threads of the
    // conversion and of the run cannot all be started. The timeout only keeps a hang from
    // blocking the suite.
    testing::ChildOptions options;
    options.timeoutSeconds = 120;
    std::vector<long long> limitsMiB;
    for (long long mib = 64; mib <= 224; mib += 8) {
        limitsMiB.push_back(mib);
    }
    limitsMiB.push_back(512);  // room for the libraries of any machine
    int written = 0;
    for (const long long mib : limitsMiB) {
        options.addressSpaceLimit = mib << 20;
        const testing::ChildResult r = testing::runChild(
            KAMIRO_CLI_PATH,
            {(dir / "photo.bmp").string(), "-o", (dir / "out.png").string(), "--force", "-q"},
            options);
        SCOPED_TRACE("limit " + std::to_string(mib) + " MiB: exit " + std::to_string(r.exitCode) +
                     ", " + r.err);
        ASSERT_NE(r.exitCode, 128 + SIGALRM) << "hangs";
        ASSERT_LT(r.exitCode, 128) << "ended by a signal";
        // The loader names the program, whose path may hold any word.
        std::string said = r.err;
        for (std::size_t at = said.find(KAMIRO_CLI_PATH); at != std::string::npos;
             at = said.find(KAMIRO_CLI_PATH)) {
            said.erase(at, std::string_view(KAMIRO_CLI_PATH).size());
        }
        EXPECT_EQ(said.find("hread"), std::string::npos);
        EXPECT_EQ(r.err.find("Resource temporarily unavailable"), std::string::npos);
        if (r.exitCode == 127) {
            EXPECT_NE(r.err.find("error while loading shared libraries"), std::string::npos);
        } else if (r.exitCode != 0) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("emory"), std::string::npos);
        }
        written += r.exitCode == 0 ? 1 : 0;
    }
    EXPECT_GT(written, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kamiro
