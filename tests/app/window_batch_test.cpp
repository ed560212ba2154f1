// Automate: the folders, the files in and out, the replace question, the end state and errors.

#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <set>
#include <utility>

#include "drop_events.h"
#include "io/batch_plan.h"
#include "io/file_names.h"
#include "platform/tick.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

namespace fs = std::filesystem;

class BatchTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        source = sourceFolder.path();
        output = outputFolder.path();
    }
    void writePicture(const std::string& name, int seed) {
        const Bitmap picture = makePicture(24 + seed, 18, seed);
        if (isPngName(name)) {
            writePngFile(picture, sourceFolder.file(name));
        } else {
            writeBmpFile(picture, sourceFolder.file(name));
        }
    }
    void runBatch(const std::string& from, const std::string& to) {
        script.folderAnswers.push_back(from);
        script.newFolderAnswers.push_back(to);
        click("Button6");
    }
    void expectBatchEnded() {
        EXPECT_FALSE(window->automating());
        EXPECT_TRUE(enabled("Button1"));
        EXPECT_TRUE(enabled("Button6"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // The last poster the batch wrote stays on screen as the current picture's result.
    void expectLastPosterKept(const std::string& name) {
        EXPECT_EQ(window->currentFile(), sourceFolder.file(name));
        ASSERT_NE(window->runObjects(), nullptr);
        EXPECT_TRUE(enabled("Button2"));
        EXPECT_TRUE(enabled("Button3"));
        EXPECT_EQ(encodePng(window->viewBitmap()), expectedPng(name));
    }
    std::vector<std::uint8_t> expectedPng(const std::string& name) const {
        return encodePng(referenceRun(sourceFolder.file(name), RunSettings()));
    }
    static std::set<std::string> namesIn(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    TempFolder sourceFolder;
    TempFolder outputFolder;
    std::string source;
    std::string output;
};

// The progress bar as seen whenever the event loop runs while the batch works.
class BatchProgressTest : public BatchTest {
  protected:
    struct Seen {
        bool shown;
        int minimum;
        int maximum;
        int value;
    };
    void SetUp() override {
        BatchTest::SetUp();
        bar = find<QProgressBar>("BatchProgress");
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            if (window->automating()) {
                seen.push_back({bar->isVisible(), bar->minimum(), bar->maximum(), bar->value()});
            }
        });
        probe.start();
    }
    std::set<int> valuesSeen() const {
        std::set<int> values;
        for (const Seen& s : seen) {
            values.insert(s.value);
        }
        return values;
    }
    void expectShownWithRange(int files) const {
        ASSERT_FALSE(seen.empty());
        for (const Seen& s : seen) {
            EXPECT_TRUE(s.shown);
            EXPECT_EQ(s.minimum, 0);
            EXPECT_EQ(s.maximum, files);
        }
    }

    QProgressBar* bar = nullptr;
    QTimer probe;
    std::vector<Seen> seen;
};

TEST_F(BatchTest, AcceptedPicturesAreWrittenAsPngAndOthersSkippedAndNamed) {
    writePicture("a.bmp", 1);
    writeText(sourceFolder.file("b.txt"), "text");
    writePicture("d.PNG", 2);
    writeText(sourceFolder.file("ng"), "too short for an extension");
    fs::create_directory(sourceFolder.file("inner"));
    writePngFile(makePicture(8, 8), sourceFolder.file("inner/e.png"));

    runBatch(source, output);

    EXPECT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"a.png", "d.png"}));
    EXPECT_EQ(fileBytes(outputFolder.file("a.png")), expectedPng("a.bmp"));
    EXPECT_EQ(fileBytes(outputFolder.file("d.png")), expectedPng("d.PNG"));
    const QString done =
        QStringLiteral("Done. Files saved succesfully to ") + QString::fromStdString(output);
    EXPECT_EQ(window->statusText(), QLatin1Char(' ') + done);
    ASSERT_EQ(script.notes.size(), 1u);
    EXPECT_EQ(script.notes[0], done +
                                   QStringLiteral("\n2 written, 2 skipped, 0 failed.\n"
                                                  "Skipped, not named as a picture: ") +
                                   QStringLiteral("b.txt, ng"));
    expectBatchEnded();
    EXPECT_EQ(script.folderCaptions,
              (std::vector<QString>{QStringLiteral("Select source folder"),
                                    QStringLiteral("Select output folder")}));
    EXPECT_EQ(script.folderPresets, (std::vector<std::string>{"", source}));
    EXPECT_TRUE(script.questions.empty());
    EXPECT_TRUE(script.openFilters.empty());  // batch mode shows no open dialog
    EXPECT_EQ(window->sourceDir(), source);
}

