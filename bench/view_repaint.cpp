// The window's view on a 24-megapixel picture: one repaint fitted and at 100 %, one zoom step,
// and the first fitted repaint after a run, which makes the halved copies. Offscreen, in a
// picture area of the window's size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <memory>

#include "photo_picture.h"
#include "picture_view.h"
#include "view_zoom.h"

namespace {

using kamiro::PictureFit;
using kamiro::PictureView;
using kamiro::ViewZoom;

struct Window {
    Window() {
        frame.resize(562, 480 + 19);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea;
        view = new PictureView(PictureFit::OwnSize);
        view->setBitmap(&kamiro_bench::photo());
        view->resize(kamiro_bench::kWidth, kamiro_bench::kHeight);
        area->setWidget(view);
        bar = new QStatusBar;
        layout->addWidget(area);
        layout->addWidget(bar);
        zoom = new ViewZoom(area, view, bar, &frame);
        frame.show();
        QApplication::processEvents();
    }
    QWidget frame;
    QScrollArea* area = nullptr;
    PictureView* view = nullptr;
    QStatusBar* bar = nullptr;
    ViewZoom* zoom = nullptr;
};

Window& window() {
    static Window w;
    return w;
}

void RepaintFit(benchmark::State& state) {
    Window& w = window();
    w.zoom->fit();
    w.view->repaint();
    for (auto _ : state) {
        w.view->repaint();
    }
    state.SetLabel(w.bar->findChild<QWidget*>(QStringLiteral("ZoomField"))
                       ->property("text")
                       .toString()
                       .toStdString());
}
BENCHMARK(RepaintFit)->Unit(benchmark::kMillisecond);

void RepaintOwnSize(benchmark::State& state) {
    Window& w = window();
    w.zoom->ownSize();
    w.view->repaint();
    for (auto _ : state) {
        w.view->repaint();
    }
}
BENCHMARK(RepaintOwnSize)->Unit(benchmark::kMillisecond);

void Repaint800Percent(benchmark::State& state) {
    Window& w = window();
    w.zoom->ownSize();
    for (int i = 0; i < 5; ++i) {
        w.zoom->zoomIn();
    }
    w.view->repaint();
    for (auto _ : state) {
        w.view->repaint();
    }
}
BENCHMARK(Repaint800Percent)->Unit(benchmark::kMillisecond);

// One step in or out from the fitted scale, with the repaint it causes.
void ZoomStep(benchmark::State& state) {
    Window& w = window();
    w.zoom->fit();
    w.view->repaint();
    bool in = true;
    for (auto _ : state) {
        if (in) {
            w.zoom->zoomIn();
        } else {
            w.zoom->fit();
        }
        in = !in;
        w.view->repaint();
    }
}
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond);

// After a run the halved copies are made again, once.
void FirstFitRepaintAfterARun(benchmark::State& state) {
    Window& w = window();
    w.zoom->fit();
    for (auto _ : state) {
        w.view->pictureChanged();
        w.view->repaint();
    }
}
BENCHMARK(FirstFitRepaintAfterARun)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
