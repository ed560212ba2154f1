#include "pipeline/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>

#include "colour/palette_ahead.h"
#include "pipeline/antialias.h"
#include "pipeline/run_texts.h"
#include "pixel_grid.h"
#include "platform/draw.h"
#include "platform/errors.h"
#include "platform/tick.h"

namespace kamiro {
namespace {

using test::Grid;
using testing::ElementsAre;
using testing::MatchesRegex;

constexpr RgbValue R = 0x0000FF;
constexpr RgbValue Bl = 0xFF0000;
constexpr RgbValue Gn = 0x00FF00;
constexpr RgbValue K = kBlack;
constexpr RgbValue Sky = 0xFFC080;

const std::string kCurrentFile = "/pictures/2024/cat.png";
const std::string kFinalText =
    R"( cat\.png: Processing time: -?[0-9]+ ms,  [0-9]+ Pixels removed\.)";

// Records every event in order, the stages as their status texts; a test may change the
// settings when a status text is shown.
class RecordingHost : public RunObserver {
  public:
    void settingsNow(RunSettings& settings) override { settings = current; }
    void backgroundChosen(RgbValue color) override {
        events.push_back("background " + std::to_string(color));
        current.backgroundColor = color;
    }
    void stageStarts(RunStage stage) override {
        const std::string text = stageText(stage, kCurrentFile);
        if (text.empty()) {
            return;
        }
        events.push_back(text);
        if (onStatus) {
            onStatus(text, current);
        }
    }
    bool stopRequested() override {
        ++stopQuestions;
        if (onStopQuestion) {
            onStopQuestion();
        }
        return false;
    }

    RunSettings current;
    std::vector<std::string> events;
    int stopQuestions = 0;
    Grid written;
    std::function<void(const std::string&, RunSettings&)> onStatus;
    std::function<void()> onStopQuestion;
};

struct RunReport {
    std::int32_t milliseconds = 0;
    int removedPixels = 0;
};

// Run objects and view as Open leaves them: the view shows the picture at its own size.
class PosterizeRun : public testing::Test {
  protected:
    void open(const Grid& picture) {
        objects.reducerImage = std::make_unique<IndexedImage>();
        objects.loadedBitmap = test::toBitmap(picture);
        objects.resultBitmap = Bitmap();
        objects.quantizedPalettes.clear();  // kept for later runs on the same picture only
        view = test::toBitmap(picture);
    }
    // The run as the window's batch drives it when outputFile is given: the saving notice, the
    // file, then the final text, only after a run that went through.
    RunReport run(const std::string* outputFile = nullptr) {
        const std::uint32_t startTick = tickCount();
        RunReport report;
        report.removedPixels = posterizeIntoView(objects, view, host.current, host);
        if (outputFile != nullptr) {
            host.events.push_back(savingText(*outputFile));
            host.events.push_back("write " + *outputFile);
            host.written = test::toGrid(view);
        }
        report.milliseconds = millisecondsSince(startTick);
        host.events.push_back(finalText(kCurrentFile, report.milliseconds, report.removedPixels));
        return report;
    }
    Grid viewGrid() const { return test::toGrid(view); }
    Grid resultGrid() const { return test::toGrid(objects.resultBitmap); }

    // Settings that leave a picture of a few flat colours as it is.
    static RunSettings plain() {
        RunSettings s;
        s.removeIsolatedPixels = false;
        s.noOutline = true;
        return s;
    }

