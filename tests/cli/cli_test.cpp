#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "pipeline/run.h"
#include "support/child_process.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;
using testing::runChild;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A small picture with areas, edges and a few stray pixels.
Bitmap testPicture() {
    Bitmap b(40, 30);
    for (int y = 0; y < b.height(); ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < b.width(); ++x) {
            const bool stray = (x * 7 + y * 3) % 37 == 0;
            storePixel(row + 3 * x, stray
                                        ? rgb(250, 10, 10)
                                        : rgb(static_cast<std::uint8_t>(x * 6),
                                              static_cast<std::uint8_t>(y * 8), x < 20 ? 200 : 40));
        }
    }
    return b;
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kamiro-cli-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        picture_ = (dir_ / "photo.png").string();
        writePngFile(testPicture(), picture_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    testing::ChildResult cli(std::vector<std::string> args, const std::string& in = "/dev/null") {
        return runChild(KAMIRO_CLI_PATH, args, in);
    }

    // What the window's run writes for the same picture and settings.
    std::string expectedPng(RunSettings settings) {
        RunObjects objects;
        objects.reducerImage = std::make_unique<IndexedImage>();
        objects.loadedBitmap = loadPicture(picture_);
        Bitmap view = objects.loadedBitmap.clone();
        FixedRunHost host(settings);
        posterize(objects, view, host, picture_);
        const auto bytes = encodePng(view);
        return std::string(bytes.begin(), bytes.end());
    }

    fs::path dir_;
    std::string picture_;
};

TEST_F(Cli, WrongUsageExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--colors", "3", "x.png"},
        {"--mosaic", "1", "x.png"},
        {"--mosaic", "100", "x.png"},
        {"--outline-color", "12345G", "x.png"},
        {"a.png", "b.png", "-o", "c.png"},
        {"x.png", "--batch", "dir"},
        {"--no-such-option", "x.png"},
    };
    for (const auto& args : cases) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(Cli, HelpExplainsEveryOptionAndVersionAnswers) {
    const auto help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--colors", "--greyscale", "--keep-isolated-pixels", "--solid-background", "--mosaic",
          "--no-outline", "--antialias", "--outline-color", "--background-color", "--bmp",
          "--force", "--batch", "--quiet", "Examples:"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const auto version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("kamiro-cli 1.05"), std::string::npos);
}

