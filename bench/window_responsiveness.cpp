// How the window answers while its run works on its own thread, on the 24-megapixel photo:
// - Preview: the time from a change of a control to the new poster painted on screen, at the
//   default options (the colours, Antialiasing, Remove Isolated Pixels, No Outline, Solid
//   Background and Mosaic changed in turn);
// - a key pressed a third of the way into a run with every option: the time from when Ctrl+0
//   is due to when the view has been zoomed to fit and painted, while the run goes on.
// Prints each figure and the medians.
// Usage: QT_QPA_PLATFORM=offscreen window_responsiveness [TIMES]   (taskset -c 0,1 for 2 cores)

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "main_window.h"
#include "photo_picture.h"
#include "picture_view.h"
#include "platform/usable_cpus.h"

namespace {

using kamiro::MainWindow;

QAbstractButton* button(MainWindow& window, const char* name) {
    return window.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// Until the run at work, and any the window follows with, have ended.
void settle(MainWindow& window) {
    QApplication::processEvents();
    while (window.runAtWork()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The milliseconds of " name: Processing time: N ms,  ..."; -1 when the text is another.
double processingTime(const QString& status) {
    const QString marker = QStringLiteral("Processing time: ");
    const qsizetype at = status.indexOf(marker);
    return at < 0 ? -1 : status.mid(at + marker.size()).section(QLatin1Char(' '), 0, 0).toDouble();
}

// The processing times the status bar told after each preview.
std::vector<double> runMilliseconds;

// Milliseconds from a click on control to the poster of the new settings painted.
double previewAfter(MainWindow& window, kamiro::PictureView& view, const char* control) {
    QElapsedTimer clock;
    bool ended = false;
    const auto connection =
        QObject::connect(&window, &MainWindow::runFinished, [&] { ended = true; });
    clock.start();
    button(window, control)->click();
    while (!ended) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    view.repaint();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    settle(window);
    runMilliseconds.push_back(processingTime(window.statusText()));
    return ms;
}

// The run's milliseconds as the status bar tells them.
double runTime(MainWindow& window) {
    QElapsedTimer clock;
    clock.start();
    button(window, "Button2")->click();
    settle(window);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Ctrl+0 due a third of the way into a run: milliseconds until the view is zoomed and painted.
double keyDuringRun(MainWindow& window, kamiro::PictureView& view, double runMs) {
    // At its own size first, so that Ctrl+0 has the fit to make.
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    view.repaint();
    button(window, "Button2")->click();
    QElapsedTimer clock;
    clock.start();
    const double due = runMs / 3;
    double answered = -1;
    bool stillRunning = false;
    QTimer::singleShot(static_cast<int>(due), &window, [&] {
        QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
        view.repaint();
        answered = static_cast<double>(clock.nsecsElapsed()) / 1e6 - due;
        stillRunning = window.runAtWork();
    });
    settle(window);
    if (!stillRunning) {
        std::printf("  (the run had ended before the key)\n");
    }
    return answered;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kamiro::setUpPictureReading();
    const int times = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path picture =
        std::filesystem::temp_directory_path() / "kamiro-window-responsiveness.bmp";
    kamiro::writeBmpFile(kamiro_bench::photo(), picture.string());
    std::printf("24 MP photo, %d CPUs usable\n", kamiro::usableCpuCount());

    kamiro::test::DialogScript script;
    MainWindow window(std::make_unique<kamiro::test::FakeDialogs>(script));
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    auto& view = *window.findChild<kamiro::PictureView*>(QStringLiteral("Image1"));
    script.openAnswers.push_back(picture.string());
    button(window, "Button1")->click();
    QApplication::processEvents();

    // Preview at the default options: each change in turn, then back, so that the colour counts
    // met before are met again as a user trying them meets them.
    button(window, "PreviewBox")->click();
    settle(window);
    struct Change {
        const char* what;
        const char* control;
        const char* back;  // the control that undoes it
    };
    const Change changes[] = {{"16 colours", "RadioButton2", "RadioButton3"},
                              {"Antialiasing", "CheckBox5", "CheckBox5"},
                              {"Remove Isolated Pixels", "CheckBox2", "CheckBox2"},
                              {"No Outline", "CheckBox3", "CheckBox3"},
                              {"Solid Background", "CheckBox1", "CheckBox1"},
                              {"Mosaic", "CheckBox6", "CheckBox6"}};
    std::vector<double> all;
    for (const Change& change : changes) {
        std::vector<double> there;
        std::vector<double> back;
        for (int k = 0; k < times; ++k) {
            there.push_back(previewAfter(window, view, change.control));
            back.push_back(previewAfter(window, view, change.back));
        }
        std::printf("preview after %-24s median %7.1f ms (min %.1f, max %.1f), back %7.1f ms\n",
                    change.what, median(there), *std::min_element(there.begin(), there.end()),
                    *std::max_element(there.begin(), there.end()), median(back));
        all.insert(all.end(), there.begin(), there.end());
        all.insert(all.end(), back.begin(), back.end());
    }
    std::printf("preview, every change:          median %7.1f ms (the runs' own: %.1f ms)\n",
                median(all), median(runMilliseconds));
    button(window, "PreviewBox")->click();

    // Every option, then Ctrl+0 a third of the way into each run.
    for (const char* box : {"CheckBox1", "CheckBox5", "CheckBox6"}) {
        button(window, box)->click();
    }
    const double runMs = runTime(window);
    std::printf("run with every option: %.1f ms\n", runMs);
    std::vector<double> keys;
    for (int k = 0; k < times; ++k) {
        keys.push_back(keyDuringRun(window, view, runMs));
        std::printf("Ctrl+0 a third into the run: answered in %.1f ms\n", keys.back());
    }
    std::printf("Ctrl+0 during a run:            median %7.1f ms\n", median(keys));
    std::filesystem::remove(picture);
    if (!script.errors.empty()) {
        std::fprintf(stderr, "error: %s\n", script.errors.front().toStdString().c_str());
        return 1;
    }
    return 0;
}
