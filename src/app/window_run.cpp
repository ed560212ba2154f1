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
    s.greyscaleEnabled = c_.checkBox4->isEnabled();
    s.greyscaleChecked = c_.checkBox4->isChecked();
    s.removeIsolatedPixels = c_.checkBox2->isChecked();
    s.solidBackground = c_.checkBox1->isChecked();
    s.mosaic = c_.checkBox6->isChecked();
    s.tileSize = c_.upDown1->position();
    s.noOutline = c_.checkBox3->isChecked();
    s.antialias = c_.checkBox5->isChecked();
    s.outlineColor = outlineColor_;
    s.backgroundColor = backgroundColor_;
    return s;
}

// The run's events as the window shows them. The settings are read again where each stage
// starts, so controls changed while the run let events through take effect there.
class MainWindow::RunEvents final : public StageTexts {
  public:
    explicit RunEvents(MainWindow& window)
        : StageTexts(window.currentFile_, [&window](const std::string& text) {
              window.showStatus(text);
          }),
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
    return kamiro::posterize(*runObjects_, view_, settings(), events);
}

void MainWindow::posterize() {
    guarded([this] { runInteractively(); });
}

void MainWindow::runInteractively() {
    if (!runObjects_) {
        return;
    }
    {
        ButtonsHeld held({c_.button1, c_.button2, c_.button3, c_.button6});
        WaitCursor cursor;
        const int width = runObjects_->loadedBitmap.width();
        const int height = runObjects_->loadedBitmap.height();
        PictureChange change(c_.image1);
        try {
            const std::uint32_t startTick = tickCount();
            const int removed = runIntoView();
            showStatus(finalText(currentFile_, millisecondsSince(startTick), removed));
        } catch (...) {
            rethrowForPicture(currentFile_, width, height);
        }
    }
    c_.image1->update();
    c_.button3->setEnabled(true);
}

void MainWindow::runBatchFile() {
    WaitCursor cursor;
    const int width = runObjects_->loadedBitmap.width();
    const int height = runObjects_->loadedBitmap.height();
    PictureChange change(c_.image1);
    try {
        const std::uint32_t startTick = tickCount();
        const int removed = runIntoView();
        // The view is written as shown: repainted at once, then saved.
        c_.image1->pictureChanged();
        c_.image1->repaint();
        showStatus(savingText(outputFile_));
        writePngFile(view_, outputFile_);
        showStatus(finalText(currentFile_, millisecondsSince(startTick), removed));
    } catch (...) {
        releaseRunObjects();
        rethrowForPicture(currentFile_, width, height);
    }
    // A batch run ends the life of its file's objects; the next Open makes new ones.
    releaseRunObjects();
    c_.image1->update();
}

}  // namespace kamiro