TEST_F(Cli, DefaultRunWritesTheWindowsFileBesideThePicture) {
    const auto r = cli({picture_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path result = dir_ / "photo-kamiro.png";
    EXPECT_EQ(readFile(result), expectedPng(RunSettings{}));
    EXPECT_EQ(r.out.rfind(" photo.png: Processing time: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" Pixels removed.\n"), std::string::npos);
}

// The command line lets the run reuse its picture's memory for the view; a PNG's transparency
// mark must still reach the file.
TEST_F(Cli, TransparencyMarkOfAPngReachesTheResult) {
    Bitmap picture = testPicture();
    picture.setTransparent(true, rgb(250, 10, 10));
    writePngFile(picture, picture_);
    const auto r = cli({picture_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string written = readFile(dir_ / "photo-kamiro.png");
    EXPECT_EQ(written, expectedPng(RunSettings{}));
    EXPECT_NE(written.find("tRNS"), std::string::npos);
}

TEST_F(Cli, OptionsMapToTheWindowsSettings) {
    RunSettings s;
    s.colors = 8;
    s.greyscaleChecked = false;  // Solid Background unchecks Greyscale
    s.solidBackground = true;
    s.mosaic = true;
    s.tileSize = 3;
    s.antialias = true;
    s.removeIsolatedPixels = false;
    s.outlineColor = rgb(0x12, 0x34, 0x56);
    s.backgroundColor = rgb(0xAB, 0xCD, 0xEF);
    const auto r = cli({"--colors", "8", "--greyscale", "--solid-background", "--mosaic", "3",
                        "--antialias", "--keep-isolated-pixels", "--outline-color", "123456",
                        "--background-color", "abcdef", picture_, "-o", (dir_ / "out").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir_ / "out.png"), expectedPng(s));
    EXPECT_NE(r.out.find(" ms,  0 Pixels removed."), std::string::npos) << r.out;
}

TEST_F(Cli, GreyscaleHasNoEffectWithFourColours) {
    ASSERT_EQ(
        cli({"--colors", "4", "--greyscale", picture_, "-o", (dir_ / "a.png").string()}).exitCode,
        0);
    ASSERT_EQ(cli({"--colors", "4", picture_, "-o", (dir_ / "b.png").string()}).exitCode, 0);
    EXPECT_EQ(readFile(dir_ / "a.png"), readFile(dir_ / "b.png"));
}

TEST_F(Cli, SaveExtensionRulesAndBmp) {
    ASSERT_EQ(cli({picture_, "-o", (dir_ / "x.PNG").string()}).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir_ / "x.PNG"));
    ASSERT_EQ(cli({picture_, "-o", (dir_ / "y.jpg").string()}).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir_ / "y.jpg.png"));
    ASSERT_EQ(cli({"--bmp", picture_}).exitCode, 0);
    const std::string bmp = readFile(dir_ / "photo-kamiro.bmp");
    EXPECT_EQ(bmp.substr(0, 2), "BM");
}

TEST_F(Cli, ExistingResultIsKeptWithoutForce) {
    const fs::path result = dir_ / "photo-kamiro.png";
    std::ofstream(result) << "precious";
    const auto r = cli({picture_});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos);
    EXPECT_EQ(readFile(result), "precious");
    EXPECT_EQ(cli({"--force", picture_}).exitCode, 0);
    EXPECT_NE(readFile(result), "precious");
}

TEST_F(Cli, UnreadablePictureNamesTheFile) {
    const fs::path broken = dir_ / "broken.jpg";
    std::ofstream(broken) << "not a picture at all";
    const auto r = cli({broken.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("broken.jpg"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "broken-kamiro.png"));
    EXPECT_EQ(cli({(dir_ / "missing.png").string()}).exitCode, 1);
}

TEST_F(Cli, StandardInputAndOutput) {
    const auto r = cli({"-", "-o", "-", "--quiet"}, picture_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expectedPng(RunSettings{}));
    EXPECT_TRUE(r.err.empty());
}

TEST_F(Cli, QuietPrintsNothing) {
    const auto r = cli({"--quiet", picture_});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty());
}

class CliBatch : public Cli {
  protected:
    void SetUp() override {
        Cli::SetUp();
        source_ = dir_ / "src";
        fs::create_directories(source_ / "sub");
        writePngFile(testPicture(), (source_ / "a.png").string());
        writeBmpFile(testPicture(), (source_ / "b.BMP").string());
        writePngFile(testPicture(), (source_ / "sub" / "c.png").string());
        std::ofstream(source_ / "notes.txt") << "skip me";
        std::ofstream(source_ / "c.jpeg") << "skip me too";
    }
    fs::path source_;
};

TEST_F(CliBatch, WritesAcceptedFilesAndReports) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const auto r = cli({"--batch", source_.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / "a.png"));
    EXPECT_TRUE(fs::exists(out / "b.png"));
    EXPECT_FALSE(fs::exists(out / "c.png"));  // subfolders are not entered
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    EXPECT_NE(r.out.find(" Saving a.png ...\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Done. Files saved succesfully to " + out.string() + "\n"),
              std::string::npos);
    EXPECT_NE(r.out.find(" 2 written, 2 skipped, 0 failed."), std::string::npos) << r.out;
}

TEST_F(CliBatch, SameFolderGoesToANewSubfolder) {
    const auto r = cli({"--batch", source_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int subfolders = 0;
    for (const auto& e : fs::directory_iterator(source_)) {
        if (e.path().filename().string().rfind("kamiro_output.", 0) == 0) {
            ++subfolders;
            EXPECT_TRUE(fs::exists(e.path() / "a.png"));
        }
    }
    EXPECT_EQ(subfolders, 1);
}

TEST_F(CliBatch, RefusesToReplaceExistingResultsWithoutForce) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    std::ofstream(out / "b.png") << "precious";
    const auto r = cli({"--batch", source_.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find((out / "b.png").string()), std::string::npos) << r.err;
    EXPECT_EQ(readFile(out / "b.png"), "precious");
    EXPECT_FALSE(fs::exists(out / "a.png"));
    EXPECT_EQ(cli({"--force", "--batch", source_.string(), out.string()}).exitCode, 0);
    EXPECT_NE(readFile(out / "b.png"), "precious");
}

TEST_F(CliBatch, AnUnreadableFileEndsTheBatchNamingIt) {
    std::ofstream(source_ / "zz.gif") << "GIF89a broken";
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const auto r = cli({"--batch", source_.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("zz.gif"), std::string::npos) << r.err;
}

// Several pictures at once must leave the files and texts of one at a time.
class CliBatchJobs : public CliBatch {
  protected:
    // The texts with the milliseconds taken out.
    static std::string withoutTimes(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t at = text.find("Processing time: ", i);
            if (at == std::string::npos) {
                out += text.substr(i);
                break;
            }
            const std::size_t ms = text.find(" ms", at);
            out += text.substr(i, at - i) + "Processing time: N";
            i = ms;
        }
        return out;
    }

    testing::ChildResult batchInto(const std::string& name, const std::string& jobs) {
        const fs::path out = dir_ / name;
        fs::create_directories(out);
        return cli({"--force", "--jobs", jobs, "--batch", source_.string(), out.string()});
    }

    void expectSameFolders(const std::string& a, const std::string& b) {
        for (const auto& e : fs::directory_iterator(dir_ / a)) {
            const fs::path other = dir_ / b / e.path().filename();
            ASSERT_TRUE(fs::exists(other)) << other;
            EXPECT_EQ(readFile(e.path()), readFile(other)) << other;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / a), fs::directory_iterator()),
                  std::distance(fs::directory_iterator(dir_ / b), fs::directory_iterator()));
    }

    void addPictures() {
        // b.BMP and b.png both become b.png; their pictures differ, so the file shows which won.
        Bitmap other = testPicture();
        for (int y = 0; y < other.height(); ++y) {
            std::uint8_t* row = other.row(y);
            for (int x = 0; x < other.width(); ++x) {
                row[3 * x] = static_cast<std::uint8_t>(255 - row[3 * x]);
            }
        }
        writePngFile(other, (source_ / "b.png").string());
        const Bitmap picture = testPicture();
        for (const char* name : {"d.png", "e.png", "f.png", "g.png"}) {
            writePngFile(name[0] == 'e' ? other : picture, (source_ / name).string());
        }
    }
};

TEST_F(CliBatchJobs, FilesAndTextsEqualThoseOfOneAtATime) {
    addPictures();
    const auto one = batchInto("one", "1");
    const auto three = batchInto("three", "3");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(three.exitCode, 0) << three.err;
    expectSameFolders("one", "three");
    const std::string oneTexts = withoutTimes(one.out);
    std::string threeTexts = withoutTimes(three.out);
    const std::string oneDir = (dir_ / "one").string();
    threeTexts.replace(threeTexts.find((dir_ / "three").string()), (dir_ / "three").string().size(),
                       oneDir);
    EXPECT_EQ(oneTexts, threeTexts);
    EXPECT_NE(one.out.find(" 7 written, 2 skipped, 0 failed."), std::string::npos) << one.out;
}

TEST_F(CliBatchJobs, AFailureStopsAtTheSameFileWithTheSameFilesWritten) {
    addPictures();
    std::ofstream(source_ / "c.gif") << "GIF89a broken";
    const auto one = batchInto("one", "1");
    const auto four = batchInto("four", "4");
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(four.exitCode, 1);
    expectSameFolders("one", "four");
    EXPECT_EQ(one.err, four.err);
    EXPECT_EQ(withoutTimes(one.out), withoutTimes(four.out));
}

TEST_F(CliBatchJobs, JobsMustBePositive) {
    EXPECT_EQ(cli({"--jobs", "0", "--batch", source_.string()}).exitCode, 2);
    EXPECT_NE(cli({"--help"}).out.find("--jobs"), std::string::npos);
}

}  // namespace
}  // namespace kamiro

