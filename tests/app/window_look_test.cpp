// The poster look and the palette in the window: the controls and their ranges and keys, the
// values they start at for the open picture, the status texts, the "options changed" note,
// Preview, Save against the command line, and the palette file's dialog, errors and memory.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>

#include "poster_look.h"
#include "remembered.h"
#include "support/child_process.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

// Checks the look options twice over: the plain functions that pick starting values and word the
// status text, then a real window clicked by object name. LookTest opens a small picture through
// scripted dialogs, counts finished runs and writes a palette file with known colours. Tests
// change a control, run or preview, then compare the bitmap, the text or the saved bytes with a
// reference made from a RunSettings built by hand or from the command line. Dialog answers must be
// queued before the click that opens the dialog, and steps in a table build on the state left by
// earlier ones.
TEST(PosterLookStart, ValuesFollowThePictureSizeWithinTheRanges) {
    const struct {
        int width, height;
        int reach, minArea;
    } cases[] = {
        {100, 100, 1, 4},           // 5.2 pixels, nearer 4 than 8
        {640, 480, 1, 16},          // 0.3 MP
        {1920, 1080, 1, 32},        // 30.5
        {3000, 2000, 2, 32},        // 6 MP: 1.8 rounds up; 43.4 is nearer 32 than 64
        {5640, 3172, 3, 64},        // 17.9 MP: the painting's --smooth 3 --min-area 64
        {6000, 4000, 3, 64},        // 24 MP: 68.4
        {40000, 40000, 12, 256},    // 1600 MP
        {100000, 100000, 20, 512},  // the reach held at its top
    };
    // The expected areas are powers of two, picked by plain distance: 43.4 lies 11.4 from 32 but
    // 20.6 from 64, so 6 MP starts at 32.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(startingSmoothReach(c.width, c.height), c.reach);
        EXPECT_EQ(startingMinArea(c.width, c.height), c.minArea);
    }
}

// A zero count is still reported when merging is on, so the text depends on minArea and not on the
// count. A file name alone gives no palette text: the first line passes inks.gpl and gets nothing,
// because the settings hold no file colours.
TEST(PosterLookText, NamesTheMergedAreasAndThePaletteOnlyWhenOn) {
    RunSettings s;
    EXPECT_EQ(posterLookText(s, 0, "inks.gpl"), "");
    s.minArea = 20;
    EXPECT_EQ(posterLookText(s, 1234, "inks.gpl"), " 1234 Areas merged.");
    s.palette.best = true;
    EXPECT_EQ(posterLookText(s, 0, ""), " 0 Areas merged. Palette: best colours.");
    s.colors = 4;  // fixed palettes: the best colours change nothing
    EXPECT_EQ(posterLookText(s, 7, ""), " 7 Areas merged.");
    s.minArea = 0;
    // The colour count is still 4 here, so the next check also shows that a palette file is named
    // at the fixed-palette setting, where the best colours are not.
    s.palette = {};
    s.palette.fileColours = {{kBlack, "black"}};
    EXPECT_EQ(posterLookText(s, 0, "inks.gpl"), " Palette: inks.gpl.");
}

// The colours of the palette file the tests choose, as its lines name them.
const std::vector<NamedColour> kInks = {{rgb(250, 250, 240), "paper"}, {rgb(20, 20, 30), "ink"},
                                        {rgb(200, 40, 30), "red"},     {rgb(40, 90, 180), "blue"},
                                        {rgb(240, 200, 40), "yellow"}, {rgb(60, 150, 70), "green"}};
// Must stay in step with kInks, in the same order: #14141E is 20, 20, 30, the ink entry. The
// yellow line leaves out the # so that reading the file covers both spellings.
const char* const kInksText =
    "#FAFAF0 paper\n#14141E ink\n#C8281E red\n#285AB4 blue\nF0C828 yellow\n#3C9646 green\n";

