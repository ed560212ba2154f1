// Vector results from the command line: the names and formats the options choose, the exact trace
// rendered back equal to the PNG result, tracing before softening, separations, and the
// combinations refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "support/child_process.h"
#include "support/files.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;
using testing::runChild;

// Soft gradients with a few blobs: a poster of several colours and curved borders.
Bitmap blobPicture() {
    // The size keeps x * 5 at or below 235 and y * 7 at or below 245, so the casts to a byte never
    // wrap. A larger picture would wrap and gain hard edges where the gradients are meant to be
    // smooth.
    Bitmap b(48, 36);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const int dx = x - 20;
            const int dy = y - 16;
            const bool blob = dx * dx + dy * dy < 120;
            // The squared radius of 120 gives a red disc just under 11 pixels in radius round (20,
            // 16). Outside it blue drops from 200 to 30 at x = 24, which adds one straight
            // vertical border to the curved one.
            storePixel(b.row(y) + 3 * x, blob ? rgb(230, 40, 30)
                                              : rgb(static_cast<std::uint8_t>(x * 5),
                                                    static_cast<std::uint8_t>(y * 7),
                                                    static_cast<std::uint8_t>(x < 24 ? 200 : 30)));
        }
    }
    return b;
}

// Gives each test a scratch directory holding a small picture, and helpers to run the command line
// on it and to turn an SVG back into pixels. The process id and the test name in the path keep
// tests that run at the same time out of each other's files.
class CliVector : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kamiro-cli-vector-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended early may have left under the same process id. The src
        // directory starts empty, and photo.png stays outside it so that a batch over src does not
        // pick it up.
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
        // The attribute goes straight after the five characters of the opening tag. Shapes inherit
        // shape-rendering from the root element, so their edges come out as whole pixels without
        // blended colours, which an exact comparison needs.
        std::string text = testing::fileContents(svg);
        text.insert(text.find("<svg ") + 5, "shape-rendering=\"crispEdges\" ");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the converter opens the file. A named stream would still be open here and could
        // leave the file incomplete.
        std::ofstream(dir_ / "crisp.svg") << text;
        // A pixel no shape covers shows the magenta background, so a gap between traced faces
        // appears as a difference from the PNG instead of passing for white paper.
        const auto r = runChild(
            "/usr/bin/rsvg-convert",
            {"-b", "#ff00ff", "-o", (dir_ / "crisp.png").string(), (dir_ / "crisp.svg").string()});
        // A fatal ASSERT only compiles in a function returning void, so a failed conversion is
        // recorded here and the function carries on.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Bitmap b = loadPicture((dir_ / "crisp.png").string());
        // The callers compare three bytes per pixel, so whatever format the loaded file has is
        // brought to 24 bits first.
        b.setPixelFormat(PixelFormat::pf24bit);
        return b;
    }

    fs::path dir_;
    std::string picture_;
};

TEST_F(CliVector, NamesAndOptionsChooseTheVectorFile) {
    const std::string out = (dir_ / "out").string();
    // The field written is the expected path relative to the test's directory, and start is how
    // the file must begin. Upper-case .SVG is recognised and kept in the name, a name without an
    // extension gains one, and a trailing slash means a directory, which the run itself has to
    // create.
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
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(testing::fileContents(dir_ / c.written).rfind(c.start, 0), 0u);
        // Two of the cases write out.svg. Removing the result makes sure the second one is judged
        // by its own file and does not meet an existing one.
        fs::remove(dir_ / c.written);
    }
    // With -o - the SVG goes to standard output, so the first bytes there must already be the XML
    // declaration; a progress line in front would spoil the document.
    const auto piped = cli({"--svg", "-q", picture_, "-o", "-"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("<?xml", 0), 0u);
    EXPECT_NE(piped.out.find("</svg>\n"), std::string::npos);
}

