/*
 * Encodes a bitmap as a truecolour PNG, row by row. The signature and header go out first, then
 * deflateRowsIntoChunks asks for each row through one callback and hands compressed pieces to
 * another, which wraps them as IDAT chunks. A row may still be unfinished when writing starts, so
 * finishRows is called with its index before its pixels are read.
 */
#include <array>
#include <string>

#include "io/encoders.h"
#include "io/idat_stream.h"
#include "io/png_chunks.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr std::uint8_t kFilterSub = 1;
constexpr int kTruecolour = 2;

void writeTransparency(ByteSink& sink, RgbValue color) {
    // Truecolour tRNS samples are 16 bits wide, high byte first, so each 8-bit sample sits behind
    // a zero byte.
    const std::array<std::uint8_t, 6> trns{0, redOf(color), 0, greenOf(color), 0, blueOf(color)};
    writePngChunk(sink, "tRNS", trns);
}

// Filter byte 1 (Sub), then R, G, B of each pixel minus the byte three places to its left.
void filterRow(const std::uint8_t* bgr, int width, std::uint8_t* out) {
    *out++ = kFilterSub;
    std::uint8_t r0 = 0, g0 = 0, b0 = 0;
    for (int x = 0; x < width; ++x, bgr += 3, out += 3) {
        const std::uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
        // The differences wrap modulo 256: 5 after 10 is stored as 251, and a decoder adds 10 back
        // to get 5.
        out[0] = static_cast<std::uint8_t>(r - r0);
        out[1] = static_cast<std::uint8_t>(g - g0);
        out[2] = static_cast<std::uint8_t>(b - b0);
        r0 = r;
        g0 = g;
        b0 = b;
    }
}

}  // namespace

void streamPng(const Bitmap& source, ByteSink& sink, const FinishRowsThrough& finishRows) {
    if (source.empty()) {
        throw EInvalidGraphic(messages::kInvalidImageDimensions);
    }
    if (finishRows && source.pixelFormat() != PixelFormat::pf24bit) {
        finishRows(source.height() - 1);  // converted whole before the first row is written
    }
    Bitmap converted;
    const Bitmap& picture = as24Bit(source, converted);
    sink.write(kPngSignature);
    writePngHeader(sink, picture.width(), picture.height(), 8, kTruecolour);
    // PNG requires tRNS to come before the first IDAT.
    if (source.transparent()) {
        writeTransparency(sink, source.transparentColor());
    }
    deflateRowsIntoChunks(
        picture.height(), 1 + 3 * static_cast<std::size_t>(picture.width()),
        [&picture, &finishRows](int y, std::uint8_t* out) {
            if (finishRows) {
                finishRows(y);
            }
            filterRow(picture.row(y), picture.width(), out);
        },
        [&sink](std::span<const std::uint8_t> chunk) { writePngChunk(sink, "IDAT", chunk); });
    writePngChunk(sink, "IEND", {});
}

}  // namespace kamiro
