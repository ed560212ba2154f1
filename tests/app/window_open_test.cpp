// Open: the dialog, the view at the picture's size, the thumbnail, the run objects, cancel and
// failure.

#include <QApplication>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dialogs.h"
#include "io/file_names.h"
#include "picture_view.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

// Tests that press the window's own buttons and compare what it then shows with pictures made from
// known sizes and seeds. Answers for the dialogs are queued in the shared script before the click
// that asks for them, and files live in the fixture's temporary folder. Cancel and failure tests
// first put a posterized picture on the screen, take a snapshot, try another open, and compare
// again. Several end by saving, since the saved bytes also show that the window still holds the
// finished result behind the view.
class OpenTest : public WindowTest {
  protected:
    // The same size and seed give the same pixels again, so a test can compare the window with a
    // fresh makePicture call instead of reading the file back. Different seeds keep two pictures
    // of one size apart.
    std::string writePng(const std::string& name, int width, int height, int seed = 0) {
        const std::string path = folder.file(name);
        writePngFile(makePicture(width, height, seed), path);
        return path;
    }
    // The answer has to be queued before the click, because the dialog takes it while the click is
    // handled. An empty optional stands for Cancel. The checks that follow expect the work begun
    // by the click to be finished.
    void open(const std::optional<std::string>& answer) {
        script.openAnswers.push_back(answer);
        click("Button1");
    }
    // The bytes Save writes as PNG, through the dialog.
    std::vector<std::uint8_t> savedBytes() {
        const std::string target = folder.file("saved");
        // The chosen name has no extension and the choice carries 2 for the PNG format, so the
        // window itself has to add the ".png" that the next step reads.
        script.saveAnswers.push_back(SaveChoice{target, 2});
        click("Button3");
        return fileBytes(target + ".png");
    }

    // A 30 x 20 picture opened and posterized, and what the window then shows.
    struct ShownPoster {
        std::string file;
        Bitmap poster;
        QString status;
        // Not owned, and compared by address only: an unchanged address means that the window did
        // not swap its run objects for others.
        const RunObjects* objects;
    };
    ShownPoster posterOnScreen() {
        const std::string good = writePng("good.png", 30, 20);
        open(good);
        click("Button2");
        // The bitmap is cloned so that the snapshot stays as it is whatever the window later does
        // to its own view; comparing against the live bitmap would prove nothing.
        return {good, window->viewBitmap().clone(), window->statusText(), window->runObjects()};
    }
    // The window still shows that poster, ready to posterize and save it again.
    void expectStillShown(const ShownPoster& shown) {
        EXPECT_EQ(window->currentFile(), shown.file);
        EXPECT_EQ(window->runObjects(), shown.objects);
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), shown.poster));
        EXPECT_EQ(window->statusText(), shown.status);
        EXPECT_TRUE(enabled("Button2"));
        EXPECT_TRUE(enabled("Button3"));
        // Tied to the 30 x 20 picture that posterOnScreen writes; change both sizes together.
        EXPECT_EQ(find("Image1")->size(), QSize(30, 20));
    }

    TempFolder folder;
};

TEST_F(OpenTest, FirstOpenCancelledChangesNothing) {
    open(std::nullopt);
    // The first entry keeps its caption and original patterns, then every name the readers take;
    // the newer formats alone and every file after it.
    EXPECT_EQ(qtNameFilters(script.openFilters.at(0)),
              (QStringList{QStringLiteral("All Supported Formats (*.jpg *.JPG *.bmp *.BMP *.gif "
                                          "*.GIF *png *.PNG *.jpeg *.JPEG *.jpe *.JPE *.jfif "
                                          "*.JFIF *.wmf *.WMF *.heic *.HEIC *.heif *.HEIF *.avif "
                                          "*.AVIF *.webp *.WEBP *.tif *.TIF *.tiff *.TIFF)"),
                           QStringLiteral("HEIC, HEIF, AVIF, WebP and TIFF (*.heic *.HEIC *.heif "
                                          "*.HEIF *.avif *.AVIF *.webp *.WEBP *.tif *.TIF *.tiff "
                                          "*.TIFF)"),
                           QStringLiteral("All files (*)")}));
    EXPECT_EQ(window->statusText(), QStringLiteral(" Ready."));
    EXPECT_TRUE(window->currentFile().empty());
    EXPECT_EQ(window->runObjects(), nullptr);
    EXPECT_FALSE(enabled("Button2"));
    // Stretch is the fit before a picture has been opened. A successful open switches to OwnSize,
    // so this value shows that the cancelled one did not get that far.
    EXPECT_EQ(find<PictureView>("Image1")->fit(), PictureFit::Stretch);
}

