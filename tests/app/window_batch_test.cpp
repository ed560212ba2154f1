// Automate: the folders, the files in and out, the replace question, the end state and errors.

#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <set>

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
        EXPECT_EQ(window->currentFile(), "dup!");
        EXPECT_FALSE(window->automating());
        EXPECT_EQ(window->runObjects(), nullptr);
        EXPECT_TRUE(enabled("Button1"));
        EXPECT_TRUE(enabled("Button6"));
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

// The progress bar as seen each time the batch's runs let pending events through.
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
            seen.push_back({bar->isVisible(), bar->minimum(), bar->maximum(), bar->value()});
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

TEST_F(BatchTest, AcceptedPicturesAreWrittenAsPngAndOthersSkipped) {
    writePicture("a.bmp", 1);
    writeText(sourceFolder.file("b.txt"), "text");
    writeText(sourceFolder.file("c.jpeg"), "not looked at");
    writePicture("d.PNG", 2);
    writeText(sourceFolder.file("ng"), "too short for an extension");
    fs::create_directory(sourceFolder.file("inner"));
    writePngFile(makePicture(8, 8), sourceFolder.file("inner/e.png"));

    runBatch(source, output);

    EXPECT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"a.png", "d.png"}));
    EXPECT_EQ(fileBytes(outputFolder.file("a.png")), expectedPng("a.bmp"));
    EXPECT_EQ(fileBytes(outputFolder.file("d.png")), expectedPng("d.PNG"));
    EXPECT_EQ(window->statusText(), QStringLiteral(" Done. Files saved succesfully to ") +
                                        QString::fromStdString(output));
    expectBatchEnded();
    EXPECT_FALSE(enabled("Button2"));
    EXPECT_FALSE(enabled("Button3"));
    EXPECT_EQ(script.folderCaptions,
              (std::vector<QString>{QStringLiteral("Select source folder"),
                                    QStringLiteral("Select output folder")}));
    EXPECT_EQ(script.folderPresets, (std::vector<std::string>{"", source}));
    EXPECT_TRUE(script.questions.empty());
    EXPECT_TRUE(script.openFilters.empty());  // batch mode shows no open dialog
    EXPECT_EQ(window->sourceDir(), source);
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

// photo.bmp, photo.png and photo.BMP all become photo.png: the message at the end names the
// pictures whose results a later picture's replaced, in the batch's order.
TEST_F(BatchTest, ResultsReplacedByALaterPicturesAreNamedAtTheEnd) {
    writePicture("photo.bmp", 1);
    writePicture("photo.png", 2);
    writePicture("photo.BMP", 3);
    writePicture("other.png", 4);
    std::vector<std::string> photos;
    for (const BatchEntry& entry : planBatch(source, output)) {
        if (entry.name.rfind("photo.", 0) == 0) {
            photos.push_back(entry.name);
        }
    }
    ASSERT_EQ(photos.size(), 3u);

    runBatch(source, output);

    EXPECT_TRUE(script.errors.empty());
    ASSERT_EQ(script.notes.size(), 1u);
    EXPECT_EQ(script.notes.front().toStdString(),
              "These pictures' results were replaced by a later picture's result of the same "
              "name:\n" +
                  photos[0] + " by " + photos[1] + " (photo.png)\n" + photos[1] + " by " +
                  photos[2] + " (photo.png)");
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"other.png", "photo.png"}));
    EXPECT_EQ(fileBytes(outputFolder.file("photo.png")), expectedPng(photos[2]));
    expectBatchEnded();
}

TEST_F(BatchTest, AskedOnceBeforeReplacingFilesThatExisted) {
    writePicture("a.bmp", 1);
    writePicture("b.bmp", 3);
    writePicture("c.png", 2);
    writeText(outputFolder.file("a.png"), "old");
    writeText(outputFolder.file("c.png"), "old");
    script.confirmAnswers = {false, true};

    runBatch(source, output);
    ASSERT_EQ(script.questions.size(), 1u);
    EXPECT_EQ(fileBytes(outputFolder.file("a.png")), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(outputFolder.file("b.png")));
    expectBatchEnded();

    runBatch(source, output);
    EXPECT_EQ(script.questions.size(), 2u);
    EXPECT_EQ(fileBytes(outputFolder.file("a.png")), expectedPng("a.bmp"));
    EXPECT_EQ(fileBytes(outputFolder.file("c.png")), expectedPng("c.png"));
    EXPECT_TRUE(fs::exists(outputFolder.file("b.png")));
}

TEST_F(BatchTest, UnreadablePictureEndsTheBatchAndRestoresTheWindow) {
    writePicture("good.bmp", 1);
    writeText(sourceFolder.file("broken.gif"), "GIF89a but nothing after");
    runBatch(source, output);

    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_TRUE(script.errors[0].contains(QStringLiteral("broken.gif")))
        << script.errors[0].toStdString();
    EXPECT_FALSE(window->statusText().startsWith(QStringLiteral(" Done.")));
    expectBatchEnded();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BatchTest, ResultThatCannotBeWrittenEndsTheBatchWithoutLeavingTheHourglass) {
    writePicture("a.bmp", 1);
    runBatch(source, outputFolder.file("missing"));

    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_TRUE(script.errors[0].contains(QStringLiteral("a.bmp")))
        << script.errors[0].toStdString();
    EXPECT_TRUE(script.errors[0].contains(QStringLiteral("a.png")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    expectBatchEnded();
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
}

TEST_F(BatchTest, FolderWithoutPicturesStillReportsAndDisablesPosterizeAndSave) {
    const std::string opened = outputFolder.file("opened.png");
    writePngFile(makePicture(10, 10), opened);
    script.openAnswers.push_back(opened);
    click("Button1");
    click("Button2");
    ASSERT_TRUE(enabled("Button3"));
    writeText(sourceFolder.file("notes.txt"), "x");

    runBatch(source, output);
    EXPECT_TRUE(
        window->statusText().startsWith(QStringLiteral(" Done. Files saved succesfully to ")));
    EXPECT_FALSE(enabled("Button2"));
    EXPECT_FALSE(enabled("Button3"));
    expectBatchEnded();

    // After a batch nothing is released before the dialog; cancelling does nothing.
    click("Button1");
    EXPECT_EQ(window->currentFile(), "dup!");
    EXPECT_FALSE(enabled("Button2"));
}

// The batch runs from the event loop, as after a click; the close comes while the first
// picture's run lets events through. The program's loop must end, with only that picture written.
TEST_F(BatchTest, ClosingTheWindowStopsAfterThePictureAtWorkAndEndsTheProgram) {
    writePicture("a.bmp", 1);
    writePicture("b.bmp", 2);
    writePicture("c.bmp", 3);
    script.folderAnswers.push_back(source);
    script.newFolderAnswers.push_back(output);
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
    runBatch(source, outputFolder.file("missing"));  // the first result cannot be written
    probe.stop();
    ASSERT_EQ(script.errors.size(), 1u);
    expectShownWithRange(2);
    EXPECT_EQ(valuesSeen(), std::set<int>{0});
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
    QTimer::singleShot(0, window.get(), [&] {
        entered = sendDragEnter(window.get(), data);
        dropped = sendDrop(window.get(), data);
    });
    runBatch(source, output);
    QApplication::processEvents();
    EXPECT_FALSE(entered);
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(window->currentFile(), "dup!");
    EXPECT_EQ(namesIn(output), (std::set<std::string>{"a.png", "other.png"}));
}

}  // namespace
}  // namespace kamiro::test
