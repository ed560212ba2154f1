/*
 * Fills a frame from a bitmap, keeps its indices and colour table, and draws it. assign() empties
 * the frame, sizes it, and holds either a copy of an indexed source or the reduced form of a
 * true-colour one. An indexed held bitmap gives its table at once and its indices on demand, while
 * a 24-bit one is indexed straight away by readTrueColour(). frameBitmap() rebuilds a bitmap from
 * indices and table when a change of size has dropped the held one, and paint() draws the result.
 * indicesPending_ may be true only while heldBitmap_ is set, since readIndices() reads from it.
 */
#include "indexed_frame.h"

#include <array>
#include <cstring>
#include <optional>

#include "colour/dib.h"
#include "colour/indexed_image.h"
#include "colour/reduce_bitmap.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr int kMaxDimension = 65535;

// a·b / c rounded to the nearest whole number, with a 64-bit product (non-negative operands).
int mulDiv(int a, int b, int c) {
    if (c <= 0) {
        return 0;
    }
    // Adding half the divisor rounds halves up: 5 * 1 / 2 becomes (5 + 1) / 2 = 3.
    return static_cast<int>((static_cast<std::int64_t>(a) * b + c / 2) / c);
}

// Checks before narrowing: 65535 passes, while 65536 would wrap to 0 in the cast. Only the upper
// bound is tested, so callers must pass values that are not negative.
std::uint16_t checkedDimension(int value) {
    if (value > kMaxDimension) {
        throw EIndexedImageError(messages::kImageDimensionsExceed);
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

void IndexedFrame::reset() {
    localColors_.reset();
    indexData_ = {};
    indicesPending_ = false;
    setFrameBounds(left_, top_, width_, 0);
    setFrameBounds(left_, top_, 0, 0);
    heldBitmap_.reset();
}

void IndexedFrame::setFrameBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                                  std::uint16_t height) {
    // A frame that only moves keeps its bitmap and indices.
    const bool resized = width != width_ || height != height_;
    if (resized) {
        heldBitmap_.reset();
        indicesPending_ = false;
        // Emptied before the resize, which would otherwise keep the old indices at the front of
        // the block.
        indexData_ = {};
        indexData_.resize(static_cast<std::size_t>(width) * height);
    }
    place(left, top, width, height);
}

void IndexedFrame::place(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                         std::uint16_t height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    IndexedImage& image = *owner_;
    bool warned = false;
    // Computed as int, so the sum of two 16-bit values cannot wrap before checkedDimension() sees
    // it. A frame at left 20 and 90 wide in an image 100 wide gives 110: the image warns and grows
    // to 110.
    const int right = left + width;
    if (image.width() < right) {
        if (image.width() > 0) {
            image.warning(1, messages::kImageWidthTooSmall);
            warned = true;
        }
        image.setWidth(checkedDimension(right));
    }
    const int bottom = top + height;
    if (image.height() < bottom) {
        if (image.height() > 0) {
            image.warning(1, messages::kImageHeightTooSmall);
            warned = true;
        }
        image.setHeight(checkedDimension(bottom));
    }
    if (warned) {
        image.warning(1, messages::kImageExceedsScreen);
    }
}

void IndexedFrame::assign(Bitmap& source) {
    // Runs before any check, so an empty or oversized source leaves the frame empty rather than
    // with its old picture.
    reset();
    if (source.empty()) {
        return;
    }
    // Frame and image sizes are 16-bit: a larger source is refused rather than cut short.
    const std::uint16_t width = checkedDimension(source.width());
    const std::uint16_t height = checkedDimension(source.height());
    // Width first, then height, so each direction that outgrows the image gives its own warnings.
    // place() leaves indexData_ alone; it is filled further down or on demand.
    place(left_, top_, width, height_);
    place(left_, top_, width, height);

    const int bits = bitsPerPixel(source.pixelFormat());
    if (bits <= 8) {
        // A copy, so later changes to the source do not reach the frame.
        heldBitmap_ = std::make_unique<Bitmap>(source.clone());
    } else {
        const IndexedImage& image = *owner_;
        const QuantizedAhead* ahead = image.quantizedAhead_ ? &*image.quantizedAhead_ : nullptr;
        heldBitmap_ = std::make_unique<Bitmap>(reduceBitmap(
            source, image.reductionMode_, image.ditherMode_, image.reductionBits_, nullptr, ahead));
    }
    const int heldBits = bitsPerPixel(heldBitmap_->pixelFormat());
    if (heldBits <= 8) {
        // The whole table of the bitmap: for the reduction's result, the palette then black up
        // to 256, every entry kept in place.
        localColors_.loadFromColorTable(heldBitmap_->colorTable(), 1 << heldBits);
        // Also makes empty() count the frame as filled although indexData_ has no bytes yet.
        indicesPending_ = true;
    } else {
        // Must come before readTrueColour(), which writes through the block's pointer without
        // sizing it.
        indexData_.assign(static_cast<std::size_t>(width_) * height_, 0);
        readTrueColour();
    }
}

// The first call may write the mutable members despite const, so threads sharing a frame must not
// make it at the same time. The flag is cleared only after the read has succeeded.
const std::vector<std::uint8_t>& IndexedFrame::indexData() const {
    if (indicesPending_) {
        readIndices();
        indicesPending_ = false;
    }
    return indexData_;
}

void IndexedFrame::readIndices() const {
    const Bitmap& held = *heldBitmap_;
    const int bits = bitsPerPixel(held.pixelFormat());
    indexData_.assign(static_cast<std::size_t>(width_) * height_, 0);
    for (int r = 0; r < height_; ++r) {
        const std::uint8_t* row = held.row(r);
        std::uint8_t* out = indexData_.data() + static_cast<std::size_t>(r) * width_;
        if (bits == 8) {
            // Copies width_ bytes only, leaving out any padding at the row's end.
            std::memcpy(out, row, width_);
            continue;
        }
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int x = 0; x < width_; ++x) {
            // The leftmost pixel sits in the highest bits: at 4 bits, byte 0xA3 gives shift 4 and
            // index 10, then shift 0 and index 3.
            const int shift = 8 - bits * (x % perByte + 1);
            out[x] = static_cast<std::uint8_t>((row[x / perByte] >> shift) & mask);
        }
    }
}

