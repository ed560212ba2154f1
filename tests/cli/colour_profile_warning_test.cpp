// A colour profile kamiro-cli cannot use is named in one warning line on standard error, for a
// single picture and in a batch, and the picture is posterized as sRGB.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

// Builds small BMP files byte by byte and runs kamiro-cli on them to see how a profile it will not
// use is reported. put32 appends little-endian words, writeBmp assembles a file from them, and
// linesWith counts matching lines of the captured standard error. The runs share one folder and
// their order matters: the results of the first two are compared byte for byte, and the last
// writes over the first one's result.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// A 2 x 2 BMP with a version 5 header whose colour space is space ('LINK': a linked profile,
// its file name after the pixels; 'sRGB': none).
void writeBmp(const fs::path& path, std::uint32_t space) {
    const std::string linked = space == 0x4C494E4B ? "/etc/passwd" : "";
    std::vector<std::uint8_t> info;
    for (std::uint32_t v : {124u, 2u, 2u}) {
        put32(info, v);
    }
    info.insert(info.end(), {1, 0, 24, 0});
    // These 44 bytes follow the first 16, which puts space at offset 56 of the info header.
    for (std::uint32_t v : {0u, 16u, 2835u, 2835u, 0u, 0u, 0u, 0u, 0u, 0u, space}) {
        put32(info, v);
    }
    info.resize(108, 0);
    // The profile offset counts from the start of the info header, not of the file: 124 + 16 = 140
    // there is byte 154 of the file, just past the pixels.
    for (std::uint32_t v : {4u, 124u + 16u, static_cast<std::uint32_t>(linked.size()), 0u}) {
        put32(info, v);
    }
    // BMP rows are padded to a multiple of 4 bytes: 2 pixels x 3 bytes = 6, plus 2 zeros.
    const std::vector<std::uint8_t> pixels = {10, 200, 30, 250, 40, 60, 0, 0,
                                              90, 90,  90, 5,   5,  5,  0, 0};
    std::vector<std::uint8_t> file = {'B', 'M'};
    put32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size() + linked.size()));
    put32(file, 0);
    put32(file, 14 + 124);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.insert(file.end(), linked.begin(), linked.end());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // child process opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

int linesWith(const std::string& text, const std::string& part) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(CliColourProfiles, AnIgnoredProfileIsOneWarningLineAndThePictureReadsAsSrgb) {
    const fs::path dir =
        fs::temp_directory_path() / ("kamiro-cli-profiles-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "batch");
    writeBmp(dir / "linked.bmp", 0x4C494E4B);
    writeBmp(dir / "plain.bmp", 0x73524742);
    fs::copy_file(dir / "linked.bmp", dir / "batch" / "linked.bmp");
    testing::ChildOptions inDir;
    inDir.workingDir = dir.string();

    const auto single = testing::runChild(KAMIRO_CLI_PATH, {"linked.bmp"}, inDir);
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // The short text counts every such warning and the full text below matches one line, so
    // together they rule out a second, differently worded one.
    EXPECT_EQ(linesWith(single.err, "colour profile ignored"), 1) << single.err;
    EXPECT_EQ(linesWith(single.err,
                        "kamiro-cli: \"linked.bmp\": colour profile ignored (the file "
                        "names a profile elsewhere, which is not opened)"),
              1)
        << single.err;
    ASSERT_EQ(testing::runChild(KAMIRO_CLI_PATH, {"-q", "plain.bmp"}, inDir).exitCode, 0);
    // Both files hold the same pixels, so equal results show that the linked profile changed
    // nothing.
    EXPECT_EQ(testing::fileContents(dir / "linked-kamiro.png"),
              testing::fileContents(dir / "plain-kamiro.png"));

    const auto batch = testing::runChild(KAMIRO_CLI_PATH, {"--batch", "batch", "batch-out"}, inDir);
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(linesWith(batch.err, "colour profile ignored"), 1) << batch.err;

    // linked-kamiro.png is still there from the first run, hence --force.
    const auto quiet = testing::runChild(KAMIRO_CLI_PATH, {"-q", "--force", "linked.bmp"}, inDir);
    EXPECT_EQ(quiet.err, "");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kamiro
