#pragma once
// The bitmap of the platform layer: width × height pixels in one of five pixel formats, rows
// stored top-down, each padded to a multiple of four bytes. A 24-bit row holds blue, green, red
// per pixel. Bitmaps of 8 bits or less carry a 256-slot colour table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "color.h"

namespace kamiro {

enum class PixelFormat : std::uint8_t {
    pf1bit = 1,
    pf4bit = 4,
    pf8bit = 8,
    pf24bit = 24,
    pf32bit = 32,
};

constexpr int bitsPerPixel(PixelFormat f) {
    return static_cast<int>(f);
}

// Bytes of one row padded to a multiple of four, as device-independent bitmaps store them.
std::size_t rowStride(int width, PixelFormat format);

using ColorTable = std::array<RgbQuad, 256>;

class Bitmap {
  public:
    Bitmap() = default;
    // A fresh bitmap is white (24/32 bits) or index 0 (8 bits and less).
    Bitmap(int width, int height, PixelFormat format = PixelFormat::pf24bit);
    // A bitmap whose pixels are left as the allocator hands them over, for a caller that writes
    // every row at once; saves filling a large block that is overwritten anyway.
    static Bitmap unfilled(int width, int height, PixelFormat format = PixelFormat::pf24bit);

    // A bitmap moved from is empty (0 × 0).
    Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    PixelFormat pixelFormat() const { return format_; }
    std::size_t stride() const { return stride_; }

    // New size; the overlapping part keeps its pixels, new pixels are white.
    void setSize(int width, int height);
    void setWidth(int width) { setSize(width, height_); }
    void setHeight(int height) { setSize(width_, height); }

    // Converts the pixels in place: 32 → 24, 1/4/8 → 24 through the colour table, 24 → 32,
    // and any of these chained through 24 bits. Other targets raise EInvalidGraphicOperation.
    void setPixelFormat(PixelFormat format);

    // Address of row y counted from the top; y outside the bitmap raises
    // EInvalidGraphicOperation "Scan line index out of range".
    std::uint8_t* row(int y);
    const std::uint8_t* row(int y) const;
    std::span<std::uint8_t> rowSpan(int y) { return {row(y), rowBytes()}; }
    std::span<const std::uint8_t> rowSpan(int y) const { return {row(y), rowBytes()}; }
    // Bytes of a row that hold pixels (without the padding).
    std::size_t rowBytes() const;

    std::uint8_t* pixels() { return pixels_.data(); }
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::size_t byteSize() const { return pixels_.size(); }

    ColorTable& colorTable() { return colorTable_; }
    const ColorTable& colorTable() const { return colorTable_; }

    // Single-colour transparency carried from a PNG file to the PNG files written of it.
    bool transparent() const { return transparent_; }
    RgbValue transparentColor() const { return transparentColor_; }
    void setTransparent(bool on, RgbValue color = 0) {
        transparent_ = on;
        transparentColor_ = on ? color : 0;
    }

    // Independent copy of size, format, pixels, colour table and transparency mark. A bitmap of
    // the same block size reuses its block.
    void assign(const Bitmap& source);
    Bitmap clone() const;

    // Drops every pixel: 0 × 0, memory released.
    void clear();

  private:
    // Leaves new elements uninitialised; pixel blocks are filled or overwritten by their owner.
    template <class T>
    struct UnfilledAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UnfilledAllocator<U>;
        };
        UnfilledAllocator() = default;
        template <class U>
        UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
        T* allocate(std::size_t n) { return static_cast<T*>(allocatePixels(n * sizeof(T))); }
        void deallocate(T* p, std::size_t n) noexcept { releasePixels(p, n * sizeof(T)); }
    };
    // Large blocks are asked for in large pages where the system offers them: a picture of many
    // megapixels then costs a few hundred page faults instead of tens of thousands.
    static void* allocatePixels(std::size_t bytes);
    static void releasePixels(void* block, std::size_t bytes) noexcept;
    using PixelBlock = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

    void allocate(int width, int height, PixelFormat format, bool fill = true);
    RgbValue colorAt(int x, int y) const;

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::pf24bit;
    std::size_t stride_ = 0;
    PixelBlock pixels_;
    ColorTable colorTable_{};
    bool transparent_ = false;
    RgbValue transparentColor_ = 0;
};

}  // namespace kamiro