// Starts a test with a 160 x 120 picture open, no run made and the palette file on disk but not
// chosen. The folder belongs to the fixture object, so its files outlast a TearDown and SetUp made
// inside a test.
class LookTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        path = folder.file("poster.png");
        writePngFile(makePicture(160, 120), path);
        inks = folder.file("inks.txt");
        writeText(inks, kInksText);
        // Queued before Button1 is clicked, since that click opens the dialog which takes the
        // answer. The signal is connected afterwards, so runsEnded counts from an open picture
        // onwards.
        script.openAnswers.push_back(path);
        click("Button1");
        QObject::connect(window.get(), &MainWindow::runFinished, [this] { ++runsEnded; });
    }
    QSpinBox* spinner(const char* name) const { return find<QSpinBox>(name); }
    // Goes through the real button, so a test covers the dialog, the reading and the label
    // together. An unreadable file takes the same path and ends in script.errors.
    void choosePalette(const std::string& file) {
        script.openAnswers.push_back(file);
        click("PaletteFileButton");
    }
    bool noteShown() const { return shown("PosterNote"); }

    TempFolder folder;
    std::string path;
    std::string inks;
    // Counts finished runs, whether started by Button2 or by Preview. Nothing sets it back, so
    // tests compare it with a value noted earlier.
    int runsEnded = 0;
};

TEST_F(LookTest, SpinnersHoldTheirRangesAndFollowTheirBoxes) {
    EXPECT_EQ(spinner("OutlineWidth")->value(), 1);
    const struct {
        const char* spinner;
        const char* box;  // none: always enabled
        int minimum, maximum;
    } cases[] = {{"SmoothingReach", "SmoothingBox", 1, 20},
                 {"SmallestAreaPixels", "SmallestAreaBox", 2, 100000},
                 {"OutlineWidth", nullptr, 1, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spinner);
        QSpinBox* s = spinner(c.spinner);
        EXPECT_EQ(s->minimum(), c.minimum);
        EXPECT_EQ(s->maximum(), c.maximum);
        EXPECT_EQ(s->suffix(), QStringLiteral(" px"));
        // The box has to be ticked before the typing below, because a disabled spin box takes
        // neither focus nor keys.
        if (c.box != nullptr) {
            EXPECT_FALSE(s->isEnabled());
            click(c.box);
            EXPECT_TRUE(s->isEnabled());
        }
        // One step past either end must land on the end itself: for SmoothingReach, 0 becomes 1
        // and 21 becomes 20.
        s->setValue(c.minimum - 1);
        EXPECT_EQ(s->value(), c.minimum);
        s->setValue(c.maximum + 1);
        EXPECT_EQ(s->value(), c.maximum);
        // Typed, a value past either end is refused as it is typed.
        for (const char* typed : {"0", "9999999", "-5"}) {
            s->setFocus();
            // Selecting the old number makes the typed digits replace it instead of joining it.
            s->selectAll();
            QTest::keyClicks(s, QString::fromLatin1(typed));
            QTest::keyClick(s, Qt::Key_Enter);
            // Only the range is checked, since refusal works key by key: typing 9999999 where the
            // top is 20 can leave 9, the last number that still fitted.
            EXPECT_GE(s->value(), c.minimum) << typed;
            EXPECT_LE(s->value(), c.maximum) << typed;
        }
    }
}

TEST_F(LookTest, AltKeysReachEveryNewControl) {
    // The order matters. Alt+H ticks SmoothingBox before Alt+D looks for its spin box, and Alt+T
    // comes before Alt+Y, because a disabled spin box cannot take focus. Alt+E comes before a
    // palette file is chosen, as a chosen file disables BestColoursBox.
    const struct {
        Qt::Key key;
        const char* name;
        bool ticks;  // else focuses
    } keys[] = {{Qt::Key_H, "SmoothingBox", true},    {Qt::Key_D, "SmoothingReach", false},
                {Qt::Key_T, "SmallestAreaBox", true}, {Qt::Key_Y, "SmallestAreaPixels", false},
                {Qt::Key_W, "OutlineWidth", false},   {Qt::Key_E, "BestColoursBox", true}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        QWidget* w = find(k.name);
        // The test on ticks comes first so that button() is not asked for a spin box, which has no
        // checked state.
        const bool before = k.ticks && button(k.name)->isChecked();
        QTest::keyClick(window.get(), k.key, Qt::AltModifier);
        settle();
        if (k.ticks) {
            EXPECT_NE(button(k.name)->isChecked(), before);
        } else {
            // The focus may rest on the line edit inside the spin box, so a focused child counts
            // as well.
            EXPECT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
        }
    }
    script.openAnswers.push_back(inks);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    settle();
    EXPECT_EQ(window->paletteFile(), inks);
    // Clearing can only be tried now, with a file in use from the Alt+F step.
    QTest::keyClick(window.get(), Qt::Key_X, Qt::AltModifier);
    settle();
    EXPECT_TRUE(window->paletteFile().empty());
}

