#include "thumbnail.h"

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kamiro {

namespace {

constexpr int kSpare = 4;

// Each pixel the mean of a block × block square (the last ones take what is left), made in one
// pass over the rows. Smooth scaling averages areas too, so scaling this copy, still at least
// kSpare times the thumbnail's size, looks as scaling the picture itself, for a fraction of the
// reads.
QImage blockMeans(const Bitmap& picture, int block) {
    const int width = (picture.width() + block - 1) / block;
    const int height = (picture.height() + block - 1) / block;
    QImage out(width, height, QImage::Format_BGR888);
    if (out.isNull()) {
        return out;
    }
    std::vector<std::uint32_t> sums(3 * static_cast<std::size_t>(width));
    for (int oy = 0; oy < height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int top = oy * block;
        const int rows = std::min(block, picture.height() - top);
        for (int y = top; y < top + rows; ++y) {
            const std::uint8_t* in = picture.row(y);
            for (int ox = 0; ox < width; ++ox) {
                const int columns = std::min(block, picture.width() - ox * block);
                std::uint32_t* sum = &sums[3 * static_cast<std::size_t>(ox)];
                for (int x = 0; x < columns; ++x, in += 3) {
                    sum[0] += in[0];
                    sum[1] += in[1];
                    sum[2] += in[2];
                }
            }
        }
        std::uint8_t* o = out.scanLine(oy);
        for (int ox = 0; ox < width; ++ox, o += 3) {
            const auto count =
                static_cast<std::uint32_t>(rows * std::min(block, picture.width() - ox * block));
            for (int c = 0; c < 3; ++c) {
                o[c] = static_cast<std::uint8_t>(
                    (sums[3 * static_cast<std::size_t>(ox) + c] + count / 2) / count);
            }
        }
    }
    return out;
}

}  // namespace

Bitmap scaledThumbnail(const Bitmap& picture, QSize box, qreal pixelRatio) {
    if (picture.empty() || picture.pixelFormat() != PixelFormat::pf24bit || box.isEmpty()) {
        return {};
    }
    const QSize fitted =
        QSize(picture.width(), picture.height()).scaled(box * pixelRatio, Qt::KeepAspectRatio);
    // A large picture is first reduced by whole blocks to no less than kSpare times the
    // thumbnail: the blocks then blur the thumbnail's edges no more than the eye can tell.
    const int block =
        std::max(1, std::min(picture.width() / std::max(1, kSpare * fitted.width()),
                             picture.height() / std::max(1, kSpare * fitted.height())));
    const QImage full =
        block > 1 ? blockMeans(picture, block)
                  // Wraps the rows where they are; only the scaled copy is new.
                  : QImage(picture.pixels(), picture.width(), picture.height(),
                           static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888);
    const QImage scaled =
        full.scaled(fitted.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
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

}  // namespace kamiro
