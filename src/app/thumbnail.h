#pragma once
// The "Original Image" thumbnail: the opened picture scaled once to fit its box, so that
// repainting the box never goes back to the full picture.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro {

// picture scaled smoothly to fit box × pixelRatio with its proportions kept (larger or smaller);
// empty for an empty picture. pixelRatio is the screen's device pixel ratio, so that the
// thumbnail is drawn without a second scaling.
Bitmap scaledThumbnail(const Bitmap& picture, QSize box, qreal pixelRatio);

// The same thumbnail made while the picture's rows come in, top to bottom: each row is read once,
// as it is given, while it is still in the cache. The result equals scaledThumbnail's.
class ThumbnailRows {
  public:
    // For a 24-bit picture of width × height (both at least 1) and a box that is not empty.
    ThumbnailRows(int width, int height, QSize box, qreal pixelRatio);

    // The picture's next count rows, each stride bytes after the one before.
    void addRows(const std::uint8_t* first, std::size_t stride, int count);
    bool complete() const { return added_ == height_; }
    // The thumbnail once every row was added; empty before, or when it cannot be made.
    Bitmap finish() const;

  private:
    void addRow(const std::uint8_t* row);
    void storeMeans(int rows);

    int width_;
    int height_;
    QSize fitted_;
    int block_ = 1;  // the side of the squares whose means make the reduced picture
    QImage reduced_;
    std::vector<std::uint32_t> sums_;  // of the current block row, down each byte column
    int added_ = 0;
};

}  // namespace kamiro
