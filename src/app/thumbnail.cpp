#include "thumbnail.h"

#include <algorithm>
#include <cstring>

namespace kamiro {

namespace {

constexpr int kSpare = 4;

}  // namespace

// A large picture is first reduced by whole blocks to no less than kSpare times the thumbnail:
// smooth scaling averages areas too, so scaling the reduced copy looks as scaling the picture
// itself, for a fraction of the reads, and the blocks blur the thumbnail's edges no more than
// the eye can tell. The last blocks of a row or column take what is left.
ThumbnailRows::ThumbnailRows(int width, int height, QSize box, qreal pixelRatio)
    : width_(width),
      height_(height),
      fitted_(QSize(width, height).scaled(box * pixelRatio, Qt::KeepAspectRatio)) {
    block_ = std::max(1, std::min(width / std::max(1, kSpare * fitted_.width()),
                                  height / std::max(1, kSpare * fitted_.height())));
    reduced_ = QImage((width + block_ - 1) / block_, (height + block_ - 1) / block_,
                      QImage::Format_BGR888);
    if (block_ > 1 && !reduced_.isNull()) {
        sums_.assign(3 * static_cast<std::size_t>(width), 0);
    }
}

void ThumbnailRows::addRows(const std::uint8_t* first, std::size_t stride, int count) {
    count = std::min(count, height_ - added_);
    if (reduced_.isNull()) {
        added_ += count;
        return;
    }
    for (int i = 0; i < count; ++i) {
        addRow(first + static_cast<std::size_t>(i) * stride);
    }
}

// Rows are summed byte by byte down the columns, a loop the compiler makes wide; the columns of
// each block are summed once its last row is in.
void ThumbnailRows::addRow(const std::uint8_t* row) {
    const int y = added_++;
    const std::size_t bytes = 3 * static_cast<std::size_t>(width_);
    if (block_ == 1) {
        std::memcpy(reduced_.scanLine(y), row, bytes);
        return;
    }
    std::uint32_t* sum = sums_.data();
    for (std::size_t i = 0; i < bytes; ++i) {
        sum[i] += row[i];
    }
    const int rows = y % block_ + 1;
    if (rows == block_ || added_ == height_) {
        storeMeans(rows);
    }
}

// The current block row's means, each over rows × its columns, into the reduced picture.
void ThumbnailRows::storeMeans(int rows) {
    std::uint8_t* out = reduced_.scanLine((added_ - 1) / block_);
    const std::uint32_t* column = sums_.data();
    for (int left = 0; left < width_; left += block_, out += 3) {
        const int columns = std::min(block_, width_ - left);
        std::uint32_t blue = 0;
        std::uint32_t green = 0;
        std::uint32_t red = 0;
        for (int x = 0; x < columns; ++x, column += 3) {
            blue += column[0];
            green += column[1];
            red += column[2];
        }
        const auto pixels = static_cast<std::uint32_t>(rows * columns);
        out[0] = static_cast<std::uint8_t>((blue + pixels / 2) / pixels);
        out[1] = static_cast<std::uint8_t>((green + pixels / 2) / pixels);
        out[2] = static_cast<std::uint8_t>((red + pixels / 2) / pixels);
    }
    std::fill(sums_.begin(), sums_.end(), 0u);
}

Bitmap ThumbnailRows::finish() const {
    if (!complete() || reduced_.isNull()) {
        return {};
    }
    const QImage scaled = reduced_
                              .scaled(fitted_.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_BGR888);
    if (scaled.isNull()) {
        return {};
    }
    Bitmap thumbnail = Bitmap::unfilled(scaled.width(), scaled.height());
    for (int y = 0; y < scaled.height(); ++y) {
        std::memcpy(thumbnail.row(y), scaled.constScanLine(y), thumbnail.rowBytes());
    }
    return thumbnail;
}

Bitmap scaledThumbnail(const Bitmap& picture, QSize box, qreal pixelRatio) {
    if (picture.empty() || picture.pixelFormat() != PixelFormat::pf24bit || box.isEmpty()) {
        return {};
    }
    ThumbnailRows rows(picture.width(), picture.height(), box, pixelRatio);
    rows.addRows(picture.pixels(), picture.stride(), picture.height());
    return rows.finish();
}

}  // namespace kamiro
