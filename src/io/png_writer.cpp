#include <zlib.h>

#include <array>
#include <cstring>
#include <string>

#include "io/encoders.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t kIdatSize = 65535;
constexpr int kLevel = 7;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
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

// One zlib stream cut into IDAT chunks of exactly kIdatSize bytes but the last.
class IdatStream {
  public:
    explicit IdatStream(ByteSink& sink) : sink_(sink), out_(kIdatSize) {
        if (deflateInit2(&z_, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            throw EOutOfMemory();
        }
        resetOutput();
    }
    ~IdatStream() { deflateEnd(&z_); }
    IdatStream(const IdatStream&) = delete;
    IdatStream& operator=(const IdatStream&) = delete;

    void feed(std::span<const std::uint8_t> bytes, bool last) {
        z_.next_in = const_cast<Bytef*>(bytes.data());
        z_.avail_in = static_cast<uInt>(bytes.size());
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            const int status = deflate(&z_, flush);
            if (status == Z_STREAM_ERROR) {
                throw EInvalidGraphic("PNG compression failed");
            }
            if (z_.avail_out == 0) {
                writeChunk(sink_, "IDAT", out_);
                resetOutput();
            }
            if (last ? status == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) {
                break;
            }
        }
        if (last && z_.avail_out != kIdatSize) {
            writeChunk(sink_, "IDAT", std::span(out_).first(kIdatSize - z_.avail_out));
        }
    }

  private:
    void resetOutput() {
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
    }

    ByteSink& sink_;
    std::vector<std::uint8_t> out_;
    z_stream z_{};
};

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
    {
        IdatStream idat(sink);
        std::vector<std::uint8_t> row(1 + 3 * static_cast<std::size_t>(picture.width()));
        for (int y = 0; y < picture.height(); ++y) {
            filterRow(picture.row(y), picture.width(), row.data());
            idat.feed(row, y == picture.height() - 1);
        }
    }
    writeChunk(sink, "IEND", {});
}

}  // namespace kamiro
