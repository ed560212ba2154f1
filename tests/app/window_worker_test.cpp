// The window's run on its own thread: the texts it shows, the controls it reads where its stages
// start, Quit during a run, and Preview, which runs again after every change.

#include <QCheckBox>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>

#include "picture_view.h"
#include "pipeline/run_texts.h"
#include "support/child_process.h"
#include "test_pictures.h"
#include "up_down.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

class WorkerTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        path = folder.file("poster.png");
        writePngFile(makePicture(160, 120), path);
        script.openAnswers.push_back(path);
        click("Button1");
        QObject::connect(window.get(), &MainWindow::statusShown, [this](const QString& text) {
            texts.push_back(text.toStdString());
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            if (onText) {
                onText(text.toStdString());
            }
        });
        QObject::connect(window.get(), &MainWindow::runFinished, [this] { ++runsEnded; });
    }
    std::string text(RunStage stage) const { return stageText(stage, path); }
    bool endsWithFinalText() const {
        return !texts.empty() && texts.back().starts_with(" poster.png: Processing time: ");
    }

    TempFolder folder;
    std::string path;
    std::vector<std::string> texts;
    bool onGuiThread = true;
    int runsEnded = 0;
    std::function<void(const std::string&)> onText;  // called as each text is shown
};

TEST_F(WorkerTest, TheRunWorksOnItsThreadWhileTheWindowAnswersAndShowsItsTextsInOrder) {
    for (const char* box : {"CheckBox1", "CheckBox5", "CheckBox6"}) {
        click(box);
    }
    // A key while the run works: the view fits at once.
    bool answeredDuringRun = false;
    onText = [&](const std::string& shown) {
        if (shown == text(RunStage::IsolatedPixels)) {
            QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
            answeredDuringRun = window->runAtWork() &&
                                find<PictureView>("Image1")->fit() == PictureFit::ShrinkToFit;
        }
    };
    button("Button2")->click();
    EXPECT_TRUE(window->runAtWork());  // the click returned with the run at work
    settle();
    onText = nullptr;
    EXPECT_TRUE(answeredDuringRun);
    EXPECT_TRUE(onGuiThread);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], text(RunStage::IsolatedPixels));
    EXPECT_EQ(texts[1], text(RunStage::Outline));
    EXPECT_EQ(texts[2], text(RunStage::Antialias));
    EXPECT_TRUE(endsWithFinalText()) << texts.back();
    EXPECT_EQ(runsEnded, 1);
    RunSettings s;
    s.solidBackground = true;
    s.antialias = true;
    s.mosaic = true;
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
}

// A control changed while the run works takes effect at the next stage that reads it: the
// outlines read No Outline after the isolated pixels, the colours were read before.
TEST_F(WorkerTest, AControlChangedDuringARunTakesEffectWhereTheNextStageStarts) {
    struct Case {
        const char* control;
        std::function<void(RunSettings&)> expected;
        std::vector<RunStage> stages;
    };
    const Case cases[] = {
        {"CheckBox3", [](RunSettings& s) { s.noOutline = true; }, {RunStage::IsolatedPixels}},
        {"RadioButton1", [](RunSettings&) {}, {RunStage::IsolatedPixels, RunStage::Outline}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        script.openAnswers.push_back(path);
        click("Button1");
        if (checked("CheckBox3")) {
            click("CheckBox3");  // back to the outlines
        }
        click("RadioButton3");
        texts.clear();
        onText = [&](const std::string& shown) {
            if (shown == text(RunStage::IsolatedPixels)) {
                button(c.control)->click();
            }
        };
        click("Button2");
        onText = nullptr;
        RunSettings s;
        c.expected(s);
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
        std::vector<std::string> expectedTexts;
        for (const RunStage stage : c.stages) {
            expectedTexts.push_back(text(stage));
        }
        ASSERT_FALSE(texts.empty());
        texts.pop_back();
        EXPECT_EQ(texts, expectedTexts);
    }
}

TEST_F(WorkerTest, QuitDuringARunStopsItAtTheNextStageAndCloses) {
    const Bitmap opened = window->viewBitmap().clone();
    onText = [&](const std::string& shown) {
        if (shown == text(RunStage::IsolatedPixels)) {
            button("Button5")->click();
        }
    };
    button("Button2")->click();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->runAtWork());
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(texts, std::vector<std::string>{text(RunStage::IsolatedPixels)});
    EXPECT_EQ(runsEnded, 1);
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), opened));  // the stopped run left it
}

// The window may also go while its run works: the run is stopped and waited for.
TEST_F(WorkerTest, AWindowDestroyedDuringARunWaitsForIt) {
    onText = [&](const std::string& shown) {
        if (shown == text(RunStage::IsolatedPixels)) {
            // Not inside the window's own signal.
            QTimer::singleShot(0, qApp, [this] { window.reset(); });
        }
    };
    button("Button2")->click();
    while (window) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    EXPECT_TRUE(script.errors.empty());
}

class PreviewTest : public WorkerTest {
  protected:
    void expectPosterOf(const RunSettings& s) {
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
        EXPECT_TRUE(endsWithFinalText()) << (texts.empty() ? "" : texts.back());
        EXPECT_TRUE(enabled("Button3"));
        EXPECT_FALSE(shown("PosterNote"));
    }
};

TEST_F(PreviewTest, IsOffAtStartAndAltVTicksIt) {
    EXPECT_FALSE(checked("PreviewBox"));
    EXPECT_EQ(button("PreviewBox")->text(), QStringLiteral("Preview"));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
    settle();
    EXPECT_TRUE(checked("PreviewBox"));
    expectPosterOf(RunSettings{});
}

