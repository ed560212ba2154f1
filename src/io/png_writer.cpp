#include <zlib.h>

#include <array>
#include <cstring>
#include <string>

#include "io/encoders.h"
#include "io/idat_stream.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint8_t kFilterSub = 1;

void putBe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

void writeChunk(ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 8> head{};
    putBe32(head.data(), static_cast<std::uint32_t>(data.size()));
    std::memcpy(head.data() + 4, type, 4);
    uLong crc = crc32(0L, head.data() + 4, 4);
    if (!data.empty()) {
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    }
    std::array<std::uint8_t, 4> tail{};
    putBe32(tail.data(), static_cast<std::uint32_t>(crc));
    sink.write(head);
    sink.write(data);
    sink.write(tail);
}

void writeHeader(ByteSink& sink, const Bitmap& picture) {
    std::array<std::uint8_t, 13> ihdr{};
    putBe32(ihdr.data(), static_cast<std::uint32_t>(picture.width()));
    putBe32(ihdr.data() + 4, static_cast<std::uint32_t>(picture.height()));
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // truecolour; compression, filter and interlace methods stay 0
    writeChunk(sink, "IHDR", ihdr);
}

void writeTransparency(ByteSink& sink, RgbValue color) {
    const std::array<std::uint8_t, 6> trns{0, redOf(color), 0, greenOf(color), 0, blueOf(color)};
    writeChunk(sink, "tRNS", trns);
}

// Filter byte 1 (Sub), then R, G, B of each pixel minus the byte three places to its left.
void filterRow(const std::uint8_t* bgr, int width, std::uint8_t* out) {
    *out++ = kFilterSub;
    std::uint8_t r0 = 0, g0 = 0, b0 = 0;
    for (int x = 0; x < width; ++x, bgr += 3, out += 3) {
        const std::uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
        out[0] = static_cast<std::uint8_t>(r - r0);
        out[1] = static_cast<std::uint8_t>(g - g0);
        out[2] = static_cast<std::uint8_t>(b - b0);
        r0 = r;
        g0 = g;
        b0 = b;
    }
}

}  // namespace

void streamPng(const Bitmap& source, ByteSink& sink) {
    if (source.empty()) {
        throw EInvalidGraphic(messages::kInvalidImageDimensions);
    }
    Bitmap converted;
    const Bitmap& picture = as24Bit(source, converted);
    sink.write(kSignature);
    writeHeader(sink, picture);
    if (source.transparent()) {
        writeTransparency(sink, source.transparentColor());
    }
    deflateRowsIntoChunks(
        picture.height(), 1 + 3 * static_cast<std::size_t>(picture.width()),
        [&picture](int y, std::uint8_t* out) { filterRow(picture.row(y), picture.width(), out); },
        [&sink](std::span<const std::uint8_t> chunk) { writeChunk(sink, "IDAT", chunk); });
    writeChunk(sink, "IEND", {});
}

}  // namespace kamiro
