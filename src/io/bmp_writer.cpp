/*
 * Writes a picture as an uncompressed 24-bit BMP: 54 bytes of headers, then the rows from bottom
 * to top. streamBmp has the source rows finished first, converts through as24Bit where needed,
 * checks the size, and hands the sink one padded row at a time.
 */
#include <array>
#include <cstring>
#include <limits>

#include "io/byte_order.h"
#include "io/encoders.h"
#include "platform/checked_size.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr std::size_t kHeadersSize = 14 + 40;

// The file size field adds 54 to imageSize, so the caller keeps the sum within 32 bits. A 2 x 2
// picture has 8-byte rows, an imageSize of 16 and a file size of 70.
std::array<std::uint8_t, kHeadersSize> headers(int width, int height, std::uint32_t imageSize) {
    std::array<std::uint8_t, kHeadersSize> h{};
    std::uint8_t* p = h.data();
    p[0] = 'B';
    p[1] = 'M';
    putLe32(p + 2, static_cast<std::uint32_t>(kHeadersSize) + imageSize);
    putLe32(p + 10, static_cast<std::uint32_t>(kHeadersSize));
    putLe32(p + 14, 40);
    putLe32(p + 18, static_cast<std::uint32_t>(width));
    putLe32(p + 22, static_cast<std::uint32_t>(height));  // positive: rows stored bottom-up
    putLe16(p + 26, 1);
    putLe16(p + 28, 24);
    putLe32(p + 34, imageSize);
    return h;  // compression, resolutions and colour counts stay 0
}

}  // namespace

// The result refers to picture or to storage, so both must outlive it; a 24-bit picture is not
// copied.
const Bitmap& as24Bit(const Bitmap& picture, Bitmap& storage) {
    if (picture.pixelFormat() == PixelFormat::pf24bit) {
        return picture;
    }
    storage = picture.clone();
    storage.setPixelFormat(PixelFormat::pf24bit);
    return storage;
}

void streamBmp(const Bitmap& source, ByteSink& sink, const FinishRowsThrough& finishRows) {
    // The bottom row goes out first, so nothing can be written until the last row is done.
    if (finishRows && source.height() > 0) {
        finishRows(source.height() - 1);
    }
    Bitmap converted;
    const Bitmap& picture = as24Bit(source, converted);
    const std::size_t stride = rowStride(picture.width(), PixelFormat::pf24bit);
    const std::size_t imageSize = checkedMul(stride, static_cast<std::size_t>(picture.height()));
    // Refused before the first write, so the sink gets no partial file.
    if (imageSize > std::numeric_limits<std::uint32_t>::max() - kHeadersSize) {
        throw EInvalidGraphic("Picture too large for a BMP file (more than 4 GiB of pixels)");
    }
    const auto h =
        headers(picture.width(), picture.height(), static_cast<std::uint32_t>(imageSize));
    sink.write(h);
    // Our own rows may carry stale bytes in their padding; the file's padding is zero.
    std::vector<std::uint8_t> row(stride, 0);
    // Copying only these leaves the buffer's tail zero: 5 pixels fill 15 of 16 bytes.
    const std::size_t pixelBytes = picture.rowBytes();
    for (int y = picture.height() - 1; y >= 0; --y) {
        std::memcpy(row.data(), picture.row(y), pixelBytes);
        sink.write(row);
    }
}

}  // namespace kamiro
