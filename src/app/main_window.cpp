/*
 * Builds the window, connects its controls to handlers and holds the small handlers that need no
 * run. The constructor fills c_ first, as the layout and the connect steps work on its controls.
 * Colour choices go through askColor to the injected dialogs, then into both a member and its
 * panel. Their exceptions end in guarded, which reports them through showError.
 */
#include "main_window.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>

#include "artwork.h"
#include "batch_work.h"
#include "color_panel.h"
#include "picture_view.h"
#include "platform/plain_message.h"
#include "run_thread.h"
#include "up_down.h"

namespace kamiro {

namespace {

// Takes the system's font family but fixes the height in pixels, so the text does not grow with
// the system's font size.
QFont windowFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(std::move(dialogs)),
      placeholder_(placeholderPicture()),
      thread_(std::make_unique<RunThread>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" Kamiro 1.05"));
    setWindowIcon(applicationIcon());
    setFont(windowFont());
    resize(kClientSize);
    c_ = buildControls(this);
    setMinimumSize(minimumClientSize(c_));
    view_.assign(placeholder_);
    c_.pictureView->setBitmap(&view_);
    c_.thumbnailView->setBitmap(&thumbnail_);
    connectHandlers();
    connectView();
    connectClipboard();
    connectOptionKeys();
    connectPosterCurrency();
    connectPreviewChanges();
    connectPosterLook();
    setAcceptDrops(true);
    // What the window's creation handler does.
    showStatus(" Ready.");
    backgroundColor_ = kWhite;
}

// Defined here because deleting the unique_ptr members needs complete types, and the header only
// declares RunThread and BatchWork.
MainWindow::~MainWindow() = default;

void MainWindow::connectHandlers() {
    auto onClick = [this](QAbstractButton* b, void (MainWindow::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, handler);
    };
    onClick(c_.openButton, &MainWindow::openPicture);
    onClick(c_.posterizeButton, &MainWindow::posterizeNotingOptions);
    onClick(c_.saveButton, &MainWindow::saveResult);
    onClick(c_.automateButton, &MainWindow::automate);
    onClick(c_.aboutButton, &MainWindow::toggleAbout);
    onClick(c_.quitButton, &MainWindow::quit);
    onClick(c_.solidBackgroundBox, &MainWindow::uncheckGreyscaleUnderSolidBackground);
    onClick(c_.greyscaleBox, &MainWindow::keepGreyscaleOffUnderSolidBackground);
    onClick(c_.mosaicBox, &MainWindow::toggleTileSize);
    onClick(c_.colorButtons[0], &MainWindow::disableGreyscale);
    onClick(c_.colorButtons[1], &MainWindow::disableGreyscale);
    // The first two colour buttons turn Greyscale off; the buttons from index 2 on make it
    // available again.
    for (std::size_t i = 2; i < c_.colorButtons.size(); ++i) {
        onClick(c_.colorButtons[i], &MainWindow::enableGreyscale);
    }
    connect(c_.outlineColorPanel, &ColorPanel::clicked, this, &MainWindow::chooseOutlineColor);
    connect(c_.backgroundColorPanel, &ColorPanel::clicked, this,
            &MainWindow::chooseBackgroundColor);
    connect(c_.tileSizeSpinner, &UpDown::clicked, this, &MainWindow::showTileSize);
}

QString MainWindow::statusText() const {
    return c_.statusText->text();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls(c_, size());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again when the window is hidden and shown, so only the first centres it and
    // a place the user chose is kept.
    if (centred_) {
        return;
    }
    centred_ = true;
    if (const QScreen* s = screen()) {
        // The frame includes the title bar and borders. An 800 x 600 frame in an available area of
        // 1920 x 1040 at the origin lands at (560, 220).
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        showError(std::string(), error);
    }
}

void MainWindow::showError(const std::string& file, const std::exception& error) {
    QString message = QString::fromStdString(plainMessage(error));
    // The name is put in front only when the message lacks it: for "a.png", "out of memory"
    // becomes "a.png:" and the message on the next line, while "cannot read a.png" stays as it is.
    if (!file.empty() && !message.contains(QString::fromStdString(file))) {
        message = QString::fromStdString(file) + QStringLiteral(":\n") + message;
    }
    // guarded calls this from its catch block, so an exception thrown here would otherwise escape
    // into Qt's event loop.
    try {
        dialogs_->showError(this, message);
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

// Both colour panels share colorDialogColor_: after red is chosen for the outline, the
// background's dialog also opens on red. Cancelling leaves it unchanged.
std::optional<RgbValue> MainWindow::askColor() {
    const std::optional<RgbValue> chosen = dialogs_->chooseColor(this, colorDialogColor_);
    if (chosen) {
        colorDialogColor_ = *chosen;
    }
    return chosen;
}

void MainWindow::chooseOutlineColor() {
    guarded([this] {
        if (const auto chosen = askColor()) {
            outlineColor_ = *chosen;
            c_.outlineColorPanel->setColor(*chosen);
        }
    });
}

void MainWindow::chooseBackgroundColor() {
    guarded([this] {
        if (const auto chosen = askColor()) {
            backgroundColor_ = *chosen;
            c_.backgroundColorPanel->setColor(*chosen);
        }
    });
}

void MainWindow::toggleAbout() {
    // While the thumbnail has no rows, the panel stays as it is.
    if (thumbnail_.height() == 0) {
        return;
    }
    // isVisibleTo tells whether the panel would show with the window, so the toggle also works
    // while the window itself is hidden.
    if (c_.aboutPanel->isVisibleTo(this)) {
        c_.aboutPanel->hide();
        c_.aboutGroup->setTitle(QStringLiteral(" Original Image "));
    } else {
        c_.aboutPanel->show();
        c_.aboutGroup->setTitle(QStringLiteral(" About "));
    }
}

void MainWindow::quit() {
    close();
}

// Only the enabled state changes; a tick in the box stays and counts as checked to isChecked.
void MainWindow::disableGreyscale() {
    c_.greyscaleBox->setEnabled(false);
}

void MainWindow::enableGreyscale() {
    c_.greyscaleBox->setEnabled(true);
}

void MainWindow::uncheckGreyscaleUnderSolidBackground() {
    if (c_.solidBackgroundBox->isChecked() && c_.greyscaleBox->isChecked()) {
        c_.greyscaleBox->setChecked(false);
    }
}

// The clicked signal comes after the box has changed, so this takes back the tick just made.
// setChecked does not emit clicked, so the two handlers cannot set each other off.
void MainWindow::keepGreyscaleOffUnderSolidBackground() {
    if (c_.solidBackgroundBox->isChecked()) {
        c_.greyscaleBox->setChecked(false);
    }
}

void MainWindow::toggleTileSize() {
    // Each flips on its own; both start disabled, so they follow the Mosaic box.
    c_.tileSizeLabel->setEnabled(!c_.tileSizeLabel->isEnabled());
    c_.tileSizeSpinner->setEnabled(!c_.tileSizeSpinner->isEnabled());
}

void MainWindow::showTileSize() {
    c_.tileSizeLabel->setText(QString::number(c_.tileSizeSpinner->position()) +
                              QStringLiteral(" px"));
    // The label has no layout to size it, so it is fitted to the new text here, as "100 px" needs
    // more room than "5 px".
    c_.tileSizeLabel->adjustSize();
}

}  // namespace kamiro