    RunObjects objects;
    Bitmap view;
    RecordingHost host;
};

// The default settings with a change.
template <typename Change>
RunSettings withSettings(Change change) {
    RunSettings s;
    change(s);
    return s;
}

// 256 colours, greys, mosaic, softening and the solid background at once.
RunSettings everyOption() {
    return withSettings([](RunSettings& s) {
        s.colors = 256;
        s.greyscaleChecked = true;
        s.mosaic = true;
        s.antialias = true;
        s.solidBackground = true;
    });
}

Grid columns(const std::vector<RgbValue>& row, int height) {
    return Grid(height, row);
}

// A picture of many colours, for the colour choices.
Grid gradient() {
    Grid grid(16, std::vector<RgbValue>(16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            grid[y][x] = rgb(static_cast<std::uint8_t>(16 * x), static_cast<std::uint8_t>(16 * y),
                             static_cast<std::uint8_t>(255 - 8 * (x + y)));
        }
    }
    return grid;
}

// Flat areas of three colours with pixels the removal replaces along the rows and down the
// columns, taller than the bottom rows the removal looks at first.
Grid spotted() {
    constexpr int kHeight = 80;
    Grid grid(kHeight, std::vector<RgbValue>(12, R));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 6; x < 12; ++x) {
            grid[y][x] = y < 9 ? Bl : Gn;
        }
    }
    for (const auto& [x, y] : {std::pair{2, 1},
                               {3, 4},
                               {8, 2},
                               {9, 6},
                               {10, 11},
                               {4, 12},
                               {2, 50},
                               {9, 70},
                               {3, kHeight - 1}}) {
        grid[y][x] = K;
    }
    grid[5][7] = grid[6][7] = Gn;
    // Too long for the rows, removed down the columns.
    grid[3][8] = grid[3][9] = K;
    grid[40][2] = grid[40][3] = Bl;
    return grid;
}

// Columns whose colour changes at every row, all the way down: the colours carried into their
// tops cannot be found from the bottom rows, and the removal is done whole first. The greys of
// the first column make the quantizer merge colours, and a pixel near the top is isolated only
// until it is reduced.
Grid neverSettling() {
    Grid grid;
    for (int y = 0; y < 520; ++y) {
        const RgbValue edge = test::grey(static_cast<std::uint8_t>(y));
        grid.push_back(y % 2 == 0 ? std::vector<RgbValue>{edge, R, Bl, R, R, K}
                                  : std::vector<RgbValue>{edge, Bl, R, Bl, Bl, K});
    }
    grid[2][3] = 0x0000FE;  // red a step darker
    return grid;
}

std::set<RgbValue> coloursOf(const Grid& grid) {
    std::set<RgbValue> colours;
    for (const auto& row : grid) {
        colours.insert(row.begin(), row.end());
    }
    return colours;
}

bool allGrey(const Grid& grid) {
    for (RgbValue c : coloursOf(grid)) {
        if (redOf(c) != greenOf(c) || greenOf(c) != blueOf(c)) {
            return false;
        }
    }
    return true;
}

struct ColourChoice {
    int colors;
    ReductionMode mode;
    int bits;  // the indexed image's default of 8 stays for 2 and 4
};

std::ostream& operator<<(std::ostream& out, const ColourChoice& c) {
    return out << c.colors << " colours";
}

class PosterizeColourChoice : public PosterizeRun,
                              public testing::WithParamInterface<ColourChoice> {};

