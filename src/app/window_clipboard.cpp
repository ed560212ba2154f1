// Ctrl+C and Ctrl+V: the picture on screen to the clipboard, and a picture from it.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include "io/picture_reader.h"
#include "main_window.h"
#include "opened_picture.h"

namespace kamiro {

namespace {

// The image as PNG bytes, so that a pasted picture goes through the reader a file does, with its
// limits and its handling of transparency.
std::vector<std::uint8_t> pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw Error("Cannot read the picture on the clipboard");
    }
    return {bytes.begin(), bytes.end()};
}

}  // namespace

void MainWindow::connectClipboard() {
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
            &MainWindow::copyPicture);
    connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, this,
            &MainWindow::pastePicture);
}

void MainWindow::copyPicture() {
    // Nothing before the first picture, and nothing while a run or a batch is changing it.
    if (currentFile_.empty() || view_.empty() || !c_.openButton->isEnabled()) {
        return;
    }
    const QImage shown(view_.pixels(), view_.width(), view_.height(),
                       static_cast<qsizetype>(view_.stride()), QImage::Format_BGR888);
    QApplication::clipboard()->setImage(shown.convertToFormat(QImage::Format_RGB32));
}

void MainWindow::pastePicture() {
    if (!c_.openButton->isEnabled()) {
        return;  // Open is held by a run or a batch
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return;
    }
    // A picture file copied in a file manager opens as that file.
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
        openPath(data->urls().first().toLocalFile().toStdString());
        return;
    }
    if (!data->hasImage()) {
        return;
    }
    const QImage image = qvariant_cast<QImage>(data->imageData());
    guarded([this, &image] {
        try {
            const std::vector<std::uint8_t> bytes = pngBytes(image);
            OpenedPicture opened = readPicture([&bytes](RowWatcher* watcher) {
                return loadPictureFromMemory(bytes, std::string(kPastedPictureName) + ".png",
                                             watcher);
            });
            currentFile_ = kPastedPictureName;
            showOpenedPicture(std::move(opened));
        } catch (const std::exception& error) {
            showError(kPastedPictureName, error);
        }
    });
}

}  // namespace kamiro
