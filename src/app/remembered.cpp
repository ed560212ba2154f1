/*
 * Keeps a few window settings in QSettings, opening the store anew for each call, so no value is
 * cached here. Paths are checked against the disk when read, not when written.
 */
#include "remembered.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kamiro {

namespace {

// QSettings finds its file through the application's names; tests point it elsewhere.
QSettings store() {
    return QSettings(QStringLiteral("kamiro"), QStringLiteral("kamiro"));
}

QString folderKey(FolderUse use) {
    switch (use) {
        case FolderUse::Open:
            return QStringLiteral("folders/open");
        case FolderUse::Save:
            return QStringLiteral("folders/save");
        case FolderUse::Automate:
            return QStringLiteral("folders/automate");
    }
    return {};
}

// Built at static initialisation, so a call from another file's static initialiser could come too
// early.
const QString kPaletteFile = QStringLiteral("files/palette");
const QString kAskBeforeDiscarding = QStringLiteral("questions/askBeforeDiscardingPoster");

}  // namespace

std::string rememberedFolder(FolderUse use) {
    const QString folder = store().value(folderKey(use)).toString();
    // The stored path is not erased, so a folder that reappears is offered again.
    return !folder.isEmpty() && QDir(folder).exists() ? folder.toStdString() : std::string();
}

void rememberFolder(FolderUse use, const std::string& folder) {
    // An empty path leaves the last one in place.
    if (!folder.empty()) {
        store().setValue(folderKey(use), QString::fromStdString(folder));
    }
}

std::string rememberedPaletteFile() {
    const QString path = store().value(kPaletteFile).toString();
    // A directory now standing at that path counts as gone too.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path.toStdString() : std::string();
}

void rememberPaletteFile(const std::string& path) {
    if (!path.empty()) {
        store().setValue(kPaletteFile, QString::fromStdString(path));
    }
}

bool askBeforeDiscardingPoster() {
    // With no answer stored yet, the default is to ask.
    return store().value(kAskBeforeDiscarding, true).toBool();
}

void setAskBeforeDiscardingPoster(bool ask) {
    store().setValue(kAskBeforeDiscarding, ask);
}

}  // namespace kamiro
