// Save: the view's picture as a 24-bit BMP, a PNG or an indexed PNG file.

#include <QLabel>
#include <filesystem>

#include "io/file_names.h"
#include "io/picture_writer.h"
#include "main_window.h"

namespace kamiro {

namespace {
const QString kSaveFilter = QStringLiteral(
    "BMP - Windows Bitmap (*.bmp)|*.BMP|PNG - Portable Network Graphics (*.png)|*.PNG"
    "|PNG - indexed, smaller (*.png)|*.PNG");
constexpr int kPngFilterIndex = 2;
constexpr int kIndexedPngFilterIndex = 3;

SaveFormat formatOfFilter(int filterIndex) {
    if (filterIndex == kIndexedPngFilterIndex) {
        return SaveFormat::IndexedPng;
    }
    return filterIndex == 1 ? SaveFormat::Bmp : SaveFormat::Png;
}
}  // namespace

void MainWindow::saveResult() {
    guarded([this] {
        const auto choice =
            dialogs_->saveFile(this, kSaveFilter, proposedSaveName(currentFile_), kPngFilterIndex);
        if (!choice || choice->name.empty()) {
            return;
        }
        const SaveFormat format = formatOfFilter(choice->filterIndex);
        const std::string path = withSaveExtension(choice->name, format);
        // The dialog asked about the name as typed; a name grown by its extension is asked here.
        std::error_code ec;
        if (path != choice->name && std::filesystem::exists(std::filesystem::path(path), ec)) {
            const QString question = QString::fromStdString(path) +
                                     QStringLiteral(" already exists.\nDo you want to replace it?");
            if (!dialogs_->confirm(this, question)) {
                return;
            }
        }
        const bool asAsked = writePictureFile(view_, path, format);
        // Beside the status text, which stays as the run left it.
        c_.saveNote->setText(QLatin1Char(' ') + QString::fromStdString(fileNamePart(path)) +
                             QStringLiteral(": ") + QString::fromUtf8(kTruecolourPngNote));
        c_.saveNote->setVisible(!asAsked);
    });
}

}  // namespace kamiro