TEST_F(PreviewTest, ChangesMadeWithoutItStartNoRun) {
    click("RadioButton1");
    click("CheckBox5");
    EXPECT_EQ(runsEnded, 0);
}

TEST_F(PreviewTest, FollowsEveryControl) {
    click("PreviewBox");
    EXPECT_EQ(runsEnded, 1);
    RunSettings s;
    expectPosterOf(s);
    script.colorAnswers = {rgb(200, 0, 0), rgb(0, 40, 90)};
    auto* spinner = find<UpDown>("UpDown1");
    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<void(RunSettings&)> expected;
    };
    const Step steps[] = {
        {"8 colours", [&] { click("RadioButton1"); }, [](RunSettings& r) { r.colors = 8; }},
        {"Greyscale", [&] { click("CheckBox4"); },
         [](RunSettings& r) { r.greyscaleChecked = true; }},
        {"2 colours", [&] { click("RadioButton8"); },
         [](RunSettings& r) {
             r.colors = 2;
             r.greyscaleEnabled = false;
         }},
        {"64 colours", [&] { click("RadioButton4"); },
         [](RunSettings& r) {
             r.colors = 64;
             r.greyscaleEnabled = true;
         }},
        {"Solid Background", [&] { click("CheckBox1"); },
         [](RunSettings& r) {
             r.solidBackground = true;
             r.greyscaleChecked = false;  // Solid Background unticks it
         }},
        {"Remove Isolated Pixels", [&] { click("CheckBox2"); },
         [](RunSettings& r) { r.removeIsolatedPixels = false; }},
        {"Antialiasing", [&] { click("CheckBox5"); }, [](RunSettings& r) { r.antialias = true; }},
        {"Mosaic", [&] { click("CheckBox6"); }, [](RunSettings& r) { r.mosaic = true; }},
        {"tile size",
         [&] {
             spinner->upButton()->click();
             settle();
         },
         [](RunSettings& r) { r.tileSize = 6; }},
        {"outline colour",
         [&] {
             QTest::mouseClick(find("Panel2"), Qt::LeftButton);
             settle();
         },
         [](RunSettings& r) { r.outlineColor = rgb(200, 0, 0); }},
        {"background colour",
         [&] {
             QTest::mouseClick(find("Panel3"), Qt::LeftButton);
             settle();
         },
         [](RunSettings& r) { r.backgroundColor = rgb(0, 40, 90); }},
        {"No Outline", [&] { click("CheckBox3"); }, [](RunSettings& r) { r.noOutline = true; }},
    };
    int runs = runsEnded;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        step.expected(s);
        EXPECT_EQ(runsEnded, ++runs);  // one run for one change
        expectPosterOf(s);
    }
    click("PreviewBox");  // unticked: no run
    click("CheckBox3");
    EXPECT_EQ(runsEnded, runs);
}

// A change while the preview's run still works stops that run; the next one shows the poster
// of the controls as they stand.
TEST_F(PreviewTest, AChangeDuringARunStopsItAndRunsAgain) {
    click("CheckBox5");
    click("PreviewBox");
    const int before = runsEnded;
    onText = [&](const std::string& shown) {
        if (shown == text(RunStage::IsolatedPixels) && runsEnded == before) {
            button("RadioButton1")->click();
        }
    };
    button("CheckBox6")->click();
    settle();
    onText = nullptr;
    EXPECT_EQ(runsEnded, before + 2);  // the stopped run and the one after it
    RunSettings s;
    s.antialias = true;
    s.mosaic = true;
    s.colors = 8;
    expectPosterOf(s);
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(PreviewTest, SaveWritesThePosterOnScreenAsTheCommandLineWritesIt) {
    click("PreviewBox");
    click("RadioButton1");
    click("CheckBox5");
    const std::string saved = folder.file("saved.png");
    script.saveAnswers.push_back(SaveChoice{saved, 2});
    click("Button3");
    ASSERT_TRUE(script.errors.empty());
    EXPECT_TRUE(script.questions.empty());  // the poster is that of the options
    const std::string cli = folder.file("cli.png");
    const kamiro::testing::ChildResult r = kamiro::testing::runChild(
        KAMIRO_CLI_PATH, {path, "--colors", "8", "--antialias", "-o", cli, "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileBytes(saved), fileBytes(cli));
}

// A run from what the last run of the picture kept starts at the stage a change touches; a
// picture opened in its place, of the same size, is posterized whole.
TEST_F(PreviewTest, APictureOpenedInPlaceOfAnotherIsPosterizedWhole) {
    click("PreviewBox");
    click("CheckBox5");
    const std::string second = folder.file("second.png");
    writePngFile(makePicture(160, 120, 3), second);
    script.openAnswers.push_back(second);
    click("Button1");
    click("CheckBox5");
    RunSettings s;
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(second, s)));
    click("CheckBox2");
    s.removeIsolatedPixels = false;
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), referenceRun(second, s)));
    EXPECT_FALSE(sameBitmaps(window->viewBitmap(), referenceRun(path, s)));
}

// The box after the other controls, in the status bar's right end, its caption whole.
TEST_F(PreviewTest, SitsAtTheRightEndOfTheStatusBar) {
    QWidget* box = find("PreviewBox");
    QWidget* bar = find("StatusBar1");
    EXPECT_EQ(box->parentWidget(), bar);
    EXPECT_TRUE(box->isVisible());
    const QRect inBar = box->geometry();
    EXPECT_GE(inBar.top(), 0);
    EXPECT_LE(inBar.bottom(), bar->height() - 1);
    EXPECT_GE(inBar.right(), bar->width() - 24);
    EXPECT_LE(box->sizeHint().width(), inBar.width());
    window->grab().save(QStringLiteral("window-preview.png"));
}

}  // namespace
}  // namespace kamiro::test
