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
#include <optional>
#include <string>
#include <vector>

#include "colour/color_map.h"
#include "colour/indexed_frame.h"
#include "colour/quantized_ahead.h"
#include "colour/reduction_mode.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace kamiro {

class IndexedImage {
  public:
    static constexpr std::uint16_t kDefaultPaintFlags = 0x060F;

    IndexedImage() = default;
    ~IndexedImage();
    IndexedImage(const IndexedImage&) = delete;
    IndexedImage& operator=(const IndexedImage&) = delete;

    ReductionMode reductionMode() const { return reductionMode_; }
    // Stored unchecked: a mode above 9 makes the next assignment fail to read its frame.
    void setReductionMode(ReductionMode mode) { reductionMode_ = mode; }
    int reductionBits() const { return reductionBits_; }
    // 3..8; otherwise "Invalid Bits Per Pixel value" and the old value stays.
    void setReductionBits(int bits);
    DitherMode ditherMode() const { return ditherMode_; }
    void setDitherMode(DitherMode mode) { ditherMode_ = mode; }
    std::uint16_t paintFlags() const { return paintFlags_; }

    // Resets the image, then reduces source into one frame. The source may be converted in
    // place to 24 bits, as the reduction does. On an exception the image is left without frames.
    void assign(Bitmap& source);
    // What was learned beforehand of the picture the next assign gets (see PaletteAhead): that
    // assign takes the palette instead of quantizing again when it quantizes to as many colours,
    // and forgets the offer either way.
    void offerQuantizedAhead(QuantizedAhead ahead) { quantizedAhead_ = std::move(ahead); }
    // Paints the image with its top-left corner at (x, y) onto a 24-bit bitmap, at its own size.
    // Nothing happens for an image without frames, or when called again while drawing.
    void draw(Bitmap& target, int x, int y);

    int width() const { return logicalWidth_; }
    int height() const { return logicalHeight_; }
    bool empty() const { return frames_.empty(); }
    const std::vector<std::unique_ptr<IndexedFrame>>& frames() const { return frames_; }

    // Deletes all frames; logical size 0 × 0.
    void resetImage();
    // A value below a contained frame's right (bottom) edge raises "Image width (height) too
    // small for contained frames".
    void setWidth(std::uint16_t width);
    void setHeight(std::uint16_t height);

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
    std::uint16_t logicalWidth_ = 0;
    std::uint16_t logicalHeight_ = 0;
    bool inDraw_ = false;
    std::optional<QuantizedAhead> quantizedAhead_;
    WarningHandler warningHandler_;
};

}  // namespace kamiro
