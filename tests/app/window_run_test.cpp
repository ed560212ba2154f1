// The run from the window: the same result as the command line's run, the settings read from
// the controls, Save enabled, and the buttons held while the run works on its thread.

#include <QImage>
#include <QToolButton>
#include <QtTest/QTest>

#include "color_panel.h"
#include "test_pictures.h"
#include "up_down.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

class RunTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        path = folder.file("poster.png");
        writePngFile(makePicture(64, 48), path);
        script.openAnswers.push_back(path);
        click("Button1");
    }

    // 32, 8, 32 and 8 colours in turn on the open picture: each view is that of a run that
    // quantizes afresh.
    void expectRunsBackAndForthGiveFreshRunsViews(const std::string& picture);

    TempFolder folder;
    std::string path;
};

struct RunCase {
    const char* name;
    const char* colorButton;
    std::vector<const char*> toggles;  // check boxes clicked before the run
    RunSettings settings;
};

RunSettings with(int colors, void (*change)(RunSettings&) = nullptr) {
    RunSettings s;
    s.colors = colors;
    if (change != nullptr) {
        change(s);
    }
    return s;
}

TEST_F(RunTest, ViewEqualsTheCommandLineRunForTheSameSettings) {
    const RunCase cases[] = {
        {"defaults", "RadioButton3", {}, with(32)},
        {"two colours, greyscale disabled",
         "RadioButton8",
         {"CheckBox4"},
         with(2,
              [](RunSettings& s) {
                  s.greyscaleEnabled = false;
                  s.greyscaleChecked = true;
              })},
        {"greyscale 16, no isolated pixels",
         "RadioButton2",
         {"CheckBox4", "CheckBox2"},
         with(16,
              [](RunSettings& s) {
                  s.greyscaleChecked = true;
                  s.removeIsolatedPixels = false;
              })},
        {"solid background, mosaic, antialias",
         "RadioButton1",
         {"CheckBox1", "CheckBox6", "CheckBox5"},
         with(8,
              [](RunSettings& s) {
                  s.solidBackground = true;
                  s.mosaic = true;
                  s.antialias = true;
              })},
        {"four colours without outline",
         "RadioButton7",
         {"CheckBox3"},
         with(4,
              [](RunSettings& s) {
                  s.greyscaleEnabled = false;
                  s.noOutline = true;
              })},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        script = DialogScript();
        SetUp();
        click(c.colorButton);
        for (const char* box : c.toggles) {
            click(box);
        }
        click("Button2");
        EXPECT_TRUE(script.errors.empty());
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, c.settings)));
        EXPECT_TRUE(
            window->statusText().startsWith(QStringLiteral(" poster.png: Processing time: ")));
    }
}

// A JPEG is quantized while Open reads it; the first run takes that palette only while the colour
// choice is the one Open saw, and either way the view is that of a run that quantizes itself.
TEST_F(RunTest, AJpegQuantizedWhileOpenReadsItGivesTheViewOfARunThatQuantizes) {
    const std::string jpeg = folder.file("photo.jpg");
    QImage photo(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            photo.setPixel(x, y, qRgb(x * 255 / 96, y * 4, (x * y) % 251));
        }
    }
    ASSERT_TRUE(photo.save(QString::fromStdString(jpeg), "JPG", 90));
    const std::pair<const char*, int> choices[] = {{"RadioButton3", 32}, {"RadioButton1", 8}};
    for (const auto& [button, colours] : choices) {
        SCOPED_TRACE(colours);
        script.openAnswers.push_back(jpeg);
        click("Button1");  // read at the colours chosen before: 32
        click(button);
        click("Button2");
        EXPECT_TRUE(script.errors.empty());
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(jpeg, with(colours))));
    }
}

TEST_F(RunTest, ColoursAndTileSizeComeFromThePanelsAndSpinner) {
    script.colorAnswers = {rgb(250, 0, 0), rgb(0, 0, 90)};
    QTest::mouseClick(find("Panel2"), Qt::LeftButton);
    QTest::mouseClick(find("Panel3"), Qt::LeftButton);
    click("CheckBox6");
    click("CheckBox1");
    auto* spinner = find<UpDown>("UpDown1");
    for (int i = 0; i < 4; ++i) {
        spinner->upButton()->click();
    }
    click("Button2");
    RunSettings s;
    s.outlineColor = rgb(250, 0, 0);
    s.backgroundColor = rgb(0, 0, 90);
    s.mosaic = true;
    s.solidBackground = true;
    s.tileSize = 9;
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
}

