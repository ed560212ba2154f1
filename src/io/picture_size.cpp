#include "io/picture_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "io/decoding_worker.h"
#include "io/file_descriptor.h"
#include "io/picture_formats.h"

namespace kamiro {

// The file is opened without waiting and read only when it is a regular file, so a pipe or
// device named like a picture cannot stall the planning. A format the decoding worker decodes
// has its header read there too: its library's parser meets the file only behind the worker's
// bounds.
std::optional<PictureSize> pictureSizeFromHeader(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const FileSource source(file.get(), static_cast<std::uint64_t>(info.st_size));
    const std::vector<std::uint8_t> head = headOf(source);
    const PictureFormat* format = formatByContent(head);
    if (format == nullptr || format->headerSize == nullptr) {
        return std::nullopt;
    }
    if (format->decoding != Decoding::InProcess) {
        return headerSizeInWorker(file.get());
    }
    return statedSize(*format, source, head);
}

}  // namespace kamiro
