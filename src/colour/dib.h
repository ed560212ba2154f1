#pragma once
// Row access to bitmaps: a reader hands out the rows of a bitmap in a chosen pixel format; a
// writer builds an 8- or 24-bit device-independent bitmap row by row (rows stored bottom-up) and
// hands it to its bitmap in one piece when committed or destroyed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/bitmap.h"
#include "platform/palette.h"

namespace kamiro {

class Dib {
  public:
    Dib(Bitmap& bitmap, PixelFormat format) : bitmap_(&bitmap), format_(format) {}
    virtual ~Dib() = default;
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    PixelFormat pixelFormat() const { return format_; }
    // First byte of row r, counted from the top.
    virtual std::uint8_t* row(int r) = 0;

  protected:
    Bitmap* bitmap_;  // not owned
    PixelFormat format_;
};

// Converts its bitmap in place to the format (nothing when it already has it); the bitmap keeps
// that format afterwards.
class DibReader final : public Dib {
  public:
    DibReader(Bitmap& bitmap, PixelFormat format);
    std::uint8_t* row(int r) override { return bitmap_->row(r); }
    int width() const { return bitmap_->width(); }
    int height() const { return bitmap_->height(); }
};

class DibWriter final : public Dib {
  public:
    static constexpr std::size_t kInfoHeaderSize = 40;
    static constexpr std::size_t kFileHeaderSize = 14;

    // Only 8 and 24 bits ("Unsupported PixelFormat", checked first), width and height above 0
    // ("Invalid image dimensions"). The palette is read, not owned, and may be null.
    DibWriter(Bitmap& bitmap, PixelFormat format, int width, int height,
              const LogicalPalette* palette);
    // Commits, then releases the blocks. A writer whose row() was never called leaves its bitmap
    // untouched.
    ~DibWriter() override;

    // Builds the blocks on the first call; rows are stored bottom-up.
    std::uint8_t* row(int r) override;
    // Hands the picture to the bitmap now (replacing its content) and releases the blocks.
    void commit() noexcept;
    // A block of the writer's size and format for the first row() call to take instead of a
    // fresh filled one, for a caller that writes every pixel: its bytes are kept as they are.
    // A block of another size or format is dropped.
    void provideBlock(Bitmap block);

    // The built device-independent bitmap; empty until the first row() call.
    std::span<const std::uint8_t> headerBlock() const { return header_; }
    std::span<const std::uint8_t> pixelBlock() const;
    std::size_t stride() const { return stride_; }

  private:
    void buildDib();
    void releaseDib() noexcept;

    std::vector<std::uint8_t> header_;
    // The pixel block lives in the bitmap that will be handed over, rows in reverse (bottom-up)
    // order until the commit turns them round: one allocation for the whole picture.
    Bitmap pending_;
    Bitmap provided_;
    bool built_ = false;
    std::size_t stride_ = 0;
    const LogicalPalette* palette_;
    int height_;
    int width_;
};

}  // namespace kamiro
