#pragma once
// Qt's decoded image turned into our 24-bit bitmap without a third copy or Qt's thread pool: the
// image lives in memory of our own, and its rows go back to the system as soon as they are
// converted, so that the two copies are never whole at once.

#include <QImage>

#include <cstddef>

#include "platform/bitmap.h"

namespace kamiro {

// Anonymous memory for one QImage, unmapped on destruction (after the image that wraps it).
class ImageMemory {
  public:
    ImageMemory() = default;
    ~ImageMemory();
    ImageMemory(const ImageMemory&) = delete;
    ImageMemory& operator=(const ImageMemory&) = delete;

    // An image of that size and format over fresh memory of ours; raises EOutOfMemory when the
    // memory cannot be had.
    QImage allocate(int width, int height, QImage::Format format);
    // Gives back the whole pages within bytes [from, to) of the image; nothing when the image
    // did not come from allocate.
    void release(std::size_t from, std::size_t to) const;
    bool holds(const QImage& image) const;

  private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// The image's pixels as a 24-bit bitmap: alpha dropped, colour tables looked up (indices past
// the table are black, as in Qt's own conversion). Rows of an image from memory are given back
// once converted; the image must not be read afterwards.
Bitmap toBitmap(const QImage& image, const ImageMemory& memory);

}  // namespace kamiro