TEST_P(PosterizeColourChoice, SetsTheReducerAndLimitsTheColours) {
    const ColourChoice c = GetParam();
    open(gradient());
    host.current = plain();
    host.current.colors = c.colors;
    run();
    EXPECT_EQ(objects.reducerImage->reductionMode(), c.mode);
    EXPECT_EQ(objects.reducerImage->reductionBits(), c.bits);
    const std::set<RgbValue> colours = coloursOf(viewGrid());
    EXPECT_LE(colours.size(), static_cast<std::size_t>(c.colors));
    EXPECT_GE(colours.size(), 2u);
    if (c.colors == 2) {
        EXPECT_EQ(colours, (std::set<RgbValue>{K, kWhite}));
    }
    if (c.colors == 4) {
        for (RgbValue colour : colours) {
            EXPECT_TRUE(colour == test::grey(0) || colour == test::grey(128) ||
                        colour == test::grey(192) || colour == test::grey(255))
                << std::hex << colour;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PosterizeColourChoice,
    testing::Values(ColourChoice{2, ReduceMonochrome, 8}, ColourChoice{4, ReduceWindowsGray, 8},
                    ColourChoice{8, ReduceQuantize, 3}, ColourChoice{16, ReduceQuantize, 4},
                    ColourChoice{32, ReduceQuantize, 5}, ColourChoice{64, ReduceQuantize, 6},
                    ColourChoice{128, ReduceQuantize, 7}, ColourChoice{256, ReduceQuantize, 8}));

TEST_F(PosterizeRun, FlatPictureComesThroughUnchanged) {
    const Grid picture = columns({R, R, Gn, Bl, Bl}, 4);
    open(picture);
    host.current = plain();
    const RunReport report = run();
    EXPECT_EQ(viewGrid(), picture);
    EXPECT_EQ(resultGrid(), picture);
    EXPECT_EQ(report.removedPixels, 0);
    EXPECT_GE(report.milliseconds, 0);
}

TEST_F(PosterizeRun, GreyscaleOnlyWhenEnabledAndChecked) {
    const Grid picture = columns({R, R, Gn, Gn, Bl, Sky}, 3);
    struct Case {
        int colors;
        bool enabled;
        bool checked;
        bool grey;
    };
    for (const Case c : {Case{32, true, true, true}, Case{32, false, true, false},
                         Case{32, true, false, false}, Case{2, true, true, true}}) {
        open(picture);
        host.current = plain();
        host.current.colors = c.colors;
        host.current.greyscaleEnabled = c.enabled;
        host.current.greyscaleChecked = c.checked;
        run();
        EXPECT_EQ(allGrey(viewGrid()), c.grey) << c.colors << " " << c.enabled << c.checked;
        if (c.colors == 2) {
            EXPECT_EQ(coloursOf(viewGrid()), (std::set<RgbValue>{K, kWhite}));
        } else if (!c.grey) {
            EXPECT_EQ(viewGrid(), picture);
        } else {
            EXPECT_EQ(coloursOf(viewGrid()).size(), 4u) << "four colours, four greys";
        }
    }
}

TEST_F(PosterizeRun, SolidBackgroundWithOutlinesAndFrame) {
    open(columns({R, R, R, Bl, Bl, Bl}, 4));
    host.current.solidBackground = true;
    host.current.backgroundColor = Gn;
    run();
    // The fill leaves the last column and row; the outlines and the frame cover them.
    EXPECT_EQ(resultGrid(), (Grid{{K, Gn, Gn, K, Gn, Bl},
                                  {K, Gn, Gn, K, Gn, Bl},
                                  {K, Gn, Gn, K, Gn, Bl},
                                  {K, R, R, K, Bl, Bl}}));
    EXPECT_EQ(
        viewGrid(),
        (Grid{
            {K, K, K, K, K, K}, {K, Gn, Gn, K, Gn, K}, {K, Gn, Gn, K, Gn, K}, {K, K, K, K, K, K}}));
}

TEST_F(PosterizeRun, SolidBackgroundWithoutOutlinesShowsTheLastColumnAndRow) {
    open(columns({R, R, R, Bl, Bl, Bl}, 4));
    host.current.solidBackground = true;
    host.current.backgroundColor = Gn;
    host.current.noOutline = true;
    run();
    const std::vector<RgbValue> filled{Gn, Gn, Gn, Gn, Gn, Bl};
    EXPECT_EQ(viewGrid(), (Grid{filled, filled, filled, {R, R, R, Bl, Bl, Bl}}));
}

TEST_F(PosterizeRun, BackgroundEqualToTheOutlineTurnsToItsComplementForGood) {
    open(columns({R, R, Bl, Bl}, 3));
    host.current.solidBackground = true;
    host.current.backgroundColor = K;
    host.current.outlineColor = K;
    host.current.noOutline = true;
    run();
    EXPECT_EQ(viewGrid()[0][0], kWhite);
    EXPECT_EQ(host.current.backgroundColor, kWhite);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "background 16777215"), 1);
    host.events.clear();
    run();
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "background 16777215"), 0);
}

TEST_F(PosterizeRun, MosaicOnSolidBackgroundOutlinesTheTiledPicture) {
    // Tiles of 3: column 3's blue spreads over columns 3 to 5, so the red column 4 leaves no edge.
    open(columns({R, R, R, Bl, R, R}, 6));
    host.current.removeIsolatedPixels = false;
    host.current.solidBackground = true;
    host.current.backgroundColor = Gn;
    host.current.mosaic = true;
    host.current.tileSize = 3;
    run();
    const std::vector<RgbValue> inner{K, Gn, Gn, K, Gn, K};
    const std::vector<RgbValue> edge(6, K);
    EXPECT_EQ(viewGrid(), (Grid{edge, inner, inner, inner, inner, edge}));
}

