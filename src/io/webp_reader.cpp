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

namespace kamiro {

namespace {

struct DemuxerDelete {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxerDelete>;

struct AnimDecoderDelete {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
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
    constexpr int kLossy = 1;
    if (config.input.format == kLossy && width * height > kMaxLossyPixelsPerByte * file.size()) {
        throw DecodeError("the file holds " + std::to_string(file.size()) +
                          " bytes, too few for its claimed size of " + std::to_string(width) +
                          " x " + std::to_string(height));
    }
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

// The first frame drawn on the canvas; what it leaves uncovered is transparent, so white.
Bitmap decodeFirstFrame(Bytes file, int width, int height) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw DecodeError("the WebP library does not match the one Kamiro was built with");
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{file.data(), file.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(
        WebPAnimDecoderNew(&data, &options));
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!decoder || !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
        throw DecodeError("damaged WebP file (the first frame of the animation cannot be read)");
    }
    Bitmap picture = Bitmap::unfilled(width, height, PixelFormat::pf32bit);
    const std::size_t canvasRow = 4 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture.row(y), canvas + canvasRow * static_cast<std::size_t>(y), canvasRow);
    }
    compositeOverWhite(picture);
    picture.setPixelFormat(PixelFormat::pf24bit);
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
    if ((WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) == 0) {
        Bitmap picture = decodeStill(file);
        return orientUpright(picture, orientation);
    }
    const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    checkPictureSize(width, height);
    Bitmap picture = decodeFirstFrame(file, static_cast<int>(width), static_cast<int>(height));
    return orientUpright(picture, orientation);
}

}  // namespace kamiro
