// WebP files through libwebp: a still picture, or the first frame of an animation as it appears
// on its canvas, turned upright by the EXIF orientation the file carries.

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/alpha_over_white.h"
#include "io/decoders.h"
#include "io/exif_orientation.h"
#include "io/picture_formats.h"
#include "io/srgb_conversion.h"

namespace kamiro {

namespace {

struct DemuxerDelete {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxerDelete>;

struct IteratorRelease {
    void operator()(WebPIterator* it) const { WebPDemuxReleaseIterator(it); }
};

// A lossy picture codes at least its intra modes for every 16 x 16 block, at fixed probabilities
// in a picture of one frame: more than a bit and a half a block, so at most about 1200 pixels a
// byte. Sixteen times that still refuses a few hundred bytes that claim tens of megapixels, which
// would be allocated before the decoder found the data missing. (A lossless picture of one colour
// needs no bits a pixel; it has no such bound.)
constexpr std::uint64_t kMaxLossyPixelsPerByte = 16 * 1200;

[[noreturn]] void fail(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            throw DecodeError("the file ends too early");
        case VP8_STATUS_OUT_OF_MEMORY:
            throw DecodeError("not enough memory for the picture");
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            throw DecodeError("this WebP file uses a feature libwebp cannot decode");
        default:
            throw DecodeError("damaged WebP file");
    }
}

// The orientation in the file's EXIF chunk, which holds the EXIF data without the "Exif\0\0"
// that APP1 markers start with (some writers add it anyway).
int orientationOf(const WebPDemuxer* demux) {
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0) {
        return 1;
    }
    WebPChunkIterator chunk{};
    if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        return 1;
    }
    static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<std::uint8_t> app1;
    const std::uint8_t* data = chunk.chunk.bytes;
    const std::size_t size = chunk.chunk.size;
    if (size < sizeof kExifHeader || std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0) {
        app1.assign(kExifHeader, kExifHeader + sizeof kExifHeader);
    }
    app1.insert(app1.end(), data, data + size);
    WebPDemuxReleaseChunkIterator(&chunk);
    const int orientation = exifOrientation(app1);
    return orientation != 0 ? orientation : 1;
}

// The conversion the file's ICCP chunk asks for; none without one.
SrgbConversion conversionOf(const WebPDemuxer* demux) {
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) == 0) {
        return {};
    }
    WebPChunkIterator chunk{};
    if (!WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        warnProfileIgnored("the file says it has one, and has none");
        return {};
    }
    SrgbConversion conversion =
        SrgbConversion::fromProfile({chunk.chunk.bytes, chunk.chunk.size}, ProfileSamples::kBgr);
    WebPDemuxReleaseChunkIterator(&chunk);
    return conversion;
}

// Applies to every lossy bitstream, a still's or an animation frame's.
void checkLossyDensity(const WebPBitstreamFeatures& features, std::size_t bytes) {
    constexpr int kLossy = 1;
    const auto width = static_cast<std::uint64_t>(features.width);
    const auto height = static_cast<std::uint64_t>(features.height);
    if (features.format == kLossy && width * height > kMaxLossyPixelsPerByte * bytes) {
        throw DecodeError("the file holds " + std::to_string(bytes) +
                          " bytes, too few for its claimed size of " + std::to_string(width) +
                          " x " + std::to_string(height));
    }
}

Bitmap decodeStill(Bytes file) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        throw DecodeError("the WebP library does not match the one Kamiro was built with");
    }
    const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &config.input);
    if (status != VP8_STATUS_OK) {
        fail(status);
    }
    const auto width = static_cast<std::uint64_t>(config.input.width);
    const auto height = static_cast<std::uint64_t>(config.input.height);
    checkPictureSize(width, height);
    checkLossyDensity(config.input, file.size());
    const bool alpha = config.input.has_alpha != 0;
    // libwebp writes straight into the bitmap's rows, alpha unmultiplied.
    Bitmap picture = Bitmap::unfilled(config.input.width, config.input.height,
                                      alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.pixels();
    config.output.u.RGBA.stride = static_cast<int>(picture.stride());
    config.output.u.RGBA.size = picture.byteSize();
    const VP8StatusCode decoded = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) {
        fail(decoded);
    }
    if (alpha) {
        compositeOverWhite(picture);
        picture.setPixelFormat(PixelFormat::pf24bit);
    }
    return picture;
}

