// Open: choosing a picture, showing it, and making the objects the runs on it use.

#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <optional>

#include "colour/palette_ahead.h"
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "main_window.h"
#include "opened_picture.h"
#include "picture_view.h"
#include "remembered.h"
#include "thumbnail.h"
#include "view_zoom.h"

namespace kamiro {

namespace {
// The first entry lists the original patterns, then every other name the readers take; the newer
// formats alone and any file (read by content) follow.
const QString kOpenFilter =
    QStringLiteral("All Supported Formats |*.jpg;*.JPG;*.bmp;*.BMP;*.gif;*.GIF;*png;*.PNG") +
    QStringLiteral(
        ";*.jpeg;*.JPEG;*.jpe;*.JPE;*.jfif;*.JFIF;*.wmf;*.WMF;*.heic;*.HEIC;*.heif;"
        "*.HEIF;*.avif;*.AVIF;*.webp;*.WEBP;*.tif;*.TIF;*.tiff;*.TIFF") +
    QStringLiteral(
        "|HEIC, HEIF, AVIF, WebP and TIFF |*.heic;*.HEIC;*.heif;*.HEIF;*.avif;*.AVIF;"
        "*.webp;*.WEBP;*.tif;*.TIF;*.tiff;*.TIFF") +
    QStringLiteral("|All files |*");
}  // namespace

// The picture is quantized to the colours chosen now while it is read, on the other core; the
// first run takes that palette when the choice is still the same.
OpenedPicture MainWindow::readPicture(const std::string& path) {
    return readPicture([&path](RowWatcher* watcher) { return loadPicture(path, watcher); });
}

OpenedPicture MainWindow::readPicture(const std::function<Bitmap(RowWatcher*)>& load) {
    return readOpenedPicture(load, quantizedPaletteSize(settings().colors),
                             c_.thumbnailView->size(), c_.thumbnailView->devicePixelRatioF());
}

OpenedPicture readOpenedPicture(const std::function<Bitmap(RowWatcher*)>& load, int paletteSize,
                                QSize thumbnailSize, double pixelRatio) {
    OpenedPicture opened;
    PictureAndPalette read = readQuantizing(load, paletteSize);
    opened.view = std::move(read.picture);
    opened.view.setPixelFormat(PixelFormat::pf24bit);
    opened.objects = std::make_unique<RunObjects>();
    opened.objects->reducerImage = std::make_unique<IndexedImage>();
    opened.objects->learnedAhead = std::move(read.learned);
    opened.objects->loadedBitmap.assign(opened.view);
    opened.thumbnail = scaledThumbnail(opened.view, thumbnailSize, pixelRatio);
    return opened;
}

void MainWindow::openPicture() {
    guarded([this] {
        // The current picture keeps its objects while the dialog shows: a cancel changes nothing.
        const std::optional<std::string> chosen =
            dialogs_->openFile(this, kOpenFilter, rememberedFolder(FolderUse::Open));
        if (chosen) {
            openPath(*chosen);
        }
    });
}

void MainWindow::openPath(const std::string& path) {
    guarded([this, path] {
        if (path.empty() || path == kBatchDoneMarker) {
            return;
        }
        try {
            OpenedPicture opened = readPicture(path);
            currentFile_ = path;
            showOpenedPicture(std::move(opened));
            rememberFolder(FolderUse::Open, folderPart(path));
        } catch (const std::exception& error) {
            // Nothing was replaced yet: the previous picture, its result and Save stay.
            showError(path, error);
        }
    });
}

// The picture replaces the view's bitmap, its transparency mark included: a mark belongs to the
// picture that set it.
void MainWindow::showOpenedPicture(OpenedPicture&& opened) {
    runObjects_ = std::move(opened.objects);
    view_ = std::move(opened.view);
    thumbnail_ = std::move(opened.thumbnail);
    c_.pictureArea->setWidgetResizable(false);
    c_.pictureView->setFit(PictureFit::OwnSize);
    if (!view_.empty()) {
        c_.pictureView->resize(view_.width(), view_.height());
    }
    zoom_->pictureOpened();
    posterSettings_.reset();
    viewRunSettings_.reset();
    scalePosterLookToPicture();
    posterUnsaved_ = false;
    showPosterCurrency();
    c_.pictureView->update();
    c_.thumbnailView->update();
    if (c_.aboutPanel->isVisibleTo(this)) {
        c_.aboutPanel->hide();
        c_.aboutGroup->setTitle(QStringLiteral(" Original Image "));
    }
    if (!automating_) {
        c_.posterizeButton->setEnabled(true);
    }
    std::string status = " ";  // piece by piece: GCC 12 warns falsely on " " + a string
    status += fileNamePart(currentFile_);
    status += " loaded.";
    showStatus(status);
}

}  // namespace kamiro
