#include "indexed_image.h"

#include "platform/errors.h"

namespace kamiro {

IndexedImage::~IndexedImage() = default;

void IndexedImage::setReductionBits(int bits) {
    if (bits < 3 || bits > 8) {
        throw EIndexedImageError(messages::kInvalidBitsPerPixel);
    }
    reductionBits_ = bits;
}

void IndexedImage::resetImage() {
    frames_.clear();
    logicalWidth_ = 0;
    logicalHeight_ = 0;
}

void IndexedImage::setWidth(std::uint16_t width) {
    for (const auto& frame : frames_) {
        if (width < frame->left() + frame->width()) {
            throw EIndexedImageError(messages::kImageWidthTooSmall);
        }
    }
    logicalWidth_ = width;
}

void IndexedImage::setHeight(std::uint16_t height) {
    for (const auto& frame : frames_) {
        if (height < frame->top() + frame->height()) {
            throw EIndexedImageError(messages::kImageHeightTooSmall);
        }
    }
    logicalHeight_ = height;
}

void IndexedImage::warning(int severity, const std::string& message) {
    if (warningHandler_) {
        warningHandler_(severity, message);
    }
}

void IndexedImage::assign(Bitmap& source) {
    struct ForgetOffer {
        std::optional<QuantizedAhead>& offer;
        ~ForgetOffer() { offer.reset(); }
    } forget{quantizedAhead_};
    resetImage();
    // The frame under assignment is not yet among the frames, so growing the logical size for it
    // checks nothing; a failure frees it and leaves the image without frames.
    auto frame = std::make_unique<IndexedFrame>(*this);
    frame->assign(source);
    frames_.push_back(std::move(frame));
}

void IndexedImage::draw(Bitmap& target, int x, int y) {
    if (inDraw_ || frames_.empty()) {
        return;
    }
    inDraw_ = true;
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{inDraw_};
    // Only single frames are ever held: multi-frame painting is not built.
    frames_.front()->paint(target, Rect{x, y, x + width(), y + height()});
}

}  // namespace kamiro
