// BMP files through Qt's image reader, which knows every variant (1 to 32 bits, RLE, bit fields,
// top-down rows). No application object is needed for it.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <cstring>

#include "io/decoders.h"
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

}  // namespace

Bitmap decodeBmp(Bytes file) {
    checkHeaders(file);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                     static_cast<qsizetype>(file.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    // Qt reports a top-down picture with a negative height.
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() == 0) {
        throw DecodeError("not a readable BMP file (" + reader.errorString().toStdString() + ")");
    }
    checkPictureSize(static_cast<std::uint64_t>(size.width()),
                     static_cast<std::uint64_t>(std::abs(size.height())));
    QImage image = reader.read();
    if (image.isNull()) {
        throw DecodeError("damaged BMP file (" + reader.errorString().toStdString() + ")");
    }
    image.convertTo(QImage::Format_BGR888);
    if (image.isNull()) {
        throw EOutOfMemory();
    }
    Bitmap picture(image.width(), image.height());
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(picture.row(y), image.constScanLine(y), picture.rowBytes());
    }
    return picture;
}

}  // namespace kamiro
