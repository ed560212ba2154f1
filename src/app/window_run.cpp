// The posterize run as the window drives it, on a thread of its own, and the window's side of
// the run's events.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>

#include "io/picture_writer.h"
#include "main_window.h"
#include "picture_view.h"
#include "pipeline/run_texts.h"
#include "platform/path_parts.h"
#include "platform/plain_message.h"
#include "platform/tick.h"
#include "poster_look.h"
#include "run_thread.h"
#include "up_down.h"
#include "window_run.h"

namespace kamiro {

RunSettings MainWindow::settings() {
    RunSettings s;
    for (std::size_t i = 0; i < c_.colorButtons.size(); ++i) {
        if (c_.colorButtons[i]->isChecked()) {
            s.colors = kColorCounts[i];
        }
    }
    s.greyscaleEnabled = c_.greyscaleBox->isEnabled();
    s.greyscaleChecked = c_.greyscaleBox->isChecked();
    s.removeIsolatedPixels = c_.removeIsolatedPixelsBox->isChecked();
    s.solidBackground = c_.solidBackgroundBox->isChecked();
    s.mosaic = c_.mosaicBox->isChecked();
    s.tileSize = c_.tileSizeSpinner->position();
    s.noOutline = c_.noOutlineBox->isChecked();
    s.antialias = c_.antialiasingBox->isChecked();
    s.outlineColor = outlineColor_;
    s.backgroundColor = backgroundColor_;
    s.smoothReach = c_.smoothingBox->isChecked() ? c_.smoothReachSpinner->value() : 0;
    s.minArea = c_.minAreaBox->isChecked() ? c_.minAreaSpinner->value() : 0;
    s.outlineWidth = c_.outlineWidthSpinner->value();
    // A file's colours are all the palette there is; the colour count chooses among them.
    if (!paletteColours_.empty()) {
        s.palette.fileColours = paletteColours_;
        s.palette.fileColoursLimited = true;
    } else {
        s.palette.best = c_.bestColoursBox->isChecked();
    }
    return s;
}

// The run's events as the window shows them, told on the run's thread. The settings are read
// from the controls, on the GUI thread, again where each stage starts, so that a control changed
// while the run works takes effect there; texts and the chosen background go to the GUI thread
// in the order told.
class MainWindow::RunEvents final : public StageTexts {
  public:
    RunEvents(MainWindow& window, RunThread& thread, const RunSettings& settings)
        : StageTexts(window.currentFile_,
                     [&window, &thread](const std::string& text) {
                         thread.post([&window, text] { window.showStatus(text); });
                     }),
          window_(window),
          thread_(thread),
          last_(settings),
          paletteName_(fileNamePart(window.paletteFile_)) {}
    void settingsNow(RunSettings& settings) override {
        thread_.onGui([&] {
            settings = window_.settings();
            paletteName_ = fileNamePart(window_.paletteFile_);
        });
        last_ = settings;
    }
    // The panel keeps showing the colour the user chose; only later runs see the new one.
    void backgroundChosen(RgbValue color) override {
        thread_.post([window = &window_, color] { window->backgroundColor_ = color; });
    }
    bool stopRequested() override { return thread_.stopRequested(); }
    // Told on the run's thread; read once the run has ended.
    void areasMerged(std::int64_t count) override { merged_ = count; }
    std::int64_t mergedAreas() const { return merged_; }
    // The settings the run last took, those its frame was drawn with.
    const RunSettings& lastSettings() const { return last_; }
    // The name of the palette file whose colours those settings hold, if any.
    const std::string& paletteName() const { return paletteName_; }

  private:
    MainWindow& window_;
    RunThread& thread_;
    RunSettings last_;
    std::string paletteName_;
    std::int64_t merged_ = 0;
};

void MainWindow::showStatus(const std::string& text) {
    c_.statusText->setText(QString::fromStdString(text));
    c_.saveNote->hide();
    emit statusShown(c_.statusText->text());
}

bool MainWindow::runAtWork() const {
    return thread_->working();
}

void MainWindow::posterize() {
    guarded([this] { runInteractively(); });
}

void MainWindow::holdButtons() {
    const std::array<QPushButton*, 4> buttons{c_.openButton, c_.posterizeButton, c_.saveButton,
                                              c_.automateButton};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        heldButtons_[i] = buttons[i]->isEnabled();
        buttons[i]->setEnabled(false);
    }
}

