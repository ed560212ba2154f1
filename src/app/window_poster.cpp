// Whether the poster on screen matches the options, and what the window does about a poster
// that differs from them or was never saved.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "color_panel.h"
#include "main_window.h"
#include "remembered.h"
#include "up_down.h"

namespace kamiro {

namespace {

// The options as they show in a poster: a setting without effect (Greyscale when disabled, the
// tile size without Mosaic, the background colour without Solid Background, the outline width
// without outlines, the best colours at 2 or 4 colours) changes nothing.
bool sameLook(const RunSettings& a, const RunSettings& b) {
    const auto greyscale = [](const RunSettings& s) {
        return s.greyscaleEnabled && s.greyscaleChecked && !s.solidBackground;
    };
    const auto palette = [](const RunSettings& s) {
        return takesPaletteRoad(s.palette, s.colors) ? s.palette : PaletteRoad();
    };
    return a.colors == b.colors && greyscale(a) == greyscale(b) &&
           a.removeIsolatedPixels == b.removeIsolatedPixels &&
           a.solidBackground == b.solidBackground && a.mosaic == b.mosaic &&
           (!a.mosaic || a.tileSize == b.tileSize) && a.noOutline == b.noOutline &&
           a.antialias == b.antialias && a.outlineColor == b.outlineColor &&
           (!a.solidBackground || a.backgroundColor == b.backgroundColor) &&
           a.smoothReach == b.smoothReach && a.minArea == b.minArea &&
           (a.noOutline || a.outlineWidth == b.outlineWidth) && palette(a) == palette(b);
}

}  // namespace

void MainWindow::posterizeNotingOptions() {
    if (runAtWork()) {
        return;
    }
    // A run that ends well enables Save; one that fails leaves it as it was. Save is disabled
    // for the run, so that its state afterwards tells which one it was.
    couldSave_ = c_.saveButton->isEnabled();
    c_.saveButton->setEnabled(false);
    notingOptions_ = true;
    posterize();
    if (!runAtWork()) {
        posterRunFailed();
    }
}

void MainWindow::posterRunDone() {
    if (!notingOptions_) {
        return;
    }
    notingOptions_ = false;
    posterSettings_ = viewRunSettings_;
    posterUnsaved_ = true;
    showPosterCurrency();
    if (const std::function<void()> then = std::exchange(afterPosterRun_, {})) {
        then();
    }
}

void MainWindow::posterRunFailed() {
    if (notingOptions_) {
        c_.saveButton->setEnabled(couldSave_);
    }
    notingOptions_ = false;
    afterPosterRun_ = {};
}

bool MainWindow::optionsDifferFromPoster() {
    return posterSettings_ && !automating_ && !sameLook(*posterSettings_, settings());
}

void MainWindow::showPosterCurrency() {
    const bool differ = optionsDifferFromPoster();
    c_.posterNote->setText(QStringLiteral(" Options changed: Posterize applies them. "));
    c_.posterNote->setVisible(differ);
    QFont font = c_.posterizeButton->font();
    font.setBold(differ);
    c_.posterizeButton->setFont(font);
    c_.posterizeButton->setDefault(differ);
}

void MainWindow::connectPosterCurrency() {
    for (QAbstractButton* b : c_.colorButtons) {
        connect(b, &QAbstractButton::toggled, this, &MainWindow::showPosterCurrency);
    }
    for (QAbstractButton* b : {c_.solidBackgroundBox, c_.removeIsolatedPixelsBox, c_.noOutlineBox,
                               c_.greyscaleBox, c_.antialiasingBox, c_.mosaicBox}) {
        connect(b, &QAbstractButton::toggled, this, &MainWindow::showPosterCurrency);
    }
    connect(c_.tileSizeSpinner, &UpDown::clicked, this, &MainWindow::showPosterCurrency);
    connect(c_.outlineColorPanel, &ColorPanel::clicked, this, &MainWindow::showPosterCurrency);
    connect(c_.backgroundColorPanel, &ColorPanel::clicked, this, &MainWindow::showPosterCurrency);
}

bool MainWindow::mayClose() {
    if (automating_) {
        return closedDuringBatch_ ||
               dialogs_->confirm(this,
                                 QStringLiteral("A batch is at work. Stop it after the current "
                                                "picture and quit?"),
                                 DefaultAnswer::No);
    }
    if (!posterUnsaved_ || !askBeforeDiscardingPoster()) {
        return true;
    }
    bool dontAskAgain = false;
    const bool quit = dialogs_->confirmWithOptOut(
        this, QStringLiteral("The poster has not been saved. Quit and discard it?"), dontAskAgain);
    // Ticked with No, the box would make every later Quit discard silently: only a Yes keeps it.
    if (quit && dontAskAgain) {
        setAskBeforeDiscardingPoster(false);
    }
    return quit;
}

}  // namespace kamiro
