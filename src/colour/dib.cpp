/*
 * Reads bitmaps in a chosen format and assembles new ones off to the side. In the writer, the
 * first row() call makes buildDib() set up a header with its colour slots and a pixel block, and
 * the caller fills rows through the returned pointers. commit() then turns the rows round, copies
 * the colour slots into the bitmap's table and moves the whole over the target. built_ guards
 * these steps, so the target keeps its old content until the commit and must outlive the writer.
 */
#include "dib.h"

#include <algorithm>
#include <new>

#include "platform/errors.h"

namespace kamiro {

namespace {

// Low byte first, whatever the machine's own byte order.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

DibReader::DibReader(Bitmap& bitmap, PixelFormat format) : Dib(bitmap, format) {
    if (bitmap.pixelFormat() != format) {
        bitmap.setPixelFormat(format);
    }
}

DibWriter::DibWriter(Bitmap& bitmap, PixelFormat format, int width, int height,
                     const LogicalPalette* palette)
    : Dib(bitmap, format), palette_(palette), height_(height), width_(width) {
    if (format != PixelFormat::pf8bit && format != PixelFormat::pf24bit) {
        throw EIndexedImageError(messages::kUnsupportedPixelFormat);
    }
    if (width <= 0 || height <= 0) {
        throw EIndexedImageError(messages::kInvalidImageDimensions);
    }
}

// After an explicit commit() built_ is false, so this second one changes nothing.
DibWriter::~DibWriter() {
    commit();
    releaseDib();
}

std::span<const std::uint8_t> DibWriter::pixelBlock() const {
    if (!built_) {
        return {};
    }
    return {pending_.pixels(), pending_.byteSize()};
}

void DibWriter::buildDib() {
    releaseDib();
    const bool indexed = format_ == PixelFormat::pf8bit;
    // A null palette gives 0 entries. Slots past the palette's count keep the zero fill, which is
    // black.
    const int entries = palette_ != nullptr ? std::min(palette_->entryCount(), 256) : 0;
    try {
        header_.assign(kInfoHeaderSize + (indexed ? 256 * 4 : 0), 0);
        std::uint8_t* h = header_.data();
        put32(h, kInfoHeaderSize);
        put32(h + 4, static_cast<std::uint32_t>(width_));
        put32(h + 8, static_cast<std::uint32_t>(height_));  // positive: rows bottom-up
        put16(h + 12, 1);
        put16(h + 14, static_cast<std::uint32_t>(bitsPerPixel(format_)));
        put32(h + 32, indexed ? 256 : 0);      // colours used
        put32(h + 36, indexed ? entries : 0);  // important colours
        if (indexed) {
            std::uint8_t* slot = h + kInfoHeaderSize;
            for (int i = 0; i < entries; ++i, slot += 4) {
                const PaletteEntry& e = palette_->entry(i);
                slot[0] = e.blue;
                slot[1] = e.green;
                slot[2] = e.red;
            }
        }
        pending_ = provided_.empty() ? Bitmap(width_, height_, format_) : std::move(provided_);
    } catch (const std::bad_alloc&) {
        // Drops the half-built blocks so that built_ stays false and a later row() starts afresh.
        releaseDib();
        throw EOutOfMemory(messages::kFailedToAllocateDib);
    } catch (const EOutOfMemory&) {
        releaseDib();
        throw EOutOfMemory(messages::kFailedToAllocateDib);
    }
    stride_ = pending_.stride();
    built_ = true;
}

void DibWriter::provideBlock(Bitmap block) {
    if (block.width() == width_ && block.height() == height_ && block.pixelFormat() == format_) {
        provided_ = std::move(block);
    }
}

void DibWriter::releaseDib() noexcept {
    header_ = {};
    pending_ = Bitmap();
    stride_ = 0;
    built_ = false;
}

std::uint8_t* DibWriter::row(int r) {
    if (!built_) {
        buildDib();
    }
    if (r < 0 || r >= height_) {
        throw EInvalidGraphicOperation(messages::kScanLineOutOfRange);
    }
    // Row 0 lies last in the block: at height 4 it starts at 3 * stride_.
    return pending_.pixels() + static_cast<std::size_t>(height_ - 1 - r) * stride_;
}

void DibWriter::commit() noexcept {
    if (!built_) {
        return;
    }
    // Bottom-up block to the bitmap's top-down rows, in place.
    std::uint8_t* data = pending_.pixels();
    // Height 5 swaps rows 0 and 4, then 1 and 3, and the middle row stays where it is.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(data + static_cast<std::size_t>(top) * stride_,
                         data + static_cast<std::size_t>(top + 1) * stride_,
                         data + static_cast<std::size_t>(bottom) * stride_);
    }
    ColorTable& table = pending_.colorTable();
    table = {};
    if (format_ == PixelFormat::pf8bit) {
        // The slots were filled by buildDib(), so the palette is not read again here.
        const std::uint8_t* slot = header_.data() + kInfoHeaderSize;
        for (auto& quad : table) {
            quad = {slot[0], slot[1], slot[2], 0};
            slot += 4;
        }
    }
    *bitmap_ = std::move(pending_);
    // Clears built_: a row() call after this begins a new picture.
    releaseDib();
}

}  // namespace kamiro