// A frame's pixels straight into place: opaque ones as they are, others over white.
void decodeFrameInto(const WebPIterator& frame, Bitmap& canvas) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        throw DecodeError("the WebP library does not match the one Kamiro was built with");
    }
    const Bytes bits(frame.fragment.bytes, frame.fragment.size);
    const VP8StatusCode status = WebPGetFeatures(bits.data(), bits.size(), &config.input);
    if (status != VP8_STATUS_OK) {
        fail(status);
    }
    checkLossyDensity(config.input, bits.size());
    const bool alpha = config.input.has_alpha != 0;
    const int width = frame.width;
    const int height = frame.height;
    // Without alpha the frame is written into the canvas's rows where it lies; with it, into a
    // frame of its own first.
    Bitmap own = alpha ? Bitmap::unfilled(width, height, PixelFormat::pf32bit) : Bitmap();
    std::uint8_t* first = alpha ? own.pixels() : canvas.row(frame.y_offset) + 3 * frame.x_offset;
    const std::size_t stride = alpha ? own.stride() : canvas.stride();
    config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = first;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * static_cast<std::size_t>(height - 1) +
                                (alpha ? 4 : 3) * static_cast<std::size_t>(width);
    const VP8StatusCode decoded = WebPDecode(bits.data(), bits.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) {
        fail(decoded);
    }
    for (int y = 0; alpha && y < height; ++y) {
        const std::uint8_t* in = own.row(y);
        std::uint8_t* out = canvas.row(frame.y_offset + y) + 3 * frame.x_offset;
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = overWhite(in[0], in[3]);
            out[1] = overWhite(in[1], in[3]);
            out[2] = overWhite(in[2], in[3]);
        }
    }
}

// The first frame as it appears on the canvas, which starts transparent: what the frame leaves
// uncovered is white. Only the canvas and the frame are held, never a second canvas.
Bitmap decodeFirstFrame(const WebPDemuxer* demux, int width, int height) {
    WebPIterator frame{};
    if (!WebPDemuxGetFrame(demux, 1, &frame)) {
        throw DecodeError("damaged WebP file (the first frame of the animation cannot be read)");
    }
    const std::unique_ptr<WebPIterator, IteratorRelease> release(&frame);
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
        frame.x_offset > width - frame.width || frame.y_offset > height - frame.height) {
        throw DecodeError("damaged WebP file (the first frame lies outside the canvas)");
    }
    Bitmap picture(width, height);
    decodeFrameInto(frame, picture);
    return picture;
}

}  // namespace

Bitmap decodeWebp(Bytes file) {
    const WebPData data{file.data(), file.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const Demuxer demux(WebPDemuxPartial(&data, &state));
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR) {
        throw DecodeError("damaged WebP file");
    }
    if (state != WEBP_DEMUX_DONE) {
        throw DecodeError("the file ends too early");
    }
    const int orientation = orientationOf(demux.get());
    Bitmap picture;
    if ((WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) == 0) {
        picture = decodeStill(file);
    } else {
        const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
        const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
        checkPictureSize(width, height);
        picture = decodeFirstFrame(demux.get(), static_cast<int>(width), static_cast<int>(height));
    }
    if (const SrgbConversion conversion = conversionOf(demux.get())) {
        conversion.convertPicture(picture);
    }
    return orientUpright(picture, orientation);
}

// The canvas of an animation or extended file, else the picture's own size.
std::optional<PictureSize> webpHeaderSize(Bytes head) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(head.data(), head.size(), &features) != VP8_STATUS_OK) {
        return std::nullopt;
    }
    return PictureSize{features.width, features.height};
}

}  // namespace kamiro