// Phone and web pictures are batched by their whole extension, in any case, and named as the
// original kinds are: photo.jpeg gives photo.png.
TEST_F(BatchTest, NewerPictureExtensionsAreBatchedToo) {
    const char* names[] = {"p1.jpeg", "p2.HEIC", "p3.heif", "p4.Avif",
                           "p5.webp", "p6.tif",  "p7.TIFF"};
    int seed = 1;
    for (const char* name : names) {
        writePicture(name, seed++);  // the readers go by content, not by name
    }
    runBatch(source, output);
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"p1.png", "p2.png", "p3.png", "p4.png",
                                                      "p5.png", "p6.png", "p7.png"}));
    EXPECT_EQ(fileBytes(outputFolder.file("p2.png")), expectedPng("p2.HEIC"));
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral(" Done.")));
}

// A batch that wrote nothing is no success, and the window comes back as it was: the poster on
// screen before the batch can still be saved and posterized again.
TEST_F(BatchTest, FolderWithoutPicturesIsNoSuccessAndLeavesTheWindowAsItWas) {
    const std::string opened = outputFolder.file("opened.png");
    writePngFile(makePicture(10, 10), opened);
    script.openAnswers.push_back(opened);
    click("Button1");
    click("Button2");
    ASSERT_TRUE(enabled("Button3"));
    const Bitmap poster = window->viewBitmap().clone();
    writeText(sourceFolder.file("notes.txt"), "x");

    runBatch(source, output);
    EXPECT_EQ(window->statusText(), QStringLiteral(" 0 written, 1 skipped, 0 failed."));
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0], QStringLiteral("0 written, 1 skipped, 0 failed.\n"
                                               "Skipped, not named as a picture: notes.txt"));
    EXPECT_TRUE(script.notes.empty());
    expectBatchEnded();
    EXPECT_EQ(window->currentFile(), opened);
    EXPECT_TRUE(enabled("Button2"));
    EXPECT_TRUE(enabled("Button3"));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), poster));
    ASSERT_NE(window->runObjects(), nullptr);
}

TEST_F(BatchTest, SameFolderGetsANewOutputSubfolderEachTime) {
    writePicture("photo.bmp", 1);
    writePicture("photo.PNG", 2);  // both end up as photo.png: no question, the later one stays
    runBatch(source, source);
    const std::string first = window->outputDir();
    EXPECT_EQ(fs::path(first).parent_path().string(), source);
    EXPECT_EQ(fs::path(first).filename().string().rfind("kamiro_output.", 0), 0u);
    EXPECT_EQ(namesIn(first), std::set<std::string>{"photo.png"});

    for (const std::uint32_t tick = tickCount(); tickCount() == tick;) {
    }
    runBatch(source, source);
    const std::string second = window->outputDir();
    EXPECT_NE(second, first);
    EXPECT_EQ(namesIn(second), std::set<std::string>{"photo.png"});  // the first was not entered
    EXPECT_EQ(script.folderPresets.at(2), source);  // the source folder is offered again
    EXPECT_TRUE(script.questions.empty());
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(script.notes.size(), 2u) << "each batch says that a result was replaced";
}

// photo.BMP, photo.bmp and photo.png all become photo.png: the message at the end names the
// pictures whose results a later picture's replaced, in name order.
TEST_F(BatchTest, ResultsReplacedByALaterPicturesAreNamedAtTheEnd) {
    writePicture("photo.bmp", 1);
    writePicture("photo.png", 2);
    writePicture("photo.BMP", 3);
    writePicture("other.png", 4);

    runBatch(source, output);

    EXPECT_TRUE(script.errors.empty());
    ASSERT_EQ(script.notes.size(), 1u);
    EXPECT_TRUE(script.notes.front().endsWith(QStringLiteral(
        "\n4 written, 0 skipped, 0 failed.\n\nThese pictures' results were replaced by a later "
        "picture's result of the same name:\nphoto.BMP by photo.bmp (photo.png)\nphoto.bmp by "
        "photo.png (photo.png)")))
        << script.notes.front().toStdString();
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"other.png", "photo.png"}));
    EXPECT_EQ(fileBytes(outputFolder.file("photo.png")), expectedPng("photo.png"));
    expectBatchEnded();
    expectLastPosterKept("photo.png");
}