// The first switch-on for a picture takes its size's value; the user's own value stays after.
TEST_F(LookTest, FirstSwitchOnStartsAtTheValueForThePictureSize) {
    // Replaces the small picture opened by SetUp. At 6 MP the starting values are 2 and 32, unlike
    // the 1 and 8 of 160 x 120, so a value left from the first picture would show.
    const std::string large = folder.file("large.png");
    writePngFile(makePicture(3000, 2000), large);
    script.openAnswers.push_back(large);
    click("Button1");
    click("SmoothingBox");
    EXPECT_EQ(spinner("SmoothingReach")->value(), 2);
    click("SmallestAreaBox");
    EXPECT_EQ(spinner("SmallestAreaPixels")->value(), 32);

    click("SmoothingBox");
    // Set while the box is off, so the next tick is the one that could wrongly overwrite it with
    // the 2 for this size.
    spinner("SmoothingReach")->setValue(5);
    click("SmoothingBox");
    EXPECT_EQ(spinner("SmoothingReach")->value(), 5);

    // Another picture: the next switch-on scales again, to its size.
    script.openAnswers.push_back(path);
    click("Button1");
    // The box is still ticked from the large picture, and opening a picture is not a switch-on. It
    // takes one click to turn it off and a second to make the value scale from 32 to 8.
    click("SmallestAreaBox");  // off
    click("SmallestAreaBox");  // on for 160 x 120
    EXPECT_EQ(spinner("SmallestAreaPixels")->value(), 8);
}

TEST(PosterLookStartWithoutPicture, KeepsTheValuesOfASmallPicture) {
    // This test does not use the fixture, so it clears the stored settings itself; otherwise
    // choices remembered from an earlier window could reach this one.
    QSettings(QStringLiteral("kamiro"), QStringLiteral("kamiro")).clear();
    DialogScript script;
    MainWindow window(std::make_unique<FakeDialogs>(script));
    auto* reach = window.findChild<QSpinBox*>(QStringLiteral("SmoothingReach"));
    auto* area = window.findChild<QSpinBox*>(QStringLiteral("SmallestAreaPixels"));
    window.findChild<QCheckBox*>(QStringLiteral("SmoothingBox"))->click();
    window.findChild<QCheckBox*>(QStringLiteral("SmallestAreaBox"))->click();
    // With no picture open the values are those of 640 x 480, which the table at the top gives as
    // 1 and 16.
    EXPECT_EQ(reach->value(), startingSmoothReach(640, 480));
    EXPECT_EQ(area->value(), startingMinArea(640, 480));
}

// The areas the run merged, counted by the run itself.
std::int64_t mergedInReference(const std::string& path, const RunSettings& s) {
    struct Counting : RunObserver {
        // Starts at -1 so that a run which never reports its merging differs from one that merged
        // nothing.
        std::int64_t merged = -1;
        void areasMerged(std::int64_t count) override { merged = count; }
    } counting;
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = loadPicture(path);
    // The run works on a view cloned from the loaded picture, and both must be in place before it
    // starts. The result is dropped, as only the observer's count is wanted.
    Bitmap view = objects.loadedBitmap.clone();
    posterizeIntoView(objects, view, s, counting);
    return counting.merged;
}

