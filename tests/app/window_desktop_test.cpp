// The window as a desktop citizen: a picture named at start, pictures dropped onto the window.

#include <QDir>
#include <QGroupBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "drop_events.h"
#include "picture_view.h"
#include "start_up.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

// What the window makes of a picture it opened: the state Open leaves.
void expectOpened(const MainWindow& window, const std::string& path, int width, int height) {
    EXPECT_EQ(window.currentFile(), path);
    // The name is what follows the last slash. Without a slash, rfind gives npos, and npos + 1
    // wraps to 0, so the whole path is taken as the name.
    const QString name = QString::fromStdString(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(window.statusText(), QStringLiteral(" ") + name + QStringLiteral(" loaded."));
    // A failed ASSERT leaves only this helper, not the test that called it. It stands before the
    // lines that dereference runObjects(), which is null while no picture is open.
    ASSERT_NE(window.runObjects(), nullptr);
    EXPECT_EQ(window.runObjects()->loadedBitmap.width(), width);
    EXPECT_EQ(window.runObjects()->loadedBitmap.height(), height);
    EXPECT_TRUE(window.runObjects()->resultBitmap.empty());
    // The thumbnail, scaled once to fit Image2's 201 × 156 with the proportions kept.
    const QSize fitted = QSize(width, height).scaled(201, 156, Qt::KeepAspectRatio);
    // A 30 × 20 picture would be 234 wide at height 156, so the width decides and the result is
    // 201 × 134. A 16 × 14 one is limited by the height and becomes 178 × 156.
    EXPECT_EQ(QSize(window.thumbnail().width(), window.thumbnail().height()), fitted);
    // isVisibleTo ignores whether the window itself is on screen and tells only whether the box
    // was hidden. GroupBox7 and the thumbnail share one place in GroupBox2, so the box has to go
    // once a picture is open.
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("GroupBox7"))->isVisibleTo(&window));
    EXPECT_EQ(window.findChild<QGroupBox*>(QStringLiteral("GroupBox2"))->title(),
              QStringLiteral(" Original Image "));
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("Button2"))->isEnabled());
}

// The state of a window that has no picture open.
void expectNoPicture(const MainWindow& window) {
    EXPECT_EQ(window.runObjects(), nullptr);
    EXPECT_TRUE(window.currentFile().empty());
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("GroupBox7"))->isVisibleTo(&window));
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("Button2"))->isEnabled());
    // Stretch belongs to the placeholder, which fills the picture area whatever its own size.
    EXPECT_EQ(window.findChild<PictureView*>(QStringLiteral("Image1"))->fit(), PictureFit::Stretch);
}

