// The posterize run as the window drives it, and the window's side of the run's host.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "io/picture_writer.h"
#include "main_window.h"
#include "picture_view.h"
#include "platform/plain_message.h"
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

// The panel keeps showing the colour the user chose; only later runs see the new one.
void MainWindow::setBackgroundColor(RgbValue color) {
    backgroundColor_ = color;
}

void MainWindow::showStatus(const std::string& text) {
    c_.statusText->setText(QString::fromStdString(text));
    c_.saveNote->hide();
}

void MainWindow::letPendingWorkRun() {
    QCoreApplication::processEvents();
}

void MainWindow::repaintView() {
    c_.image1->pictureChanged();
    c_.image1->repaint();
}

void MainWindow::writeBatchPng(const Bitmap& view, const std::string& path) {
    writePngFile(view, path);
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
            kamiro::posterize(*runObjects_, view_, *this, currentFile_);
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
        kamiro::posterize(*runObjects_, view_, *this, currentFile_, &outputFile_);
    } catch (...) {
        releaseRunObjects();
        rethrowForPicture(currentFile_, width, height);
    }
    // A batch run ends the life of its file's objects; the next Open makes new ones.
    releaseRunObjects();
    c_.image1->update();
}

}  // namespace kamiro