TEST_F(LookTest, TheFinalTextAddsTheMergedAreasAndThePaletteInUse) {
    // Time and pixel count vary, so they are matched as digits. The pattern has no end mark: each
    // check adds its own ending and a $, which makes an unexpected extra sentence fail.
    const QString today =
        QStringLiteral("^ poster\\.png: Processing time: -?\\d+ ms,  \\d+ Pixels removed\\.");
    const auto matches = [this](const QString& pattern) {
        return QRegularExpression(pattern).match(window->statusText()).hasMatch();
    };
    click("Button2");
    EXPECT_TRUE(matches(today + QStringLiteral("$"))) << window->statusText().toStdString();

    click("CheckBox2");  // isolated pixels stay, for the smallest area to merge
    click("SmallestAreaBox");
    spinner("SmallestAreaPixels")->setValue(12);
    click("Button2");
    // Has to mirror the window: CheckBox2 off and a smallest area of 12. If either side changes
    // alone, the two counts no longer describe the same run.
    RunSettings s;
    s.removeIsolatedPixels = false;
    s.minArea = 12;
    const std::int64_t merged = mergedInReference(path, s);
    // With a count of zero the next check would pass without any merging having been shown.
    EXPECT_GT(merged, 0);
    EXPECT_TRUE(
        matches(today + QStringLiteral(" %1 Areas merged\\.$").arg(static_cast<qlonglong>(merged))))
        << window->statusText().toStdString();

    click("BestColoursBox");
    click("Button2");
    EXPECT_TRUE(matches(today + QStringLiteral(" \\d+ Areas merged\\. Palette: best colours\\.$")))
        << window->statusText().toStdString();

    // Turns merging off again, so its sentence must vanish. BestColoursBox stays ticked from the
    // step before, which shows that the file is named in its place.
    click("SmallestAreaBox");
    choosePalette(inks);
    click("Button2");
    EXPECT_TRUE(matches(today + QStringLiteral(" Palette: inks\\.txt\\.$")))
        << window->statusText().toStdString();
    window->grab().save(QStringLiteral("window-look.png"));

    // With the file gone the ticked best colours would count again, so 4 colours is what keeps
    // them out of the text here.
    click("ClearPaletteFile");
    click("RadioButton7");  // 4 colours: the best colours change nothing, and go unnamed
    click("Button2");
    EXPECT_TRUE(matches(today + QStringLiteral("$"))) << window->statusText().toStdString();
}

TEST_F(LookTest, OptionsChangedNoteFollowsTheNewOptions) {
    click("Button2");
    ASSERT_FALSE(noteShown());
    struct Step {
        const char* name;
        std::function<void()> change;
        bool differs;  // from the poster on screen, made with none of the new options
    };
    // The steps share one window and run in order. Each is compared with the last poster made, not
    // with the step before, so undoing a change must take the note away without a new run.
    const Step steps[] = {
        {"smoothing on", [&] { click("SmoothingBox"); }, true},
        {"smoothing off", [&] { click("SmoothingBox"); }, false},
        {"smallest area on", [&] { click("SmallestAreaBox"); }, true},
        {"smallest area off", [&] { click("SmallestAreaBox"); }, false},
        {"outline width 3", [&] { spinner("OutlineWidth")->setValue(3); }, true},
        {"no outline: the width shows in nothing", [&] { click("CheckBox3"); }, true},
        {"outlines back at width 1",
         [&] {
             // Both changes belong to one step: at width 3 the returning outlines would still
             // differ from the poster.
             spinner("OutlineWidth")->setValue(1);
             click("CheckBox3");
         },
         false},
        {"best colours", [&] { click("BestColoursBox"); }, true},
        {"best colours at 4 colours change nothing",
         [&] {
             // The box is still ticked from the step before, so this poster is made with it on and
             // the last click turns it off. The later steps are compared with this 4-colour
             // poster.
             click("RadioButton7");
             click("Button2");
             click("BestColoursBox");
         },
         false},
        {"a palette file", [&] { choosePalette(inks); }, true},
        {"the file cleared", [&] { click("ClearPaletteFile"); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(noteShown(), step.differs);
    }
    // The width without outlines: a poster made so stays current when only the width changes.
    click("CheckBox3");
    // Makes a fresh poster without outlines; against the earlier one the missing outlines alone
    // would keep the note up.
    click("Button2");
    spinner("OutlineWidth")->setValue(7);
    EXPECT_FALSE(noteShown());
}

TEST_F(LookTest, PreviewFollowsEveryNewControl) {
    click("PreviewBox");
    // Follows the window step by step: each step changes the control and then the same field here.
    // A step that forgot its field would make the later comparisons fail too.
    RunSettings s;
    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<void(RunSettings&)> expected;
    };
    const Step steps[] = {
        {"smoothing", [&] { click("SmoothingBox"); }, [](RunSettings& r) { r.smoothReach = 1; }},
        {"its reach",
         [&] {
             // The spin box is changed directly and not through click(), so the step settles the
             // window itself before the runs are counted.
             spinner("SmoothingReach")->stepUp();
             settle();
         },
         [](RunSettings& r) { r.smoothReach = 2; }},
        {"smallest area", [&] { click("SmallestAreaBox"); }, [](RunSettings& r) { r.minArea = 8; }},
        {"its pixels",
         [&] {
             spinner("SmallestAreaPixels")->setValue(15);
             settle();
         },
         [](RunSettings& r) { r.minArea = 15; }},
        {"outline width",
         [&] {
             spinner("OutlineWidth")->setValue(2);
             settle();
         },
         [](RunSettings& r) { r.outlineWidth = 2; }},
        {"best colours", [&] { click("BestColoursBox"); },
         [](RunSettings& r) { r.palette.best = true; }},
        {"a palette file", [&] { choosePalette(inks); },
         [](RunSettings& r) {
             r.palette.best = false;  // the box stays ticked, the file's colours win
             r.palette.fileColours = kInks;
             r.palette.fileColoursLimited = true;
         }},
        {"the file cleared", [&] { click("ClearPaletteFile"); },
         [](RunSettings& r) {
             // Clearing the file brings back the best colours without another click, since their
             // box was never unticked.
             r.palette = {true, {}, false, {}};
         }},
    };
    // Read after PreviewBox is ticked, so a run started by the tick itself is not counted against
    // the first step.
    int runs = runsEnded;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        step.expected(s);
        // A change that starts no run fails here, and so does one that starts two. The comparison
        // with the reference then shows that the run used the new value.
        EXPECT_EQ(runsEnded, ++runs);  // one run for one change
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
        EXPECT_FALSE(noteShown());
    }
    EXPECT_TRUE(script.errors.empty());
}

