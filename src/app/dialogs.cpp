/*
 * Shows Qt's modal dialogs and turns their outcome into strings, colours and bools, so callers
 * hold no dialog object. Each call returns once the user has answered. A cancelled picker gives
 * nullopt, except in chooseNewOrExistingFolder, where cancelling gives an empty string. The
 * dialogs for opening and saving both take their filters through qtNameFilters, and saveFile maps
 * the selected one back to its 1-based place in that list.
 */
#include "dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace kamiro {

// Walks the parts in pairs, description then mask. A last description without a mask is dropped:
// "A|*.a|B" splits into three parts, the loop runs for i = 0 only, and the result is just "A
// (*.a)". An empty filter splits into one empty part and gives an empty list.
QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << parts[i].trimmed() + QStringLiteral(" (") + masks + QLatin1Char(')');
    }
    return result;
}

std::optional<std::string> QtDialogs::openFile(QWidget* parent, const QString& filter,
                                               const std::string& startFolder) {
    QFileDialog dialog(parent);
    const QFileInfo start(QString::fromStdString(startFolder));
    if (start.isFile()) {
        // A file to start at is shown chosen in its folder.
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    } else if (!startFolder.empty()) {
        dialog.setDirectory(QString::fromStdString(startFolder));
    }
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(filter));
    // The second test keeps first() below from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
}

std::optional<SaveChoice> QtDialogs::saveFile(QWidget* parent, const QString& filter,
                                              const std::string& proposedName, int filterIndex) {
    QFileDialog dialog(parent);
    // Qt asks before an existing file is overwritten because DontConfirmOverwrite is not set here.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = qtNameFilters(filter);
    dialog.setNameFilters(filters);
    // The index counts from 1, so 2 selects filters[1]. An index outside the list leaves the
    // dialog on the filter it starts with.
    if (filterIndex >= 1 && filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[filterIndex - 1]);
    }
    if (!proposedName.empty()) {
        dialog.selectFile(QString::fromStdString(proposedName));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    SaveChoice choice;
    // An accepted dialog without a file still returns a choice, with an empty name.
    if (!dialog.selectedFiles().isEmpty()) {
        choice.name = dialog.selectedFiles().first().toStdString();
    }
    // Back to counting from 1: the second filter is found at 1 and returned as 2. A selected
    // filter that is not in the list gives -1 + 1 = 0.
    choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
}

std::optional<RgbValue> QtDialogs::chooseColor(QWidget* parent, RgbValue initial) {
    const QColor chosen =
        QColorDialog::getColor(QColor(redOf(initial), greenOf(initial), blueOf(initial)), parent);
    // Cancelling the colour dialog is reported as an invalid QColor.
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return rgb(static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
               static_cast<std::uint8_t>(chosen.blue()));
}

std::optional<std::string> QtDialogs::chooseFolder(QWidget* parent, const QString& caption,
                                                   const std::string& folder) {
    const QString start = QString::fromStdString(folder);
    // An empty path needs its own test, because QDir takes it for the working directory, which
    // exists. A folder that is gone is replaced by a null string, which leaves the starting place
    // to Qt.
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, caption, QDir(start).exists() && !start.isEmpty() ? start : QString());
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.toStdString();
}

namespace {

// A folder picker that makes the folder the user typed, rather than saying it is not found. The
// desktop's own picker would not let it, so this one is Qt's.
class NewFolderDialog : public QFileDialog {
  public:
    NewFolderDialog(QWidget* parent, const QString& title, const QString& start)
        : QFileDialog(parent, title, start) {
        setFileMode(QFileDialog::Directory);
        setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    }
    // The folder has to exist before the base class's accept runs, since that refuses a missing
    // one and keeps the dialog open. mkpath makes missing parent folders too. A path that already
    // exists goes straight to the base class.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && !chosen.first().isEmpty() && !QFileInfo::exists(chosen.first())) {
            QDir().mkpath(chosen.first());  // when it fails, Qt's own "not found" says so
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::string QtDialogs::chooseNewOrExistingFolder(QWidget* parent, const QString& title,
                                                 const std::string& startFolder) {
    NewFolderDialog dialog(parent, title, QString::fromStdString(startFolder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first().toStdString();
}

bool QtDialogs::confirm(QWidget* parent, const QString& question, DefaultAnswer defaultAnswer) {
    const QMessageBox::StandardButton preset =
        defaultAnswer == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes;
    // Only Yes counts as agreement; closing the box any other way returns false.
    return QMessageBox::question(parent, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No, preset) == QMessageBox::Yes;
}

bool QtDialogs::confirmWithOptOut(QWidget* parent, const QString& question, bool& dontAskAgain) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // The box owns the tick box, so it is freed with the box at the end of this call and can still
    // be read after exec.
    auto* optOut = new QCheckBox(QStringLiteral("Don't ask again"), &box);
    box.setCheckBox(optOut);
    const bool yes = box.exec() == QMessageBox::Yes;
    // Written whatever the answer, so a No with the box ticked is remembered as well. The caller's
    // earlier value is overwritten, as the tick box starts empty.
    dontAskAgain = optOut->isChecked();
    return yes;
}

void QtDialogs::showError(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QApplication::applicationName(), message);
}

void QtDialogs::showInformation(QWidget* parent, const QString& message) {
    QMessageBox::information(parent, QApplication::applicationName(), message);
}

}  // namespace kamiro