TEST_F(OpenTest, PictureShowsAtItsOwnSizeWithThumbnailAndFreshRunObjects) {
    const std::string path = writePng("scene.png", 300, 200);
    open(path);

    EXPECT_EQ(window->currentFile(), path);
    EXPECT_EQ(window->statusText(), QStringLiteral(" scene.png loaded."));
    const RunObjects* objects = window->runObjects();
    ASSERT_NE(objects, nullptr);
    // Opening prepares the reducer image but leaves it empty, and the result bitmap too: both are
    // for a run to fill. The loaded bitmap is already there at 24 bits a pixel.
    ASSERT_NE(objects->reducerImage, nullptr);
    EXPECT_TRUE(objects->reducerImage->empty());
    EXPECT_EQ(objects->loadedBitmap.width(), 300);
    EXPECT_EQ(objects->loadedBitmap.height(), 200);
    EXPECT_EQ(objects->loadedBitmap.pixelFormat(), PixelFormat::pf24bit);
    EXPECT_TRUE(objects->resultBitmap.empty());
    EXPECT_TRUE(sameBitmaps(objects->loadedBitmap, makePicture(300, 200)));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), objects->loadedBitmap));

    auto* view = find<PictureView>("Image1");
    EXPECT_EQ(view->fit(), PictureFit::OwnSize);
    EXPECT_EQ(view->size(), QSize(300, 200));
    // A resizable scroll area would fit the view to its viewport, and the picture would lose its
    // own size and its scrolling.
    EXPECT_FALSE(find<QScrollArea>("ScrollBox1")->widgetResizable());

    auto* thumb = find<PictureView>("Image2");
    // The width is the tighter limit: 201 * 200 / 300 = 134 rows. The 22 rows left of 156 are
    // split evenly, which puts the top at 11.
    EXPECT_EQ(thumb->pictureRect(), QRect(0, 11, 201, 134));  // 300 × 200 into 201 × 156
    EXPECT_FALSE(shown("GroupBox7"));
    EXPECT_EQ(find<QGroupBox>("GroupBox2")->title(), QStringLiteral(" Original Image "));
    EXPECT_TRUE(enabled("Button2"));
    // Save waits for a result, and opening gives none; posterizing first is what enables it.
    EXPECT_FALSE(enabled("Button3"));
}

TEST_F(OpenTest, PictureLargerThanTheAreaScrolls) {
    open(writePng("large.png", 900, 700));
    // The scroll ranges follow from the layout, which may still have events pending after the
    // open.
    QApplication::processEvents();
    auto* area = find<QScrollArea>("ScrollBox1");
    EXPECT_EQ(find("Image1")->size(), QSize(900, 700));
    // The range is the part that does not fit: with a viewport 500 wide, a 900 wide picture would
    // scroll by up to 400. Reading the viewport's size keeps the check independent of style and
    // scroll bar width.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 900 - area->viewport()->width());
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 700 - area->viewport()->height());
    EXPECT_TRUE(area->horizontalScrollBar()->hasTracking());
}

TEST_F(OpenTest, AboutAlternatesWithTheThumbnailOnceAPictureIsOpen) {
    open(writePng("a.png", 20, 20));
    auto* box = find<QGroupBox>("GroupBox2");
    // Opening has already hidden the About panel, so the first click brings it back, the second
    // returns to the thumbnail and the third shows it again. The box title has to change along
    // with the panel.
    const struct {
        bool aboutShown;
        const char* title;
    } expected[] = {{true, " About "}, {false, " Original Image "}, {true, " About "}};
    for (const auto& step : expected) {
        click("Button4");
        EXPECT_EQ(shown("GroupBox7"), step.aboutShown);
        EXPECT_EQ(box->title(), QString::fromLatin1(step.title));
    }
}

