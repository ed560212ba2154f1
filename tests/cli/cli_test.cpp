/*
 * Runs the real kamiro-cli program as a child process and checks its exit status, both output
 * streams and the files it leaves. Each fixture builds a folder of generated pictures, starts the
 * program on them and compares the results with bytes made in this process by the same run and
 * encoders, or with a second run of the program. The batch fixtures extend the single-picture one,
 * adding a source folder, then comparisons between different numbers of jobs, then palette files.
 * Exit status 0 stands for success, 1 for a run that failed or wrote nothing, and 2 for a refused
 * command line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/batch_plan.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "pipeline/run.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/terminal_child.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;
using testing::runChild;
using testing::runOnTerminal;

// Standard error without the lines that name the files a batch skipped.
std::string besidesSkipped(const std::string& err) {
    // The text is taken line by line because skip notices may stand among other messages. With
    // "kamiro-cli: skipped c.doc ..." followed by an error line, only the error line comes back,
    // so a test can compare the rest exactly.
    std::istringstream lines(err);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        // With a start position of 0, rfind can match only at the beginning of the line, so a
        // message that merely contains these words further in is kept.
        if (line.rfind("kamiro-cli: skipped ", 0) != 0) {
            // getline drops the line end, so it is put back; callers compare with texts that end
            // in a newline, and one of them counts newlines to count messages.
            kept += line + '\n';
        }
    }
    return kept;
}

// A small picture with areas, edges and a few stray pixels.
Bitmap testPicture() {
    // At 40 by 30 the gradients stay within a byte: x * 6 reaches 234 and y * 8 reaches 232. A
    // larger picture would wrap them around and add edges that are not meant here.
    Bitmap b(40, 30);
    for (int y = 0; y < b.height(); ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < b.width(); ++x) {
            // The strays form a fixed pattern, so every call gives the same picture. In row 0 they
            // fall at x = 0 and x = 37 (7 * 37 = 259); in row 1 at x = 26, since 182 + 3 = 185 = 5
            // * 37. A row of 40 pixels thus holds one or two.
            const bool stray = (x * 7 + y * 3) % 37 == 0;
            // Pixels take three bytes each, hence the step of 3 * x. Away from the strays the
            // third component jumps from 200 to 40 at x = 20, which gives the picture one hard
            // vertical edge over its soft gradients.
            storePixel(row + 3 * x, stray
                                        ? rgb(250, 10, 10)
                                        : rgb(static_cast<std::uint8_t>(x * 6),
                                              static_cast<std::uint8_t>(y * 8), x < 20 ? 200 : 40));
        }
    }
    return b;
}

// Gives each test its own folder with one picture in it, a way to run the program, and the bytes
// the program should write. The expected bytes are computed when asked for, from the picture as it
// is on disk at that moment, so a test may rewrite the picture first.
class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep tests apart when several processes run
        // them at the same time.
        dir_ = fs::temp_directory_path() /
               ("kamiro-cli-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left a folder of the same name. Its old results would
        // make the program refuse to write, as it does without --force, so the folder starts
        // empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        picture_ = (dir_ / "photo.png").string();
        writePngFile(testPicture(), picture_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Standard input is /dev/null unless a test names a file, so a run that reads "-" by mistake
    // meets the end of input at once instead of waiting for a keyboard.
    testing::ChildResult cli(std::vector<std::string> args, const std::string& in = "/dev/null") {
        return runChild(KAMIRO_CLI_PATH, args, in);
    }

    // What the window's run writes for the same picture and settings.
    std::string expectedPng(RunSettings settings) { return expected(settings, SaveFormat::Png); }
    // Repeats in this process what the program should do: load the picture, run the settings on a
    // copy of it, and encode the view. Nothing is read from the program's own results, so equal
    // bytes show that options, run and encoder all agree.
    std::string expected(RunSettings settings, SaveFormat format) {
        RunObjects objects;
        objects.reducerImage = std::make_unique<IndexedImage>();
        objects.loadedBitmap = loadPicture(picture_);
        // The view is a separate copy, so the loaded picture and the view do not share pixels
        // during the run.
        Bitmap view = objects.loadedBitmap.clone();
        // A plain observer takes the run's notices here, as only the finished pixels matter to the
        // comparison.
        RunObserver quiet;
        posterizeIntoView(objects, view, settings, quiet);
        // BMP and indexed PNG are chosen by name and everything else is encoded as a default PNG.
        // A new format needs its own branch here, or its tests would be compared with PNG bytes.
        const auto bytes = format == SaveFormat::Bmp          ? encodeBmp(view)
                           : format == SaveFormat::IndexedPng ? encodeIndexedPng(view).bytes
                                                              : encodePng(view);
        // The bytes go into a std::string because file contents and captured output come as
        // strings too; it keeps zero bytes, so whole binary files compare correctly.
        return std::string(bytes.begin(), bytes.end());
    }

    // Set in SetUp and removed with all its contents in TearDown, so files a test creates below it
    // need no cleaning up of their own.
    fs::path dir_;
    // The full path of the picture, kept as a string because it is passed on as an argument or as
    // the child's standard input.
    std::string picture_;
};

// Each usage error in plain words: what is wrong and what is allowed, never the parser's texts.
TEST_F(Cli, WrongUsageIsExplainedAndExitsWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The numbers sit just outside each allowed range: 1 and 100 for a mosaic of 2 to 99, 0 and 21
    // for a smoothing of 1 to 20, 1 and 100001 for an area of 2 to 100000. Changing a limit in the
    // program means changing both the value and the message here. The pictures and folders named
    // are not created, so the command line has to be judged before they are looked for.
    const std::vector<Case> cases = {
        {{}, "a PICTURE or --batch SOURCE_FOLDER is required"},
        {{"--colors", "3", "x.png"}, "--colors must be 2, 4, 8, 16, 32, 64, 128 or 256, not \"3\""},
        {{"--colors", "abc", "x.png"},
         "--colors must be 2, 4, 8, 16, 32, 64, 128 or 256, not \"abc\""},
        {{"--mosaic", "1", "x.png"}, "--mosaic must be a whole number from 2 to 99, not \"1\""},
        {{"--mosaic", "100", "x.png"}, "--mosaic must be a whole number from 2 to 99, not \"100\""},
        {{"--outline-color", "12345G", "x.png"},
         "--outline-color must be a colour written as RRGGBB in hex (such as 1F3A93), not "
         "\"12345G\""},
        {{"--jobs", "0", "--batch", "dir"},
         "--jobs must be a whole number of at least 1, not \"0\""},
        {{"--jobs", "many", "--batch", "dir"},
         "--jobs must be a whole number of at least 1, not \"many\""},
        {{"--memory", "2Q", "--batch", "dir"},
         "--memory must be a size above 0 in bytes or with K, M, G or T (such as 512M or 2G), "
         "not \"2Q\""},
        {{"--memory", "0", "--batch", "dir"},
         "--memory must be a size above 0 in bytes or with K, M, G or T (such as 512M or 2G), "
         "not \"0\""},
        {{"--batch", "a", "b", "c"},
         "--batch takes a SOURCE_FOLDER and at most one OUTPUT_FOLDER, not 3 folders"},
        {{"a.png", "b.png", "-o", "c.png"},
         "-o FILE works with exactly one PICTURE; for several, give a folder (such as posters/)"},
        {{"a.png", "b.png", "-o", "-"},
         "-o FILE works with exactly one PICTURE; for several, give a folder (such as posters/)"},
        {{"-o", "out/", "--batch", "dir"},
         "-o works with PICTURE arguments; --batch takes its OUTPUT_FOLDER instead"},
        {{"x.png", "--batch", "dir"}, "--batch takes folders, not PICTURE arguments"},
        {{"--no-such-option", "x.png"}, "unknown option --no-such-option"},
        {{"x.png", "--colors"}, "--colors needs a value"},
        {{"--smooth", "0", "x.png"}, "--smooth must be a whole number from 1 to 20, not \"0\""},
        {{"--smooth", "21", "x.png"}, "--smooth must be a whole number from 1 to 20, not \"21\""},
        {{"--min-area", "1", "x.png"},
         "--min-area must be a whole number from 2 to 100000, not \"1\""},
        {{"--min-area", "100001", "x.png"},
         "--min-area must be a whole number from 2 to 100000, not \"100001\""},
        {{"--min-area", "6.5", "x.png"},
         "--min-area must be a whole number from 2 to 100000, not \"6.5\""},
        {{"--outline-width", "0", "x.png"},
         "--outline-width must be a whole number from 1 to 50, not \"0\""},
        {{"--outline-width", "51", "x.png"},
         "--outline-width must be a whole number from 1 to 50, not \"51\""},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(c.args);
        // The whole of standard error is compared, so an extra line, such as one about a picture
        // that cannot be found, fails the case as much as a wrong wording does.
        EXPECT_EQ(r.err, "kamiro-cli: " + c.message + "\nRun with --help for more information.\n");
    }
}

TEST_F(Cli, HelpExplainsEveryOptionAndVersionAnswers) {
    const auto help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The last entry is no option but the heading of the examples. An option added to the program
    // is not noticed by this list; it has to be entered here as well.
    for (const char* option : {"--colors",
                               "--greyscale",
                               "--keep-isolated-pixels",
                               "--solid-background",
                               "--mosaic",
                               "--no-outline",
                               "--antialias",
                               "--outline-color",
                               "--background-color",
                               "--bmp",
                               "--palette",
                               "--force",
                               "--batch",
                               "--quiet",
                               "--jobs",
                               "--memory",
                               "--stop-on-error",
                               "--svg",
                               "--pdf",
                               "--trace",
                               "--dpi",
                               "--no-underlay",
                               "--smooth",
                               "--min-area",
                               "--outline-width",
                               "Examples:"}) {
        // Only the presence of the name is checked, so a longer option that contains a shorter one
        // satisfies both searches.
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const auto version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("kamiro-cli 1.05"), std::string::npos);
    EXPECT_NE(version.out.find("Licence GPL-3.0-or-later"), std::string::npos) << version.out;
}

TEST_F(Cli, DefaultRunWritesTheWindowsFileBesideThePicture) {
    const auto r = cli({picture_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Without -o the result lies in the picture's own folder, named after it with "-kamiro" added:
    // photo.png gives photo-kamiro.png.
    const fs::path result = dir_ / "photo-kamiro.png";
    EXPECT_EQ(testing::fileContents(result), expectedPng(RunSettings{}));
    // The processing time differs from run to run, so the status text is checked in two pieces
    // around it: how it begins and how it ends.
    EXPECT_EQ(r.out.rfind(" photo.png: Processing time: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" Pixels removed.\n"), std::string::npos);
}

// The command line lets the run reuse its picture's memory for the view; a PNG's transparency
// mark must still reach the file.
TEST_F(Cli, TransparencyMarkOfAPngReachesTheResult) {
    // The marked colour is that of the stray pixels, so it occurs in the picture. The file is
    // rewritten before the run, and expectedPng later loads this new version, not the one from
    // SetUp.
    Bitmap picture = testPicture();
    picture.setTransparent(true, rgb(250, 10, 10));
    writePngFile(picture, picture_);
    const auto r = cli({picture_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string written = testing::fileContents(dir_ / "photo-kamiro.png");
    EXPECT_EQ(written, expectedPng(RunSettings{}));
    // Equal bytes alone would also be found if the program and the reference both lost the mark.
    // Looking for the name of PNG's transparency chunk rules that out.
    EXPECT_NE(written.find("tRNS"), std::string::npos);
}

TEST_F(Cli, OptionsMapToTheWindowsSettings) {
    // Nearly every field is set to something a default run would not use, so an option that is
    // parsed but not passed on changes the expected file.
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
    // --greyscale is given on purpose although the expected settings have it unchecked:
    // --solid-background must win. The colours are written once in digits and once in lower-case
    // letters, and the name "out" without an extension must become out.png.
    const auto r = cli({"--colors", "8", "--greyscale", "--solid-background", "--mosaic", "3",
                        "--antialias", "--keep-isolated-pixels", "--outline-color", "123456",
                        "--background-color", "abcdef", picture_, "-o", (dir_ / "out").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::fileContents(dir_ / "out.png"), expectedPng(s));
    // With --keep-isolated-pixels no pixel may be removed, so the count in the status text has to
    // be 0.
    EXPECT_NE(r.out.find(" ms,  0 Pixels removed."), std::string::npos) << r.out;
}

// The poster look's options give the window's poster for the same settings, in every picture
// format; the outline width of 1 is the default run itself.
TEST_F(Cli, PosterLookOptionsMapToTheWindowsSettings) {
    RunSettings s;
    s.colors = 8;
    s.smoothReach = 2;
    s.minArea = 6;
    s.outlineWidth = 3;
    s.antialias = true;
    const std::vector<std::string> look = {
        "--colors", "8", "--smooth", "2", "--min-area", "6", "--outline-width", "3", "--antialias"};
    // Each call works on a fresh copy of the look options, so what one run adds does not reach the
    // next.
    const auto with = [&look](std::vector<std::string> more) {
        std::vector<std::string> args = look;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    ASSERT_EQ(cli(with({picture_, "-o", (dir_ / "look.png").string()})).exitCode, 0);
    EXPECT_EQ(testing::fileContents(dir_ / "look.png"), expectedPng(s));
    ASSERT_EQ(cli(with({"--bmp", picture_, "-o", (dir_ / "look").string()})).exitCode, 0);
    EXPECT_EQ(testing::fileContents(dir_ / "look.bmp"), expected(s, SaveFormat::Bmp));
    ASSERT_EQ(cli(with({"--palette", picture_, "-o", (dir_ / "indexed.png").string()})).exitCode,
              0);
    // Both files are decoded before the comparison, because an indexed and a truecolour PNG can
    // hold the same pixels in different bytes. The value compared is the first byte of the eighth
    // row.
    EXPECT_EQ(loadPicture((dir_ / "indexed.png").string()).row(7)[0],
              loadPicture((dir_ / "look.png").string()).row(7)[0]);
    ASSERT_EQ(cli(with({"--svg", picture_, "-o", (dir_ / "look.svg").string()})).exitCode, 0);
    ASSERT_EQ(
        cli({"--colors", "8", "--svg", picture_, "-o", (dir_ / "plain.svg").string()}).exitCode, 0);
    // No reference encoding of an SVG is made here. Both files use 8 colours, so the difference
    // has to come from the other look options reaching the SVG.
    EXPECT_NE(testing::fileContents(dir_ / "look.svg"), testing::fileContents(dir_ / "plain.svg"));

    ASSERT_EQ(cli({"--outline-width", "1", picture_, "-o", (dir_ / "one.png").string()}).exitCode,
              0);
    EXPECT_EQ(testing::fileContents(dir_ / "one.png"), expectedPng(RunSettings{}));
}

TEST_F(Cli, GreyscaleHasNoEffectWithFourColours) {
    // Both files come from the program itself: with 4 colours, adding --greyscale must not change
    // a single byte of the result.
    ASSERT_EQ(
        cli({"--colors", "4", "--greyscale", picture_, "-o", (dir_ / "a.png").string()}).exitCode,
        0);
    ASSERT_EQ(cli({"--colors", "4", picture_, "-o", (dir_ / "b.png").string()}).exitCode, 0);
    EXPECT_EQ(testing::fileContents(dir_ / "a.png"), testing::fileContents(dir_ / "b.png"));
}

// -o as picture tools take it: the name's extension chooses BMP, --bmp forces it, a folder gets
// the default name inside it.
TEST_F(Cli, OutputNamesAndFormats) {
    // The folder has to exist before the cases run, because "-o outdir" has no trailing slash and
    // is taken as a folder only when one is there. "new/deeper/" is left missing to show that a
    // trailing slash is enough.
    fs::create_directories(dir_ / "outdir");
    // The cases hold pointers to these two strings, so both must live as long as the table does.
    const std::string png = expected(RunSettings{}, SaveFormat::Png);
    const std::string bmp = expected(RunSettings{}, SaveFormat::Bmp);
    struct Case {
        std::vector<std::string> options;
        std::string written;  // relative to the test folder
        const std::string* bytes;
    };
    // All cases write into the same folder without --force, so each needs a result name of its
    // own; a repeated name would be refused as an existing file. An extension that is not the
    // chosen format's is kept and the right one added: "y.jpg" becomes "y.jpg.png", and "z.png"
    // with --bmp becomes "z.png.bmp".
    const std::vector<Case> cases = {
        {{"-o", "poster.bmp"}, "poster.bmp", &bmp},
        {{"-o", "poster2.BMP"}, "poster2.BMP", &bmp},
        {{"-o", "poster.png"}, "poster.png", &png},
        {{"-o", "poster3"}, "poster3.png", &png},
        {{"-o", "x.PNG"}, "x.PNG", &png},
        {{"-o", "y.jpg"}, "y.jpg.png", &png},
        {{"--bmp", "-o", "poster4"}, "poster4.bmp", &bmp},
        {{"--bmp", "-o", "z.png"}, "z.png.bmp", &bmp},
        {{"--bmp"}, "photo-kamiro.bmp", &bmp},
        {{"-o", "outdir"}, "outdir/photo-kamiro.png", &png},
        {{"--bmp", "-o", "outdir/"}, "outdir/photo-kamiro.bmp", &bmp},
        {{"-o", "new/deeper/"}, "new/deeper/photo-kamiro.png", &png},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        for (std::string& arg : args) {
            // Whatever does not begin with a dash is an output name and is placed in the test
            // folder; joining keeps a trailing slash, which the folder cases rely on. No argument
            // in the table may be empty, as front() needs a character.
            if (arg.front() != '-') {
                arg = (dir_ / arg).string();
            }
        }
        args.push_back(picture_);
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(c.options) << r.err;
        EXPECT_EQ(testing::fileContents(dir_ / c.written), *c.bytes) << c.written;
    }
    // Nothing else was written: no hidden "outdir/.png", no "poster.bmp.png".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outdir"), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(dir_ / "poster.bmp.png"));

    // The default name is built from the picture's name, and standard input has none, so a folder
    // cannot be a destination here. This ends with 1 and without the hint at --help, unlike a
    // usage error.
    const auto fromInput = cli({"-", "-o", (dir_ / "outdir").string()}, picture_);
    EXPECT_EQ(fromInput.exitCode, 1);
    EXPECT_EQ(fromInput.err, "kamiro-cli: -o " + (dir_ / "outdir").string() +
                                 " is a folder, and a picture from standard input has no name "
                                 "for its result there; give -o a file name\n");
}

TEST_F(Cli, ExistingResultIsKeptWithoutForce) {
    const fs::path result = dir_ / "photo-kamiro.png";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the program starts.
    std::ofstream(result) << "precious";
    const auto r = cli({picture_});
    EXPECT_EQ(r.exitCode, 1);
    // The refusal names its file itself, so no picture name goes before it.
    EXPECT_EQ(r.err, "kamiro-cli: " + result.string() + " exists; use --force to replace it\n");
    // The refusal must come before the file is opened for writing, since opening it could already
    // have emptied it.
    EXPECT_EQ(testing::fileContents(result), "precious");
    EXPECT_EQ(cli({"--force", picture_}).exitCode, 0);
    EXPECT_NE(testing::fileContents(result), "precious");
}

TEST_F(Cli, UnreadablePictureNamesTheFile) {
    const fs::path broken = dir_ / "broken.jpg";
    std::ofstream(broken) << "not a picture at all";
    const auto r = cli({broken.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("broken.jpg"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "broken-kamiro.png"));
    // A picture that does not exist counts as a failed run, status 1, and not as wrong usage,
    // status 2.
    EXPECT_EQ(cli({(dir_ / "missing.png").string()}).exitCode, 1);
}

// Several pictures: a failure is reported and the rest are still done, unless asked to stop.
TEST_F(Cli, SeveralPicturesGoOnPastAFailureAndAccountForEach) {
    const fs::path broken = dir_ / "broken.jpg";
    std::ofstream(broken) << "not a picture at all";
    const std::string second = (dir_ / "second.png").string();
    writePngFile(testPicture(), second);

    // The broken picture stands in the middle: the one before it shows that finished work stays,
    // the one after it that the run goes on. The status is 1 although two results were written.
    auto r = cli({picture_, broken.string(), second});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "kamiro-cli: Cannot read \"" + broken.string() +
                         "\": not a JPEG, PNG, BMP, GIF, WMF, HEIF, AVIF, WebP or TIFF file "
                         "(unknown signature)\n");
    EXPECT_TRUE(fs::exists(dir_ / "photo-kamiro.png"));
    EXPECT_TRUE(fs::exists(dir_ / "second-kamiro.png"));
    EXPECT_NE(r.out.find("\n 2 written, 0 skipped, 1 failed.\n"), std::string::npos) << r.out;

    // Both results have to go before the second run. Left in place, they would be refused without
    // --force, and second-kamiro.png would exist whatever --stop-on-error did.
    fs::remove(dir_ / "photo-kamiro.png");
    fs::remove(dir_ / "second-kamiro.png");
    r = cli({"--stop-on-error", picture_, broken.string(), second});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(fs::exists(dir_ / "photo-kamiro.png"));
    EXPECT_FALSE(fs::exists(dir_ / "second-kamiro.png"));
    // The picture that was never started is counted as skipped, so the three numbers still add up
    // to the three arguments.
    EXPECT_NE(r.out.find("\n 1 written, 1 skipped, 1 failed.\n"), std::string::npos) << r.out;
}

// Several pictures into one folder, each under its default name; the folder is made when missing.
TEST_F(Cli, SeveralPicturesIntoAFolder) {
    const std::string second = (dir_ / "second.png").string();
    writePngFile(testPicture(), second);
    // Neither "posters" nor "new" exists yet, so the trailing slash in the call below is what
    // marks the name as a folder, and both levels have to be created.
    const fs::path posters = dir_ / "posters" / "new";
    auto r = cli({picture_, second, "-o", posters.string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::fileContents(posters / "photo-kamiro.png"), expectedPng(RunSettings{}));
    EXPECT_TRUE(fs::exists(posters / "second-kamiro.png"));
    EXPECT_FALSE(fs::exists(dir_ / "photo-kamiro.png"));
    // An existing folder needs no trailing /.
    r = cli({"--bmp", picture_, second, "-o", posters.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(posters / "second-kamiro.bmp"));
}

// A picture is no text for a terminal: refused as compressors do, before anything is read.
TEST_F(Cli, PictureBytesAreNotPouredIntoATerminal) {
    // Two ways lead to standard output: "-o -" asks for it, and a lone "-" goes there by default
    // because a picture from standard input has no name to build a result from.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{picture_, "-o", "-"}, std::vector<std::string>{"-"}}) {
        const auto r = runOnTerminal(KAMIRO_CLI_PATH, args);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        // The line ends in a carriage return and a newline because the terminal turns each newline
        // into that pair. On a terminal the message is read from the same stream as ordinary
        // output, hence r.out.
        EXPECT_EQ(r.out.rfind("kamiro-cli: will not write a picture to a terminal; redirect "
                              "standard output or give -o a file name\r\n",
                              0),
                  0u)
            << r.out;
    }
    // The refusal is about where the picture goes, not about the terminal itself: with a file name
    // the same run succeeds there.
    EXPECT_EQ(runOnTerminal(KAMIRO_CLI_PATH, {picture_, "-o", (dir_ / "x.png").string()}).exitCode,
              0);
}

TEST_F(Cli, StandardInputAndOutput) {
    const auto r = cli({"-", "-o", "-", "--quiet"}, picture_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Standard output must hold the file's bytes and nothing more; a status text mixed into it
    // would spoil the picture.
    EXPECT_EQ(r.out, expectedPng(RunSettings{}));
    EXPECT_TRUE(r.err.empty());
}

TEST_F(Cli, QuietPrintsNothing) {
    const auto r = cli({"--quiet", picture_});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty());
}

// Adds a source folder that holds two accepted pictures, two files that are no pictures, and a
// subfolder. The counts in the tests build on this: 2 written and 2 skipped, plus whatever a test
// adds.
class CliBatch : public Cli {
  protected:
    void SetUp() override {
        // The base has to go first, because it sets dir_ and creates the folder the source folder
        // is placed in.
        Cli::SetUp();
        source_ = dir_ / "src";
        fs::create_directories(source_ / "sub");
        writePngFile(testPicture(), (source_ / "a.png").string());
        // The extension in capitals shows that names are matched regardless of case. The result is
        // still called b.png.
        writeBmpFile(testPicture(), (source_ / "b.BMP").string());
        // This picture would show up as c.png in the output if the batch went into subfolders; it
        // is not counted as skipped either.
        writePngFile(testPicture(), (source_ / "sub" / "c.png").string());
        std::ofstream(source_ / "notes.txt") << "skip me";
        std::ofstream(source_ / "c.doc") << "skip me too";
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
    // Counting the entries catches results under unexpected names, which the single checks above
    // would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    EXPECT_NE(r.out.find(" Saving a.png ...\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Done. Files saved succesfully to " + out.string() + "\n"),
              std::string::npos);
    EXPECT_NE(r.out.find(" 2 written, 2 skipped, 0 failed."), std::string::npos) << r.out;
}

TEST_F(CliBatch, PosterLookOptionsReachEveryPicture) {
    const fs::path out = dir_ / "out";
    // The output folder is not created beforehand here, so the batch has to make it.
    const auto r = cli({"--min-area", "20", "--smooth", "1", "--outline-width", "2", "--batch",
                        source_.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(cli({"--min-area", "20", "--smooth", "1", "--outline-width", "2", picture_, "-o",
                   (dir_ / "single.png").string()})
                  .exitCode,
              0);
    // One single-picture result serves for both files because photo.png, a.png and b.BMP hold the
    // same pixels; the format they were stored in must not matter.
    EXPECT_EQ(testing::fileContents(out / "a.png"), testing::fileContents(dir_ / "single.png"));
    EXPECT_EQ(testing::fileContents(out / "b.png"), testing::fileContents(dir_ / "single.png"));
}

// Phone and web pictures are batched like the original kinds, by their whole extension.
TEST_F(CliBatch, NewerExtensionsAreBatchedAndSkippedFilesNamed) {
    for (const char* name : {"p.jpeg", "q.HEIC", "r.heif", "s.avif", "t.WebP", "u.tif", "v.tiff"}) {
        writeBmpFile(testPicture(), (source_ / name).string());  // read by content
    }
    const fs::path out = dir_ / "out";
    const auto r = cli({"--batch", source_.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"p.png", "q.png", "r.png", "s.png", "t.png", "u.png", "v.png"}) {
        EXPECT_TRUE(fs::exists(out / name)) << name;
    }
    // The whole text is compared, so the skipped files must come in this order, and none of the
    // accepted pictures may cause a message.
    EXPECT_EQ(r.err,
              "kamiro-cli: skipped c.doc (not a picture file name)\n"
              "kamiro-cli: skipped notes.txt (not a picture file name)\n");
    // Seven files added here and the two from SetUp make 9.
    EXPECT_NE(r.out.find(" 9 written, 2 skipped, 0 failed."), std::string::npos) << r.out;
    // The results of the first run are still there, so this one needs --force. --quiet silences
    // the notices about skipped files as well.
    EXPECT_TRUE(cli({"--quiet", "--force", "--batch", source_.string(), out.string()}).err.empty());
}

// A batch that wrote nothing is no success: no "Done", exit status 1.
TEST_F(CliBatch, NothingWrittenIsNoSuccess) {
    const fs::path only = dir_ / "only-notes";
    fs::create_directories(only);
    std::ofstream(only / "notes.txt") << "x";
    auto r = cli({"--batch", only.string(), (dir_ / "out").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find("Done"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 0 written, 1 skipped, 0 failed."), std::string::npos) << r.out;
    // The skipped file is named first and the reason for the status follows, so a folder of the
    // wrong files explains itself.
    EXPECT_EQ(r.err,
              "kamiro-cli: skipped notes.txt (not a picture file name)\n"
              "kamiro-cli: no picture was written\n");

    // A folder without files gets a message of its own that names the folder, as there is no
    // skipped file to point at.
    const fs::path empty = dir_ / "empty";
    fs::create_directories(empty);
    r = cli({"--batch", empty.string(), (dir_ / "out").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "kamiro-cli: " + empty.string() + " holds no files; no picture was written\n");
}

TEST_F(CliBatch, SameFolderGoesToANewSubfolder) {
    const auto r = cli({"--batch", source_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int subfolders = 0;
    // The rest of the subfolder's name is not fixed, so it is found by its beginning. Exactly one
    // must appear, holding the results, while the pictures themselves stay where they were.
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
    // This is the name b.BMP gets in the output, so the clash is with a result and not with a
    // source file.
    std::ofstream(out / "b.png") << "precious";
    const auto r = cli({"--batch", source_.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find((out / "b.png").string()), std::string::npos) << r.err;
    EXPECT_EQ(testing::fileContents(out / "b.png"), "precious");
    // One clash holds back the whole batch: a.png, whose own name was free, must not have been
    // written either.
    EXPECT_FALSE(fs::exists(out / "a.png"));
    EXPECT_EQ(cli({"--force", "--batch", source_.string(), out.string()}).exitCode, 0);
    EXPECT_NE(testing::fileContents(out / "b.png"), "precious");
}

// The accepted pictures of the source folder in the order the batch takes them.
std::vector<std::string> acceptedInBatchOrder(const fs::path& source) {
    std::vector<std::string> names;
    // The order is taken from the program's own planning function, so the tests do not need to
    // know how the names are sorted and stay right if that changes.
    for (const BatchEntry& entry : planBatch(source.string(), "out")) {
        if (entry.accepted) {
            names.push_back(entry.name);
        }
    }
    return names;
}

// A picture that cannot be read, wherever it falls among the others, is reported with its reason
// and the batch goes on; the summary accounts for every file. --stop-on-error stops there.
TEST_F(CliBatch, AnUnreadableFileIsReportedAndTheBatchGoesOn) {
    writePngFile(testPicture(), (source_ / "d.png").string());
    writePngFile(testPicture(), (source_ / "e.png").string());
    // The name is accepted for its extension and the content begins like a GIF, so the failure
    // comes when the picture is read and not when the batch is planned.
    std::ofstream(source_ / "zz.gif") << "GIF89a broken";
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        // Each number of jobs gets its own folder, so the second round neither meets the first
        // one's files nor finds results it did not write.
        const fs::path out = dir_ / (std::string("out") + jobs);
        const auto r = cli({"--jobs", jobs, "--batch", source_.string(), out.string()});
        EXPECT_EQ(r.exitCode, 1);
        const std::string errors = besidesSkipped(r.err);
        EXPECT_EQ(
            errors.rfind("kamiro-cli: Cannot read \"" + (source_ / "zz.gif").string() + "\": ", 0),
            0u)
            << r.err;
        // One newline means one message: the failure is reported once, also when three pictures
        // are worked on at the same time.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << r.err;
        for (const char* written : {"a.png", "b.png", "d.png", "e.png"}) {
            EXPECT_TRUE(fs::exists(out / written)) << written;
        }
        EXPECT_FALSE(fs::exists(out / "zz.png"));
        EXPECT_NE(r.out.find("\n 4 written, 2 skipped, 1 failed.\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(" Done. "), std::string::npos) << "not all files were saved";
    }

    // Stopping at the failure: what came before it is written, nothing after it.
    const fs::path out = dir_ / "stopped";
    // No --jobs is given, so the stop has to hold for the default number of jobs.
    const auto r = cli({"--stop-on-error", "--batch", source_.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> order = acceptedInBatchOrder(source_);
    // Turns false at the broken file. From there on each picture of the order must be missing, and
    // up to there each must be present, wherever the broken file falls.
    bool beforeFailure = true;
    for (const std::string& name : order) {
        if (name == "zz.gif") {
            beforeFailure = false;
            continue;
        }
        // Cutting three characters swaps the extension: "b.BMP" becomes "b." and then "b.png".
        // This works only while the extensions in this test have three letters.
        const fs::path written = out / (name.substr(0, name.size() - 3) + "png");
        EXPECT_EQ(fs::exists(written), beforeFailure) << name;
    }
}

TEST_F(CliBatch, BmpWritesBmpFiles) {
    const fs::path out = dir_ / "out";
    const auto r = cli({"--bmp", "--batch", source_.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::fileContents(out / "a.bmp"), expected(RunSettings{}, SaveFormat::Bmp));
    // BMP files begin with the letters "BM", so this shows that the content, and not just the
    // name, is of that format.
    EXPECT_EQ(testing::fileContents(out / "b.bmp").substr(0, 2), "BM");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    EXPECT_NE(r.out.find(" Saving a.bmp ...\n"), std::string::npos) << r.out;
}

// Several pictures at once must leave the files and texts of one at a time.
class CliBatchJobs : public CliBatch {
  protected:
    // The texts with the milliseconds taken out.
    static std::string withoutTimes(const std::string& text) {
        // For "Processing time: 12 ms, 3 Pixels removed." the copy reads "Processing time: N ms, 3
        // Pixels removed.", so the pixel counts are still compared.
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t at = text.find("Processing time: ", i);
            if (at == std::string::npos) {
                out += text.substr(i);
                break;
            }
            const std::size_t ms = text.find(" ms", at);
            out += text.substr(i, at - i) + "Processing time: N";
            // The search goes on from " ms" itself, so the unit is copied with the next piece. If
            // no " ms" followed, the position would lie past the end, and the loop would stop
            // without copying the rest.
            i = ms;
        }
        return out;
    }

    // Runs the source folder into a folder of its own, so that results of different job counts can
    // be laid side by side. Further options follow after the folders, where the program must
    // accept them too.
    testing::ChildResult batchInto(const std::string& name, const std::string& jobs,
                                   std::vector<std::string> more = {}) {
        const fs::path out = dir_ / name;
        fs::create_directories(out);
        std::vector<std::string> args = {"--force", "--jobs",         jobs,
                                         "--batch", source_.string(), out.string()};
        args.insert(args.end(), more.begin(), more.end());
        return cli(args);
    }

    // Looks up each file of the first folder in the second and then compares the number of
    // entries, which catches files that only the second one has. ASSERT_TRUE leaves just this
    // helper, so the calling test goes on after a missing file.
    void expectSameFolders(const std::string& a, const std::string& b) {
        for (const auto& e : fs::directory_iterator(dir_ / a)) {
            const fs::path other = dir_ / b / e.path().filename();
            ASSERT_TRUE(fs::exists(other)) << other;
            EXPECT_EQ(testing::fileContents(e.path()), testing::fileContents(other)) << other;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / a), fs::directory_iterator()),
                  std::distance(fs::directory_iterator(dir_ / b), fs::directory_iterator()));
    }

    void addPictures() {
        // b.BMP and b.png both become b.png; their pictures differ, so the file shows which won.
        Bitmap other = testPicture();
        // Each pixel's first byte is mirrored, 200 becoming 55, which gives a second picture of
        // the same size with different colours.
        for (int y = 0; y < other.height(); ++y) {
            std::uint8_t* row = other.row(y);
            for (int x = 0; x < other.width(); ++x) {
                row[3 * x] = static_cast<std::uint8_t>(255 - row[3 * x]);
            }
        }
        writePngFile(other, (source_ / "b.png").string());
        const Bitmap picture = testPicture();
        // With a.png, b.BMP and b.png this makes seven accepted pictures but only six result
        // names. e.png gets the other picture, so results assigned to the wrong name can show up
        // as different bytes.
        for (const char* name : {"d.png", "e.png", "f.png", "g.png"}) {
            writePngFile(name[0] == 'e' ? other : picture, (source_ / name).string());
        }
    }
};

TEST_F(CliBatchJobs, FilesAndTextsEqualThoseOfOneAtATime) {
    addPictures();
    const auto one = batchInto("one", "1");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const std::string oneTexts = withoutTimes(one.out);
    const std::string oneDir = (dir_ / "one").string();
    // Three at once, and three allowed but a budget so small that every picture runs alone.
    for (const auto& [name, more] :
         {std::pair<std::string, std::vector<std::string>>{"three", {}},
          std::pair<std::string, std::vector<std::string>>{"tight", {"--memory", "1K"}}}) {
        SCOPED_TRACE(name);
        const auto three = batchInto(name, "3", more);
        ASSERT_EQ(three.exitCode, 0) << three.err;
        expectSameFolders("one", name);
        std::string threeTexts = withoutTimes(three.out);
        // The closing text names the output folder, which differs between the two runs, so it is
        // changed to the first run's folder. The path has to occur in the text: replace throws
        // when find returns no position.
        threeTexts.replace(threeTexts.find((dir_ / name).string()), (dir_ / name).string().size(),
                           oneDir);
        EXPECT_EQ(oneTexts, threeTexts);
        // Standard error holds the skipped files and the note about the replaced b.png, so their
        // order must not depend on which picture finishes first.
        EXPECT_EQ(one.err, three.err);
    }
    // Seven are counted as written although one result replaced another and only six files remain.
    EXPECT_NE(one.out.find(" 7 written, 2 skipped, 0 failed."), std::string::npos) << one.out;
}

// b.BMP and b.png both become b.png: the names stay, and the batch says whose result was replaced.
TEST_F(CliBatchJobs, ResultsReplacedByALaterPicturesAreReported) {
    addPictures();
    std::vector<std::string> bs;
    // Picks the two clashing sources in the order the batch takes them; the message must name the
    // earlier one as replaced, whichever of the two that is.
    for (const std::string& name : acceptedInBatchOrder(source_)) {
        if (name[0] == 'b') {
            bs.push_back(name);
        }
    }
    ASSERT_EQ(bs.size(), 2u);
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const auto r = batchInto(std::string("out") + jobs, jobs);
        // A replaced result is reported but is no failure, so the status stays 0.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(besidesSkipped(r.err), "kamiro-cli: the result of " + bs[0] +
                                             " was replaced by that of " + bs[1] +
                                             " (both are b.png)\n");
        EXPECT_NE(r.out.find(" 7 written, 2 skipped, 0 failed. 1 replaced by a later picture's "
                             "result of the same name.\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST_F(CliBatchJobs, AFailureIsMetAtTheSameFileWithTheSameFilesWritten) {
    addPictures();
    // Accepted by its name and then unreadable, so the failure happens during the work, when other
    // pictures may already be under way.
    std::ofstream(source_ / "c.gif") << "GIF89a broken";
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--stop-on-error"}}) {
        SCOPED_TRACE(::testing::PrintToString(more));
        // The second round uses the same folder names. Files left from the first would hide which
        // pictures --stop-on-error kept from being written.
        fs::remove_all(dir_ / "one");
        fs::remove_all(dir_ / "four");
        const auto one = batchInto("one", "1", more);
        const auto four = batchInto("four", "4", more);
        EXPECT_EQ(one.exitCode, 1);
        EXPECT_EQ(four.exitCode, 1);
        // With --stop-on-error this is the hard case: a picture after the failure may already be
        // finished by another job, and still it must not leave a file that one job would not have
        // written.
        expectSameFolders("one", "four");
        EXPECT_EQ(one.err, four.err);
        EXPECT_EQ(withoutTimes(one.out), withoutTimes(four.out));
    }
}

}  // namespace
}  // namespace kamiro

namespace kamiro {
namespace {

// --palette: indexed PNG files with the pixels of the default ones; too many colours give the
// default file itself and a note on standard error.
class CliPalette : public CliBatchJobs {
  protected:
    // In a PNG the colour type follows 8 bytes of signature, 4 of length, 4 of chunk name, 4 of
    // width, 4 of height and 1 of bit depth, 25 in all, so its index is 25. The value 3 means
    // indexed and 2 truecolour. at() throws if the file is shorter than that.
    static char colourTypeOf(const std::string& png) { return png.at(25); }

    // Decodes both files from memory and compares pixels, since the encoded bytes of the two kinds
    // differ. The sizes are asserted first, because the row comparison would otherwise read beyond
    // the smaller picture.
    void expectSamePixels(const std::string& indexedPng, const std::string& truecolourPng) {
        const auto bytes = [](const std::string& s) {
            return std::vector<std::uint8_t>(s.begin(), s.end());
        };
        const Bitmap a = loadPictureFromMemory(bytes(indexedPng), "a.png");
        const Bitmap b = loadPictureFromMemory(bytes(truecolourPng), "b.png");
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        for (int y = 0; y < a.height(); ++y) {
            // Only the 3 * width bytes of the pixels are compared, so bytes that may pad the end
            // of a row play no part.
            EXPECT_TRUE(std::equal(a.row(y), a.row(y) + 3 * a.width(), b.row(y))) << "row " << y;
        }
        // The transparency mark is not part of the pixel rows, so it is compared on its own.
        EXPECT_EQ(a.transparent(), b.transparent());
    }
};

TEST_F(CliPalette, SinglePictureIsIndexedWithTheDefaultPixels) {
    const auto r = cli({"--palette", picture_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No message may appear: the note is kept for pictures with too many colours, and this one
    // fits a palette.
    EXPECT_TRUE(r.err.empty()) << r.err;
    const std::string written = testing::fileContents(dir_ / "photo-kamiro.png");
    EXPECT_EQ(colourTypeOf(written), 3);
    expectSamePixels(written, expectedPng(RunSettings{}));

    const auto piped = cli({"--palette", "-", "-o", "-", "--quiet"}, picture_);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // The way the picture comes in and goes out must not change the file: piped bytes equal those
    // of the named result.
    EXPECT_EQ(piped.out, written);
}

// The smaller truecolour PNG, with the default file's pixels.
TEST_F(CliPalette, TooManyColoursGiveASmallerTruecolourFileAndANote) {
    RunSettings soft;
    // Antialiasing brings in blended colours, which takes the result beyond the 256 entries a PNG
    // palette can hold.
    soft.antialias = true;
    const auto r = cli({"--palette", "--antialias", picture_, "-o", (dir_ / "soft").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string written = testing::fileContents(dir_ / "soft.png");
    // The reference uses the indexed encoder too, which itself falls back to truecolour here. So
    // the program must write that encoder's bytes and not those of the default PNG.
    EXPECT_EQ(written, expected(soft, SaveFormat::IndexedPng));
    EXPECT_EQ(colourTypeOf(written), 2);
    expectSamePixels(written, expectedPng(soft));
    EXPECT_LT(written.size(), expectedPng(soft).size());
    EXPECT_EQ(r.err, "kamiro-cli: " + (dir_ / "soft.png").string() +
                         ": more than 256 colours; written as a truecolour PNG\n");
    // On standard output: the note names it, and the status text follows on standard error.
    const auto piped = cli({"--palette", "--antialias", "-", "-o", "-"}, picture_);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, written);
    EXPECT_EQ(piped.err.rfind("kamiro-cli: standard output: more than 256 colours; written as a "
                              "truecolour PNG\n",
                              0),
              0u)
        << piped.err;
    EXPECT_NE(piped.err.find("Pixels removed."), std::string::npos) << piped.err;
    // --quiet drops the note as well, and the run still counts as a success.
    const auto quiet = cli({"--quiet", "--force", "--palette", "--antialias", picture_});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
}

// A usage error in plain words, like the others; no file is written.
TEST_F(CliPalette, ExcludesBmp) {
    const std::string bmpName = (dir_ / "poster.BMP").string();
    // Unlike the made-up names in the general usage test, the picture and the folder exist here. A
    // run that was not refused could therefore write a file, which the checks at the end look for.
    // The name in capitals shows that the extension is recognised in either case.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--palette", "--bmp", picture_},
         "--palette writes PNG files, so it cannot go with --bmp"},
        {{"--palette", "--bmp", "--batch", dir_.string()},
         "--palette writes PNG files, so it cannot go with --bmp"},
        {{"--palette", picture_, "-o", bmpName},
         "--palette writes PNG files, not the BMP file -o " + bmpName + " names"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, "kamiro-cli: " + message + "\nRun with --help for more information.\n");
    }
    EXPECT_FALSE(fs::exists(dir_ / "photo-kamiro.bmp"));
    EXPECT_FALSE(fs::exists(bmpName));
    // Elsewhere a name with another format's extension gets the right one added, as in
    // "z.png.bmp". With --palette a BMP name is refused instead, so no "poster.BMP.png" may
    // appear.
    EXPECT_FALSE(fs::exists(bmpName + ".png"));
}

TEST_F(CliPalette, BatchWritesIndexedFilesAlikeInTurnAndAtOnce) {
    addPictures();
    for (const char* jobs : {"1", "3"}) {
        const fs::path out = dir_ / (std::string("palette") + jobs);
        fs::create_directories(out);
        const auto r =
            cli({"--palette", "--jobs", jobs, "--batch", source_.string(), out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // No truecolour note; only the clash of b.BMP and b.png.
        EXPECT_EQ(
            besidesSkipped(r.err),
            "kamiro-cli: the result of b.BMP was replaced by that of b.png (both are b.png)\n");
    }
    expectSameFolders("palette1", "palette3");
    // A third batch without --palette gives the truecolour files the indexed ones are measured
    // against, from the same source folder and with the same clash.
    ASSERT_EQ(batchInto("default", "1").exitCode, 0);
    for (const auto& e : fs::directory_iterator(dir_ / "palette1")) {
        SCOPED_TRACE(e.path().string());
        const std::string indexed = testing::fileContents(e.path());
        EXPECT_EQ(colourTypeOf(indexed), 3);
        // Checking one palette folder is enough, as the two were found equal above.
        expectSamePixels(indexed, testing::fileContents(dir_ / "default" / e.path().filename()));
    }
}

// Uses only the two pictures from SetUp, so no clash adds a line and the notes can be compared as
// a whole. With two jobs b.png may be finished first, and still its note has to come second.
TEST_F(CliPalette, BatchNotesEachTruecolourFileInOrder) {
    for (const char* jobs : {"1", "2"}) {
        const fs::path out = dir_ / (std::string("soft") + jobs);
        fs::create_directories(out);
        const auto r = cli({"--palette", "--antialias", "--jobs", jobs, "--batch", source_.string(),
                            out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string note = ": more than 256 colours; written as a truecolour PNG\n";
        EXPECT_EQ(besidesSkipped(r.err), "kamiro-cli: " + (out / "a.png").string() + note +
                                             "kamiro-cli: " + (out / "b.png").string() + note);
        EXPECT_EQ(colourTypeOf(testing::fileContents(out / "a.png")), 2);
    }
}

}  // namespace
}  // namespace kamiro