// Not derived from WindowTest, whose SetUp would already make a window. Here each test builds its
// own through start(), with the arguments it wants to try.
class StartTest : public ::testing::Test {
  protected:
    std::unique_ptr<MainWindow> start(const QStringList& arguments) {
        auto window = startMainWindow(arguments, std::make_unique<FakeDialogs>(script));
        // The picture named is read on the run's thread: until it is shown or refused.
        QApplication::processEvents();
        // WaitForMoreEvents sleeps until an event arrives, so the loop does not spin while the
        // picture is read. Only after it do the status text, the errors and the bitmaps hold their
        // final values.
        while (window->runAtWork()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return window;
    }

    // The scripted dialogs record in here what they were asked, and the tests read it afterwards.
    // As a fixture member it outlives the windows, which are locals of the tests.
    DialogScript script;
    TempFolder folder;
};

TEST_F(StartTest, WithoutAPictureTheWindowStartsEmpty) {
    // The first argument is the program's name, as in argv, so a list of one names no picture.
    const auto window = start({QStringLiteral("kamiro")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->statusText(), QStringLiteral(" Ready."));
    expectNoPicture(*window);
    EXPECT_TRUE(script.openFilters.empty());
}

TEST_F(StartTest, PictureArgumentIsOpenedWithoutTheDialog) {
    const std::string path = folder.file("start.png");
    writePngFile(makePicture(30, 20), path);
    const auto window = start({QStringLiteral("kamiro"), QString::fromStdString(path)});
    expectOpened(*window, path, 30, 20);
    EXPECT_TRUE(script.openFilters.empty());
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(StartTest, RelativePictureArgumentBecomesAFullPath) {
    writeBmpFile(makePicture(12, 9), folder.file("rel.bmp"));
    const QString before = QDir::currentPath();
    // The current directory belongs to the whole process. It is put back as soon as start()
    // returns, before any check, and that is late enough because start() waits until the picture
    // has been read.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.path())));
    const auto window = start({QStringLiteral("kamiro"), QStringLiteral("rel.bmp")});
    QDir::setCurrent(before);
    // Save proposes its name from the full path, and the status names the file alone.
    expectOpened(*window,
                 QDir(QString::fromStdString(folder.path()))
                     .absoluteFilePath(QStringLiteral("rel.bmp"))
                     .toStdString(),
                 12, 9);
}

TEST_F(StartTest, UnreadablePictureArgumentIsReportedAndLeavesNoPictureOpen) {
    const std::string broken = folder.file("broken.jpg");
    writeText(broken, "no JPEG in here");
    const std::string missing = folder.file("missing.png");
    // Two ways to fail: a file that exists but cannot be decoded, and one that does not exist.
    // Each gets a fresh window, and the errors are cleared first so that exactly one message must
    // come from each.
    for (const std::string& path : {broken, missing}) {
        script.errors.clear();
        const auto window = start({QStringLiteral("kamiro"), QString::fromStdString(path)});
        ASSERT_EQ(script.errors.size(), 1u) << path;
        const QString name = QString::fromStdString(path.substr(path.rfind('/') + 1));
        EXPECT_TRUE(script.errors[0].contains(name)) << script.errors[0].toStdString();
        expectNoPicture(*window);
        EXPECT_EQ(window->viewBitmap().width(), 526);  // the placeholder again
    }
}

// WindowTest has made and shown an empty window before the test body runs, and its TearDown
// destroys that window before the folder with the pictures goes.
class DropTest : public WindowTest {
  protected:
    // The content is PNG whatever extension the name carries. The full path is returned, ready for
    // fileUrl() or for an answer of the open dialog.
    std::string writePicture(const std::string& name, int width, int height) {
        const std::string path = folder.file(name);
        writePngFile(makePicture(width, height), path);
        return path;
    }
    static std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }
    static std::unique_ptr<QMimeData> fileUrl(const std::string& path) {
        return urls({QUrl::fromLocalFile(QString::fromStdString(path))});
    }
    bool dragEnters(const QMimeData& data) const { return sendDragEnter(window.get(), data); }
    // The drop, and the events after it, where the dropped file starts to open.
    bool drop(const QMimeData& data) const {
        // The answer is settled by the drop event itself, before the file is read. A file that
        // turns out to be unreadable therefore still counts as accepted.
        const bool accepted = sendDrop(window.get(), data);
        QApplication::processEvents();
        return accepted;
    }
    // The drop, and the read of the dropped file.
    bool dropAndOpen(const QMimeData& data) const {
        const bool accepted = drop(data);
        settle();
        return accepted;
    }

    TempFolder folder;
};

TEST_F(DropTest, OnlyASingleLocalFileIsAccepted) {
    const std::string a = writePicture("a.png", 8, 8);
    const std::string b = writePicture("b.png", 8, 8);
    auto text = std::make_unique<QMimeData>();
    // The text is the path of a picture that does exist, so only the kind of data can be the
    // reason for refusing it.
    text->setText(QString::fromStdString(a));
    const struct {
        const char* what;
        std::unique_ptr<QMimeData> data;
        bool accepted;
    } cases[] = {
        {"one local file", fileUrl(a), true},
        {"two local files",
         urls({QUrl::fromLocalFile(QString::fromStdString(a)),
               QUrl::fromLocalFile(QString::fromStdString(b))}),
         false},
        {"a remote file", urls({QUrl(QStringLiteral("https://example.org/a.png"))}), false},
        {"a folder", fileUrl(folder.path()), false},
        {"a path as text", std::move(text), false},
    };
    // The cases share one window. The accepted one is only dragged in, never dropped, because an
    // opened picture would break the checks for an empty window in the cases after it.
    for (const auto& c : cases) {
        EXPECT_EQ(dragEnters(*c.data), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_FALSE(drop(*c.data)) << c.what;
            EXPECT_EQ(window->runObjects(), nullptr) << c.what;
            EXPECT_EQ(window->statusText(), QStringLiteral(" Ready.")) << c.what;
        }
    }
}

TEST_F(DropTest, DroppedPictureReplacesTheOpenOneAsOpenWould) {
    script.openAnswers.push_back(writePicture("first.png", 20, 10));
    click("Button1");
    // Makes a poster first. Without it, the check in expectOpened that the result bitmap is empty
    // would not show that the drop discards the old result.
    click("Button2");
    ASSERT_TRUE(enabled("Button3"));

    const std::string second = writePicture("second.png", 16, 14);
    EXPECT_TRUE(dropAndOpen(*fileUrl(second)));
    expectOpened(*window, second, 16, 14);
    // PNG keeps every pixel, so the view can be compared with a newly made picture of the same
    // size.
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(16, 14)));
    EXPECT_EQ(find<PictureView>("Image1")->size(), QSize(16, 14));
    // The single entry comes from the click on Button1 above.
    EXPECT_EQ(script.openFilters.size(), 1u);  // no dialog for a drop
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(DropTest, UnreadableDroppedFileIsReportedAndTheOpenPictureStays) {
    const std::string good = writePicture("good.png", 20, 10);
    script.openAnswers.push_back(good);
    click("Button1");
    const std::string bad = folder.file("bad.gif");
    writeText(bad, "GIF89a and nothing more");

    // Accepted as a single local file; the failure shows only when it is read, and is then
    // reported as an error.
    EXPECT_TRUE(dropAndOpen(*fileUrl(bad)));
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_TRUE(script.errors[0].contains(QStringLiteral("bad.gif")))
        << script.errors[0].toStdString();
    // The good picture was never posterized, so the full state after opening still has to hold,
    // down to its status text.
    expectOpened(*window, good, 20, 10);
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(20, 10)));

    // A failed drop must not block the next one.
    EXPECT_TRUE(dropAndOpen(*fileUrl(writePicture("next.png", 9, 9))));
    expectOpened(*window, folder.file("next.png"), 9, 9);
}

