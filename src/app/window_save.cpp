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

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b ||
           std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec);
}

// The proposal for coffee.png is coffee, which becomes coffee.png again: the question says so
// when the file to go is the picture itself.
QString replaceQuestion(const std::string& path, bool isOpenedPicture) {
    if (isOpenedPicture) {
        return QString::fromStdString(fileNamePart(path)) +
               QStringLiteral(" is the picture you opened. Replace it with the poster?");
    }
    return QString::fromStdString(path) +
           QStringLiteral(" already exists.\nDo you want to replace it?");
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
        // The dialog asked about the name as typed; a name grown by its extension is asked here,
        // with No for Enter, since the dialog's own Enter already led here.
        std::error_code ec;
        if (path != choice->name && std::filesystem::exists(std::filesystem::path(path), ec)) {
            const QString question = replaceQuestion(path, sameFile(path, currentFile_));
            if (!dialogs_->confirm(this, question, DefaultAnswer::No)) {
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
