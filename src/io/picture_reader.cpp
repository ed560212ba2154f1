#include "io/picture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "io/decode_warnings.h"
#include "io/decoders.h"
#include "io/decoding_worker.h"
#include "io/file_descriptor.h"
#include "io/file_names.h"
#include "io/picture_formats.h"
#include "io/system_reason.h"
#include "io/wmf_fonts.h"

namespace kamiro {

namespace {

constexpr const char* kNoMemoryForPicture = "not enough memory for the picture";

LoadError loadError(const std::string& name, const std::string& reason) {
    return LoadError("Cannot read \"" + name + "\": " + reason);
}

[[noreturn]] void throwUnknown(Bytes bytes) {
    if (bytes.empty()) {
        throw DecodeError("the file is empty");
    }
    throw DecodeError(
        "not a JPEG, PNG, BMP, GIF, WMF, HEIF, AVIF, WebP or TIFF file (unknown signature)");
}

// A picture from the worker arrives whole. A 24-bit one has its rows told at once, so that a
// watcher shows and quantizes it as one decoded here; the watcher lets go of the rows before
// the picture is handed on, or before it goes when the telling fails.
Bitmap toldWhole(Bitmap picture, RowWatcher* watcher) {
    if (watcher == nullptr || picture.empty() || picture.pixelFormat() != PixelFormat::pf24bit) {
        return picture;
    }
    try {
        watcher->rowsReady(picture, picture.height());
    } catch (...) {
        watcher->pictureEnds(picture, false);
        throw;
    }
    watcher->pictureEnds(picture, true);
    return picture;
}

// The reader is chosen by content, so that a picture with a wrong or missing extension still
// opens. A name ending in PNG whose content is no known picture gets the PNG reader's reason.
// Decoders that cannot bound themselves run in the worker, or here when inWorker is false.
Bitmap decodeByContent(Bytes bytes, const std::string& name, RowWatcher* watcher, bool inWorker) {
    if (const PictureFormat* format = formatByContent(bytes)) {
        if (format->decoding != Decoding::InProcess) {
            return inWorker ? toldWhole(decodeInWorker(bytes), watcher) : format->decode(bytes);
        }
        if (watcher != nullptr && format->decodeWatched != nullptr) {
            return format->decodeWatched(bytes, watcher);
        }
        return format->decode(bytes);
    }
    if (isPngName(name)) {
        return decodePng(bytes);
    }
    throwUnknown(bytes);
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

DeclaredSizeListener declaredSizeListener = nullptr;

void checkSizeLimits(std::uint64_t width, std::uint64_t height) {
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

}  // namespace

std::optional<BoundedDecoder> boundedDecoderByContent(Bytes bytes) {
    const PictureFormat* format = formatByContent(bytes);
    if (format == nullptr || format->decoding == Decoding::InProcess) {
        return std::nullopt;
    }
    return BoundedDecoder{format->decode, format->decoding == Decoding::InWorkerWithFonts};
}

void prepareBoundedDecoding(Bytes bytes) {
    initialiseHeif();
    if (const std::optional<BoundedDecoder> decoder = boundedDecoderByContent(bytes);
        decoder && decoder->readsFontFiles) {
        wmfAPI_Options options{};
        useSystemFonts(options);  // asks fontconfig for the fonts' files once
    }
}

void checkPictureSize(std::uint64_t width, std::uint64_t height) {
    checkSizeLimits(width, height);
    if (declaredSizeListener != nullptr) {
        // The first size checked is the one the header declares; later ones are decoded sizes.
        const auto listener = std::exchange(declaredSizeListener, nullptr);
        listener(width, height);
    }
}

void setDeclaredSizeListener(DeclaredSizeListener listener) {
    declaredSizeListener = listener;
}

namespace {

ReadWarningListener& readWarningListener() {
    static ReadWarningListener listener;
    return listener;
}

void tellWarnings(const std::string& name, const DecodeWarnings& warnings) {
    const ReadWarningListener& listener = readWarningListener();
    if (!listener) {
        return;
    }
    for (const std::string& text : warnings.texts()) {
        listener("\"" + name + "\": " + text);
    }
}

Bitmap load(std::span<const std::uint8_t> bytes, const std::string& name, RowWatcher* watcher,
            bool inWorker) {
    try {
        // A picture that cannot be read says why in its error; only a read one has warnings.
        const DecodeWarnings warnings;
        Bitmap picture = decodeByContent(bytes, name, watcher, inWorker);
        tellWarnings(name, warnings);
        return picture;
    } catch (const Error& e) {
        switch (e.kind()) {
            case ErrorKind::Decode:
                throw loadError(name, e.what());
            case ErrorKind::OutOfMemory:
                throw loadError(name, kNoMemoryForPicture);
            default:
                throw;
        }
    } catch (const std::bad_alloc&) {
        throw loadError(name, kNoMemoryForPicture);
    } catch (const std::system_error& e) {
        // A library that cannot start a thread or take a lock says so this way.
        throw loadError(name, e.what());
    }
}

}  // namespace

void setReadWarningListener(ReadWarningListener listener) {
    readWarningListener() = std::move(listener);
}

Bitmap loadPictureFromMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                             RowWatcher* watcher) {
    return load(bytes, name, watcher, true);
}

Bitmap loadPictureInThisProcess(std::span<const std::uint8_t> bytes, const std::string& name) {
    return load(bytes, name, nullptr, false);
}

Bitmap loadPicture(const std::string& path, RowWatcher* watcher) {
    const std::vector<std::uint8_t> bytes = readRegularFile(path);
    return loadPictureFromMemory(bytes, path, watcher);
}

}  // namespace kamiro
