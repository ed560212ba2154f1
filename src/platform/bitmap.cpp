/*
 * Owns the pixel block of a bitmap and everything that resizes, converts or copies it. The
 * vector's allocator calls allocatePixels and releasePixels, which choose between the ordinary
 * heap and aligned large pages by size alone. The constructor, unfilled and setSize get their
 * block through allocate, which sets size, format and stride together; row addresses are then y
 * times stride. Format conversion builds a second bitmap and moves it in.
 */
#include "bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "checked_size.h"
#include "errors.h"

namespace kamiro {

namespace {

// In the indexed formats a byte holds table indexes, so zero bytes mean index 0 everywhere; 0xFF
// bytes give white in the direct formats.
std::uint8_t freshFill(PixelFormat format) {
    return bitsPerPixel(format) >= 24 ? 0xFF : 0x00;
}

std::uint8_t indexAt(const std::uint8_t* row, int x, PixelFormat format) {
    switch (format) {
        case PixelFormat::pf8bit:
            return row[x];
        case PixelFormat::pf4bit:
            // The left pixel of a pair sits in the high four bits: x = 4 reads the high half of
            // byte 2, x = 5 its low half.
            return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
        case PixelFormat::pf1bit:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            return (row[x / 8] >> (7 - (x % 8))) & 1;
        default:
            return 0;
    }
}

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = 2 * kLargePage;

// Rounds up, as aligned_alloc wants a multiple of the alignment: with 2 MiB pages, 5 MiB becomes 6
// MiB.
std::size_t roundedToLargePages(std::size_t bytes) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

}  // namespace

void* Bitmap::allocatePixels(std::size_t bytes) {
    if (bytes < kLargeBlock) {
        return ::operator new(bytes);
    }
    void* block = std::aligned_alloc(kLargePage, roundedToLargePages(bytes));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
#if defined(MADV_HUGEPAGE)
    ::madvise(block, roundedToLargePages(bytes), MADV_HUGEPAGE);  // a hint; failure is harmless
#endif
    return block;
}

void Bitmap::releasePixels(void* block, std::size_t bytes) noexcept {
    // No record is kept of how a block was obtained, so this test must match the one in
    // allocatePixels, and bytes must be the unrounded count asked for there.
    if (bytes < kLargeBlock) {
        ::operator delete(block);
    } else {
        std::free(block);
    }
}

std::size_t rowStride(int width, PixelFormat format) {
    const std::size_t bits = checkedMul(static_cast<std::size_t>(std::max(width, 0)),
                                        static_cast<std::size_t>(bitsPerPixel(format)));
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    return ((bits + 31) / 32) * 4;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) {
    allocate(width, height, format);
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (&other != this) {
        pixels_ = std::move(other.pixels_);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        format_ = other.format_;
        stride_ = std::exchange(other.stride_, 0);
        // The colour table is copied and the source keeps its own, along with its format; size,
        // stride and transparency are reset there.
        colorTable_ = other.colorTable_;
        transparent_ = std::exchange(other.transparent_, false);
        transparentColor_ = std::exchange(other.transparentColor_, 0);
        other.pixels_.clear();
    }
    return *this;
}

Bitmap Bitmap::unfilled(int width, int height, PixelFormat format) {
    Bitmap bitmap;
    bitmap.allocate(width, height, format, false);
    // Row padding is nobody's to write: give it the fill a fresh bitmap has.
    const std::size_t used = bitmap.rowBytes();
    if (used < bitmap.stride_) {
        for (int y = 0; y < bitmap.height_; ++y) {
            std::uint8_t* row =
                bitmap.pixels_.data() + static_cast<std::size_t>(y) * bitmap.stride_;
            std::memset(row + used, freshFill(format), bitmap.stride_ - used);
        }
    }
    return bitmap;
}

// The new block is complete before any member changes, so a refused size or failed allocation
// leaves the bitmap as it was.
void Bitmap::allocate(int width, int height, PixelFormat format, bool fill) {
    if (width < 0 || height < 0) {
        throw EInvalidGraphic(messages::kInvalidImageDimensions);
    }
    const std::size_t stride = rowStride(width, format);
    const std::size_t size = checkedMul(stride, static_cast<std::size_t>(height));
    PixelBlock pixels;
    try {
        if (fill) {
            pixels.assign(size, freshFill(format));
        } else {
            // The allocator's construct without arguments leaves each new byte uninitialised,
            // which is what makes this branch cheaper than assign.
            pixels.resize(size);
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        throw EOutOfMemory();
    }
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = stride;
}

void Bitmap::setSize(int width, int height) {
    if (width == width_ && height == height_) {
        return;
    }
    // Moving the old pixels out lets allocate build a freshly filled block, so whatever lies
    // beyond the copied overlap already has its fill.
    Bitmap old = std::move(*this);
    allocate(width, height, old.format_);
    colorTable_ = old.colorTable_;
    transparent_ = old.transparent_;
    transparentColor_ = old.transparentColor_;
    const int rows = std::min(height_, old.height_);
    const std::size_t bytes = std::min(rowBytes(), old.rowBytes());
    for (int y = 0; y < rows; ++y) {
        // Each side uses its own stride, because a new width usually changes the padding too.
        std::memcpy(pixels_.data() + y * stride_, old.pixels_.data() + y * old.stride_, bytes);
    }
}

std::size_t Bitmap::rowBytes() const {
    // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, while the stride
    // is 4.
    return (static_cast<std::size_t>(width_) * bitsPerPixel(format_) + 7) / 8;
}

std::uint8_t* Bitmap::row(int y) {
    if (y < 0 || y >= height_) {
        throw EInvalidGraphicOperation(messages::kScanLineOutOfRange);
    }
    return pixels_.data() + static_cast<std::size_t>(y) * stride_;
}

const std::uint8_t* Bitmap::row(int y) const {
    return const_cast<Bitmap*>(this)->row(y);
}

// Does not check x or y; the caller keeps both inside the bitmap.
RgbValue Bitmap::colorAt(int x, int y) const {
    const std::uint8_t* r = pixels_.data() + static_cast<std::size_t>(y) * stride_;
    switch (format_) {
        case PixelFormat::pf24bit:
            return pixelValue(r + 3 * x);
        case PixelFormat::pf32bit:
            return pixelValue(r + 4 * x);
        default: {
            const RgbQuad& q = colorTable_[indexAt(r, x, format_)];
            return rgb(q.red, q.green, q.blue);
        }
    }
}

void Bitmap::setPixelFormat(PixelFormat format) {
    if (format == format_) {
        return;
    }
    if (format != PixelFormat::pf24bit && format != PixelFormat::pf32bit) {
        throw EInvalidGraphicOperation("Unsupported pixel format conversion");
    }
    Bitmap converted(width_, height_, format);
    const int bytesPerPixel = bitsPerPixel(format) / 8;
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* out =
            converted.pixels_.data() + static_cast<std::size_t>(y) * converted.stride_;
        for (int x = 0; x < width_; ++x) {
            storePixel(out + bytesPerPixel * x, colorAt(x, y));
            if (bytesPerPixel == 4) {
                // A fresh 32-bit bitmap is filled with 0xFF, so the fourth byte has to be cleared
                // explicitly.
                out[4 * x + 3] = 0;
            }
        }
    }
    converted.transparent_ = transparent_;
    converted.transparentColor_ = transparentColor_;
    *this = std::move(converted);
}

void Bitmap::assign(const Bitmap& source) {
    if (&source == this) {
        return;
    }
    // Byte size decides, not shape: 24-bit bitmaps of 3 × 2 and 4 × 2 both take 24 bytes, so one
    // can reuse the other's block.
    if (pixels_.size() == source.pixels_.size()) {
        // Two empty bitmaps have no pixel block, and memcpy must not see a null pointer.
        if (!pixels_.empty()) {
            std::memcpy(pixels_.data(), source.pixels_.data(), pixels_.size());
        }
    } else {
        // Copied into a local block first, so running out of memory leaves this bitmap untouched.
        PixelBlock pixels;
        try {
            pixels = source.pixels_;
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        pixels_ = std::move(pixels);
    }
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    stride_ = source.stride_;
    colorTable_ = source.colorTable_;
    transparent_ = source.transparent_;
    transparentColor_ = source.transparentColor_;
}

Bitmap Bitmap::clone() const {
    Bitmap copy;
    copy.assign(*this);
    return copy;
}

// Format, colour table and transparency mark stay as they were.
void Bitmap::clear() {
    pixels_ = {};
    width_ = 0;
    height_ = 0;
    stride_ = 0;
}

}  // namespace kamiro
