// The posterize run as the window drives it, and the window's side of the run's events.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "io/picture_writer.h"
#include "main_window.h"
#include "picture_view.h"
#include "pipeline/run_texts.h"
#include "platform/plain_message.h"
#include "platform/tick.h"
#include "up_down.h"

namespace kamiro {

namespace {

// The hourglass for as long as a run works, taken down also when the run fails.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Keeps Open, Posterize, Save and Automate disabled while a run works, so that the pending
// events it lets through cannot start it again or replace its objects; restores them after.
class ButtonsHeld {
  public:
    explicit ButtonsHeld(std::array<QPushButton*, 4> buttons) : buttons_(buttons) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            wasEnabled_[i] = buttons_[i]->isEnabled();
            buttons_[i]->setEnabled(false);
        }
    }
    ~ButtonsHeld() {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            buttons_[i]->setEnabled(wasEnabled_[i]);
        }
    }
    ButtonsHeld(const ButtonsHeld&) = delete;
    ButtonsHeld& operator=(const ButtonsHeld&) = delete;

  private:
    std::array<QPushButton*, 4> buttons_;
    std::array<bool, 4> wasEnabled_{};
};

}  // namespace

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
    return s;
}

// The run's events as the window shows them. The settings are read again where each stage
// starts, so controls changed while the run let events through take effect there.
class MainWindow::RunEvents final : public StageTexts {
  public:
    explicit RunEvents(MainWindow& window)
        : StageTexts(window.currentFile_,
                     [&window](const std::string& text) { window.showStatus(text); }),
          window_(window) {}
    void settingsNow(RunSettings& settings) override { settings = window_.settings(); }
    // The panel keeps showing the colour the user chose; only later runs see the new one.
    void backgroundChosen(RgbValue color) override { window_.backgroundColor_ = color; }
    bool takesEventPoints() const override { return true; }
    void eventPoint() override { QCoreApplication::processEvents(); }

  private:
    MainWindow& window_;
};

void MainWindow::showStatus(const std::string& text) {
    c_.statusText->setText(QString::fromStdString(text));
    c_.saveNote->hide();
}

int MainWindow::runIntoView() {
    RunEvents events(*this);
    return kamiro::posterizeIntoView(*runObjects_, view_, settings(), events);
}

void MainWindow::posterize() {
    guarded([this] { runInteractively(); });
}

void MainWindow::runInteractively() {
    if (!runObjects_) {
        return;
    }
    {
        ButtonsHeld held({c_.openButton, c_.posterizeButton, c_.saveButton, c_.automateButton});
        WaitCursor cursor;
        const int width = runObjects_->loadedBitmap.width();
        const int height = runObjects_->loadedBitmap.height();
        PictureChange change(c_.pictureView);
        try {
            const std::uint32_t startTick = tickCount();
            const int removed = runIntoView();
            viewRunSettings_ = settings();
            showStatus(finalText(currentFile_, millisecondsSince(startTick), removed));
        } catch (...) {
            viewRunSettings_ = settings();  // the finishing steps ran with them all the same
            rethrowForPicture(currentFile_, width, height);
        }
    }
    c_.pictureView->update();
    c_.saveButton->setEnabled(true);
}

void MainWindow::runBatchFile() {
    WaitCursor cursor;
    const int width = runObjects_->loadedBitmap.width();
    const int height = runObjects_->loadedBitmap.height();
    PictureChange change(c_.pictureView);
    try {
        const std::uint32_t startTick = tickCount();
        const int removed = runIntoView();
        // The view is written as shown: repainted at once, then saved.
        c_.pictureView->pictureChanged();
        c_.pictureView->repaint();
        showStatus(savingText(outputFile_));
        writePngFile(view_, outputFile_);
        showStatus(finalText(currentFile_, millisecondsSince(startTick), removed));
    } catch (...) {
        releaseRunObjects();
        rethrowForPicture(currentFile_, width, height);
    }
    // A batch run ends the life of its file's objects; the next Open makes new ones.
    releaseRunObjects();
    c_.pictureView->update();
}

}  // namespace kamiro
