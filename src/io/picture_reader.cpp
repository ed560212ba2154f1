#include "io/picture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "io/decoders.h"
#include "io/file_names.h"
#include "io/picture_formats.h"

namespace kamiro {

namespace {

LoadError loadError(const std::string& name, const std::string& reason) {
    return LoadError("Cannot read \"" + name + "\": " + reason);
}

// The reader is chosen by content, so that a picture with a wrong or missing extension still
// opens. A name ending in PNG whose content is no known picture gets the PNG reader's reason.
Bitmap decodeByContent(Bytes bytes, const std::string& name, RowWatcher* watcher) {
    if (const PictureFormat* format = formatByContent(bytes)) {
        if (watcher != nullptr && std::string_view(format->name) == "JPEG") {
            return decodeJpeg(bytes, watcher);
        }
        return format->decode(bytes);
    }
    if (isPngName(name)) {
        return decodePng(bytes);
    }
    if (bytes.empty()) {
        throw DecodeError("the file is empty");
    }
    throw DecodeError(
        "not a JPEG, PNG, BMP, GIF, WMF, HEIF, AVIF, WebP or TIFF file (unknown signature)");
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string systemReason(int error) {
    return std::system_category().message(error);
}

// The whole file. O_NONBLOCK keeps a FIFO or device from blocking the open; fstat then refuses
// anything that is not a regular file before a byte is read.
std::vector<std::uint8_t> readRegularFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        throw loadError(path, systemReason(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw loadError(path, systemReason(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw loadError(path, "it is a folder, not a file");
    }
    if (!S_ISREG(st.st_mode)) {
        throw loadError(path, "not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPictureFileBytes) {
        throw loadError(path, "the file is " + std::to_string(st.st_size) + " bytes; at most " +
                                  std::to_string(kMaxPictureFileBytes) + " bytes can be read");
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        throw loadError(path, "not enough memory to read the file");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw loadError(path, systemReason(errno));
        }
        if (n == 0) {
            break;  // the file shrank meanwhile; the decoder sees what is there
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

void checkPictureSize(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) {
        throw DecodeError("the picture has no pixels (" + std::to_string(width) + " x " +
                          std::to_string(height) + ")");
    }
    if (width > static_cast<std::uint64_t>(kMaxPictureSide) ||
        height > static_cast<std::uint64_t>(kMaxPictureSide) ||
        width * height > kMaxPicturePixels) {
        throw DecodeError("the picture claims " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels; at most " +
                          std::to_string(kMaxPictureSide) + " pixels a side and " +
                          std::to_string(kMaxPicturePixels) + " pixels in all can be read");
    }
}

Bitmap loadPictureFromMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                             RowWatcher* watcher) {
    try {
        return decodeByContent(bytes, name, watcher);
    } catch (const DecodeError& e) {
        throw loadError(name, e.what());
    } catch (const std::bad_alloc&) {
        throw loadError(name, "not enough memory for the picture");
    } catch (const EOutOfMemory&) {
        throw loadError(name, "not enough memory for the picture");
    }
}

Bitmap loadPicture(const std::string& path, RowWatcher* watcher) {
    const std::vector<std::uint8_t> bytes = readRegularFile(path);
    return loadPictureFromMemory(bytes, path, watcher);
}

}  // namespace kamiro
