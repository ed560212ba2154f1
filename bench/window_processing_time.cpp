// The " Processing time" the window's status bar reports for a picture, as a user meets it: Open,
// then Posterize (the first run after Open), then Posterize again (a run on a picture already
// open). Prints each run's figure and the medians.
// Usage: QT_QPA_PLATFORM=offscreen window_processing_time PICTURE [TIMES]

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "io/picture_reader.h"
#include "main_window.h"

namespace {

void click(kamiro::MainWindow& window, const char* name) {
    window.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
}

// The milliseconds of " name: Processing time: N ms,  ..."; -1 when the text is another.
long processingTime(const QString& status) {
    const QString marker = QStringLiteral("Processing time: ");
    const qsizetype at = status.indexOf(marker);
    return at < 0 ? -1 : status.mid(at + marker.size()).section(QLatin1Char(' '), 0, 0).toLong();
}

long median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_processing_time PICTURE [TIMES]\n");
        return 2;
    }
    QApplication app(argc, argv);
    kamiro::setUpPictureReading();
    const std::string picture = argv[1];
    const int times = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    kamiro::test::DialogScript script;
    kamiro::MainWindow window(std::make_unique<kamiro::test::FakeDialogs>(script));
    window.show();
    QApplication::processEvents();
    std::vector<long> afterOpen;
    std::vector<long> again;
    for (int k = 0; k < times; ++k) {
        script.openAnswers.push_back(picture);
        click(window, "Button1");
        click(window, "Button2");
        afterOpen.push_back(processingTime(window.statusText()));
        click(window, "Button2");
        again.push_back(processingTime(window.statusText()));
        std::printf("run %d: after Open %ld ms, again %ld ms\n", k + 1, afterOpen.back(),
                    again.back());
    }
    if (!script.errors.empty()) {
        std::fprintf(stderr, "error: %s\n", script.errors.front().toStdString().c_str());
        return 1;
    }
    std::printf("median: after Open %ld ms, again %ld ms\n", median(afterOpen), median(again));
    return 0;
}