TEST_F(CliVector, ExactTraceRendersAsThePngResultAndSmoothStaysCloseToIt) {
    // The photograph's line poster (black outlines on white) has more faces in each colour than
    // one path element takes, with holes the scan meets far below their outlines.
    const std::string photo = KAMIRO_SAMPLES_DIR "/coffee.png";
    // The last field is the least share of pixels, in percent, that the smooth trace must have in
    // common with the PNG. The exact trace gets no such allowance.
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
        // Runs the case's own options plus the extra ones, so that the PNG and both traces come
        // from the same settings. The file names repeat from case to case, hence --force.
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
        // The row comparison below reads png.rowBytes() bytes from both pictures, so the widths
        // have to agree before it starts.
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
                // A pixel counts only when its three channels are equal; the comparison adds 1 or
                // 0.
                equal +=
                    std::equal(png.row(y) + 3 * x, png.row(y) + 3 * x + 3, smooth.row(y) + 3 * x);
            }
        }
        // The limit is worked out in whole numbers. For the 48 x 36 picture at 97 percent it is
        // 1728 * 97 / 100 = 1676, so up to 52 pixels may differ along smoothed borders.
        EXPECT_GE(equal, png.width() * png.height() * c.smoothPercent / 100);
    }
}

TEST_F(CliVector, AntialiasedPostersAreTracedBeforeSofteningAndTheCommandLineSaysSoOnce) {
    const std::string plain = (dir_ / "plain.svg").string();
    const std::string soft = (dir_ / "soft.svg").string();
    ASSERT_EQ(cli({"--colors", "8", picture_, "-o", plain}).exitCode, 0);
    const auto r = cli({"--colors", "8", "--antialias", picture_, "-o", soft});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The two runs differ only in --antialias and in the output name, so byte equality also means
    // that neither finds its way into the SVG.
    EXPECT_EQ(testing::fileContents(soft), testing::fileContents(plain));
    const std::string note = "before --antialias softens it";
    // This has to come before the next check: if the note were missing, both searches would return
    // npos and compare equal.
    ASSERT_NE(r.err.find(note), std::string::npos) << r.err;
    // The first and the last occurrence are at the same place, so the note appears exactly once.
    EXPECT_EQ(r.err.find(note), r.err.rfind(note));
    // The file soft.svg exists from the run before, so --force is needed to get past that and show
    // that -q silences the note.
    const auto quiet = cli({"-q", "--force", "--colors", "8", "--antialias", picture_, "-o", soft});
    EXPECT_EQ(quiet.err, "");
}

TEST_F(CliVector, PictureOnlyOptionsAndTwoVectorFormatsAreUsageErrors) {
    // A picture-only option is refused whether the vector format comes from an option or from the
    // -o name, including an upper-case .PDF. The last two rows give vector options values they do
    // not accept.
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
    // The --svg rows would have used this default name, so its absence shows they were refused
    // before writing.
    EXPECT_FALSE(fs::exists(dir_ / "photo-kamiro.svg"));
}

TEST_F(CliVector, BatchWritesVectorFilesAlikeInTurnAndAtOnce) {
    // The same pixels are stored once as PNG and once as BMP, under different base names so that
    // the two results do not collide.
    writePngFile(blobPicture(), (dir_ / "src" / "a.png").string());
    writeBmpFile(blobPicture(), (dir_ / "src" / "b.bmp").string());
    const auto inTurn =
        cli({"--svg", "--jobs", "1", "--batch", (dir_ / "src").string(), (dir_ / "one").string()});
    ASSERT_EQ(inTurn.exitCode, 0) << inTurn.err;
    const auto atOnce =
        cli({"--svg", "--jobs", "2", "--batch", (dir_ / "src").string(), (dir_ / "two").string()});
    ASSERT_EQ(atOnce.exitCode, 0) << atOnce.err;
    for (const char* name : {"a.svg", "b.svg"}) {
        // Without this check two empty files would satisfy the comparison that follows.
        EXPECT_EQ(testing::fileContents(dir_ / "one" / name).rfind("<?xml", 0), 0u) << name;
        EXPECT_EQ(testing::fileContents(dir_ / "one" / name),
                  testing::fileContents(dir_ / "two" / name))
            << name;
    }
    EXPECT_NE(inTurn.out.find(" Saving a.svg ...\n"), std::string::npos) << inTurn.out;
}

}  // namespace
}  // namespace kamiro

