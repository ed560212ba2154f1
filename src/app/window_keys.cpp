// Alt+letter for every option. The options' captions carry no & of their own and keep their text,
// so these keys are not underlined; they avoid the buttons' letters (O, U, S, P, A, Q).

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <algorithm>
#include <functional>

#include "color_panel.h"
#include "main_window.h"
#include "up_down.h"

namespace kamiro {

void MainWindow::connectOptionKeys() {
    // As a mnemonic does: a box is focused and ticked or unticked, a panel or the spinner focused.
    const auto tick = [](QAbstractButton* box) {
        return [box] {
            if (box->isEnabled()) {
                box->setFocus(Qt::ShortcutFocusReason);
                box->click();
            }
        };
    };
    const auto focus = [](QWidget* widget) {
        return [widget] {
            if (widget->isEnabled()) {
                widget->setFocus(Qt::ShortcutFocusReason);
            }
        };
    };
    const auto checkedColour = [this] {
        const auto it = std::find_if(c_.colorButtons.begin(), c_.colorButtons.end(),
                                     [](QRadioButton* b) { return b->isChecked(); });
        if (it != c_.colorButtons.end()) {
            (*it)->setFocus(Qt::ShortcutFocusReason);
        }
    };
    const std::pair<Qt::Key, std::function<void()>> keys[] = {
        {Qt::Key_C, checkedColour},
        {Qt::Key_N, tick(c_.noOutlineBox)},
        {Qt::Key_B, tick(c_.solidBackgroundBox)},
        {Qt::Key_R, tick(c_.removeIsolatedPixelsBox)},
        {Qt::Key_G, tick(c_.greyscaleBox)},
        {Qt::Key_I, tick(c_.antialiasingBox)},
        {Qt::Key_M, tick(c_.mosaicBox)},
        {Qt::Key_Z, focus(c_.tileSizeSpinner)},
        {Qt::Key_L, focus(c_.outlineColorPanel)},
        {Qt::Key_K, focus(c_.backgroundColorPanel)},
        {Qt::Key_V, tick(c_.previewBox)},
        {Qt::Key_H, tick(c_.smoothingBox)},
        {Qt::Key_D, focus(c_.smoothReachSpinner)},
        {Qt::Key_T, tick(c_.minAreaBox)},
        {Qt::Key_Y, focus(c_.minAreaSpinner)},
        {Qt::Key_W, focus(c_.outlineWidthSpinner)},
        {Qt::Key_E, tick(c_.bestColoursBox)},
        {Qt::Key_F, tick(c_.paletteFileButton)},
        {Qt::Key_X, tick(c_.clearPaletteButton)},
    };
    for (const auto& [key, action] : keys) {
        connect(new QShortcut(QKeySequence(Qt::ALT | key), this), &QShortcut::activated, this,
                action);
    }
}

}  // namespace kamiro
