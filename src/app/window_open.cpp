// Open: choosing a picture, showing it, and making the objects the runs on it use.

#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <cstring>
#include <optional>
#include <utility>

#include "colour/palette_ahead.h"
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "main_window.h"
#include "opened_picture.h"
#include "picture_view.h"
#include "platform/page_warmer.h"
#include "remembered.h"
#include "run_thread.h"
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

namespace {

// Passes the decoder's rows on, and makes the view's copy, the thumbnail and, for a fitted view,
// its halved copies from them as they come, while they are still in the cache; the moment the
// last row is in, they are shown, while the quantizer beside the decoder still works through
// the rows. The rows are read where the decoder made them: by the end, its bitmap has been
// handed on and is empty.
class EarlyWatcher final : public RowWatcher {
  public:
    EarlyWatcher(RowWatcher* next, const EarlyView& early, QSize box, double pixelRatio,
                 std::optional<QSize> fitInto)
        : next_(next), early_(early), box_(box), pixelRatio_(pixelRatio), fitInto_(fitInto) {}

    void rowsReady(const Bitmap& picture, int endRow) override {
        const bool samePicture = rows_.first == picture.row(0) && rows_.width == picture.width() &&
                                 rows_.height == picture.height() && endRow >= rows_.ready;
        rows_ = Rows{picture.row(0),
                     picture.stride(),
                     picture.width(),
                     picture.height(),
                     picture.pixelFormat(),
                     std::pair(picture.transparent(), picture.transparentColor()),
                     endRow};
        // The quantizer first: a picture told whole has it start beside the copying.
        if (next_ != nullptr) {
            next_->rowsReady(picture, endRow);
        }
        // Nothing may leave here into the decoder: what cannot be made as the rows come is made
        // after the last one.
        try {
            follow(samePicture);
        } catch (...) {
            made_.reset();
        }
    }
    // Called from the decoder's destructors too, so nothing may leave it: a view that cannot be
    // made early (out of memory) is made after the read, where a failure is reported.
    void pictureEnds(const Bitmap& picture, bool complete) override {
        if (made_) {
            made_->warmer.finish();
        }
        if (complete && rows_.first != nullptr && rows_.ready == rows_.height &&
            rows_.format == PixelFormat::pf24bit) {
            try {
                showEarly();
            } catch (...) {
                shown_ = false;
            }
        }
        made_.reset();
        if (next_ != nullptr) {
            next_->pictureEnds(picture, complete);
        }
    }
    // Whether what went early is picture: its rows are still where they were decoded, and it
    // has the size and transparency mark it had then.
    bool showed(const Bitmap& picture) const {
        return shown_ && !picture.empty() && picture.pixelFormat() == PixelFormat::pf24bit &&
               picture.row(0) == rows_.first && picture.width() == rows_.width &&
               picture.height() == rows_.height &&
               std::pair(picture.transparent(), picture.transparentColor()) == rows_.mark;
    }

  private:
    // The view's copy, the thumbnail and the halved copies, made so far as the rows are in.
    struct Made {
        Made(int width, int height, QSize box, double pixelRatio)
            : view(Bitmap::unfilled(width, height)), thumbnail(width, height, box, pixelRatio) {}
        Bitmap view;
        // The copy's fresh pages are faulted in on the other core, ahead of the copying.
        PageWarmer warmer{view};
        ThumbnailRows thumbnail;
        ViewScaler scaler;
        int copied = 0;
    };

    void follow(bool samePicture) {
        if (!samePicture) {
            made_.reset();
            if (rows_.format == PixelFormat::pf24bit && !box_.isEmpty()) {
                made_ = std::make_unique<Made>(rows_.width, rows_.height, box_, pixelRatio_);
            }
        }
        if (!made_) {
            return;
        }
        Made& made = *made_;
        const int from = made.copied;
        for (int y = from; y < rows_.ready; ++y) {
            std::memcpy(made.view.row(y), rowOf(y), made.view.rowBytes());
        }
        made.thumbnail.addRows(rowOf(from), rows_.stride, rows_.ready - from);
        if (fitInto_) {
            made.scaler.prepareRows(rows_.first, rows_.stride, pictureSize(), fittedSize(),
                                    rows_.ready);
        }
        made.copied = rows_.ready;
    }

    QSize pictureSize() const { return {rows_.width, rows_.height}; }
    // The size a fitted view shows the picture at: never enlarged.
    QSize fittedSize() const {
        return pictureSize().boundedTo(pictureSize().scaled(*fitInto_, Qt::KeepAspectRatio));
    }

    const std::uint8_t* rowOf(int y) const {
        return rows_.first + static_cast<std::size_t>(y) * rows_.stride;
    }

    void showEarly() {
        OpenedPicture shown;
        bool halved = false;
        if (made_ && made_->copied == rows_.height && made_->thumbnail.complete()) {
            shown.view = std::move(made_->view);
            shown.thumbnail = made_->thumbnail.finish();
            shown.scaler = std::move(made_->scaler);
            halved = fitInto_ && shown.scaler.adopt(shown.view);
        } else {
            shown.view = Bitmap::unfilled(rows_.width, rows_.height);
            for (int y = 0; y < rows_.height; ++y) {
                std::memcpy(shown.view.row(y), rowOf(y), shown.view.rowBytes());
            }
            shown.thumbnail = scaledThumbnail(shown.view, box_, pixelRatio_);
        }
        made_.reset();
        if (fitInto_ && !halved) {
            shown.scaler.prepare(shown.view, fittedSize());
        }
        shown.view.setTransparent(rows_.mark.first, rows_.mark.second);
        early_(std::move(shown));
        shown_ = true;
    }