TEST_F(PosterizeRun, MosaicWithoutBackgroundOutlinesTheTilesOnThemselves) {
    open(columns({R, R, R, Bl, R, R}, 6));
    host.current.removeIsolatedPixels = false;
    host.current.mosaic = true;
    host.current.tileSize = 3;
    run();
    EXPECT_EQ(resultGrid(), columns({K, R, R, K, Bl, Bl}, 6));
}

TEST_F(PosterizeRun, AntialiasingSoftensTheViewBeforeTheFrame) {
    open(columns({R, R, Bl, Bl, Bl}, 4));
    host.current.removeIsolatedPixels = false;
    host.current.antialias = true;
    host.current.outlineColor = Gn;
    run();
    const Grid result = columns({Gn, R, Gn, Bl, Bl}, 4);
    EXPECT_EQ(resultGrid(), result) << "the result keeps neither softening nor frame";
    Bitmap expected = test::toBitmap(result);
    antialias(expected, 5, 4, 30);
    frameRect(expected, {0, 0, 5, 4}, Gn);
    EXPECT_EQ(viewGrid(), test::toGrid(expected));
    EXPECT_NE(viewGrid()[1][3], Bl) << "the inside is softened";
}

TEST_F(PosterizeRun, StatusTextsOfABatchRunInOrder) {
    open(columns({R, R, Bl, Bl, Bl}, 4));
    host.current.antialias = true;
    const std::string output = "/pictures/2024/kamiro_output.1/cat-out.png";
    const RunReport report = run(&output);
    EXPECT_THAT(host.events,
                ElementsAre(" cat.png: Removing loose pixels...", " cat.png: Generating outline...",
                            " cat.png: Antialiasing...", " Saving cat-out.png ...",
                            "write " + output, MatchesRegex(kFinalText)));
    EXPECT_EQ(host.events.back(),
              " cat.png: Processing time: " + std::to_string(report.milliseconds) + " ms,  " +
                  std::to_string(report.removedPixels) + " Pixels removed.");
    EXPECT_EQ(host.written, viewGrid()) << "the batch writes the finished view";
}

TEST_F(PosterizeRun, WithoutRemovalOrOutlinesOnlyTheFinalTextIsShown) {
    open(columns({R, Bl, R, Bl}, 3));
    host.current = plain();
    run();
    EXPECT_THAT(host.events, ElementsAre(MatchesRegex(kFinalText)));
    EXPECT_THAT(host.events.back(), testing::EndsWith(" ms,  0 Pixels removed."));
}

TEST_F(PosterizeRun, RemovedPixelsAreReported) {
    open({{R, R, R, R, R}, {R, R, R, R, R}, {R, R, Bl, R, R}});
    host.current.noOutline = true;
    const RunReport report = run();
    EXPECT_EQ(report.removedPixels, 1);
    EXPECT_THAT(host.events.back(), testing::EndsWith(" ms,  1 Pixels removed."));
    EXPECT_EQ(viewGrid(), test::filledGrid(5, 3, R));
}

TEST_F(PosterizeRun, SettingsAreReadWhenTheRunNeedsThem) {
    open(columns({R, R, Bl, Bl}, 3));
    host.onStatus = [](const std::string& text, RunSettings& s) {
        if (text.find("Removing loose pixels") != std::string::npos) {
            s.colors = 2;  // too late: the reduction is done
            s.noOutline = true;
            s.antialias = true;
        }
    };
    run();
    EXPECT_EQ(objects.reducerImage->reductionMode(), ReduceQuantize);
    EXPECT_THAT(host.events, ElementsAre(" cat.png: Removing loose pixels...",
                                         " cat.png: Antialiasing...", MatchesRegex(kFinalText)));
    EXPECT_EQ(resultGrid(), columns({R, R, Bl, Bl}, 3)) << "no outline";
}

TEST_F(PosterizeRun, ARepeatedRunStartsFromTheLoadedPicture) {
    const Grid picture = columns({R, R, R, Bl, Bl, Bl}, 4);
    open(picture);
    host.current.solidBackground = true;
    host.current.backgroundColor = Gn;
    run();
    host.current.solidBackground = false;
    run();
    const Grid again = viewGrid();
    open(picture);
    run();
    EXPECT_EQ(again, viewGrid());
}

