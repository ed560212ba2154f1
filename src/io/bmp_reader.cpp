// BMP files through Qt's image reader, which knows every variant (1 to 32 bits, RLE, bit fields,
// top-down rows). No application object is needed for it. Its image is turned into ours by
// qt_image_rows.h.

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/alpha_over_white.h"
#include "io/byte_order.h"
#include "io/decoders.h"
#include "io/picture_formats.h"
#include "io/qt_image_rows.h"
#include "io/srgb_conversion.h"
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

struct BmpHeader {
    std::uint32_t offset = 0;
    std::uint32_t infoSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for rows stored top-down
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
};

// The fixed fields of the file and information headers.
BmpHeader readHeader(Bytes file) {
    if (file.size() < 26) {
        throw DecodeError("the file ends too early");
    }
    BmpHeader h;
    h.offset = readLe(file, 10, 4);
    h.infoSize = readLe(file, 14, 4);
    const bool core = h.infoSize == 12;
    if (!core && (h.infoSize < 40 || file.size() < 14 + 40)) {
        throw DecodeError("damaged BMP file (unknown header)");
    }
    auto signedField = [&](std::size_t at, int bytes) -> std::int64_t {
        const std::uint32_t v = readLe(file, at, bytes);
        return bytes == 2 ? std::int64_t{static_cast<std::int16_t>(v)}
                          : std::int64_t{static_cast<std::int32_t>(v)};
    };
    h.width = core ? signedField(18, 2) : signedField(18, 4);
    h.height = core ? signedField(20, 2) : signedField(22, 4);
    h.bits = core ? readLe(file, 24, 2) : readLe(file, 28, 2);
    h.compression = core ? 0 : readLe(file, 30, 4);
    return h;
}

// Qt decodes what is there of a cut file and fills the rest, so the reader checks that the file
// holds as many pixel bytes as its headers promise.
void checkHeaders(Bytes file) {
    const BmpHeader h = readHeader(file);
    if (h.width <= 0 || h.height == 0) {
        throw DecodeError("damaged BMP file (size " + std::to_string(h.width) + " x " +
                          std::to_string(h.height) + ")");
    }
    const auto width = static_cast<std::uint64_t>(h.width);
    const auto height = static_cast<std::uint64_t>(std::llabs(h.height));
    checkPictureSize(width, height);
    std::uint64_t pixelBytes = 0;
    if (h.compression == kRle8 || h.compression == kRle4) {
        if (width * height > kMaxRlePixelsPerByte * file.size()) {
            throw DecodeError("the file holds " + std::to_string(file.size()) +
                              " bytes, too few for its claimed size of " + std::to_string(width) +
                              " x " + std::to_string(height));
        }
        pixelBytes = readLe(file, 34, 4);  // the compressed size, which RLE files must give
    } else {
        pixelBytes = (width * h.bits + 31) / 32 * 4 * height;
    }
    if (file.size() < static_cast<std::uint64_t>(h.offset) + pixelBytes) {
        throw DecodeError("the file ends too early");
    }
}

// Version 2 and 3 information headers (52 and 56 bytes: the 40-byte header followed by the red,
// green, blue and, in version 3, alpha masks), which some editors write, are refused by Qt. Qt is
// shown the header it reads that holds the same masks: a version 3 header with bit fields becomes
// a version 4 header (108 bytes: the four masks, then an sRGB colour space), so that its alpha
// mask is read; any other becomes the 40-byte header, with the three colour masks after it where
// there are bit fields.
struct Normalised {
    std::vector<std::uint8_t> head;  // the rewritten start of the file
    std::size_t restAt = 0;          // where the original bytes go on after it
};

constexpr std::uint32_t kInfoV4 = 108;
constexpr std::uint32_t kSrgb = 0x73524742;  // 'sRGB'