    struct Rows {
        const std::uint8_t* first = nullptr;
        std::size_t stride = 0;
        int width = 0;
        int height = 0;
        PixelFormat format = PixelFormat::pf24bit;
        std::pair<bool, RgbValue> mark;
        int ready = 0;
    };
    RowWatcher* next_;
    const EarlyView& early_;
    QSize box_;
    double pixelRatio_;
    std::optional<QSize> fitInto_;
    Rows rows_;
    std::unique_ptr<Made> made_;
    bool shown_ = false;
};

}  // namespace

OpenedPicture readOpenedPicture(const std::function<Bitmap(RowWatcher*)>& load, int paletteSize,
                                QSize thumbnailSize, double pixelRatio, const EarlyView& early,
                                std::optional<QSize> fitInto) {
    bool shownEarly = false;
    PictureAndPalette read = readQuantizing(
        [&](RowWatcher* ahead) {
            if (!early) {
                return load(ahead);
            }
            EarlyWatcher watcher(ahead, early, thumbnailSize, pixelRatio, fitInto);
            Bitmap picture = load(&watcher);
            shownEarly = watcher.showed(picture);
            return picture;
        },
        paletteSize);
    OpenedPicture opened;
    opened.objects = std::make_unique<RunObjects>();
    opened.objects->reducerImage = std::make_unique<IndexedImage>();
    opened.objects->learnedAhead = std::move(read.learned);
    // The decoded rows themselves are what the runs start from; the view has a copy to draw
    // the posters into.
    Bitmap& loaded = opened.objects->loadedBitmap;
    loaded = std::move(read.picture);
    loaded.setPixelFormat(PixelFormat::pf24bit);
    if (!shownEarly) {
        opened.view.assign(loaded);
        opened.thumbnail = scaledThumbnail(opened.view, thumbnailSize, pixelRatio);
    }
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
        // One read or run at a time: a file dropped or pasted meanwhile is not opened.
        if (thread_->working()) {
            return;
        }
        readOnThread(path);
    });
}

// The picture is read on the run's thread, so that the window answers while it is: its view
// and thumbnail are shown as soon as it is decoded, its objects follow once the palette made
// beside the decoder is done. Open, Posterize, Save and Automate wait for it, as for a run.
void MainWindow::readOnThread(const std::string& path) {
    auto opened = std::make_shared<OpenedPicture>();
    auto shownEarly = std::make_shared<bool>(false);
    const int paletteSize = quantizedPaletteSize(settings().colors);
    const QSize thumbnailSize = c_.thumbnailView->size();
    const double pixelRatio = c_.thumbnailView->devicePixelRatioF();
    // A picture to be fitted gets its view's halved copies there too, off the GUI thread.
    const std::optional<QSize> fitInto =
        zoom_->fitChosen() ? std::optional(c_.pictureArea->viewport()->size()) : std::nullopt;
    const EarlyView early = [this, path, shownEarly](OpenedPicture picture) {
        auto shown = std::make_shared<OpenedPicture>(std::move(picture));
        thread_->post([this, path, shown, shownEarly] {
            *shownEarly = true;
            currentFile_ = path;
            showOpenedPicture(std::move(*shown));
        });
    };
    holdButtons();
    thread_->start(
        [opened, path, paletteSize, thumbnailSize, pixelRatio, early, fitInto] {
            *opened = readOpenedPicture(
                [&path](RowWatcher* watcher) { return loadPicture(path, watcher); }, paletteSize,
                thumbnailSize, pixelRatio, early, fitInto);
        },
        [this, opened, path, shownEarly](std::exception_ptr error) {
            pictureRead(path, *opened, *shownEarly, error);
        });
}

void MainWindow::pictureRead(const std::string& path, OpenedPicture& opened, bool shownEarly,
                             std::exception_ptr error) {
    releaseButtons();
    guarded([&] {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
            if (!opened.view.empty() || !shownEarly) {
                currentFile_ = path;
                showOpenedPicture(std::move(opened));
            } else {
                runObjects_ = std::move(opened.objects);
                if (!automating_) {
                    c_.posterizeButton->setEnabled(true);
                }
            }
            rememberFolder(FolderUse::Open, folderPart(path));
        } catch (const std::exception& failure) {
            // Unless the picture was shown already, nothing was replaced: the previous picture,
            // its result and Save stay. One shown has no objects to posterize.
            if (shownEarly) {
                runObjects_.reset();
                c_.posterizeButton->setEnabled(false);
            }
            showError(path, failure);
        }
    });
    startWaitingPreview();
    closeIfAsked();
}

// The picture replaces the view's bitmap, its transparency mark included: a mark belongs to the
// picture that set it.
void MainWindow::showOpenedPicture(OpenedPicture&& opened) {
    runObjects_ = std::move(opened.objects);
    view_ = std::move(opened.view);
    thumbnail_ = std::move(opened.thumbnail);
    c_.pictureArea->setWidgetResizable(false);
    c_.pictureView->setFit(PictureFit::OwnSize);
    c_.pictureView->takeScaler(std::move(opened.scaler));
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
    if (!automating_ && runObjects_) {
        c_.posterizeButton->setEnabled(true);
    }
    std::string status = " ";  // piece by piece: GCC 12 warns falsely on " " + a string
    status += fileNamePart(currentFile_);
    status += " loaded.";
    showStatus(status);
}

}  // namespace kamiro