TEST_F(BatchTest, AskedOnceBeforeReplacingFilesThatExisted) {
    writePicture("a.bmp", 1);
    writePicture("b.bmp", 3);
    writePicture("c.png", 2);
    writeText(outputFolder.file("a.png"), "old");
    writeText(outputFolder.file("c.png"), "old");
    script.confirmAnswers = {false, true};

    runBatch(source, source);  // a first batch into a subfolder, which says it saved files
    ASSERT_TRUE(window->statusText().startsWith(QStringLiteral(" Done.")));
    runBatch(source, output);
    ASSERT_EQ(script.questions.size(), 1u);
    EXPECT_EQ(fileBytes(outputFolder.file("a.png")), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(outputFolder.file("b.png")));
    // No to the question saves nothing, and the status no longer says files were saved.
    EXPECT_EQ(window->statusText(), QStringLiteral(" No files saved: the batch was cancelled."));
    expectBatchEnded();

    runBatch(source, output);
    EXPECT_EQ(script.questions.size(), 2u);
    EXPECT_EQ(fileBytes(outputFolder.file("a.png")), expectedPng("a.bmp"));
    EXPECT_EQ(fileBytes(outputFolder.file("c.png")), expectedPng("c.png"));
    EXPECT_TRUE(fs::exists(outputFolder.file("b.png")));
}

// Pictures that cannot be read or written are named at the end, in name order, with their
// reasons; the others are still done, and the last poster written stays workable.
TEST_F(BatchTest, BrokenPicturesAreReportedAndTheOthersStillDone) {
    writeText(sourceFolder.file("c.gif"), "GIF89a but nothing after");
    writePicture("b.bmp", 1);
    writeText(sourceFolder.file("a.gif"), "GIF89a but nothing after");
    writePicture("d.bmp", 2);
    writePicture("e.bmp", 3);
    fs::create_directory(outputFolder.file("e.png"));  // e's result cannot be written
    script.confirmAnswers = {true};

    runBatch(source, output);

    EXPECT_EQ(namesIn(output), (std::set<std::string>{"b.png", "d.png", "e.png"}));
    EXPECT_EQ(fileBytes(outputFolder.file("d.png")), expectedPng("d.bmp"));
    EXPECT_EQ(window->statusText(), QStringLiteral(" 2 written, 0 skipped, 3 failed."));
    ASSERT_EQ(script.errors.size(), 1u);
    const QStringList lines = script.errors[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << script.errors[0].toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("2 written, 0 skipped, 3 failed."));
    EXPECT_EQ(lines[1], QStringLiteral("Failed:"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("a.gif")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("c.gif")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("e.png"))) << lines[4].toStdString();
    EXPECT_TRUE(script.notes.empty());
    expectBatchEnded();
    // e's poster was made but not written; the window does not pretend it is d's.
    EXPECT_EQ(window->runObjects(), nullptr);
    EXPECT_FALSE(enabled("Button2"));
}

TEST_F(BatchTest, LastPosterWrittenStaysToSaveAndPosterizeAgain) {
    writePicture("a.bmp", 1);
    writeText(sourceFolder.file("z.gif"), "GIF89a but nothing after");  // fails before the view
    writePicture("b.bmp", 2);
    runBatch(source, output);
    expectBatchEnded();
    expectLastPosterKept("b.bmp");
    click("CheckBox5");
    click("Button2");
    EXPECT_TRUE(script.errors.size() == 1u);  // the batch's summary only
    RunSettings antialiased;
    antialiased.antialias = true;
    EXPECT_EQ(encodePng(window->viewBitmap()),
              encodePng(referenceRun(sourceFolder.file("b.bmp"), antialiased)));
}

// Kamiro makes the output folder typed into the picker, with its parents.
TEST_F(BatchTest, NewOutputFolderIsMadeAndOneThatCannotBeSaysSo) {
    writePicture("a.bmp", 1);
    const std::string fresh = outputFolder.file("new/posters");
    runBatch(source, fresh);
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(namesIn(fresh), std::set<std::string>{"a.png"});

    writeText(outputFolder.file("plain"), "a file, not a folder");
    runBatch(source, outputFolder.file("plain/posters"));
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].toStdString(),
              "Cannot create folder " + outputFolder.file("plain/posters"));
    expectBatchEnded();
    expectLastPosterKept("a.bmp");  // the window is as the first batch left it
}

TEST_F(BatchTest, CancelledPickersAndEmptyFoldersOnlyEndTheBatch) {
    click("Button6");  // first picker cancelled
    expectBatchEnded();
    EXPECT_EQ(script.folderCaptions.size(), 1u);

    script.folderAnswers.push_back(source);
    click("Button6");  // second picker cancelled
    expectBatchEnded();

    runBatch(source, output);  // no files at all
    expectBatchEnded();
    EXPECT_EQ(window->statusText(), QStringLiteral(" Ready."));
    EXPECT_TRUE(namesIn(output).empty());
    EXPECT_TRUE(window->currentFile().empty());
    EXPECT_FALSE(enabled("Button2"));
    EXPECT_FALSE(enabled("Button3"));
}

// The source folder is offered again after a restart.
TEST_F(BatchTest, SourceFolderIsRememberedAcrossStarts) {
    writePicture("a.bmp", 1);
    runBatch(source, output);
    window = std::make_unique<MainWindow>(std::make_unique<FakeDialogs>(script));
    click("Button6");  // cancelled
    EXPECT_EQ(script.folderPresets.back(), source);
}