TEST_F(PosterizeRun, FailureInTheBodyFinishesTheViewButWritesNoFile) {
    // No colour count of 3: the bit setter refuses it during the reduction.
    const Grid picture = test::filledGrid(4, 3, Sky);
    open(picture);
    host.current.colors = 3;
    const std::string output = "/out/cat.png";
    try {
        run(&output);
        FAIL() << "no exception";
    } catch (const EIndexedImageError& e) {
        EXPECT_STREQ(e.what(), "Invalid Bits Per Pixel value");
    }
    // The empty result leaves the view's picture and the frame is drawn; no file is written.
    EXPECT_EQ(viewGrid(), (Grid{{K, K, K, K}, {K, Sky, Sky, K}, {K, K, K, K}}));
    EXPECT_TRUE(host.events.empty()) << host.events.front();
    EXPECT_EQ(host.stopQuestions, 1);  // before the reduction only
}

// Memory running out late in a batch run: the unfinished picture must not become the file.
TEST_F(PosterizeRun, AllocationFailureAfterThePassesWritesNoFile) {
    open(columns({R, R, Bl, Bl, Bl}, 4));
    host.onStopQuestion = [this] {
        // After those before the reduction, the isolated pixels and the outlines: the question
        // before the finishing steps.
        if (host.stopQuestions == 4) {
            throw std::bad_alloc();
        }
    };
    const std::string output = "/out/cat.png";
    EXPECT_THROW(run(&output), std::bad_alloc);
    EXPECT_THAT(host.events, ElementsAre(" cat.png: Removing loose pixels...",
                                         " cat.png: Generating outline..."));
    EXPECT_TRUE(host.written.empty());
    EXPECT_EQ(viewGrid().front().front(), K) << "the view is still framed";
}

TEST_F(PosterizeRun, EmptyPictureWithMosaicFailsAfterTheFinishingSteps) {
    open(Grid{});
    view = test::toBitmap(test::filledGrid(3, 3, Sky));  // the view keeps an earlier picture
    host.current.mosaic = true;
    host.current.noOutline = true;
    try {
        run();
        FAIL() << "no exception";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_STREQ(e.what(), "Scan line index out of range");
    }
    EXPECT_EQ(viewGrid(), test::filledGrid(3, 3, Sky));
    EXPECT_THAT(host.events, ElementsAre(" cat.png: Removing loose pixels..."));
}

// The command line passes the picture itself as the view, and the reduction is then drawn over
// the picture's own memory; the view must be the same as with a view of its own, also for a
// picture of 32 bits (drawn into a block of its own) and with a transparency mark.
TEST_F(PosterizeRun, ThePictureAsItsOwnViewEndsAsASeparateViewWould) {
    const std::vector<RunSettings> table = {
        RunSettings{},
        withSettings([](RunSettings& s) { s.removeIsolatedPixels = false; }),
        withSettings([](RunSettings& s) {
            s.colors = 8;
            s.greyscaleChecked = true;
        }),
        withSettings([](RunSettings& s) {
            s.solidBackground = true;
            s.mosaic = true;
            s.tileSize = 3;
        }),
        everyOption(),
        withSettings([](RunSettings& s) {
            s.removeIsolatedPixels = false;
            s.noOutline = true;
            s.antialias = true;
        }),
    };
    for (const PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        for (std::size_t k = 0; k < table.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "settings " << k << ", " << bitsPerPixel(format));
            host.current = table[k];
            open(gradient());
            objects.loadedBitmap.setPixelFormat(format);
            objects.loadedBitmap.setTransparent(true, Sky);
            run();
            const Grid separate = viewGrid();

            Bitmap own = test::toBitmap(gradient());
            own.setPixelFormat(format);
            own.setTransparent(true, Sky);
            const Bitmap poster =
                posterizeRows(std::move(own), std::nullopt, host.current, host).take();
            EXPECT_EQ(test::toGrid(poster), separate);
            EXPECT_TRUE(poster.transparent());
            EXPECT_EQ(poster.transparentColor(), Sky);
        }
    }
}

// The rows of a poster as a writer takes them: each as soon as it has asked for it to be final.
Grid pullRows(PosterRows& poster) {
    Grid rows;
    for (int y = 0; y < poster.picture().height(); ++y) {
        poster.finishThrough(y);
        rows.push_back(test::toGrid(poster.picture())[static_cast<std::size_t>(y)]);
    }
    return rows;
}

