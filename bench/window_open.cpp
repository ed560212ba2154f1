// Where the time between Open and the picture on screen goes, for large photos:
// - the steps one by one, each timed alone: the decode, the decode with the quantizer reading
//   beside it, the copy the run starts from, the thumbnail and the first fitted paint;
// - the whole way in the window: the empty window's start-up, then from openPath to the first
//   paint of the view with the picture, at its own size and fitted (Ctrl+0 chosen before): into
//   the window that shows the picture at its own size, and as the first large picture of a
//   fresh window (which has Ctrl+0 chosen on a small picture before).
// Prints each figure and the medians; the target is open ≤ decode + 150 ms.
// Usage: QT_QPA_PLATFORM=offscreen window_open PICTURE... [--times N]   (taskset -c 0,1)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colour/palette_ahead.h"
#include "fake_dialogs.h"
#include "io/picture_reader.h"
#include "main_window.h"
#include "picture_view.h"
#include "pipeline/run.h"
#include "thumbnail.h"
#include "view_scaler.h"

namespace {

using kamiro::Bitmap;
using kamiro::MainWindow;
using kamiro::PictureView;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

template <typename F>
double milliseconds(F&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Notes when the view has painted a picture other than the one it showed when the watch began,
// after the paint itself: a repaint of the picture shown before does not count.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(PictureView* view)
        : view_(view), before_(view->bitmap() != nullptr ? view->bitmap()->pixels() : nullptr) {
        view->installEventFilter(this);
    }
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Paint && view_->bitmap() != nullptr &&
            !view_->bitmap()->empty() && view_->bitmap()->pixels() != before_) {
            view_->removeEventFilter(this);
            static_cast<QObject*>(view_)->event(event);  // the paint itself, then the note
            painted = true;
            return true;
        }
        return false;
    }

  private:
    PictureView* view_;
    const std::uint8_t* before_;
};

// From openPath to the view's first paint of the picture.
double openToScreen(MainWindow& window, const std::string& path) {
    auto* view = window.findChild<PictureView*>(QStringLiteral("Image1"));
    PaintWatch watch(view);
    QElapsedTimer timer;
    timer.start();
    window.openPath(path);
    while (!watch.painted) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // What the open left running (the quantizer's thread, say) ends before the next figure.
    while (window.runAtWork()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return ms;
}

struct Figures {
    std::vector<double> decode, quantizing, copy, thumbnail, fittedPaint, startUp, ownSize, fitted,
        fittedFirst;
};

void measureSteps(const std::string& path, Figures& f) {
    Bitmap picture;
    f.decode.push_back(milliseconds([&] { picture = kamiro::loadPicture(path, nullptr); }));
    const int paletteSize = kamiro::quantizedPaletteSize(32);
    f.quantizing.push_back(milliseconds([&] {
        kamiro::readQuantizing(
            [&path](kamiro::RowWatcher* watcher) { return kamiro::loadPicture(path, watcher); },
            paletteSize);
    }));
    Bitmap copy;
    f.copy.push_back(milliseconds([&] { copy.assign(picture); }));
    f.thumbnail.push_back(
        milliseconds([&] { kamiro::scaledThumbnail(picture, QSize(201, 156), 1.0); }));
    const QSize fitted =
        QSize(picture.width(), picture.height()).scaled(QSize(1000, 700), Qt::KeepAspectRatio);
    f.fittedPaint.push_back(milliseconds([&] {
        kamiro::ViewScaler scaler;
        scaler.render(picture, fitted, QRect(QPoint(), fitted));
    }));
}

std::unique_ptr<MainWindow> shownWindow(kamiro::test::DialogScript& script) {
    auto window = std::make_unique<MainWindow>(std::make_unique<kamiro::test::FakeDialogs>(script));
    window->resize(1100, 800);
    window->show();
    QApplication::processEvents();
    return window;
}

void chooseFit(MainWindow& window) {
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    QApplication::processEvents();
}

void measureWindow(const std::string& path, const std::string& small, Figures& f) {
    kamiro::test::DialogScript script;
    {
        std::unique_ptr<MainWindow> window;
        f.startUp.push_back(milliseconds([&] { window = shownWindow(script); }));
        f.ownSize.push_back(openToScreen(*window, path));
        chooseFit(*window);
        f.fitted.push_back(openToScreen(*window, path));
    }
    const std::unique_ptr<MainWindow> fresh = shownWindow(script);
    openToScreen(*fresh, small);
    chooseFit(*fresh);
    f.fittedFirst.push_back(openToScreen(*fresh, path));
}

void print(const char* name, const std::vector<double>& values) {
    std::printf("  %-38s median %7.1f ms  (", name, median(values));
    for (const double v : values) {
        std::printf(" %.0f", v);
    }
    std::printf(" )\n");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::string> pictures;
    int times = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--times") == 0 && i + 1 < argc) {
            times = std::max(1, std::atoi(argv[++i]));
        } else {
            pictures.emplace_back(argv[i]);
        }
    }
    // The picture a fresh window shows before the large one, so that Ctrl+0 can be chosen.
    const QTemporaryDir folder;
    const std::string small = folder.filePath(QStringLiteral("small.png")).toStdString();
    QImage smallPicture(64, 48, QImage::Format_RGB32);
    smallPicture.fill(Qt::darkCyan);
    if (!folder.isValid() || !smallPicture.save(QString::fromStdString(small))) {
        std::fprintf(stderr, "window_open: cannot write a small picture\n");
        return 1;
    }
    for (const std::string& path : pictures) {
        Figures f;
        for (int i = 0; i < times; ++i) {
            measureSteps(path, f);
            measureWindow(path, small, f);
        }
        std::printf("%s\n", path.c_str());
        print("decode", f.decode);
        print("decode, quantizing beside it", f.quantizing);
        print("24-bit copy", f.copy);
        print("thumbnail", f.thumbnail);
        print("first fitted paint (1000x700)", f.fittedPaint);
        print("empty window's start-up", f.startUp);
        print("open to screen, own size", f.ownSize);
        print("open to screen, fitted, re-open", f.fitted);
        print("open to screen, fitted, fresh window", f.fittedFirst);
        const double over = std::max({median(f.ownSize), median(f.fitted), median(f.fittedFirst)}) -
                            median(f.decode);
        std::printf("  open over decode: %.1f ms (target <= 150)\n", over);
    }
    return 0;
}
