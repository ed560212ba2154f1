// The poster look and the palette in the window: smoothing and the smallest area start at values
// scaled to the open picture, the palette file is chosen through the dialogs and read at once,
// and every one of these controls is followed by the poster's currency note and by Preview.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "io/palette_file.h"
#include "main_window.h"
#include "platform/path_parts.h"
#include "poster_look.h"
#include "remembered.h"

namespace kamiro {

namespace {

const QString kPaletteFilter = QStringLiteral(
    "Palettes and pictures of few colours |*.gpl;*.GPL;*.txt;*.TXT;*.hex;*.HEX;*.ase;*.ASE;"
    "*.png;*.PNG;*.gif;*.GIF;*.bmp;*.BMP|All files |*");

}  // namespace

void MainWindow::connectPosterLook() {
    // The spinner follows its box; the first time the box goes on for a picture, the value is
    // the one for the picture's size. Later the user's own value stays.
    const auto follow = [this](QCheckBox* box, QSpinBox* spinner, bool& scaled,
                               int (*rule)(int, int)) {
        connect(box, &QCheckBox::toggled, this, [this, spinner, &scaled, rule](bool on) {
            spinner->setEnabled(on);
            if (on && runObjects_ && !view_.empty() && !std::exchange(scaled, true)) {
                spinner->setValue(rule(view_.width(), view_.height()));
            }
        });
    };
    follow(c_.smoothingBox, c_.smoothReachSpinner, reachScaled_, &startingSmoothReach);
    follow(c_.minAreaBox, c_.minAreaSpinner, minAreaScaled_, &startingMinArea);
    connect(c_.paletteFileButton, &QPushButton::clicked, this, &MainWindow::choosePaletteFile);
    connect(c_.clearPaletteButton, &QPushButton::clicked, this, &MainWindow::clearPaletteFile);

    for (QCheckBox* box : {c_.smoothingBox, c_.minAreaBox, c_.bestColoursBox}) {
        connect(box, &QCheckBox::toggled, this, &MainWindow::showPosterCurrency);
        connectPreview(box, &QCheckBox::toggled);
    }
    for (QSpinBox* spinner : {c_.smoothReachSpinner, c_.minAreaSpinner, c_.outlineWidthSpinner}) {
        connect(spinner, &QSpinBox::valueChanged, this, &MainWindow::showPosterCurrency);
        connectPreview(spinner, &QSpinBox::valueChanged);
    }
    connect(this, &MainWindow::paletteFileChanged, this, &MainWindow::showPosterCurrency);
    connectPreview(this, &MainWindow::paletteFileChanged);
}

void MainWindow::scalePosterLookToPicture() {
    reachScaled_ = false;
    minAreaScaled_ = false;
}

void MainWindow::choosePaletteFile() {
    guarded([this] {
        const std::optional<std::string> chosen =
            dialogs_->openFile(this, kPaletteFilter, rememberedPaletteFile());
        if (!chosen) {
            return;
        }
        // Read whole before anything changes: a file that cannot be read leaves all as it was.
        std::vector<NamedColour> colours;
        for (PaletteFileColour& c : readPaletteFile(*chosen)) {
            colours.push_back({c.color, std::move(c.name)});
        }
        paletteFile_ = *chosen;
        paletteColours_ = std::move(colours);
        rememberPaletteFile(paletteFile_);
        showPaletteFile();
        emit paletteFileChanged();
    });
}

void MainWindow::clearPaletteFile() {
    if (paletteFile_.empty()) {
        return;
    }
    paletteFile_.clear();
    paletteColours_.clear();
    showPaletteFile();
    emit paletteFileChanged();
}

void MainWindow::showPaletteFile() {
    QLabel* label = c_.paletteFileLabel;
    if (paletteFile_.empty()) {
        label->setText(QString::fromLatin1(kNoPaletteFile));
        label->setToolTip(QStringLiteral(" The palette file in use "));
    } else {
        const QString name = QString::fromStdString(fileNamePart(paletteFile_));
        label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->width()));
        label->setToolTip(QLatin1Char(' ') + QString::fromStdString(paletteFile_) +
                          QLatin1Char(' '));
    }
    c_.clearPaletteButton->setEnabled(!paletteFile_.empty());
    // The file's colours are the palette: the best colours would have nothing to choose.
    c_.bestColoursBox->setEnabled(paletteFile_.empty());
}

}  // namespace kamiro
