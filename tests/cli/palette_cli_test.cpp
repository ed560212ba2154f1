/*
 * Runs kamiro-cli as a child process to test its palette options, from the help text and refused
 * arguments to the colours and bytes of the posters. The fixture gives each test its own folder
 * with a noisy picture and a GIMP palette of six inks. Results are judged in three ways: by the
 * set of colours read back from the poster, against the bytes the same pipeline produces inside
 * the test process, and by comparing a single run with a crowded batch.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "pipeline/run.h"
#include "support/child_process.h"
#include "support/files.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// child process can read it.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Broad soft fields with noise over them, tall enough to be split into row bands.
Bitmap fieldsPicture() {
    // The seed is fixed, so repeated runs of one build get the same noise.
    std::mt19937 rng(4);
    Bitmap b(160, 400);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const auto n = [&rng](int base) {
                // rng() % 31 - 15 shifts the base by -15 to 15. The clamp matters where the base
                // is near an end: 240 + 15 is just 255, but y / 2 or 200-odd values may change
                // later without wrapping round the byte.
                return static_cast<std::uint8_t>(
                    std::clamp(base + static_cast<int>(rng() % 31) - 15, 0, 255));
            };
            // Rows above 150 form a red field across the whole width; below it the left half is
            // green turning bluer downwards and the right half is cream. Each lies near one of the
            // inks Warm red, Teal and Cream.
            storePixel(b.row(y) + 3 * x, y < 150  ? rgb(n(200), n(40 + x / 2), n(30))
                                         : x < 80 ? rgb(n(20), n(120), n(y / 2))
                                                  : rgb(n(240), n(230), n(200)));
        }
    }
    return b;
}

// A std::set keeps the colours sorted and free of duplicates, so results can be compared directly
// or handed to std::includes.
std::set<RgbValue> coloursOf(const Bitmap& b) {
    std::set<RgbValue> colours;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            colours.insert(pixelValue(b.row(y) + 3 * x));
        }
    }
    return colours;
}

class PaletteCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("kamiro-palette-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "in");
        picture_ = (dir_ / "in" / "photo.png").string();
        writePngFile(fieldsPicture(), picture_);
        inks_ = (dir_ / "inks.gpl").string();
        // Black and Magenta are far from the picture's fields, so a count of 3 has inks to leave
        // out.
        writeText(inks_,
                  "GIMP Palette\n0 0 0 Black\n255 255 255 Paper\n210 40 30 Warm red\n"
                  "20 120 100 Teal\n240 230 200 Cream\n255 0 255 Magenta\n");
    }
    void TearDown() override { fs::remove_all(dir_); }

    testing::ChildResult cli(std::vector<std::string> args) {
        return testing::runChild(KAMIRO_CLI_PATH, args);
    }

    // What the run in this process writes for the same picture and settings.
    std::string expectedPng(const RunSettings& settings) {
        RunObjects objects;
        objects.reducerImage = std::make_unique<IndexedImage>();
        objects.loadedBitmap = loadPicture(picture_);
        // The run writes into this copy, while the loaded picture stays in objects as its source.
        Bitmap view = objects.loadedBitmap.clone();
        RunObserver quiet;
        posterizeIntoView(objects, view, settings, quiet);
        const auto bytes = encodePng(view);
        return std::string(bytes.begin(), bytes.end());
    }

    // The poster of the options from the picture alone (every core at one picture) and from a
    // batch that runs more pictures than there are cores at once (one core a picture).
    std::pair<std::string, std::string> onAllCoresAndOnOne(std::vector<std::string> options) {
        // Each run appends its own arguments to a copy, so both start from the same options.
        // single.png is still there from the previous set when a test calls this in a loop.
        auto single = options;
        single.insert(single.end(), {"--force", picture_, "-o", (dir_ / "single.png").string()});
        const auto r1 = cli(single);
        EXPECT_EQ(r1.exitCode, 0) << r1.err;
        // With photo.png itself the batch holds 41 pictures, and --jobs 1000 sets no lower limit
        // on how many run together.
        for (int i = 0; i < 40; ++i) {
            fs::copy_file(picture_, dir_ / "in" / ("copy" + std::to_string(i) + ".png"));
        }
        auto batch = options;
        batch.insert(batch.end(), {"--jobs", "1000", "--batch", (dir_ / "in").string(),
                                   (dir_ / "out").string()});
        const auto r2 = cli(batch);
        EXPECT_EQ(r2.exitCode, 0) << r2.err;
        // Just the poster of photo.png is taken from the batch; the copies are there to keep the
        // other cores busy.
        return {testing::fileContents(dir_ / "single.png"),
                testing::fileContents(dir_ / "out" / "photo.png")};
    }

    fs::path dir_;
    std::string picture_;
    std::string inks_;
};

TEST_F(PaletteCli, HelpNamesThePaletteOptions) {
    const auto help = cli({"--help"});
    for (const char* option : {"--best-colors", "--colors-from FILE", "--keep-color RRGGBB"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

TEST_F(PaletteCli, AnUnreadablePaletteIsOneLineAndExitTwoWithNothingWritten) {
    writeText(dir_ / "bad.gpl", "GIMP Palette\n1 2 3\n256 0 0 Too bright\n");
    writeText(dir_ / "empty.txt", "");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(dir_ / "missing.gpl").string(), "No such file or directory"},
        {(dir_ / "bad.gpl").string(), "line 3: bad number \"256\" (a channel is 0 to 255)"},
        {(dir_ / "empty.txt").string(), "the file is empty"},
    };
    const fs::path out = dir_ / "poster.png";
    for (const auto& [file, reason] : cases) {
        const auto r = cli({"--colors-from", file, picture_, "-o", out.string()});
        EXPECT_EQ(r.exitCode, 2);
        // Comparing the whole of standard error, newline included, also proves that nothing else
        // was printed.
        EXPECT_EQ(r.err, "kamiro-cli: Cannot read palette \"" + file + "\": " + reason + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(PaletteCli, ClashesAndBadValuesAreExplained) {
    // The fixture creates no x.png: each expected message is about the options, not about a
    // picture that cannot be read.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--best-colors", "--colors-from", inks_, "x.png"},
         "--best-colors makes a palette of computed colours; --colors-from takes the file's "
         "colours"},
        {{"--keep-color", "FFFFFF", "--colors-from", inks_, "x.png"},
         "--keep-color makes a palette of computed colours; --colors-from takes the file's "
         "colours"},
        {{"--greyscale", "--colors-from", inks_, "x.png"},
         "--greyscale would turn the colours of --colors-from into greys"},
        {{"--keep-color", "FFFFFF", "--colors", "4", "x.png"},
         "--keep-color puts colours into a computed palette, and 2 or 4 colours have fixed ones"},
        {{"--keep-color", "12345G", "x.png"},
         "--keep-color must be a colour written as RRGGBB in hex (such as FFFFFF), not "
         "\"12345G\""},
        {{"--colors", "0", "--colors-from", inks_, "x.png"},
         "--colors must be a whole number from 1 to 256 with --colors-from, not \"0\""},
        {{"--colors", "5", "x.png"}, "--colors must be 2, 4, 8, 16, 32, 64, 128 or 256, not \"5\""},
    };
    for (const auto& [args, message] : cases) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, "kamiro-cli: " + message + "\nRun with --help for more information.\n");
    }
}

TEST_F(PaletteCli, FileColoursAreTheOnlyColoursAndTheCountChoosesAmongThem) {
    const fs::path all = dir_ / "all.png";
    auto r = cli({"--no-outline", "--colors-from", inks_, picture_, "-o", all.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::set<RgbValue> used = coloursOf(loadPicture(all.string()));
    const std::set<RgbValue> inks = {
        kBlack, kWhite, rgb(210, 40, 30), rgb(20, 120, 100), rgb(240, 230, 200), rgb(255, 0, 255)};
    // std::includes needs both ranges sorted, which the sets provide. It allows unused inks, so
    // this checks that no foreign colour appears, not that all six are used.
    EXPECT_TRUE(std::includes(inks.begin(), inks.end(), used.begin(), used.end()));
    // Three fields, three inks: the count picks the three that match them.
    const fs::path three = dir_ / "three.png";
    // Outlines are off because their black would add a fourth colour to the exact set expected
    // below.
    r = cli(
        {"--no-outline", "--colors", "3", "--colors-from", inks_, picture_, "-o", three.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(coloursOf(loadPicture(three.string())),
              (std::set<RgbValue>{rgb(210, 40, 30), rgb(20, 120, 100), rgb(240, 230, 200)}));
}

TEST_F(PaletteCli, WritesWhatTheRunWithTheSameSettingsMakes) {
    // These settings must mirror the command line below option by option; whatever is not named
    // there stays at its default on both sides.
    RunSettings best;
    best.colors = 16;
    best.palette.best = true;
    best.palette.keptColours = {kWhite};
    auto r = cli({"--colors", "16", "--best-colors", "--keep-color", "FFFFFF", picture_, "-o",
                  (dir_ / "best.png").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::fileContents(dir_ / "best.png"), expectedPng(best));
}

TEST_F(PaletteCli, SameBytesOnOneCoreAndOnMany) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--colors", "32", "--best-colors"},
          std::vector<std::string>{"--colors", "8", "--keep-color", "000000"},
          std::vector<std::string>{"--colors", "2", "--colors-from", inks_}}) {
        SCOPED_TRACE(::testing::PrintToString(options));
        const auto [many, one] = onAllCoresAndOnOne(options);
        EXPECT_FALSE(many.empty());
        // EXPECT_TRUE on the comparison keeps a failure from printing two whole PNG files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(many == one);
        // fs::copy_file throws when its target exists, so the copies must go before the next set
        // of options makes them again. photo.png stays, as it is the source of them all.
        fs::remove_all(dir_ / "out");
        for (int i = 0; i < 40; ++i) {
            fs::remove(dir_ / "in" / ("copy" + std::to_string(i) + ".png"));
        }
    }
}

}  // namespace
}  // namespace kamiro
