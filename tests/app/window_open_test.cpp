// Open: the dialog, the view at the picture's size, the thumbnail, the run objects, cancel and
// failure.

#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>

#include "dialogs.h"
#include "picture_view.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

class OpenTest : public WindowTest {
  protected:
    std::string writePng(const std::string& name, int width, int height, int seed = 0) {
        const std::string path = folder.file(name);
        writePngFile(makePicture(width, height, seed), path);
        return path;
    }
    void open(const std::optional<std::string>& answer) {
        script.openAnswers.push_back(answer);
        click("Button1");
    }

    TempFolder folder;
};

TEST_F(OpenTest, FirstOpenCancelledChangesNothing) {
    open(std::nullopt);
    // The original entry first, unchanged; the newer formats and every file after it.
    EXPECT_EQ(qtNameFilters(script.openFilters.at(0)),
              (QStringList{QStringLiteral("All Supported Formats (*.jpg *.JPG *.bmp *.BMP *.gif "
                                          "*.GIF *png *.PNG)"),
                           QStringLiteral("HEIC, HEIF, AVIF, WebP and TIFF (*.heic *.HEIC *.heif "
                                          "*.HEIF *.avif *.AVIF *.webp *.WEBP *.tif *.TIF *.tiff "
                                          "*.TIFF)"),
                           QStringLiteral("All files (*)")}));
    EXPECT_EQ(window->statusText(), QStringLiteral(" Ready."));
    EXPECT_TRUE(window->currentFile().empty());
    EXPECT_EQ(window->runObjects(), nullptr);
    EXPECT_FALSE(enabled("Button2"));
    EXPECT_EQ(find<PictureView>("Image1")->fit(), PictureFit::Stretch);
}

TEST_F(OpenTest, PictureShowsAtItsOwnSizeWithThumbnailAndFreshRunObjects) {
    const std::string path = writePng("scene.png", 300, 200);
    open(path);

    EXPECT_EQ(window->currentFile(), path);
    EXPECT_EQ(window->statusText(), QStringLiteral(" scene.png loaded."));
    const RunObjects* objects = window->runObjects();
    ASSERT_NE(objects, nullptr);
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
    EXPECT_FALSE(find<QScrollArea>("ScrollBox1")->widgetResizable());

    auto* thumb = find<PictureView>("Image2");
    EXPECT_TRUE(sameBitmaps(window->thumbnail(), objects->loadedBitmap));
    EXPECT_EQ(thumb->pictureRect(), QRect(0, 11, 201, 134));  // 300 × 200 into 201 × 156
    EXPECT_FALSE(shown("GroupBox7"));
    EXPECT_EQ(find<QGroupBox>("GroupBox2")->title(), QStringLiteral(" Original Image "));
    EXPECT_TRUE(enabled("Button2"));
    EXPECT_FALSE(enabled("Button3"));
}

TEST_F(OpenTest, PictureLargerThanTheAreaScrolls) {
    open(writePng("large.png", 900, 700));
    QApplication::processEvents();
    auto* area = find<QScrollArea>("ScrollBox1");
    EXPECT_EQ(find("Image1")->size(), QSize(900, 700));
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 900 - area->viewport()->width());
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 700 - area->viewport()->height());
    EXPECT_TRUE(area->horizontalScrollBar()->hasTracking());
}

TEST_F(OpenTest, AboutAlternatesWithTheThumbnailOnceAPictureIsOpen) {
    open(writePng("a.png", 20, 20));
    auto* box = find<QGroupBox>("GroupBox2");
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

TEST_F(OpenTest, CancelledDialogOpensTheCurrentPictureAgain) {
    const std::string path = writePng("again.png", 40, 30);
    open(path);
    click("Button2");
    ASSERT_FALSE(sameBitmaps(window->viewBitmap(), makePicture(40, 30)));
    window->findChild<QLabel*>(QStringLiteral("StatusText"))->setText(QString());

    open(std::nullopt);
    EXPECT_EQ(window->currentFile(), path);
    EXPECT_EQ(window->statusText(), QStringLiteral(" again.png loaded."));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), makePicture(40, 30)));
    ASSERT_NE(window->runObjects(), nullptr);
    EXPECT_TRUE(window->runObjects()->resultBitmap.empty());
    EXPECT_TRUE(window->runObjects()->reducerImage->empty());
}

TEST_F(OpenTest, RunObjectsAreReleasedBeforeTheDialogOnceAPictureIsCurrent) {
    std::vector<bool> objectsDuringDialog;
    script.whileOpenDialogShows = [&] { objectsDuringDialog.push_back(window->runObjects()); };
    open(std::nullopt);  // nothing current yet
    open(writePng("first.png", 12, 12));
    open(writePng("second.png", 14, 12));
    EXPECT_EQ(objectsDuringDialog, (std::vector<bool>{false, false, false}));
    ASSERT_NE(window->runObjects(), nullptr);
    EXPECT_EQ(window->runObjects()->loadedBitmap.width(), 14);
}

TEST_F(OpenTest, UnreadableFileIsReportedAndLeavesNoPictureOpen) {
    open(writePng("good.png", 30, 20));
    const std::string bad = folder.file("broken.png");
    writeText(bad, "not a picture at all");
    open(bad);

    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_TRUE(script.errors[0].contains(QStringLiteral("broken.png")))
        << script.errors[0].toStdString();
    EXPECT_EQ(window->runObjects(), nullptr);
    EXPECT_TRUE(window->currentFile().empty());
    EXPECT_FALSE(enabled("Button2"));
    EXPECT_FALSE(enabled("Button3"));
    EXPECT_TRUE(shown("GroupBox7"));
    EXPECT_EQ(find<PictureView>("Image1")->fit(), PictureFit::Stretch);
    EXPECT_EQ(window->viewBitmap().width(), 526);

    // Afterwards the window works as at the start: a cancelled Open does nothing.
    open(std::nullopt);
    EXPECT_EQ(window->runObjects(), nullptr);
    open(writePng("next.png", 10, 10));
    EXPECT_NE(window->runObjects(), nullptr);
}

TEST_F(OpenTest, TransparencyMarkBelongsToThePictureThatSetIt) {
    Bitmap marked = makePicture(16, 16);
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