// The thumbnail is made once, at the size it is shown, from the picture as loaded.
TEST_F(OpenTest, ThumbnailIsThePictureScaledOnceToItsBox) {
    Bitmap quarters(600, 400);  // four flat quarters, whose colours survive any smooth scaling
    const RgbValue colours[] = {rgb(200, 30, 30), rgb(30, 200, 30), rgb(30, 30, 200),
                                rgb(220, 220, 40)};
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            // A pixel takes three bytes, hence 3 * x. The colour index counts quarters row by row:
            // pixel (450, 250) gives 1 * 2 + 1 = 3, the last colour, at the bottom right.
            storePixel(quarters.row(y) + 3 * x, colours[(y / 200) * 2 + x / 300]);
        }
    }
    const std::string path = folder.file("quarters.png");
    writePngFile(quarters, path);
    open(path);

    const Bitmap& thumb = window->thumbnail();
    ASSERT_EQ(QSize(thumb.width(), thumb.height()), QSize(201, 134));
    EXPECT_EQ(find<PictureView>("Image2")->pictureRect(), QRect(0, 11, 201, 134));
    // In a 201 x 134 thumbnail a quarter is about 100 x 67, so these points lie near the quarters'
    // middles, well away from the borders where smoothing mixes two colours. That is why exact
    // equality can be asked for.
    const QPoint centres[] = {{50, 33}, {150, 33}, {50, 100}, {150, 100}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixelValue(thumb.row(centres[i].y()) + 3 * centres[i].x()), colours[i]) << i;
    }
    // A run changes the view, never the thumbnail of the picture as it was opened.
    click("Button2");
    EXPECT_EQ(pixelValue(window->thumbnail().row(33) + 3 * 50), colours[0]);
}

TEST_F(OpenTest, CancelledDialogChangesNothing) {
    const std::string path = writePng("again.png", 40, 30);
    open(path);
    click("Button2");
    const Bitmap poster = window->viewBitmap().clone();
    // Guards the test itself: if the poster equalled the loaded picture, the later comparison
    // could not tell kept work from a picture loaded again.
    ASSERT_FALSE(sameBitmaps(poster, makePicture(40, 30)));
    const RunObjects* objects = window->runObjects();
    // A text the window would not write here by itself, so that a cancelled open which rewrites
    // the status, even with the same words as before, is noticed.
    window->findChild<QLabel*>(QStringLiteral("StatusText"))->setText(QStringLiteral(" Kept."));

    open(std::nullopt);
    EXPECT_EQ(window->currentFile(), path);
    EXPECT_EQ(window->statusText(), QStringLiteral(" Kept."));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), poster));
    EXPECT_EQ(window->runObjects(), objects);
    EXPECT_FALSE(window->runObjects()->resultBitmap.empty());
    EXPECT_TRUE(enabled("Button2"));
    EXPECT_TRUE(enabled("Button3"));
    EXPECT_EQ(savedBytes(), encodePng(referenceRun(path, RunSettings())));
}

TEST_F(OpenTest, CurrentPictureKeepsItsObjectsUntilTheChosenOneHasLoaded) {
    std::vector<int> widthsDuringDialog;
    // Called while the dialog is up, this records the width of the picture current at that moment,
    // or 0 when there are no run objects.
    script.whileOpenDialogShows = [&] {
        const RunObjects* objects = window->runObjects();
        widthsDuringDialog.push_back(objects ? objects->loadedBitmap.width() : 0);
    };
    open(std::nullopt);  // nothing current yet
    open(writePng("first.png", 12, 12));
    open(writePng("second.png", 14, 12));
    // The first dialog is cancelled, so the second still finds nothing. The third finds the 12
    // wide picture, which shows that the old objects are not dropped before the user has chosen.
    EXPECT_EQ(widthsDuringDialog, (std::vector<int>{0, 0, 12}));
    ASSERT_NE(window->runObjects(), nullptr);
    EXPECT_EQ(window->runObjects()->loadedBitmap.width(), 14);
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(14, 12)));
}