TEST_F(RunTest, BackgroundRuleChangesTheColourForLaterRunsButNotThePanel) {
    script.colorAnswers = {kBlack};  // background the same as the outline colour
    QTest::mouseClick(find("Panel3"), Qt::LeftButton);
    click("CheckBox1");
    click("Button2");
    EXPECT_EQ(window->backgroundColor(), kWhite);  // 0xFFFFFF minus the outline colour
    EXPECT_EQ(find<ColorPanel>("Panel3")->color(), kBlack);
    RunSettings s;
    s.solidBackground = true;
    s.backgroundColor = kBlack;
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
}

TEST_F(RunTest, RepeatedRunsStartFromTheUnprocessedPicture) {
    click("Button2");
    click("RadioButton1");
    click("CheckBox5");
    click("Button2");
    RunSettings s;
    s.colors = 8;
    s.antialias = true;
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
    ASSERT_NE(window->runObjects(), nullptr);  // kept for further runs
}

void RunTest::expectRunsBackAndForthGiveFreshRunsViews(const std::string& picture) {
    const std::pair<const char*, int> choices[] = {
        {"RadioButton3", 32}, {"RadioButton1", 8}, {"RadioButton3", 32}, {"RadioButton1", 8}};
    for (const auto& [button, colours] : choices) {
        SCOPED_TRACE(colours);
        click(button);
        click("Button2");
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(picture, with(colours))));
    }
}

// Runs to a colour count met before take the palette the picture was quantized to then.
TEST_F(RunTest, RunsBackToAColourCountMetBeforeGiveAFreshRunsView) {
    expectRunsBackAndForthGiveFreshRunsViews(path);
    ASSERT_NE(window->runObjects(), nullptr);
    EXPECT_EQ(window->runObjects()->quantizedPalettes.size(), 2u);
}

// A JPEG is quantized while it is read, which also finds the first colour of each colour cell;
// runs back to a colour count met before take those too.
TEST_F(RunTest, RunsOnAJpegBackToAColourCountMetBeforeGiveAFreshRunsView) {
    const QString sourceDir = qEnvironmentVariable("KAMIRO_SOURCE_DIR");
    if (sourceDir.isEmpty()) {
        GTEST_SKIP() << "KAMIRO_SOURCE_DIR names no source folder";
    }
    const std::string jpeg = (sourceDir + QStringLiteral("/samples/sample.jpg")).toStdString();
    window->openPath(jpeg);
    settle();
    ASSERT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
    expectRunsBackAndForthGiveFreshRunsViews(jpeg);
    ASSERT_NE(window->runObjects(), nullptr);
    EXPECT_FALSE(window->runObjects()->firstColours.empty());
}

TEST_F(RunTest, SaveIsEnabledAfterTheRunAndTheRunCannotBeEnteredAgain) {
    ASSERT_FALSE(enabled("Button3"));
    std::vector<bool> heldStates;
    Qt::CursorShape pictureCursor = Qt::ArrowCursor;
    Qt::CursorShape windowCursor = Qt::WaitCursor;
    bool overridden = true;
    // Seen at the run's first status text, while it works on its thread.
    const auto connection = QObject::connect(window.get(), &MainWindow::statusShown, [&] {
        if (!heldStates.empty()) {
            return;
        }
        for (const char* name : {"Button1", "Button2", "Button3", "Button6"}) {
            heldStates.push_back(enabled(name));
        }
        pictureCursor = find("ScrollBox1")->cursor().shape();
        windowCursor = window->cursor().shape();
        overridden = QApplication::overrideCursor() != nullptr;
    });
    click("Button2");
    QObject::disconnect(connection);
    EXPECT_EQ(heldStates, std::vector<bool>(4, false));
    // The hourglass over the picture only.
    EXPECT_EQ(pictureCursor, Qt::WaitCursor);
    EXPECT_EQ(windowCursor, Qt::ArrowCursor);
    EXPECT_FALSE(overridden);
    EXPECT_EQ(find("ScrollBox1")->cursor().shape(), Qt::ArrowCursor);
    for (const char* name : {"Button1", "Button2", "Button3", "Button6"}) {
        EXPECT_TRUE(enabled(name)) << name;
    }
}

TEST_F(RunTest, FinalStatusReportsNoRemovedPixelsWhenTheOptionIsOff) {
    click("CheckBox2");
    click("Button2");
    EXPECT_TRUE(window->statusText().endsWith(QStringLiteral(" ms,  0 Pixels removed.")))
        << window->statusText().toStdString();
}

TEST_F(RunTest, GrabsOfTheWindowBeforeAndAfterARun) {
    const std::string large = folder.file("large.png");
    writePngFile(makePicture(420, 320), large);
    script.openAnswers.push_back(large);
    click("Button1");
    QApplication::processEvents();
    window->grab().save(QStringLiteral("window-before.png"));
    click("Button2");
    const QImage after = window->grab().toImage();
    after.save(QStringLiteral("window-after.png"));
    EXPECT_EQ(after.size(), QSize(795, 646) * window->devicePixelRatio());
}

}  // namespace
}  // namespace kamiro::test
