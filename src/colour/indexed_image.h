#pragma once
// The indexed image object: holds a picture as frames of palette indices with their colour
// tables. Assigning a true-colour bitmap reduces it (one frame); drawing paints the reduced
// picture back onto a 24-bit bitmap.
//
// Public contract used by the pipeline and the window (the colour engine implements it):
//   IndexedImage image;                       // defaults: mode 6, bits 8, dither 0
//   image.setReductionMode(ReduceQuantize);   // plain store
//   image.setReductionBits(5);                // 3..8, else EIndexedImageError
//   image.assign(bitmap);                     // may convert bitmap in place to 24 bits
//   image.draw(target, 0, 0);                 // target: 24-bit bitmap
//   image.width(), image.height(), image.empty()

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour/reduction_mode.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace kamiro {

class IndexedImage;

// A frame's colour table: up to 256 entries of red, green, blue in index order.
class ColorMap {
public:
    int entryCount() const { return static_cast<int>(colors_.size() / 3); }
    int entryCapacity() const { return capacity_; }
    // Red, green, blue of entry i.
    const std::uint8_t* entry(int i) const { return colors_.data() + 3 * i; }
    RgbValue color(int i) const;

    void reset();
    void loadFromColorTable(const ColorTable& table, int count);
    void loadFromPalette(const LogicalPalette& palette);
    void ensureCapacity(int count);
    int appendColor(RgbValue color);
    int findColor(RgbValue color) const;
    LogicalPalette makePalette() const;
    bool usageOrdered() const { return usageOrdered_; }

private:
    std::vector<std::uint8_t> colors_;
    int capacity_ = 0;
    bool usageOrdered_ = false;
};

class IndexedFrame {
public:
    explicit IndexedFrame(IndexedImage& owner);

    // Reduces a 24-bit (or other true-colour) bitmap, or copies an indexed one, into this frame.
    void assign(Bitmap& source);
    void setFrameBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                        std::uint16_t height);

    bool empty() const;
    std::uint16_t left() const { return left_; }
    std::uint16_t top() const { return top_; }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    const std::vector<std::uint8_t>& indexData() const { return indexData_; }
    const ColorMap& localColors() const { return localColors_; }
    // The bitmap the reduction returned; none for an empty frame.
    const Bitmap* heldBitmap() const { return heldBitmap_.get(); }

    void paint(Bitmap& target, int left, int top, int right, int bottom) const;

private:
    IndexedImage& owner_;
    std::unique_ptr<Bitmap> heldBitmap_;
    std::vector<std::uint8_t> indexData_;
    ColorMap localColors_;
    std::uint16_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool hasTransparency_ = false;
};

class IndexedImage {
public:
    static constexpr std::uint16_t kDefaultPaintFlags = 0x060F;

    IndexedImage();
    ~IndexedImage();
    IndexedImage(const IndexedImage&) = delete;
    IndexedImage& operator=(const IndexedImage&) = delete;

    ReductionMode reductionMode() const { return reductionMode_; }
    void setReductionMode(ReductionMode mode) { reductionMode_ = mode; }
    int reductionBits() const { return reductionBits_; }
    void setReductionBits(int bits);
    DitherMode ditherMode() const { return ditherMode_; }
    void setDitherMode(DitherMode mode) { ditherMode_ = mode; }
    std::uint16_t paintFlags() const { return paintFlags_; }

    // Resets the image, then reduces source into one frame. The source may be converted in
    // place to 24 bits, as the reduction does.
    void assign(Bitmap& source);
    // Paints the image with its top-left corner at (x, y) onto a 24-bit bitmap, at its own size.
    void draw(Bitmap& target, int x, int y);

    int width() const { return logicalWidth_; }
    int height() const { return logicalHeight_; }
    bool empty() const { return frames_.empty(); }
    const std::vector<std::unique_ptr<IndexedFrame>>& frames() const { return frames_; }

    void resetImage();
    void setWidth(int width);
    void setHeight(int height);

    // Non-fatal remarks ("Image exceeds Logical Screen size" ...); none installed by default.
    using WarningHandler = std::function<void(int severity, const std::string& message)>;
    void setWarningHandler(WarningHandler handler) { warningHandler_ = std::move(handler); }
    void warning(int severity, const std::string& message);

private:
    friend class IndexedFrame;

    std::vector<std::unique_ptr<IndexedFrame>> frames_;
    ReductionMode reductionMode_ = ReduceNetscape;
    int reductionBits_ = 8;
    DitherMode ditherMode_ = DitherNearest;
    std::uint16_t paintFlags_ = kDefaultPaintFlags;
    int logicalWidth_ = 0;
    int logicalHeight_ = 0;
    bool inDraw_ = false;
    WarningHandler warningHandler_;
};

}  // namespace kamiro