TEST_F(DropTest, DropsAreRefusedWhileARunWorks) {
    const std::string first = writePicture("first.png", 40, 30);
    script.openAnswers.push_back(first);
    click("Button1");
    const auto other = fileUrl(writePicture("other.png", 10, 10));
    // Both start as true, the wrong answer, so the checks below cannot pass unless the drops were
    // really tried.
    bool enteredDuringRun = true;
    bool droppedDuringRun = true;
    // Tried at the run's first status text, while it works on its thread.
    bool tried = false;
    const auto connection = QObject::connect(window.get(), &MainWindow::statusShown, [&] {
        // drop() processes events and may bring another status text into this same lambda. The
        // flag is set before the drop is tried, so such a nested call does nothing. It uses drop()
        // and not dropAndOpen(), which would wait here for the run to end.
        if (!std::exchange(tried, true)) {
            enteredDuringRun = dragEnters(*other);
            droppedDuringRun = drop(*other);
        }
    });
    // click() returns only when the run has ended, so the lambda gets its turn inside this call.
    click("Button2");
    // The lambda holds references to locals of this test, while the window lives on until
    // TearDown.
    QObject::disconnect(connection);
    EXPECT_TRUE(tried);
    EXPECT_FALSE(enteredDuringRun);
    EXPECT_FALSE(droppedDuringRun);
    EXPECT_EQ(window->currentFile(), first);
    EXPECT_TRUE(enabled("Button3"));  // the run finished on its own objects
    ASSERT_NE(window->runObjects(), nullptr);
    EXPECT_FALSE(window->runObjects()->resultBitmap.empty());
}

}  // namespace
}  // namespace kamiro::test
