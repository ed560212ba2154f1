#pragma once
// One frame of an indexed image: its place in the image, one palette index per pixel, its colour
// table and the bitmap it is drawn from.

#include <cstdint>
#include <memory>
#include <vector>

#include "colour/color_map.h"
#include "platform/bitmap.h"
#include "platform/draw.h"

namespace kamiro {

class IndexedImage;

class IndexedFrame {
  public:
    explicit IndexedFrame(IndexedImage& owner) : owner_(&owner) {}
    IndexedFrame(const IndexedFrame&) = delete;
    IndexedFrame& operator=(const IndexedFrame&) = delete;

    // Reduces a true-colour bitmap with the owner's settings, or copies an indexed one, into
    // this frame; then reads its indices and colour table. The source may be converted in place
    // to 24 bits. A source 65536 pixels or more wide or high raises "Image dimensions exceed
    // 65535 pixels".
    void assign(Bitmap& source);
    // Sets place and size; a new size replaces the index data with a zero-filled block. The
    // owner's logical size grows to hold the frame, with warnings when it was not empty.
    void setFrameBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                        std::uint16_t height);

    bool empty() const {
        return (indexData_.empty() && !indicesPending_) || width_ == 0 || height_ == 0;
    }
    std::uint16_t left() const { return left_; }
    std::uint16_t top() const { return top_; }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    // Rows from the top, width() bytes each, no padding. Of an indexed held bitmap they are read
    // on the first call: drawing uses the bitmap, and a run never asks for them.
    const std::vector<std::uint8_t>& indexData() const;
    const ColorMap& localColors() const { return localColors_; }
    ColorMap& localColors() { return localColors_; }
    // The bitmap the reduction returned (or the copied indexed source); none for an empty frame
    // or after a change of size.
    const Bitmap* heldBitmap() const { return heldBitmap_.get(); }
    // The bitmap the frame is drawn from: the held one, or one rebuilt from the indices and the
    // colour table (8 bits); none for an empty frame.
    const Bitmap* frameBitmap();

    // Draws the frame bitmap into rect, fitted to the frame's place in the image.
    void paint(Bitmap& target, const Rect& rect);

  private:
    void reset();
    // Frame place and size, and the owner's logical size grown to hold them.
    void place(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height);
    void readIndices() const;
    void readTrueColour();

    IndexedImage* owner_;
    std::unique_ptr<Bitmap> heldBitmap_;
    // Filled from the held bitmap when first asked for while indicesPending_.
    mutable std::vector<std::uint8_t> indexData_;
    mutable bool indicesPending_ = false;
    ColorMap localColors_;
    std::uint16_t left_ = 0;
    std::uint16_t top_ = 0;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
};

}  // namespace kamiro
