// Save: the view's picture as a 24-bit BMP, a PNG or an indexed PNG file, or the poster as an SVG
// or PDF vector file, or as PDF separations.

#include <QLabel>
#include <filesystem>
#include <map>
#include <optional>

#include "io/file_names.h"
#include "io/picture_writer.h"
#include "main_window.h"
#include "platform/draw.h"
#include "remembered.h"
#include "vector/vector_poster.h"

namespace kamiro {

namespace {
const QString kSaveFilter = QStringLiteral(
    "BMP - Windows Bitmap (*.bmp)|*.BMP|PNG - Portable Network Graphics (*.png)|*.PNG"
    "|PNG - indexed, smaller (*.png)|*.PNG"
    "|SVG - vector (*.svg)|*.SVG|PDF - vector (*.pdf)|*.PDF"
    "|PDF - separations (*.pdf)|*.PDF");
constexpr int kPngFilterIndex = 2;
constexpr int kIndexedPngFilterIndex = 3;
constexpr int kSvgFilterIndex = 4;
constexpr int kPdfFilterIndex = 5;
constexpr int kSeparationsFilterIndex = 6;

std::optional<vector::VectorFormat> vectorFormatOfFilter(int filterIndex) {
    if (filterIndex == kSvgFilterIndex) {
        return vector::VectorFormat::Svg;
    }
    if (filterIndex == kPdfFilterIndex || filterIndex == kSeparationsFilterIndex) {
        return vector::VectorFormat::Pdf;
    }
    return std::nullopt;
}

// Vector files are traced from the poster as it was before softening: the run's result, framed
// as the run framed the view (the frame is drawn after softening) with the settings it ended
// with. Without them or without a result of the view's size, the view itself.
Bitmap posterBeforeSoftening(const Bitmap& view, const RunObjects* objects,
                             const std::optional<RunSettings>& madeWith) {
    if (!madeWith || objects == nullptr || objects->resultBitmap.width() != view.width() ||
        objects->resultBitmap.height() != view.height() ||
        objects->resultBitmap.pixelFormat() != PixelFormat::pf24bit || view.empty()) {
        return view.clone();
    }
    Bitmap poster = objects->resultBitmap.clone();
    // The frame, as wide as the outlines, inwards from the edge.
    for (int i = 0; !madeWith->noOutline && i < madeWith->outlineWidth; ++i) {
        frameRect(poster, {i, i, view.width() - i, view.height() - i}, madeWith->outlineColor);
    }
    poster.setTransparent(view.transparent(), view.transparentColor());
    return poster;
}

// The plates' names for the colours of a palette file the poster was made with, as the command
// line names them: the first name where a colour is named twice.
std::map<vector::PixelColour, std::string> colourNamesOf(
    const std::optional<RunSettings>& madeWith) {
    std::map<vector::PixelColour, std::string> names;
    if (!madeWith) {
        return names;
    }
    for (const NamedColour& c : madeWith->palette.fileColours) {
        if (!c.name.empty()) {
            names.emplace((vector::PixelColour{redOf(c.color)} << 16) |
                              (vector::PixelColour{greenOf(c.color)} << 8) | blueOf(c.color),
                          c.name);
        }
    }
    return names;
}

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
// The picture's name without its extension, in the folder Save used last (the picture's own
// folder before the first Save); a pasted picture is proposed as pasted-kamiro.png.
std::string saveProposal(const std::string& currentFile) {
    std::string proposal;
    if (currentFile == MainWindow::kPastedPictureName) {
        proposal = "pasted-kamiro.png";
    } else if (!currentFile.empty() && currentFile != MainWindow::kBatchDoneMarker) {
        proposal = proposedSaveName(currentFile);
    }
    const std::string folder = rememberedFolder(FolderUse::Save);
    if (proposal.empty() || folder.empty()) {
        return proposal;
    }
    return folder + "/" + fileNamePart(proposal);
}
}  // namespace

void MainWindow::saveResult() {
    guarded([this] {
        if (optionsDifferFromPoster() &&
            !dialogs_->confirm(this,
                               QStringLiteral("The options have changed since this poster "
                                              "was made.\nSave the poster as shown?\n\n"
                                              "No posterizes it with the new options first."))) {
            // The file is chosen once the run has ended well.
            afterPosterRun_ = [this] {
                if (!optionsDifferFromPoster()) {
                    saveShownPoster();
                }
            };
            posterizeNotingOptions();
            return;
        }
        saveShownPoster();
    });
}

void MainWindow::saveShownPoster() {
    guarded([this] {
        const auto choice =
            dialogs_->saveFile(this, kSaveFilter, saveProposal(currentFile_), kPngFilterIndex);
        if (!choice || choice->name.empty()) {
            return;
        }
        const SaveFormat format = formatOfFilter(choice->filterIndex);
        const auto vectorFormat = vectorFormatOfFilter(choice->filterIndex);
        const std::string path = vectorFormat
                                     ? vector::withVectorExtension(choice->name, *vectorFormat)
                                     : withSaveExtension(choice->name, format);
        // The dialog asked about the name as typed; a name grown by its extension is asked here,
        // with No for Enter, since the dialog's own Enter already led here.
        std::error_code ec;
        if (path != choice->name && std::filesystem::exists(std::filesystem::path(path), ec)) {
            const QString question = replaceQuestion(path, sameFile(path, currentFile_));
            if (!dialogs_->confirm(this, question, DefaultAnswer::No)) {
                return;
            }
        }
        if (vectorFormat) {
            vector::VectorSettings settings;
            settings.format = *vectorFormat;
            if (viewRunSettings_ && !viewRunSettings_->noOutline) {
                settings.outlineColor = viewRunSettings_->outlineColor;
            }
            if (choice->filterIndex == kSeparationsFilterIndex) {
                settings.separations = vector::SeparationSettings{};
                settings.separations->posterName = fileNamePart(path);
                settings.separations->colourNames = colourNamesOf(viewRunSettings_);
            }
            vector::writeVectorFile(
                posterBeforeSoftening(view_, runObjects_.get(), viewRunSettings_), path, settings);
            posterUnsaved_ = false;
            rememberFolder(FolderUse::Save, folderPart(path));
            c_.saveNote->setVisible(false);
            return;
        }
        const bool asAsked = writePictureFile(view_, path, format);
        posterUnsaved_ = false;
        rememberFolder(FolderUse::Save, folderPart(path));
        // Beside the status text, which stays as the run left it, and in a box, since the note
        // is cut off in a narrow window.
        const QString note = QString::fromStdString(fileNamePart(path)) + QStringLiteral(": ") +
                             QString::fromUtf8(kTruecolourPngNote);
        c_.saveNote->setText(QLatin1Char(' ') + note);
        c_.saveNote->setVisible(!asAsked);
        if (!asAsked) {
            dialogs_->showInformation(this, note + QLatin1Char('.'));
        }
    });
}

}  // namespace kamiro