// The batch runs from the event loop, as after a click; the close comes while the first
// picture's run works. The program's loop must end, with only that picture written.
TEST_F(BatchTest, ClosingTheWindowStopsAfterThePictureAtWorkAndEndsTheProgram) {
    writePicture("a.bmp", 1);
    writePicture("b.bmp", 2);
    writePicture("c.bmp", 3);
    script.folderAnswers.push_back(source);
    script.newFolderAnswers.push_back(output);
    script.confirmAnswers.push_back(true);  // Yes to stopping after the current picture
    bool closedDuringBatch = false;
    QTimer::singleShot(0, window.get(), [&] {
        QTimer::singleShot(0, window.get(), [&] {
            closedDuringBatch = window->automating();
            window->close();
        });
        click("Button6");
    });
    // Only a loop that never ends reaches this; it fails the test instead of hanging it.
    bool stillRunning = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stillRunning = true;
        QApplication::exit(1);
    });
    guard.start(120000);

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(stillRunning);
    EXPECT_TRUE(closedDuringBatch);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(script.errors.empty());
    const std::set<std::string> written = namesIn(output);
    ASSERT_EQ(written.size(), 1u);
    const std::string name = *written.begin();
    EXPECT_EQ(fileBytes(outputFolder.file(name)), expectedPng(name.substr(0, 1) + ".bmp"));
    EXPECT_FALSE(window->statusText().startsWith(QStringLiteral(" Done.")));
    expectBatchEnded();
}

// Quit during a batch asks first; No lets the batch go on as if nothing happened.
TEST_F(BatchTest, QuitAnsweredNoDuringABatchLetsItFinish) {
    writePicture("a.bmp", 1);
    writePicture("b.bmp", 2);
    bool closed = true;
    QTimer::singleShot(0, window.get(), [&] { closed = window->close(); });
    script.confirmAnswers.push_back(false);
    runBatch(source, output);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(script.questions.size(), 1u);
    EXPECT_EQ(script.questions[0],
              QStringLiteral("A batch is at work. Stop it after the current picture and quit?"));
    EXPECT_EQ(script.questionDefaults[0], DefaultAnswer::No);
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"a.png", "b.png"}));
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral(" Done.")));
}

TEST_F(BatchProgressTest, CountsFinishedPicturesBesideTheStatusTextAndGoesAway) {
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->parentWidget(), find("StatusBar1"));
    writePicture("a.bmp", 1);
    writeText(sourceFolder.file("notes.txt"), "skipped, not counted");
    writePicture("b.png", 2);
    writePicture("c.bmp", 3);

    runBatch(source, output);
    probe.stop();
    EXPECT_TRUE(script.errors.empty());
    expectShownWithRange(3);
    EXPECT_EQ(valuesSeen(), (std::set<int>{0, 1, 2}));  // seen while each picture's run works
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i - 1].value, seen[i].value);
    }
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(window->statusText(), QStringLiteral(" Done. Files saved succesfully to ") +
                                        QString::fromStdString(output));
}

TEST_F(BatchProgressTest, GoesAwayWhenTheBatchEndsWithAnError) {
    writePicture("a.bmp", 1);
    writePicture("b.bmp", 2);
    fs::create_directory(outputFolder.file("a.png"));  // the first result cannot be written
    script.confirmAnswers = {true};
    runBatch(source, output);
    probe.stop();
    ASSERT_EQ(script.errors.size(), 1u);
    expectShownWithRange(2);
    EXPECT_EQ(valuesSeen(), (std::set<int>{0, 1}));
    EXPECT_FALSE(bar->isVisible());
    expectBatchEnded();
}

TEST_F(BatchProgressTest, DropsAreRefusedWhileTheBatchWorks) {
    writePicture("a.bmp", 1);
    const std::string other = outputFolder.file("other.png");
    writePngFile(makePicture(6, 6), other);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    bool entered = true;
    bool dropped = true;
    // Tried at the first status text of the batch's run, while it works on its thread.
    bool tried = false;
    const auto connection = QObject::connect(window.get(), &MainWindow::statusShown, [&] {
        if (window->runAtWork() && !std::exchange(tried, true)) {
            entered = sendDragEnter(window.get(), data);
            dropped = sendDrop(window.get(), data);
        }
    });
    runBatch(source, output);
    QObject::disconnect(connection);
    EXPECT_TRUE(tried);
    QApplication::processEvents();
    EXPECT_FALSE(entered);
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(script.errors.empty());
    expectLastPosterKept("a.bmp");  // the dropped picture was not opened
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"a.png", "other.png"}));
}

}  // namespace
}  // namespace kamiro::test