TEST_F(OpenTest, UnreadableFileIsReportedAndTheCurrentWorkStays) {
    const ShownPoster before = posterOnScreen();
    const std::string& good = before.file;

    const std::string broken = folder.file("broken.png");
    writeText(broken, "not a picture at all");
    const std::string badGif = folder.file("bad.gif");
    writeText(badGif, "GIF89a and nothing more");
    // Three different failures: plain text under a picture's name, a GIF signature with no usable
    // picture after it, and a file that does not exist.
    for (const std::string& bad : {broken, badGif, folder.file("missing.png")}) {
        SCOPED_TRACE(bad);
        // Errors pile up in the script, so the list is emptied for the count of one to belong to
        // this file.
        script.errors.clear();
        open(bad);
        ASSERT_EQ(script.errors.size(), 1u);
        const QString name = QString::fromStdString(fileNamePart(bad));
        EXPECT_TRUE(script.errors[0].contains(name)) << script.errors[0].toStdString();
        expectStillShown(before);
        EXPECT_FALSE(shown("GroupBox7"));
        EXPECT_EQ(find<PictureView>("Image1")->fit(), PictureFit::OwnSize);
    }
    // The previous result is still what Save writes, and Save still proposes its picture's name.
    EXPECT_EQ(savedBytes(), encodePng(referenceRun(good, RunSettings())));
    EXPECT_EQ(script.proposedSaveNames.back(), folder.file("good"));
}

