/*
 * Converts a QImage to a 24-bit Bitmap in chunks of rows while handing the image's pages back to
 * the system. ImageMemory maps the pages and lends them to a QImage; toBitmap then runs a
 * RowConverter over bands of rows and, after each chunk, calls release on the bytes just read.
 * Pages are returned only when the image still sits in that memory, and a returned page reads as
 * zeros, so each row is converted before its chunk is released.
 */
#include "io/qt_image_rows.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/checked_size.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

// Rows converted between two returns of memory: a few hundred kilobytes of a wide picture.
constexpr int kRowsPerRelease = 32;

void storeBgr(std::uint8_t* out, QRgb c) {
    out[0] = static_cast<std::uint8_t>(qBlue(c));
    out[1] = static_cast<std::uint8_t>(qGreen(c));
    out[2] = static_cast<std::uint8_t>(qRed(c));
}

// Reads each pixel as one 32-bit QRgb, so the alpha byte is simply never looked at. ARGB32 is not
// premultiplied, which is why its colours need no correction here.
void storeRgb32Row(const std::uint8_t* row, int width, std::uint8_t* out) {
    const auto* in = reinterpret_cast<const QRgb*>(row);
    for (int x = 0; x < width; ++x, out += 3) {
        storeBgr(out, in[x]);
    }
}

class RowConverter {
  public:
    explicit RowConverter(const QImage& image) : image_(image) {
        const QList<QRgb> table = image.colorTable();
        // Indices are single bytes, so entries past 256 could never be reached; a shorter table
        // leaves the remaining slots at zero.
        for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i) {
            lookup_[static_cast<std::size_t>(i)] = table[i];
        }
    }

    void convert(int y, std::uint8_t* out) const {
        const int width = image_.width();
        const std::uint8_t* in = image_.constScanLine(y);
        switch (image_.format()) {
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32:
                storeRgb32Row(in, width, out);
                return;
            case QImage::Format_Indexed8:
                for (int x = 0; x < width; ++x, out += 3) {
                    storeBgr(out, lookup_[in[x]]);
                }
                return;
            case QImage::Format_Mono:
                for (int x = 0; x < width; ++x, out += 3) {
                    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and
                    // shifts it right by 5.
                    storeBgr(out, lookup_[(in[x >> 3] >> (7 - (x & 7))) & 1]);
                }
                return;
            default: {
                // No other layout comes from the BMP reader today. A single row is too small for
                // Qt to hand its conversion to other threads.
                const QImage row =
                    image_.copy(0, y, width, 1).convertToFormat(QImage::Format_RGB32);
                // Qt reports a failed copy or conversion as a null image rather than by throwing.
                if (row.isNull()) {
                    throw EOutOfMemory();
                }
                storeRgb32Row(row.constScanLine(0), width, out);
            }
        }
    }

  private:
    // Held by reference: the image must outlive the converter.
    const QImage& image_;
    std::array<QRgb, 256> lookup_{};  // zero: black after qRed/qGreen/qBlue
};

}  // namespace

ImageMemory::~ImageMemory() {
    if (data_ != nullptr) {
        ::munmap(data_, bytes_);
    }
}

QImage ImageMemory::allocate(int width, int height, QImage::Format format) {
    // Rows are rounded up to whole 32-bit words: 33 pixels of 1 bit give (33 + 31) / 32 = 2 words,
    // so 8 bytes.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows on 32-bit boundaries, as Qt wants them.
    const std::size_t rowBytes =
        (checkedMul(static_cast<std::size_t>(width), static_cast<std::size_t>(depth)) + 31) / 32 *
        4;
    const std::size_t bytes = checkedMul(rowBytes, static_cast<std::size_t>(height));
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, not with null. The fields are set only after this
    // test, so the destructor never unmaps a mapping that was not made.
    if (data == MAP_FAILED) {
        throw EOutOfMemory();
    }
    data_ = data;
    bytes_ = bytes;
    // A QImage built over a caller's buffer does not free it, so the pages stay the property of
    // this object.
    return QImage(static_cast<uchar*>(data), width, height, static_cast<qsizetype>(rowBytes),
                  format);
}

void ImageMemory::release(std::size_t from, std::size_t to) const {
    if (data_ == nullptr) {
        return;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, because a page at either edge may also hold rows
    // that are still to be converted. With 4096-byte pages, bytes 5000 to 20000 give back 8192 to
    // 16384.
    const std::size_t first = (from + page - 1) / page * page;
    const std::size_t last = std::min(to, bytes_) / page * page;
    // A range without a whole page leaves first at or past last, where the unsigned difference
    // would wrap.
    if (first < last) {
        // Advice only: pages it keeps are unmapped with the rest.
        ::madvise(static_cast<char*>(data_) + first, last - first, MADV_DONTNEED);
    }
}

// Compares the address of the pixels, so a copy that still shares them counts as held, while one
// that has detached does not. constBits is used because bits could itself detach the image.
bool ImageMemory::holds(const QImage& image) const {
    return data_ != nullptr && image.constBits() == static_cast<const uchar*>(data_);
}

Bitmap toBitmap(const QImage& image, const ImageMemory& memory) {
    // Unfilled: its pages are touched row by row, while those of the image are given back.
    Bitmap picture = Bitmap::unfilled(image.width(), image.height());
    const RowConverter converter(image);
    const bool release = memory.holds(image);
    const auto imageRow = static_cast<std::size_t>(image.bytesPerLine());
    const std::size_t padding = picture.stride() - picture.rowBytes();
    forEachRowBand(picture.height(), [&](int first, int end) {
        for (int y = first; y < end; y += kRowsPerRelease) {
            const int chunkEnd = std::min(end, y + kRowsPerRelease);
            for (int row = y; row < chunkEnd; ++row) {
                std::uint8_t* out = picture.row(row);
                converter.convert(row, out);
                std::memset(out + picture.rowBytes(), 0xFF, padding);  // as a fresh bitmap has
            }
            // Runs only after the whole chunk has been read. The offsets are those of the image's
            // rows, not the bitmap's, whose stride differs.
            if (release) {
                memory.release(static_cast<std::size_t>(y) * imageRow,
                               static_cast<std::size_t>(chunkEnd) * imageRow);
            }
        }
    });
    return picture;
}

}  // namespace kamiro
