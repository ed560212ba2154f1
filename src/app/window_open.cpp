// Open: choosing a picture, showing it, and making the objects the runs on it use.

#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <optional>

#include "io/file_names.h"
#include "io/picture_reader.h"
#include "main_window.h"
#include "picture_view.h"

namespace kamiro {

namespace {
// The first entry is the original one; the newer formats and any file (read by content) follow.
const QString kOpenFilter =
    QStringLiteral("All Supported Formats |*.jpg;*.JPG;*.bmp;*.BMP;*.gif;*.GIF;*png;*.PNG")
    + QStringLiteral("|HEIC, HEIF, AVIF, WebP and TIFF |*.heic;*.HEIC;*.heif;*.HEIF;*.avif;*.AVIF;"
                     "*.webp;*.WEBP;*.tif;*.TIF;*.tiff;*.TIFF")
    + QStringLiteral("|All files |*");
}  // namespace

bool MainWindow::namesPicture() const {
    return !currentFile_.empty() && currentFile_ != kBatchDoneMarker;
}

void MainWindow::openPicture() {
    guarded([this] {
        // Released before the dialog, so that the picture's memory is free while it shows.
        if (namesPicture()) {
            releaseRunObjects();
        }
        // Cancelling keeps CurrentFile, which opens the current picture again.
        const std::optional<std::string> chosen = dialogs_->openFile(this, kOpenFilter);
        openPath(chosen.value_or(currentFile_));
    });
}

void MainWindow::openPath(const std::string& path) {
    guarded([this, path] {
        if (namesPicture()) {
            releaseRunObjects();
        }
        currentFile_ = path;
        if (!namesPicture()) {
            return;
        }
        try {
            loadCurrentPicture();
        } catch (const std::exception& error) {
            resetToNoPicture();
            showError(currentFile_, error);
            currentFile_.clear();
        }
    });
}

void MainWindow::loadCurrentPicture() {
    Bitmap picture = loadPicture(currentFile_);
    showLoadedPicture(std::move(picture));
    if (!automating_) {
        c_.button2->setEnabled(true);
    }
    std::string status = " ";  // piece by piece: GCC 12 warns falsely on " " + a string
    status += fileNamePart(currentFile_);
    status += " loaded.";
    showStatus(status);
    runObjects_ = std::make_unique<RunObjects>();
    runObjects_->reducerImage = std::make_unique<IndexedImage>();
    try {
        runObjects_->loadedBitmap.assign(view_);
        runObjects_->loadedBitmap.setPixelFormat(PixelFormat::pf24bit);
        thumbnail_.assign(view_);
        c_.image2->update();
    } catch (...) {
        // In a batch the run starts whatever became of the copies.
        if (automating_) {
            runBatchFile();
        }
        throw;
    }
    if (automating_) {
        runBatchFile();
    }
}

// The picture replaces the view's bitmap, its transparency mark included: a mark belongs to the
// picture that set it.
void MainWindow::showLoadedPicture(Bitmap picture) {
    view_ = std::move(picture);
    view_.setPixelFormat(PixelFormat::pf24bit);
    c_.scrollBox1->setWidgetResizable(false);
    c_.image1->setFit(PictureFit::OwnSize);
    if (!view_.empty()) {
        c_.image1->resize(view_.width(), view_.height());
    }
    c_.image1->update();
    if (c_.groupBox7->isVisibleTo(this)) {
        c_.groupBox7->hide();
        c_.groupBox2->setTitle(QStringLiteral(" Original Image "));
    }
}

// The state of a window that never opened a picture: placeholder, About panel, no run objects.
void MainWindow::resetToNoPicture() {
    releaseRunObjects();
    view_.assign(placeholder_);
    thumbnail_.clear();
    c_.image1->setFit(PictureFit::Stretch);
    c_.scrollBox1->setWidgetResizable(true);
    c_.image1->update();
    c_.image2->update();
    c_.groupBox7->show();
    c_.groupBox2->setTitle(QStringLiteral(" About  "));
    c_.button2->setEnabled(false);
    c_.button3->setEnabled(false);
}

}  // namespace kamiro