void MainWindow::releaseButtons() {
    const std::array<QPushButton*, 4> buttons{c_.openButton, c_.posterizeButton, c_.saveButton,
                                              c_.automateButton};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setEnabled(heldButtons_[i]);
    }
}

void MainWindow::runInteractively() {
    if (!runObjects_ || thread_->working()) {
        return;
    }
    // Open, Posterize, Save and Automate wait for the run, as they do for a batch.
    holdButtons();
    try {
        startRun(std::string());
    } catch (...) {
        releaseButtons();
        throw;
    }
}

void MainWindow::startRun(const std::string& outputFile) {
    auto run = std::make_shared<WindowRun>();
    run->currentFile = currentFile_;
    run->outputFile = outputFile;
    run->width = runObjects_->loadedBitmap.width();
    run->height = runObjects_->loadedBitmap.height();
    try {
        runView_.assign(view_);
    } catch (...) {
        rethrowForPicture(run->currentFile, run->width, run->height);
    }
    run->events = std::make_unique<RunEvents>(*this, *thread_, settings());
    run->startTick = tickCount();
    thread_->start([this, run] { workOnRun(*run); },
                   [this, run](std::exception_ptr error) { runEnded(*run, error); });
    // The hourglass over the picture only: the rest of the window answers as ever.
    c_.pictureArea->setCursor(Qt::WaitCursor);
}

// On the run's thread: the run into the run's view, and a batch's file.
void MainWindow::workOnRun(WindowRun& run) {
    run.removed =
        kamiro::posterizeIntoView(*runObjects_, runView_, run.events->lastSettings(), *run.events);
    if (!run.outputFile.empty()) {
        // The view is written as shown: on screen at once, then saved.
        thread_->post([this] {
            c_.pictureView->setBitmap(&runView_);
            c_.pictureView->pictureChanged();
            c_.pictureView->repaint();
        });
        thread_->post([this, text = savingText(run.outputFile)] { showStatus(text); });
        writePngFile(runView_, run.outputFile);
    }
    run.milliseconds = millisecondsSince(run.startTick);
}

namespace {

bool stopped(std::exception_ptr error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const Error& e) {
        return e.kind() == ErrorKind::Cancelled;
    } catch (...) {
    }
    return false;
}

}  // namespace

// Back on the GUI thread: the view takes the poster, finished also after a failed run. A run
// stopped (for the next, or for Quit) leaves the view as it was.
void MainWindow::runEnded(WindowRun& run, std::exception_ptr error) {
    if (!stopped(error)) {
        std::swap(view_, runView_);
        viewRunSettings_ = run.events->lastSettings();
        c_.pictureView->setBitmap(&view_);
        c_.pictureView->pictureChanged();
        c_.pictureView->update();
    }
    c_.pictureArea->unsetCursor();
    if (!error) {
        showStatus(finalText(run.currentFile, run.milliseconds, run.removed) +
                   posterLookText(run.events->lastSettings(), run.events->mergedAreas(),
                                  run.events->paletteName()));
    }
    if (automating_) {
        batchFileEnded(run, error);
    } else {
        interactiveRunEnded(run, error);
    }
    emit runFinished();
    if (!automating_) {
        closeIfAsked();
    }
}

void MainWindow::closeIfAsked() {
    if (closeRequested_ && isVisible()) {
        close();
    }
}

void MainWindow::interactiveRunEnded(const WindowRun& run, std::exception_ptr error) {
    releaseButtons();
    if (error) {
        if (!stopped(error)) {
            guarded([&] {
                try {
                    std::rethrow_exception(error);
                } catch (...) {
                    rethrowForPicture(run.currentFile, run.width, run.height);
                }
            });
        }
        posterRunFailed();
    } else {
        c_.saveButton->setEnabled(true);
        posterRunDone();
    }
    startWaitingPreview();
}

}  // namespace kamiro
