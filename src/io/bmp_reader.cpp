// BMP files through Qt's image reader, which knows every variant (1 to 32 bits, RLE, bit fields,
// top-down rows). No application object is needed for it. Its image is turned into ours by
// qt_image_rows.h.

#include <QIODevice>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/decoders.h"
#include "io/qt_image_rows.h"
#include "platform/checked_size.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

// Our pixel limit at four bytes a pixel, so that Qt's own limit never refuses first.
constexpr int kAllocationLimitMiB = 1024;

// Run-length codes can skip to the end of the picture in two bytes, leaving the rest blank; a
// few bytes claiming hundreds of megapixels are refused rather than painted and walked. Real
// RLE files, even of one flat colour, hold far fewer pixels a byte than this.
constexpr std::uint64_t kMaxRlePixelsPerByte = 4096;

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kInfoV1 = 40;
constexpr std::uint32_t kInfoV2 = 52;
constexpr std::uint32_t kInfoV3 = 56;
constexpr std::size_t kColourMasks = 12;

std::uint32_t le(Bytes b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

// Qt decodes what is there of a cut file and fills the rest, so the reader checks that the file
// holds as many pixel bytes as its headers promise. Only the fixed header fields are read here.
void checkHeaders(Bytes file) {
    if (file.size() < 26) {
        throw DecodeError("the file ends too early");
    }
    const std::uint32_t offset = le(file, 10, 4);
    const std::uint32_t infoSize = le(file, 14, 4);
    const bool core = infoSize == 12;
    if (!core && (infoSize < 40 || file.size() < 14 + 40)) {
        throw DecodeError("damaged BMP file (unknown header)");
    }
    // Signed fields: a negative height means rows stored top-down.
    auto signedField = [&](std::size_t at, int bytes) -> std::int64_t {
        const std::uint32_t v = le(file, at, bytes);
        return bytes == 2 ? std::int64_t{static_cast<std::int16_t>(v)}
                          : std::int64_t{static_cast<std::int32_t>(v)};
    };
    const std::int64_t width = core ? signedField(18, 2) : signedField(18, 4);
    const std::int64_t height = core ? signedField(20, 2) : signedField(22, 4);
    const std::uint32_t bits = core ? le(file, 24, 2) : le(file, 28, 2);
    const std::uint32_t compression = core ? 0 : le(file, 30, 4);
    if (width <= 0 || height == 0) {
        throw DecodeError("damaged BMP file (size " + std::to_string(width) + " x " +
                          std::to_string(height) + ")");
    }
    checkPictureSize(static_cast<std::uint64_t>(width),
                     static_cast<std::uint64_t>(std::llabs(height)));
    std::uint64_t pixelBytes = 0;
    if (compression == kRle8 || compression == kRle4) {
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(std::llabs(height));
        if (pixels > kMaxRlePixelsPerByte * file.size()) {
            throw DecodeError("the file holds " + std::to_string(file.size()) +
                              " bytes, too few for its claimed size of " + std::to_string(width) +
                              " x " + std::to_string(std::llabs(height)));
        }
        pixelBytes = le(file, 34, 4);  // the compressed size, which RLE files must give
    } else {
        const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        pixelBytes = stride * static_cast<std::uint64_t>(std::llabs(height));
    }
    if (file.size() < static_cast<std::uint64_t>(offset) + pixelBytes) {
        throw DecodeError("the file ends too early");
    }
}

// Version 2 and 3 information headers (52 and 56 bytes: the 40-byte header followed by the red,
// green, blue and, in version 3, alpha masks), which some editors write, are refused by Qt. Qt is
// shown them as the 40-byte header they extend: with bit fields the three colour masks stay where
// a 40-byte header has them, and whatever else of the longer header drops out of the byte stream.
// Alpha is left out then, as Qt leaves it out of every BMP it reads into our 24-bit pixels.
struct Normalised {
    std::vector<std::uint8_t> head;  // the rewritten start of the file
    std::size_t restAt = 0;          // where the original bytes go on after it
};

void putLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

Normalised normalisedHeader(Bytes file) {
    const std::uint32_t infoSize = le(file, 14, 4);
    if (infoSize != kInfoV2 && infoSize != kInfoV3) {
        return {};
    }
    const std::size_t headerEnd = kFileHeader + infoSize;
    if (file.size() < headerEnd) {
        throw DecodeError("the file ends too early");
    }
    const std::uint32_t compression = le(file, 30, 4);
    const bool bitFields = compression == kBitFields || compression == kAlphaBitFields;
    const std::size_t kept = kFileHeader + kInfoV1 + (bitFields ? kColourMasks : 0);
    const std::uint32_t dropped = static_cast<std::uint32_t>(headerEnd - kept);
    const std::uint32_t offset = le(file, 10, 4);
    if (offset < headerEnd) {
        throw DecodeError("damaged BMP file (pixel data inside the header)");
    }
    Normalised n{{file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept)}, headerEnd};
    putLe32(n.head, 2, le(file, 2, 4) >= dropped ? le(file, 2, 4) - dropped : 0);
    putLe32(n.head, 10, offset - dropped);
    putLe32(n.head, 14, kInfoV1);
    if (bitFields) {
        putLe32(n.head, 30, kBitFields);
    }
    return n;
}

// A read-only device over a rewritten head followed by the rest of the file, copying neither.
class SplicedBytes final : public QIODevice {
  public:
    SplicedBytes(std::span<const std::uint8_t> head, Bytes rest) : head_(head), rest_(rest) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(head_.size() + rest_.size()); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        std::size_t at = static_cast<std::size_t>(pos());
        std::size_t done = 0;
        const std::size_t wanted = static_cast<std::size_t>(std::max<qint64>(maxSize, 0));
        for (const std::span<const std::uint8_t> part : {head_, rest_}) {
            if (at >= part.size()) {
                at -= part.size();
                continue;
            }
            const std::size_t n = std::min(part.size() - at, wanted - done);
            std::memcpy(data + done, part.data() + at, n);
            done += n;
            at = 0;
        }
        return static_cast<qint64>(done);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    std::span<const std::uint8_t> head_;
    Bytes rest_;
};

}  // namespace

void setUpPictureReading() {
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
}

Bitmap decodeBmp(Bytes file) {
    checkHeaders(file);
    const Normalised header = normalisedHeader(file);
    SplicedBytes device(header.head, file.subspan(header.restAt));
    QImageReader reader(&device, "bmp");
    reader.setAutoTransform(false);
    // Qt reports a top-down picture with a negative height.
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() == 0) {
        throw DecodeError("not a readable BMP file (" + reader.errorString().toStdString() + ")");
    }
    checkPictureSize(static_cast<std::uint64_t>(size.width()),
                     static_cast<std::uint64_t>(std::abs(size.height())));
    // Qt's image is allocated here, in memory of ours, so that a lack of memory is told apart
    // from a damaged file and its rows can be given back while they are converted; the reader
    // fills an image of its size and format without allocating another.
    ImageMemory memory;
    QImage image;
    if (const QImage::Format format = reader.imageFormat(); format != QImage::Format_Invalid) {
        image = memory.allocate(size.width(), std::abs(size.height()), format);
    }
    if (!reader.read(&image)) {
        throw DecodeError("damaged BMP file (" + reader.errorString().toStdString() + ")");
    }
    return toBitmap(image, memory);
}

}  // namespace kamiro
