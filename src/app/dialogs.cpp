#include "dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace kamiro {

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

std::optional<std::string> QtDialogs::openFile(QWidget* parent, const QString& filter) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
}

std::optional<SaveChoice> QtDialogs::saveFile(QWidget* parent, const QString& filter,
                                              const std::string& proposedName, int filterIndex) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = qtNameFilters(filter);
    dialog.setNameFilters(filters);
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
    if (!dialog.selectedFiles().isEmpty()) {
        choice.name = dialog.selectedFiles().first().toStdString();
    }
    choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
}

std::optional<RgbValue> QtDialogs::chooseColor(QWidget* parent, RgbValue initial) {
    const QColor chosen =
        QColorDialog::getColor(QColor(redOf(initial), greenOf(initial), blueOf(initial)), parent);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return rgb(static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
               static_cast<std::uint8_t>(chosen.blue()));
}

std::optional<std::string> QtDialogs::chooseFolder(QWidget* parent, const QString& caption,
                                                   const std::string& folder) {
    const QString start = QString::fromStdString(folder);
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, caption, QDir(start).exists() && !start.isEmpty() ? start : QString());
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.toStdString();
}

std::string QtDialogs::chooseNewOrExistingFolder(QWidget* parent, const QString& title,
                                                 const std::string& startFolder) {
    return QFileDialog::getExistingDirectory(parent, title, QString::fromStdString(startFolder))
        .toStdString();
}

bool QtDialogs::confirm(QWidget* parent, const QString& question, DefaultAnswer defaultAnswer) {
    const QMessageBox::StandardButton preset =
        defaultAnswer == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes;
    return QMessageBox::question(parent, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No, preset) == QMessageBox::Yes;
}

void QtDialogs::showError(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QApplication::applicationName(), message);
}

void QtDialogs::showInformation(QWidget* parent, const QString& message) {
    QMessageBox::information(parent, QApplication::applicationName(), message);
}

}  // namespace kamiro
