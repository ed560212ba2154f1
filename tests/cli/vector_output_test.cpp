// Vector results from the command line: the names and formats the options choose, the exact trace
// rendered back equal to the PNG result, tracing before softening, and the combinations refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "support/child_process.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;
using testing::runChild;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Soft gradients with a few blobs: a poster of several colours and curved borders.
Bitmap blobPicture() {
    Bitmap b(48, 36);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const int dx = x - 20;
            const int dy = y - 16;
            const bool blob = dx * dx + dy * dy < 120;
            storePixel(b.row(y) + 3 * x, blob ? rgb(230, 40, 30)
                                              : rgb(static_cast<std::uint8_t>(x * 5),
                                                    static_cast<std::uint8_t>(y * 7),
                                                    static_cast<std::uint8_t>(x < 24 ? 200 : 30)));
        }
    }
    return b;
}

class CliVector : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kamiro-cli-vector-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "src");
        picture_ = (dir_ / "photo.png").string();
        writePngFile(blobPicture(), picture_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    testing::ChildResult cli(std::vector<std::string> args) {
        return runChild(KAMIRO_CLI_PATH, args);
    }
    // The SVG rendered without antialiasing over magenta.
    Bitmap rendered(const fs::path& svg) {
        std::string text = readText(svg);
        text.insert(text.find("<svg ") + 5, "shape-rendering=\"crispEdges\" ");
        std::ofstream(dir_ / "crisp.svg") << text;
        const auto r = runChild(
            "/usr/bin/rsvg-convert",
            {"-b", "#ff00ff", "-o", (dir_ / "crisp.png").string(), (dir_ / "crisp.svg").string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Bitmap b = loadPicture((dir_ / "crisp.png").string());
        b.setPixelFormat(PixelFormat::pf24bit);
        return b;
    }

    fs::path dir_;
    std::string picture_;
};

TEST_F(CliVector, NamesAndOptionsChooseTheVectorFile) {
    const std::string out = (dir_ / "out").string();
    const struct {
        std::vector<std::string> args;
        const char* written;
        const char* start;
    } cases[] = {
        {{"--svg", picture_}, "photo-kamiro.svg", "<?xml"},
        {{"--pdf", picture_}, "photo-kamiro.pdf", "%PDF-"},
        {{picture_, "-o", out + ".SVG"}, "out.SVG", "<?xml"},
        {{picture_, "-o", out + ".pdf"}, "out.pdf", "%PDF-"},
        {{"--svg", picture_, "-o", out}, "out.svg", "<?xml"},
        {{"--pdf", picture_, "-o", out + ".svg"}, "out.svg", "<?xml"},  // the name decides
        {{"--svg", picture_, "-o", (dir_ / "sub").string() + "/"}, "sub/photo-kamiro.svg", "<?xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const auto r = cli(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readText(dir_ / c.written).rfind(c.start, 0), 0u);
        fs::remove(dir_ / c.written);
    }
    const auto piped = cli({"--svg", "-q", picture_, "-o", "-"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("<?xml", 0), 0u);
    EXPECT_NE(piped.out.find("</svg>\n"), std::string::npos);
}

TEST_F(CliVector, ExactTraceRendersAsThePngResultAndSmoothStaysCloseToIt) {
    // The photograph's line poster (black outlines on white) has more faces in each colour than
    // one path element takes, with holes the scan meets far below their outlines.
    const std::string photo = KAMIRO_SAMPLES_DIR "/coffee.png";
    const struct {
        std::string picture;
        std::vector<std::string> options;
        int smoothPercent;
    } cases[] = {
        {picture_, {"--colors", "8"}, 97},
        {picture_, {"--colors", "32"}, 97},
        {photo, {"--colors", "64", "--greyscale", "--solid-background"}, 96},
        {photo, {}, 98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture + " " + (c.options.empty() ? "" : c.options.front()));
        const auto run = [&](std::vector<std::string> extra, const fs::path& out) {
            std::vector<std::string> args = c.options;
            args.insert(args.end(), extra.begin(), extra.end());
            args.insert(args.end(), {"--force", c.picture, "-o", out.string()});
            return cli(args).exitCode;
        };
        ASSERT_EQ(run({}, dir_ / "p.png"), 0);
        Bitmap png = loadPicture((dir_ / "p.png").string());
        png.setPixelFormat(PixelFormat::pf24bit);
        ASSERT_EQ(run({"--trace", "exact", "--no-underlay"}, dir_ / "p.svg"), 0);
        const Bitmap exact = rendered(dir_ / "p.svg");
        ASSERT_EQ(exact.width(), png.width());
        for (int y = 0; y < png.height(); ++y) {
            ASSERT_TRUE(std::equal(png.row(y), png.row(y) + png.rowBytes(), exact.row(y)))
                << "row " << y;
        }
        ASSERT_EQ(run({"--no-underlay"}, dir_ / "s.svg"), 0);
        const Bitmap smooth = rendered(dir_ / "s.svg");
        int equal = 0;
        for (int y = 0; y < png.height(); ++y) {
            for (int x = 0; x < png.width(); ++x) {
                equal +=
                    std::equal(png.row(y) + 3 * x, png.row(y) + 3 * x + 3, smooth.row(y) + 3 * x);
            }
        }
        EXPECT_GE(equal, png.width() * png.height() * c.smoothPercent / 100);
    }
}

TEST_F(CliVector, AntialiasedPostersAreTracedBeforeSofteningAndTheCommandLineSaysSoOnce) {
    const std::string plain = (dir_ / "plain.svg").string();
    const std::string soft = (dir_ / "soft.svg").string();
    ASSERT_EQ(cli({"--colors", "8", picture_, "-o", plain}).exitCode, 0);
    const auto r = cli({"--colors", "8", "--antialias", picture_, "-o", soft});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readText(soft), readText(plain));
    const std::string note = "before --antialias softens it";
    ASSERT_NE(r.err.find(note), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(note), r.err.rfind(note));
    const auto quiet = cli({"-q", "--force", "--colors", "8", "--antialias", picture_, "-o", soft});
    EXPECT_EQ(quiet.err, "");
}

TEST_F(CliVector, PictureOnlyOptionsAndTwoVectorFormatsAreUsageErrors) {
    const std::vector<std::vector<std::string>> wrong = {
        {"--svg", "--bmp", picture_},           {"--pdf", "--palette", picture_},
        {"--palette", picture_, "-o", "x.svg"}, {"--bmp", picture_, "-o", "x.PDF"},
        {"--svg", "--pdf", picture_},           {"--svg", "--trace", "round", picture_},
        {"--svg", "--dpi", "0", picture_},
    };
    for (const auto& args : wrong) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << args[1];
        EXPECT_EQ(r.err.rfind("kamiro-cli: ", 0), 0u) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "photo-kamiro.svg"));
}

TEST_F(CliVector, BatchWritesVectorFilesAlikeInTurnAndAtOnce) {
    writePngFile(blobPicture(), (dir_ / "src" / "a.png").string());
    writeBmpFile(blobPicture(), (dir_ / "src" / "b.bmp").string());
    const auto inTurn =
        cli({"--svg", "--jobs", "1", "--batch", (dir_ / "src").string(), (dir_ / "one").string()});
    ASSERT_EQ(inTurn.exitCode, 0) << inTurn.err;
    const auto atOnce =
        cli({"--svg", "--jobs", "2", "--batch", (dir_ / "src").string(), (dir_ / "two").string()});
    ASSERT_EQ(atOnce.exitCode, 0) << atOnce.err;
    for (const char* name : {"a.svg", "b.svg"}) {
        EXPECT_EQ(readText(dir_ / "one" / name).rfind("<?xml", 0), 0u) << name;
        EXPECT_EQ(readText(dir_ / "one" / name), readText(dir_ / "two" / name)) << name;
    }
    EXPECT_NE(inTurn.out.find(" Saving a.svg ...\n"), std::string::npos) << inTurn.out;
}

}  // namespace
}  // namespace kamiro