Normalised normalisedHeader(Bytes file) {
    const std::uint32_t infoSize = readLe(file, 14, 4);
    if (infoSize != kInfoV2 && infoSize != kInfoV3) {
        return {};
    }
    const std::size_t headerEnd = kFileHeader + infoSize;
    if (file.size() < headerEnd) {
        throw DecodeError("the file ends too early");
    }
    const std::uint32_t compression = readLe(file, 30, 4);
    const bool bitFields = compression == kBitFields || compression == kAlphaBitFields;
    const bool alphaMask = bitFields && infoSize == kInfoV3;
    const std::uint32_t newInfo = alphaMask ? kInfoV4 : kInfoV1;
    const std::size_t kept =
        alphaMask ? headerEnd : kFileHeader + kInfoV1 + (bitFields ? kColourMasks : 0);
    const std::uint32_t offset = readLe(file, 10, 4);
    if (offset < headerEnd) {
        throw DecodeError("damaged BMP file (pixel data inside the header)");
    }
    Normalised n{{file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept)}, headerEnd};
    n.head.resize(kFileHeader + newInfo + (alphaMask || !bitFields ? 0 : kColourMasks));
    // The pixel data move by what the header lost or gained.
    const auto moved = [&](std::uint32_t at) {
        const std::int64_t v = std::int64_t{at} + static_cast<std::int64_t>(n.head.size()) -
                               static_cast<std::int64_t>(headerEnd);
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFF));
    };
    putLe32(n.head.data() + 2, moved(readLe(file, 2, 4)));
    putLe32(n.head.data() + 10, moved(offset));
    putLe32(n.head.data() + 14, newInfo);
    if (bitFields) {
        putLe32(n.head.data() + 30, kBitFields);
    }
    if (alphaMask) {
        putLe32(n.head.data() + kFileHeader + kInfoV3, kSrgb);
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

// Qt reads an alpha mask into straight alpha (blue, green, red, alpha in memory). A mask whose
// every value is 0 is taken for an unused one, as other readers take it: the picture is opaque.
bool anyAlpha(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* p = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (p[4 * x + 3] != 0) {
                return true;
            }
        }
    }
    return false;
}

// Over white, as PNG alpha is; the alpha bytes are then dropped with the conversion to 24 bits.
void composeOverWhite(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            p[0] = overWhite(p[0], p[3]);
            p[1] = overWhite(p[1], p[3]);
            p[2] = overWhite(p[2], p[3]);
        }
    }
}

constexpr std::uint32_t kInfoV5 = 124;
constexpr std::uint32_t kProfileLinked = 0x4C494E4B;    // 'LINK'
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'

// The conversion a version 5 header's embedded profile asks for. A linked profile is the name of
// a file on the machine that made the picture: it is never opened.
SrgbConversion conversionOf(Bytes file) {
    if (readLe(file, 14, 4) < kInfoV5 || file.size() < kFileHeader + kInfoV5) {
        return {};
    }
    const std::uint32_t space = readLe(file, kFileHeader + 56, 4);
    if (space == kProfileLinked) {
        warnProfileIgnored("the file names a profile elsewhere, which is not opened");
        return {};
    }
    if (space != kProfileEmbedded) {
        return {};
    }
    // The profile's place counts from the start of the information header.
    const std::uint64_t at = kFileHeader + std::uint64_t{readLe(file, kFileHeader + 112, 4)};
    const std::uint64_t size = readLe(file, kFileHeader + 116, 4);
    if (size > kMaxProfileBytes) {
        warnProfileIgnored("it is " + std::to_string(size) + " bytes; at most " +
                           std::to_string(kMaxProfileBytes) + " bytes are read");
        return {};
    }
    if (size == 0 || at > file.size() || size > file.size() - at) {
        warnProfileIgnored("it lies outside the file");
        return {};
    }
    return SrgbConversion::fromProfile(file.subspan(at, size), ProfileSamples::kBgr);
}

}  // namespace

void setUpPictureReading() {
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
    // Qt makes its image plugins the first time a reader asks them about a picture. Two batch
    // jobs asking at once may each make them, and the spare ones are freed twice when the
    // program ends: they are made here, once, before any job starts.
    QBuffer nothing;
    QImageReader reader(&nothing);
    (void)reader.canRead();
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
    if (image.format() == QImage::Format_ARGB32 && anyAlpha(image)) {
        composeOverWhite(image);
    }
    Bitmap picture = toBitmap(image, memory);
    if (const SrgbConversion conversion = conversionOf(file)) {
        conversion.convertPicture(picture);
    }
    return picture;
}

std::optional<PictureSize> bmpHeaderSize(Bytes head) {
    try {
        const BmpHeader h = readHeader(head);
        const std::int64_t height = std::llabs(h.height);  // -2^31 has no int of its size
        if (h.width <= 0 || height == 0 || h.width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
            return std::nullopt;
        }
        return PictureSize{static_cast<int>(h.width), static_cast<int>(height)};
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace kamiro
