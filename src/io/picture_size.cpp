#include "io/picture_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "io/file_descriptor.h"
#include "io/picture_formats.h"

namespace kamiro {

namespace {

// The headers that state a size sit near the start; a JPEG's follows its EXIF block, which
// takes at most 64 KB. (A JPEG with more before its size is estimated from its file size.)
// TIFF and HEIF headers are read where they lie, through the file itself.
constexpr std::uint64_t kHeadBytes = std::uint64_t{80} << 10;

}  // namespace

// The file is opened without waiting and read only when it is a regular file, so a pipe or
// device named like a picture cannot stall the planning.
std::optional<PictureSize> pictureSizeFromHeader(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const FileSource source(file.get(), static_cast<std::uint64_t>(info.st_size));
    std::vector<std::uint8_t> head(std::min(source.size(), kHeadBytes));
    head.resize(source.readAt(0, head));
    const PictureFormat* format = formatByContent(head);
    if (format == nullptr) {
        return std::nullopt;
    }
    std::optional<PictureSize> size = format->headerSize(source, head);
    if (size) {
        size->runBytesPerPixel = std::max(size->runBytesPerPixel, format->runBytesPerPixel);
    }
    return size;
}

}  // namespace kamiro