namespace kamiro {
namespace {

// --palette: indexed PNG files with the pixels of the default ones; too many colours give the
// default file itself and a note on standard error.
class CliPalette : public CliBatchJobs {
  protected:
    static char colourTypeOf(const std::string& png) { return png.at(25); }

    void expectSamePixels(const std::string& indexedPng, const std::string& truecolourPng) {
        const auto bytes = [](const std::string& s) {
            return std::vector<std::uint8_t>(s.begin(), s.end());
        };
        const Bitmap a = loadPictureFromMemory(bytes(indexedPng), "a.png");
        const Bitmap b = loadPictureFromMemory(bytes(truecolourPng), "b.png");
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        for (int y = 0; y < a.height(); ++y) {
            EXPECT_TRUE(std::equal(a.row(y), a.row(y) + 3 * a.width(), b.row(y))) << "row " << y;
        }
        EXPECT_EQ(a.transparent(), b.transparent());
    }
};

TEST_F(CliPalette, SinglePictureIsIndexedWithTheDefaultPixels) {
    const auto r = cli({"--palette", picture_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const std::string written = readFile(dir_ / "photo-kamiro.png");
    EXPECT_EQ(colourTypeOf(written), 3);
    expectSamePixels(written, expectedPng(RunSettings{}));

    const auto piped = cli({"--palette", "-", "-o", "-", "--quiet"}, picture_);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, written);
}

TEST_F(CliPalette, TooManyColoursGiveTheDefaultFileAndANote) {
    RunSettings soft;
    soft.antialias = true;
    const auto r = cli({"--palette", "--antialias", picture_, "-o", (dir_ / "soft").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir_ / "soft.png"), expectedPng(soft));
    EXPECT_EQ(r.err, "kamiro-cli: " + (dir_ / "soft.png").string() +
                         ": more than 256 colours; written as a truecolour PNG\n");
    const auto quiet = cli({"--quiet", "--force", "--palette", "--antialias", picture_});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
}

TEST_F(CliPalette, ExcludesBmp) {
    const auto r = cli({"--palette", "--bmp", picture_});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--palette"), std::string::npos) << r.err;
}

TEST_F(CliPalette, BatchWritesIndexedFilesAlikeInTurnAndAtOnce) {
    addPictures();
    for (const char* jobs : {"1", "3"}) {
        const fs::path out = dir_ / (std::string("palette") + jobs);
        fs::create_directories(out);
        const auto r =
            cli({"--palette", "--jobs", jobs, "--batch", source_.string(), out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    expectSameFolders("palette1", "palette3");
    ASSERT_EQ(batchInto("default", "1").exitCode, 0);
    for (const auto& e : fs::directory_iterator(dir_ / "palette1")) {
        SCOPED_TRACE(e.path().string());
        const std::string indexed = readFile(e.path());
        EXPECT_EQ(colourTypeOf(indexed), 3);
        expectSamePixels(indexed, readFile(dir_ / "default" / e.path().filename()));
    }
}

TEST_F(CliPalette, BatchNotesEachTruecolourFileInOrder) {
    for (const char* jobs : {"1", "2"}) {
        const fs::path out = dir_ / (std::string("soft") + jobs);
        fs::create_directories(out);
        const auto r = cli({"--palette", "--antialias", "--jobs", jobs, "--batch", source_.string(),
                            out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string note = ": more than 256 colours; written as a truecolour PNG\n";
        EXPECT_EQ(r.err, "kamiro-cli: " + (out / "a.png").string() + note +
                             "kamiro-cli: " + (out / "b.png").string() + note);
        EXPECT_EQ(colourTypeOf(readFile(out / "a.png")), 2);
    }
}

}  // namespace
}  // namespace kamiro