QuantizedAhead learnedWhole(const Bitmap& picture, int count) {
    PaletteAhead ahead(count);
    ahead.rowsReady(picture, picture.height());
    ahead.pictureEnds(picture, true);
    return ahead.learnedOf(picture).value();
}

// The file written while the view is finished holds what the finished view holds, and the run
// says the same texts, for every step done row by row: the reduction (also to greys) and the
// isolated-pixel removal where they are left to the writer, background (also under mosaic tiles
// whose first pixel lies in the last row or column), outlines, softening, frame.
TEST_F(PosterizeRun, WritingWhileFinishingGivesTheFileAndViewOfARunThatFinishesFirst) {
    const std::vector<RunSettings> table = {
        RunSettings{},
        withSettings([](RunSettings& s) { s.antialias = true; }),
        withSettings([](RunSettings& s) {
            s.greyscaleChecked = true;
            s.colors = 8;
        }),
        withSettings([](RunSettings& s) {
            s.removeIsolatedPixels = false;
            s.noOutline = true;
        }),
        withSettings([](RunSettings& s) { s.solidBackground = true; }),
        withSettings([](RunSettings& s) {
            s.solidBackground = true;
            s.backgroundColor = kBlack;  // turns into its complement
            s.antialias = true;
        }),
        withSettings([](RunSettings& s) {
            s.solidBackground = true;
            s.mosaic = true;
            s.tileSize = 3;  // 16 = 5 * 3 + 1: tiles that start in the last row and column
            s.antialias = true;
        }),
        withSettings([](RunSettings& s) {
            s.solidBackground = true;
            s.mosaic = true;
            s.tileSize = 4;
            s.noOutline = true;
        }),
        withSettings([](RunSettings& s) {
            s.mosaic = true;
            s.tileSize = 5;
            s.outlineColor = Sky;
        }),
        withSettings([](RunSettings& s) {
            s.noOutline = true;
            s.antialias = true;
        }),
        everyOption(),
    };
    const std::string output = "/out/cat-kamiro.png";
    const std::vector<Grid> pictures = {gradient(), spotted(), neverSettling()};
    for (std::size_t k = 0; k < table.size() * pictures.size(); ++k) {
        const std::size_t settings = k / pictures.size();
        const Grid& picture = pictures[k % pictures.size()];
        SCOPED_TRACE(testing::Message()
                     << "settings " << settings << ", picture " << k % pictures.size());
        host = RecordingHost();
        host.current = table[settings];
        open(picture);
        run(&output);

        RecordingHost writer;
        writer.current = table[settings];
        Bitmap own = test::toBitmap(picture);
        // Learned while read, as the command line reads a JPEG: the reduction is done by rows.
        QuantizedAhead learned = learnedWhole(own, quantizedPaletteSize(table[settings].colors));
        PosterRows poster =
            posterizeRows(std::move(own), std::move(learned), writer.current, writer);
        EXPECT_EQ(pullRows(poster), host.written);
        const int removed = poster.removedPixels();
        EXPECT_EQ(test::toGrid(poster.take()), viewGrid());
        // The same events up to the writing, which is the callers' business.
        host.events.resize(host.events.size() - 3);
        EXPECT_EQ(writer.events, host.events);
        EXPECT_EQ(writer.current.backgroundColor, host.current.backgroundColor);
        EXPECT_EQ(removed, run(&output).removedPixels);
    }
}

TEST_F(PosterizeRun, RefusesARunWithoutReducerImage) {
    open(columns({R, Bl}, 2));
    objects.reducerImage.reset();
    EXPECT_THROW(run(), Error);
    EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace kamiro

namespace kamiro {
namespace {

// The palette a reader may quantize ahead of the run is the size the run's quantizer makes.
TEST(QuantizedPaletteSize, MatchesTheRunsColourChoice) {
    const std::pair<int, int> table[] = {{2, 0}, {4, 0},   {3, 0},   {0, 0},     {-8, 0},
                                         {8, 8}, {32, 32}, {48, 32}, {256, 256}, {512, 0}};
    for (const auto& [colors, size] : table) {
        EXPECT_EQ(quantizedPaletteSize(colors), size) << colors;
    }
}

}  // namespace
}  // namespace kamiro