void IndexedFrame::readTrueColour() {
    DibReader reader(*heldBitmap_, PixelFormat::pf24bit);
    localColors_.reset();
    // Colours in order of first appearance; the last eight distinct ones are tried first.
    std::array<RgbValue, 8> recent{};
    std::array<std::uint8_t, 8> recentIndex{};
    // Limits the search to slots in use; otherwise a black pixel would match a zero-filled slot
    // before black had an entry.
    int recentCount = 0;
    int nextSlot = 0;
    for (int r = 0; r < height_; ++r) {
        const std::uint8_t* row = reader.row(r);
        std::uint8_t* out = indexData_.data() + static_cast<std::size_t>(r) * width_;
        for (int x = 0; x < width_; ++x) {
            const RgbValue color = pixelValue(row + 3 * x);
            int index = -1;
            for (int k = 0; k < recentCount; ++k) {
                if (recent[k] == color) {
                    index = recentIndex[k];
                    break;
                }
            }
            if (index < 0) {
                index = localColors_.findColor(color);
                if (index < 0) {
                    // A 257th distinct colour raises the overflow error here, so the indices
                    // stored below fit in a byte.
                    index = localColors_.appendColor(color);
                }
                recent[nextSlot] = color;
                recentIndex[nextSlot] = static_cast<std::uint8_t>(index);
                // Wraps round to replace the slot filled longest ago; a hit does not renew a slot.
                nextSlot = (nextSlot + 1) % 8;
                recentCount = recentCount < 8 ? recentCount + 1 : 8;
            }
            out[x] = static_cast<std::uint8_t>(index);
        }
    }
}

const Bitmap* IndexedFrame::frameBitmap() {
    // A held bitmap is returned as it is, so later edits through localColors() do not show in it.
    if (heldBitmap_ || empty()) {
        return heldBitmap_.get();
    }
    // The table's own colours; a frame without any has nothing to draw with (the image holds no
    // table of its own to fall back on).
    const std::optional<LogicalPalette> palette = localColors_.makePalette();
    if (!palette) {
        throw EIndexedImageError(messages::kNoColorTable);
    }
    auto rebuilt = std::make_unique<Bitmap>();
    {
        DibWriter writer(*rebuilt, PixelFormat::pf8bit, width_, height_, &*palette);
        for (int r = 0; r < height_; ++r) {
            // Reading indexData_ directly is enough: with no held bitmap, no indices are pending.
            std::memcpy(writer.row(r), indexData_.data() + static_cast<std::size_t>(r) * width_,
                        width_);
        }
        writer.commit();
    }
    // Stored only once complete, so an exception during the rebuild leaves the frame without a
    // held bitmap.
    heldBitmap_ = std::move(rebuilt);
    return heldBitmap_.get();
}

void IndexedFrame::paint(Bitmap& target, const Rect& rect) {
    const Bitmap* bitmap = frameBitmap();
    if (bitmap == nullptr) {
        return;
    }
    const IndexedImage& image = *owner_;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Scales the frame's offset to rect: left_ 10 in an image 100 wide, drawn into a width of 250,
    // lands 25 from the edge. At the image's own size the offset is left_ itself.
    const int left = rect.left + mulDiv(left_, w, image.width());
    const int top = rect.top + mulDiv(top_, h, image.height());
    // The image is only ever drawn at its own size, so the fitted place has the frame's size and
    // the bitmap is copied one to one.
    drawBitmap(target, *bitmap, left, top);
}

}  // namespace kamiro