// Save writes the poster of the new options byte for byte as the command line does.
TEST_F(LookTest, SaveWithTheNewOptionsEqualsTheCommandLinesFile) {
    // Each row states the same options twice, as clicks and as flags, and the two must be changed
    // together. Options a row does not touch rest on the window and the command line having equal
    // defaults, such as the 32 colours of the last row.
    const struct {
        const char* name;
        std::function<void()> set;
        std::vector<std::string> flags;
        const char* file;
        int filterIndex;
    } cases[] = {
        {"PNG: smoothing, smallest area, wide outlines and a palette file",
         [&] {
             click("RadioButton1");
             click("SmoothingBox");
             spinner("SmoothingReach")->setValue(2);
             click("SmallestAreaBox");
             spinner("SmallestAreaPixels")->setValue(20);
             spinner("OutlineWidth")->setValue(3);
             choosePalette(inks);
         },
         {"--colors", "8", "--smooth", "2", "--min-area", "20", "--outline-width", "3",
          "--colors-from", inks},
         "look.png",
         2},
        {"SVG: the best colours and the smallest area",
         [&] {
             click("RadioButton2");
             click("SmallestAreaBox");
             spinner("SmallestAreaPixels")->setValue(30);
             click("BestColoursBox");
         },
         {"--colors", "16", "--min-area", "30", "--best-colors"},
         "look.svg",
         4},
        {"indexed PNG: wide outlines and the file's colours at 4",
         [&] {
             click("RadioButton7");
             spinner("OutlineWidth")->setValue(4);
             choosePalette(inks);
         },
         {"--colors", "4", "--outline-width", "4", "--colors-from", inks, "--palette"},
         "indexed.png",
         3},
        {"PDF separations: the plates named as the palette file names its colours",
         [&] { choosePalette(inks); },
         {"--colors", "32", "--colors-from", inks, "--separations"},
         "plates.pdf",
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the window as it first appears.
        TearDown();
        // The script is renewed before SetUp, because SetUp queues the answer that opens the
        // picture. Renewing it afterwards would throw away the record of that opening.
        script = DialogScript();
        SetUp();
        c.set();
        click("Button2");
        // The same name in two folders: the plates print the poster's file name.
        std::filesystem::create_directories(folder.file("window"));
        std::filesystem::create_directories(folder.file("cli"));
        const std::string saved = folder.file(std::string("window/") + c.file);
        script.saveAnswers.push_back(SaveChoice{saved, c.filterIndex});
        click("Button3");
        // The message is only built when the check fails, so front() is not reached on an empty
        // list.
        ASSERT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
        EXPECT_TRUE(script.questions.empty());
        const std::string cli = folder.file(std::string("cli/") + c.file);
        // The picture comes first, then the row's flags, then the output path, the only argument
        // that differs from what the window was told to save.
        std::vector<std::string> args{path};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.insert(args.end(), {"-o", cli, "-q"});
        const kamiro::testing::ChildResult r = kamiro::testing::runChild(KAMIRO_CLI_PATH, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fileBytes(saved), fileBytes(cli));
        // Two empty files would compare equal, so equality alone proves too little.
        EXPECT_FALSE(fileBytes(saved).empty());
    }
}

TEST_F(LookTest, AnUnreadablePaletteFileIsOneMessageAndChangesNothing) {
    // A good file is in use first, so that there is a palette, a label and a remembered path which
    // a failed choice could damage.
    choosePalette(inks);
    click("PreviewBox");
    // Taken after Preview is on, so the count covers only what the bad files cause.
    const int runs = runsEnded;
    const QString label = find<QLabel>("PaletteFileName")->text();
    // In bad.txt the first line is a valid colour and the second is not: the file must be refused
    // whole, without keeping the red. A null text leaves the file unwritten.
    const struct {
        const char* name;
        const char* text;  // none: the file is not there
    } cases[] = {{"empty.gpl", ""},
                 {"bad.txt", "#FF0000 red\n#GG0000 not a colour\n"},
                 {"gone.gpl", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = folder.file(c.name);
        if (c.text != nullptr) {
            writeText(bad, c.text);
        }
        // Emptied for each case, so a size of 1 means one message for this file.
        script.errors.clear();
        choosePalette(bad);
        ASSERT_EQ(script.errors.size(), 1u);
        // Only the start is compared, up to the colon; the reason that follows depends on the
        // file.
        EXPECT_TRUE(script.errors[0].startsWith(QStringLiteral("Cannot read palette \"") +
                                                QString::fromStdString(bad) +
                                                QStringLiteral("\": ")))
            << script.errors[0].toStdString();
        EXPECT_EQ(window->paletteFile(), inks);
        EXPECT_EQ(find<QLabel>("PaletteFileName")->text(), label);
        EXPECT_EQ(rememberedPaletteFile(), inks);
        EXPECT_EQ(runsEnded, runs);  // Preview had nothing to follow
    }
}

TEST_F(LookTest, TheChosenFileIsWhereTheNextStartsDialogBegins) {
    click("PaletteFileButton");  // cancelled: nothing remembered yet
    // The first entry is the picture opened by SetUp, the second this cancelled dialog.
    ASSERT_EQ(script.openFolders.size(), 2u);
    EXPECT_EQ(script.openFolders.back(), "");
    choosePalette(inks);
    EXPECT_EQ(find<QLabel>("PaletteFileName")->text(), QStringLiteral("inks.txt"));
    EXPECT_TRUE(enabled("ClearPaletteFile"));
    EXPECT_FALSE(enabled("BestColoursBox"));

    // The next start: the colours start as computed, the dialog at the file.
    DialogScript next;
    // A second window in the same process stands for the next start: what it knows of the first
    // can only come through the stored settings. It has its own script, so its dialogs are counted
    // apart.
    MainWindow again(std::make_unique<FakeDialogs>(next));
    EXPECT_TRUE(again.paletteFile().empty());
    EXPECT_EQ(again.findChild<QLabel*>(QStringLiteral("PaletteFileName"))->text(),
              QStringLiteral("No palette file"));
    again.findChild<QPushButton*>(QStringLiteral("PaletteFileButton"))->click();
    ASSERT_EQ(next.openFolders.size(), 1u);
    EXPECT_EQ(next.openFolders[0], inks);
    EXPECT_EQ(next.openFilters[0].split(QLatin1Char('|')).size(), 4);

    // The stored path is still there, but it is only handed out while the file exists.
    std::filesystem::remove(inks);
    EXPECT_EQ(rememberedPaletteFile(), "");
}

}  // namespace
}  // namespace kamiro::test
