/*
 * Takes from a drag's data the one path that may be opened. Only folders are ruled out on disk, so
 * a path that does not exist is still returned.
 */
#include "dropped_file.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace kamiro {

std::optional<std::string> droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    const QString path = urls.front().toLocalFile();
    if (QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    return path.toStdString();
}

}  // namespace kamiro
