#include "io/picture_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace kamiro {

namespace {

// The headers that state a size sit near the start; a JPEG's follows its EXIF block, which
// takes at most 64 KB. (A JPEG with more before its size is estimated from its file size.)
constexpr qsizetype kHeadBytes = qsizetype{80} << 10;

// The first bytes of a regular file; empty for anything else. The file is opened without
// waiting, so a pipe or device named like a picture cannot stall the planning.
QByteArray headOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    QByteArray head;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        head.resize(static_cast<qsizetype>(std::min<off_t>(info.st_size, kHeadBytes)));
        const ssize_t got = ::read(fd, head.data(), static_cast<std::size_t>(head.size()));
        head.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
    }
    ::close(fd);
    return head;
}

}  // namespace

std::optional<PictureSize> pictureSizeFromHeader(const std::string& path) {
    QByteArray head = headOf(path);
    if (head.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    // The reader picks its format by content and reads only as far as the size.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    return PictureSize{size.width(), size.height()};
}

}  // namespace kamiro
