#include "io/picture_formats.h"

#include <libheif/heif.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "io/byte_order.h"
#include "io/png_chunks.h"

namespace kamiro {

std::size_t MemorySource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    // libheif asks for nothing into no buffer at times.
    if (out.empty() || offset >= bytes_.size()) {
        return 0;
    }
    const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
}

std::size_t FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size() && offset + done < size_) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

namespace {

bool startsWith(Bytes bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::optional<PictureSize> sizeIfPositive(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return std::nullopt;
    }
    return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

bool isPng(Bytes b) {
    return startsWithPngSignature(b);
}

bool isJpeg(Bytes b) {
    return startsWith(b, {0xFF, 0xD8, 0xFF});
}

bool isBmp(Bytes b) {
    return startsWith(b, {'B', 'M'});
}

bool isGif(Bytes b) {
    return startsWith(b, {'G', 'I', 'F', '8', '7', 'a'}) ||
           startsWith(b, {'G', 'I', 'F', '8', '9', 'a'});
}

// A placeable metafile, or a plain one in memory (type 1) or on disk (type 2).
bool isWmf(Bytes b) {
    return startsWith(b, {0xD7, 0xCD, 0xC6, 0x9A}) || startsWith(b, {1, 0, 9, 0}) ||
           startsWith(b, {2, 0, 9, 0});
}

// An ISO media file whose brand libheif knows: HEIC, HEIF or AVIF.
bool isHeif(Bytes b) {
    return b.size() >= 12 && std::equal(b.begin() + 4, b.begin() + 8, "ftyp") &&
           heif_check_filetype(b.data(), 12) != heif_filetype_no;
}

bool isWebp(Bytes b) {
    return startsWith(b, {'R', 'I', 'F', 'F'}) && b.size() >= 12 &&
           std::equal(b.begin() + 8, b.begin() + 12, "WEBP");
}

// Classic and big TIFF, in either byte order.
bool isTiff(Bytes b) {
    return startsWith(b, {'I', 'I', 42, 0}) || startsWith(b, {'M', 'M', 0, 42}) ||
           startsWith(b, {'I', 'I', 43, 0}) || startsWith(b, {'M', 'M', 0, 43});
}

std::optional<PictureSize> pngSize(const ByteSource&, Bytes head) {
    if (head.size() < 24 || std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    return sizeIfPositive(readBe32(head, 16), readBe32(head, 20));
}

// The logical screen; frames reaching past it make the picture a little larger.
std::optional<PictureSize> gifSize(const ByteSource&, Bytes head) {
    if (head.size() < 10) {
        return std::nullopt;
    }
    return sizeIfPositive(readLe(head, 6, 2), readLe(head, 8, 2));
}

// The run's peak a pixel, by format: at least the 10 bytes posterizing takes with any options.
// Decoding takes less, measured with /usr/bin/time -v (maximum resident set of kamiro-cli with
// default settings, less the 20 MB of its libraries and the file, which the planner adds itself)
// on pictures of 24 megapixels (AVIF and HEIC 12 and 4): PNG 2.8, JPEG 2.9, BMP 3.9, GIF 3.8,
// WebP 3.7 (an animation's first frame 3.5; 14.6 when three canvases were held), TIFF in LZW
// strips 3.1 and in one JPEG strip 3.6, HEIC 8.8 and AVIF 9.2 (8 bits, no alpha; with alpha or
// deeper samples, see heifHeaderSize).
constexpr std::array kFormats{
    PictureFormat{"PNG", isPng, decodePng, pngSize, 10.0, Decoding::InProcess},
    PictureFormat{"JPEG", isJpeg, [](Bytes file) { return decodeJpeg(file); },
                  [](const ByteSource&, Bytes head) { return jpegHeaderSize(head); }, 10.0,
                  Decoding::InProcess, decodeJpeg},
    PictureFormat{"BMP", isBmp, decodeBmp,
                  [](const ByteSource&, Bytes head) { return bmpHeaderSize(head); }, 10.0,
                  Decoding::InProcess},
    PictureFormat{"GIF", isGif, decodeGif, gifSize, 10.0, Decoding::InProcess},
    PictureFormat{"WMF", isWmf, decodeWmf, nullptr, 10.0, Decoding::InWorkerWithFonts},
    PictureFormat{"HEIF", isHeif, decodeHeif,
                  [](const ByteSource& file, Bytes) { return heifHeaderSize(file); }, 10.0,
                  Decoding::InWorker},
    PictureFormat{"WebP", isWebp, decodeWebp,
                  [](const ByteSource&, Bytes head) { return webpHeaderSize(head); }, 10.0,
                  Decoding::InWorker},
    PictureFormat{"TIFF", isTiff, decodeTiff,
                  [](const ByteSource& file, Bytes) { return tiffHeaderSize(file); }, 10.0,
                  Decoding::InWorker},
};

}  // namespace

const PictureFormat* formatByContent(Bytes bytes) {
    for (const PictureFormat& format : kFormats) {
        if (format.matches(bytes)) {
            return &format;
        }
    }
    return nullptr;
}

}  // namespace kamiro

namespace kamiro {

std::vector<std::uint8_t> headOf(const ByteSource& file) {
    std::vector<std::uint8_t> head(std::min(file.size(), kHeadBytes));
    head.resize(file.readAt(0, head));
    return head;
}

std::optional<PictureSize> statedSize(const PictureFormat& format, const ByteSource& file,
                                      Bytes head) {
    if (format.headerSize == nullptr) {
        return std::nullopt;
    }
    std::optional<PictureSize> size = format.headerSize(file, head);
    if (size) {
        size->runBytesPerPixel = std::max(size->runBytesPerPixel, format.runBytesPerPixel);
    }
    return size;
}

}  // namespace kamiro