// Crafted HEIF and AVIF files (made for the command line's tests, each with the reason it is
// refused with): Open tells that reason in one line and keeps the picture that was open, its
// poster and Save.
TEST_F(OpenTest, CraftedFileIsRefusedInOneLineAndThePictureStays) {
    std::ifstream table(std::filesystem::path(KAMIRO_HOSTILE_HEIF_DIR) / "expected.txt");
    std::vector<std::pair<std::string, std::string>> crafted;  // file, reason
    for (std::string line; std::getline(table, line);) {
        // A line holds a file name, a tab and the reason; lines without a tab are passed over. A
        // table that cannot be opened gives no lines, which leaves the list empty and skips the
        // test.
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos) {
            crafted.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    if (crafted.empty()) {
        GTEST_SKIP() << "no crafted HEIF files (they need heif-enc, avifenc and ImageMagick)";
    }
    const ShownPoster before = posterOnScreen();
    const std::string& good = before.file;
    for (const auto& [name, reason] : crafted) {
        SCOPED_TRACE(name);
        const std::string path = std::string(KAMIRO_HOSTILE_HEIF_DIR) + "/" + name;
        script.errors.clear();
        open(path);
        ASSERT_EQ(script.errors.size(), 1u);
        const std::string message = script.errors[0].toStdString();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the path and the reason. More text may follow, but no
        // second line.
        EXPECT_EQ(message.rfind("Cannot read \"" + path + "\": " + reason, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        expectStillShown(before);
        // Nothing of the window's own is left open over it.
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            // A top level widget passes if it is the main window, is hidden or is not modal. A
            // modal dialog left visible would block the window, and its class name is printed.
            EXPECT_TRUE(top == window.get() || !top->isVisible() || !top->isModal())
                << top->metaObject()->className();
        }
    }
    EXPECT_EQ(savedBytes(), encodePng(referenceRun(good, RunSettings())));
}

TEST_F(OpenTest, UnreadableFileBeforeAnyPictureLeavesTheWindowAsAtStart) {
    const std::string bad = folder.file("broken.png");
    writeText(bad, "not a picture at all");
    open(bad);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(window->runObjects(), nullptr);
    EXPECT_TRUE(window->currentFile().empty());
    EXPECT_EQ(window->statusText(), QStringLiteral(" Ready."));
    EXPECT_FALSE(enabled("Button2"));
    EXPECT_TRUE(shown("GroupBox7"));
    EXPECT_EQ(find<PictureView>("Image1")->fit(), PictureFit::Stretch);
    // The window holds a bitmap of this width before a picture is opened, and the failed open must
    // not replace it.
    EXPECT_EQ(window->viewBitmap().width(), 526);

    // A failed first open must not stop the next one from working.
    open(writePng("next.png", 10, 10));
    EXPECT_NE(window->runObjects(), nullptr);
}

// The About panel is a panel: over a loaded picture it looks as it does over nothing, without a
// trace of the thumbnail under it.
TEST_F(OpenTest, AboutPanelHidesTheThumbnailUnderIt) {
    const auto panelShot = [this] {
        QApplication::processEvents();
        const QImage shot = find("GroupBox2")->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRect panel = find("GroupBox7")->geometry();
        // The whole group box is grabbed and the panel's area cut out, since a grab of the panel
        // alone would miss a thumbnail painted over it. Geometry is in logical pixels and the grab
        // in device pixels: at a ratio of 2, a panel at (10, 20) starts at (20, 40).
        return shot.copy(QRect(panel.topLeft() * ratio, panel.size() * ratio));
    };
    // Taken before any open, while the About panel still shows over an empty thumbnail, as the
    // image to match later.
    const QImage atStart = panelShot();

    Bitmap red(120, 90);
    for (int y = 0; y < red.height(); ++y) {
        for (int x = 0; x < red.width(); ++x) {
            storePixel(red.row(y) + 3 * x, rgb(255, 0, 0));
        }
    }
    const std::string path = folder.file("red.png");
    writePngFile(red, path);
    open(path);
    click("Button4");
    ASSERT_TRUE(shown("GroupBox7"));
    const QImage overPicture = panelShot();
    find("GroupBox2")->grab().save(QStringLiteral("about-over-picture.png"));

    int reddish = 0;
    for (int y = 0; y < overPicture.height(); ++y) {
        for (int x = 0; x < overPicture.width(); ++x) {
            const QColor c = overPicture.pixelColor(x, y);
            // The limits leave room for blending, so a thumbnail pixel softened to (230, 60, 60)
            // still counts. The count tells how much shows through, while the image comparison
            // after it catches any other difference.
            reddish += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    EXPECT_EQ(reddish, 0);
    EXPECT_EQ(overPicture, atStart);
}

TEST_F(OpenTest, TransparencyMarkBelongsToThePictureThatSetIt) {
    Bitmap marked = makePicture(16, 16);
    // The mark has to survive the trip through the PNG file to reach the view. The second picture
    // is a BMP without one and must not inherit it from the first.
    marked.setTransparent(true, rgb(1, 2, 3));
    const std::string withMark = folder.file("marked.png");
    writePngFile(marked, withMark);
    const std::string plain = folder.file("plain.bmp");
    writeBmpFile(makePicture(16, 16, 3), plain);

    open(withMark);
    EXPECT_TRUE(window->viewBitmap().transparent());
    EXPECT_EQ(window->viewBitmap().transparentColor(), rgb(1, 2, 3));
    open(plain);
    EXPECT_FALSE(window->viewBitmap().transparent());
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(16, 16, 3)));
}

// Web downloads often carry the wrong extension: Open reads a picture by its content.
TEST_F(OpenTest, PictureIsReadByItsContentWhateverItsName) {
    // PNG data under a JPEG name, then BMP data under a PNG name, then PNG data with no extension.
    // Sizes and seeds differ, so a view left over from the open before would fail the comparison.
    const std::string png = writePng("photo.jpg", 40, 30, 5);
    const std::string bmp = folder.file("download.png");
    writeBmpFile(makePicture(20, 10, 6), bmp);
    const std::string bare = writePng("scan", 30, 20, 7);

    open(png);
    EXPECT_EQ(window->statusText(), QStringLiteral(" photo.jpg loaded."));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(40, 30, 5)));
    open(bmp);
    EXPECT_EQ(window->statusText(), QStringLiteral(" download.png loaded."));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(20, 10, 6)));
    open(bare);
    EXPECT_EQ(window->statusText(), QStringLiteral(" scan loaded."));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(30, 20, 7)));
}

}  // namespace
}  // namespace kamiro::test