namespace kamiro {
namespace {

TEST_F(CliVector, SeparationsWriteAProofAndAPlatePerColour) {
    const std::string pdf = (dir_ / "poster.pdf").string();
    ASSERT_EQ(cli({"-q", "--colors", "8", "--separations", "--trap", "1.5", picture_, "-o", pdf})
                  .exitCode,
              0);
    const auto info = runChild("/usr/bin/pdfinfo", {pdf});
    // The label is six characters long, and stoi skips the blanks between it and the number.
    const std::size_t at = info.out.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info.out;
    const int pages = std::stoi(info.out.substr(at + 6));
    // A proof and at least two plates. The proof takes one page, so the number of plates is pages
    // - 1 from here on.
    EXPECT_GE(pages, 3);
    // Limits the text to the last page, which must carry the highest plate number. With 9 pages
    // the line sought reads ", plate 8 of 8 - poster.pdf - 48 x 36 px".
    const auto last = runChild(
        "/usr/bin/pdftotext", {"-f", std::to_string(pages), "-l", std::to_string(pages), pdf, "-"});
    const std::string line = ", plate " + std::to_string(pages - 1) + " of " +
                             std::to_string(pages - 1) + " - poster.pdf - 48 x 36 px";
    EXPECT_NE(last.out.find(line), std::string::npos) << last.out;

    const std::string svg = (dir_ / "poster.svg").string();
    ASSERT_EQ(cli({"-q", "--colors", "8", "--separations", picture_, "-o", svg}).exitCode, 0);
    std::vector<std::string> plates;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        // The hyphen leaves out poster.pdf and the proof poster.svg, which lie in the same
        // directory.
        if (name.rfind("poster-", 0) == 0) {
            plates.push_back(name);
        }
    }
    // Directory order is unspecified. Sorting as text gives plate order as long as the numbers
    // have one digit; poster-10- would come before poster-2-.
    std::sort(plates.begin(), plates.end());
    // A plate per colour, as the PDF has a page for each, named by place and #RRGGBB.
    ASSERT_EQ(static_cast<int>(plates.size()), pages - 1);
    for (std::size_t i = 0; i < plates.size(); ++i) {
        const std::string prefix = "poster-" + std::to_string(i + 1) + "-";
        EXPECT_EQ(plates[i].rfind(prefix, 0), 0u) << plates[i];
        // After the prefix come six hex digits without the # and the four characters of .svg, as
        // in poster-1-FFFFFF.svg.
        EXPECT_EQ(plates[i].size(), prefix.size() + 6 + 4) << plates[i];
        EXPECT_NE(testing::fileContents(dir_ / plates[i]).find("<g id=\"marks\""),
                  std::string::npos);
    }
    EXPECT_NE(testing::fileContents(svg).find("Proof, " + std::to_string(pages - 1) + " colours"),
              std::string::npos);
    // A plate of an earlier set stops a run as the result itself does, unless --force.
    fs::remove(svg);
    const auto again = cli({"-q", "--colors", "8", "--separations", picture_, "-o", svg});
    EXPECT_NE(again.exitCode, 0);
    const std::string named = (dir_ / "poster-").string();
    EXPECT_EQ(again.err.rfind("kamiro-cli: " + named, 0), 0u) << again.err;
    EXPECT_NE(again.err.find(".svg exists; use --force to replace it"), std::string::npos)
        << again.err;
    // The proof was removed above, so its absence shows that the plates were checked before
    // anything was written in its place.
    EXPECT_FALSE(fs::exists(svg));
    EXPECT_EQ(
        cli({"-q", "--force", "--colors", "8", "--separations", picture_, "-o", svg}).exitCode, 0);
    EXPECT_TRUE(fs::exists(svg));
}

TEST_F(CliVector, SeparationPlatesCarryThePaletteFilesNames) {
    // Covers the forms a line may take: with or without #, with or without a name, and names
    // holding spaces, a slash or a letter outside ASCII.
    std::ofstream(dir_ / "inks.txt") << "#E02020 Warm Red / 2\nFFFFFF\n1F3A93 Blå\n";
    const std::string svg = (dir_ / "inks.svg").string();
    ASSERT_EQ(cli({"-q", "--no-outline", "--colors-from", (dir_ / "inks.txt").string(),
                   "--separations", picture_, "-o", svg})
                  .exitCode,
              0);
    // Lightest first: white (unnamed), red, blue.
    EXPECT_TRUE(fs::exists(dir_ / "inks-1-FFFFFF.svg"));
    // The run of blank, slash and blank becomes a single underscore in the file name, while the
    // text printed on the plate keeps the name as written.
    EXPECT_TRUE(fs::exists(dir_ / "inks-2-Warm_Red_2.svg"));
    EXPECT_TRUE(fs::exists(dir_ / "inks-3-Blå.svg"));
    EXPECT_NE(testing::fileContents(dir_ / "inks-2-Warm_Red_2.svg")
                  .find(">Warm Red / 2, plate 2 of 3 - "),
              std::string::npos);
    // An unnamed colour is labelled by its value, with the # on the plate but not in the file
    // name.
    EXPECT_NE(testing::fileContents(dir_ / "inks-1-FFFFFF.svg").find(">#FFFFFF, plate 1 of 3 - "),
              std::string::npos);
    const std::string pdf = (dir_ / "inks.pdf").string();
    ASSERT_EQ(cli({"-q", "--no-outline", "--colors-from", (dir_ / "inks.txt").string(),
                   "--separations", picture_, "-o", pdf})
                  .exitCode,
              0);
    // The proof is page 1, so plate 3 is on page 4.
    const auto text = runChild("/usr/bin/pdftotext", {"-f", "4", "-l", "4", pdf, "-"});
    EXPECT_NE(text.out.find("Blå, plate 3 of 3 - inks.pdf"), std::string::npos) << text.out;
}

TEST_F(CliVector, SeparationsAndTrapOutOfPlaceAreUsageErrors) {
    const std::string src = (dir_ / "src").string();
    const std::string pdf = (dir_ / "x.pdf").string();
    // The --trap rows probe the number's form as well as its range: 1e0 equals 1 but is refused
    // for its exponent, and nan compares false with both limits, so a bare test for below 0 or
    // above 10 would let it through.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--separations", picture_},
         "--separations makes plates from the vector trace, so it needs a vector output (--svg, "
         "--pdf, or an -o name ending in .svg or .pdf)"},
        {{"--pdf", "--trap", "1", picture_},
         "--trap grows the plates of --separations, so it needs --separations"},
        {{"--separations", "--trap", "10.5", picture_, "-o", pdf},
         "--trap must be a number of points from 0 to 10, not \"10.5\""},
        {{"--separations", "--trap", "-1", picture_, "-o", pdf},
         "--trap must be a number of points from 0 to 10, not \"-1\""},
        {{"--separations", "--trap", "1e0", picture_, "-o", pdf},
         "--trap must be a number of points from 0 to 10, not \"1e0\""},
        {{"--separations", "--trap", "nan", picture_, "-o", pdf},
         "--trap must be a number of points from 0 to 10, not \"nan\""},
        {{"--pdf", "--separations", "--batch", src},
         "--separations works with PICTURE arguments, not --batch"},
        {{"--pdf", "--separations", picture_, "-o", "-"},
         "--separations writes files named after the poster, not standard output; give -o a "
         "file name"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find("kamiro-cli: " + c.message), std::string::npos) << r.err;
    }
    // Refused runs must leave nothing behind, neither under the given name nor under a default
    // name beside the picture.
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(dir_ / "photo-kamiro.png"));
}

}  // namespace
}  // namespace kamiro
