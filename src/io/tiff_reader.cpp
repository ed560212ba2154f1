// TIFF files through libtiff: the first page, in any layout libtiff's RGBA interface reads (grey,
// RGB, palette, CMYK, YCbCr; 1 to 16 bits; strips or tiles), decoded in bands of whole strips or
// tiles so that only a band of 32-bit pixels is held beside the picture. libtiff's messages never
// reach the terminal: they are kept on the handle and become ours.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/alpha_over_white.h"
#include "io/decoders.h"
#include "io/exif_orientation.h"

namespace kamiro {

namespace {

// No strip or tile buffer of a picture within our limits needs more.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 30;
// A band holds at least this many rows, rounded up to whole strips or tiles.
constexpr std::uint32_t kBandRows = 256;

struct Source {
    Bytes bytes;
    toff_t position = 0;
    std::string firstError;
};

tmsize_t readProc(thandle_t handle, void* out, tmsize_t size) {
    auto* s = static_cast<Source*>(handle);
    if (size <= 0 || s->position >= s->bytes.size()) {
        return 0;
    }
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), s->bytes.size() - s->position);
    std::memcpy(out, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(handle);
    const toff_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->bytes.size() : 0;
    if (offset > static_cast<toff_t>(-1) - base) {
        return static_cast<toff_t>(-1);
    }
    s->position = base + offset;
    return s->position;
}

int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<Source*>(handle)->bytes.size();
}

int mapProc(thandle_t handle, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(handle);
    *base = const_cast<std::uint8_t*>(s->bytes.data());
    *size = s->bytes.size();
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

std::string formatted(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return module != nullptr && *module != '\0' ? std::string(module) + ": " + text
                                                : std::string(text);
}

// The first error of a handle is the one worth reporting; the ones after it follow from it. Any
// error fails the picture, even where libtiff would carry on with what it could read.
int onError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(userData);
    if (s->firstError.empty()) {
        s->firstError = formatted(module, format, args);
    }
    return 1;
}

// Warnings pass (unknown tags and the like), except that a tag whose data lie beyond the end of
// the file is damage: libtiff would drop it and read, say, a palette picture as grey.
int onWarning(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(userData);
    const std::string text = formatted(module, format, args);
    if (s->firstError.empty() && text.find("IO error") != std::string::npos) {
        s->firstError = text;
    }
    return 1;
}

// Messages raised where libtiff has no handle to hand them to would go to standard error.
void silenceGlobalHandlersOnce() {
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

std::string reason(const Source& source, const char* fallback) {
    return source.firstError.empty() ? std::string(fallback) : source.firstError;
}

struct TiffClose {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, TiffClose>;

struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

TiffFile open(Source& source) {
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) {
        throw DecodeError("not enough memory for the picture");
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &source);
    TiffFile tif(TIFFClientOpenExt("TIFF", "rm", &source, readProc, writeProc, seekProc, closeProc,
                                   sizeProc, mapProc, unmapProc, options.get()));
    if (!tif || !source.firstError.empty()) {
        throw DecodeError("damaged TIFF file (" + reason(source, "no picture directory") + ")");
    }
    return tif;
}

struct RgbaImage {
    TIFFRGBAImage image{};
    bool begun = false;
    ~RgbaImage() {
        if (begun) {
            TIFFRGBAImageEnd(&image);
        }
    }
};

// libtiff rounds 16-bit samples to the nearest 8-bit value and premultiplies unassociated alpha;
// we keep the high byte and the straight alpha, as the PNG reader does, so that a picture reads
// the same from either format.
void keepSamplesAsPng(TIFFRGBAImage& image) {
    if (image.Bitdepth16To8 != nullptr) {
        for (unsigned v = 0; v < 65536; ++v) {
            image.Bitdepth16To8[v] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    if (image.UaToAa != nullptr) {
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned v = 0; v < 256; ++v) {
                image.UaToAa[(a << 8) | v] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

// Rows of a band, counted in whole strips or tiles.
std::uint32_t bandRows(TIFF* tif, std::uint32_t height) {
    std::uint32_t unit = 0;
    if (TIFFIsTiled(tif)) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_TILELENGTH, &unit);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    unit = std::clamp<std::uint32_t>(unit, 1, height);
    const std::uint32_t units = (kBandRows + unit - 1) / unit;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{unit} * units, height));
}

void rasterRowToBgr(const std::uint32_t* in, int width, int alpha, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, ++in, out += 3) {
        const std::uint32_t p = *in;
        const unsigned r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
        if (alpha == EXTRASAMPLE_UNASSALPHA) {
            out[0] = overWhite(b, a);
            out[1] = overWhite(g, a);
            out[2] = overWhite(r, a);
        } else if (alpha == EXTRASAMPLE_ASSOCALPHA) {
            // Premultiplied samples over white; a sample above its alpha is damage, held at white.
            out[0] = static_cast<std::uint8_t>(std::min(255u, b + 255 - a));
            out[1] = static_cast<std::uint8_t>(std::min(255u, g + 255 - a));
            out[2] = static_cast<std::uint8_t>(std::min(255u, r + 255 - a));
        } else {
            out[0] = static_cast<std::uint8_t>(b);
            out[1] = static_cast<std::uint8_t>(g);
            out[2] = static_cast<std::uint8_t>(r);
        }
    }
}

}  // namespace

Bitmap decodeTiff(Bytes file) {
    silenceGlobalHandlersOnce();
    Source source{file, 0, {}};
    const TiffFile tif = open(source);
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    checkPictureSize(width, height);

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), message)) {
        throw DecodeError(std::string("this kind of TIFF file cannot be read (") + message + ")");
    }
    RgbaImage rgba;
    rgba.begun = TIFFRGBAImageBegin(&rgba.image, tif.get(), 1, message) != 0;
    if (!rgba.begun) {
        throw DecodeError(std::string("this kind of TIFF file cannot be read (") + message + ")");
    }
    TIFFRGBAImage& image = rgba.image;
    keepSamplesAsPng(image);
    // Asking for the stored orientation makes libtiff flip nothing; the rotation is done below
    // for all eight orientations alike.
    const int orientation = image.orientation;
    image.req_orientation = image.orientation;

    Bitmap picture = Bitmap::unfilled(static_cast<int>(width), static_cast<int>(height));
    const std::uint32_t band = bandRows(tif.get(), height);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * band);
    for (std::uint32_t top = 0; top < height; top += band) {
        const std::uint32_t rows = std::min(band, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows) || !source.firstError.empty()) {
            throw DecodeError("damaged TIFF file (" + reason(source, "a strip cannot be read") +
                              ")");
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            rasterRowToBgr(raster.data() + static_cast<std::size_t>(width) * y,
                           static_cast<int>(width), image.alpha,
                           picture.row(static_cast<int>(top + y)));
        }
    }
    return orientUpright(picture, orientation);
}

}  // namespace kamiro
