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
#include <utility>
#include <vector>

#include "io/alpha_over_white.h"
#include "io/decoders.h"
#include "io/exif_orientation.h"
#include "io/picture_formats.h"
#include "io/srgb_conversion.h"

namespace kamiro {

namespace {

// No strip or tile buffer of a picture within our limits needs more.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 30;
// A band holds at least this many rows, rounded up to whole strips or tiles.
constexpr std::uint32_t kBandRows = 256;

struct Source {
    const ByteSource& bytes;
    toff_t position = 0;
    std::string firstError;
};

tmsize_t readProc(thandle_t handle, void* out, tmsize_t size) {
    auto* s = static_cast<Source*>(handle);
    if (size <= 0) {
        return 0;
    }
    const std::size_t n = s->bytes.readAt(
        s->position, {static_cast<std::uint8_t*>(out), static_cast<std::size_t>(size)});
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

// A file in memory is libtiff's mapped file: uncompressed strips and tiles are read in place.
int mapProc(thandle_t handle, void** base, toff_t* size) {
    const Bytes bytes = static_cast<Source*>(handle)->bytes.mapped();
    if (bytes.empty()) {
        return 0;
    }
    *base = const_cast<std::uint8_t*>(bytes.data());
    *size = bytes.size();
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

// Warnings pass (unknown tags and the like), except those that mean damage: a tag whose data lie
// beyond the end of the file (libtiff would drop it and read, say, a palette picture as grey),
// and compressed data that end early or go wrong (libjpeg would paint the rest of the strip in
// one colour and go on).
bool meansDamage(const std::string& warning) {
    static constexpr const char* kDamage[] = {"IO error", "Premature end", "Corrupt JPEG data",
                                              "Not enough data", "Read error"};
    return std::any_of(std::begin(kDamage), std::end(kDamage),
                       [&](const char* text) { return warning.find(text) != std::string::npos; });
}

int onWarning(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(userData);
    const std::string text = formatted(module, format, args);
    if (s->firstError.empty() && meansDamage(text)) {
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

// Mode "r": a file in memory is mapped, not copied strip by strip ("rm" also meets a libtiff 4.5
// fault that refuses uncompressed tiles whose size is not a multiple of 1 KB).
TiffFile open(Source& source, const char* mode = "r") {
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) {
        throw DecodeError("not enough memory for the picture");
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &source);
    TiffFile tif(TIFFClientOpenExt("TIFF", mode, &source, readProc, writeProc, seekProc, closeProc,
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

[[noreturn]] void failDamaged(const Source& source, const char* fallback) {
    throw DecodeError("damaged TIFF file (" + reason(source, fallback) + ")");
}

// Strips of interleaved samples taller than a band are read a row at a time and handed to
// libtiff's own converter in bands, so that a picture of one huge strip needs neither a decoded
// strip nor a raster as large as itself. (Subsampled YCbCr outside JPEG needs whole blocks of
// rows: it stays with the strip reader.)
bool readsByRows(TIFF* tif, const TIFFRGBAImage& image) {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    return !TIFFIsTiled(tif) && image.isContig != 0 && image.put.contig != nullptr &&
           image.photometric != PHOTOMETRIC_YCBCR && rowsPerStrip > kBandRows;
}

// Converts the rows of a band, as libtiff's raster holds them, into the picture from row top on.
void bandToPicture(const std::vector<std::uint32_t>& raster, std::uint32_t top, std::uint32_t rows,
                   int alpha, Bitmap& picture) {
    const auto width = static_cast<std::size_t>(picture.width());
    for (std::uint32_t y = 0; y < rows; ++y) {
        rasterRowToBgr(raster.data() + width * y, picture.width(), alpha,
                       picture.row(static_cast<int>(top + y)));
    }
}

void readByRows(TIFF* tif, TIFFRGBAImage& image, const Source& source, Bitmap& picture) {
    const auto width = static_cast<std::uint32_t>(picture.width());
    const auto height = static_cast<std::uint32_t>(picture.height());
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0) {
        failDamaged(source, "a row cannot be read");
    }
    const std::uint32_t band = std::min(kBandRows, height);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(scanline) * band);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * band);
    for (std::uint32_t top = 0; top < height; top += band) {
        const std::uint32_t rows = std::min(band, height - top);
        for (std::uint32_t y = 0; y < rows; ++y) {
            std::uint8_t* row = samples.data() + static_cast<std::size_t>(scanline) * y;
            if (TIFFReadScanline(tif, row, top + y, 0) < 0 || !source.firstError.empty()) {
                failDamaged(source, "a strip cannot be read");
            }
        }
        image.put.contig(&image, raster.data(), 0, 0, width, rows, 0, 0, samples.data());
        bandToPicture(raster, top, rows, image.alpha, picture);
    }
}

// Tiles of interleaved samples taller than a band are read one at a time and converted in bands
// of their rows, so that a picture of one huge tile needs no raster as large as itself beside the
// tile.
bool readsByTiles(TIFF* tif, const TIFFRGBAImage& image) {
    std::uint32_t tileLength = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_TILELENGTH, &tileLength);
    return TIFFIsTiled(tif) && image.isContig != 0 && image.put.contig != nullptr &&
           image.photometric != PHOTOMETRIC_YCBCR && tileLength > kBandRows;
}

void readByTiles(TIFF* tif, TIFFRGBAImage& image, const Source& source, Bitmap& picture) {
    const auto width = static_cast<std::uint32_t>(picture.width());
    const auto height = static_cast<std::uint32_t>(picture.height());
    std::uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
    if (tileWidth == 0 || tileBytes <= 0 || tileRowBytes <= 0) {
        failDamaged(source, "a tile cannot be read");
    }
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(tileWidth) * kBandRows);
    for (std::uint32_t tileTop = 0; tileTop < height; tileTop += tileLength) {
        const std::uint32_t tileRows = std::min(tileLength, height - tileTop);
        for (std::uint32_t left = 0; left < width; left += tileWidth) {
            if (TIFFReadTile(tif, tile.data(), left, tileTop, 0, 0) < 0 ||
                !source.firstError.empty()) {
                failDamaged(source, "a tile cannot be read");
            }
            // Whole tile rows are converted (libtiff skips the part of a row past the picture
            // in bytes, not samples, for 16-bit grey), and only the columns within it kept.
            const std::uint32_t columns = std::min(tileWidth, width - left);
            for (std::uint32_t top = 0; top < tileRows; top += kBandRows) {
                const std::uint32_t rows = std::min(kBandRows, tileRows - top);
                image.put.contig(&image, raster.data(), left, tileTop + top, tileWidth, rows, 0, 0,
                                 tile.data() + static_cast<std::size_t>(tileRowBytes) * top);
                for (std::uint32_t y = 0; y < rows; ++y) {
                    rasterRowToBgr(raster.data() + static_cast<std::size_t>(tileWidth) * y,
                                   static_cast<int>(columns), image.alpha,
                                   picture.row(static_cast<int>(tileTop + top + y)) + 3 * left);
                }
            }
        }
    }
}

// Bands of whole strips or tiles through libtiff's raster reader.
void readByStripsOrTiles(TIFF* tif, TIFFRGBAImage& image, const Source& source, Bitmap& picture) {
    const auto width = static_cast<std::uint32_t>(picture.width());
    const auto height = static_cast<std::uint32_t>(picture.height());
    const std::uint32_t band = bandRows(tif, height);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * band);
    for (std::uint32_t top = 0; top < height; top += band) {
        const std::uint32_t rows = std::min(band, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows) || !source.firstError.empty()) {
            failDamaged(source, "a strip cannot be read");
        }
        bandToPicture(raster, top, rows, image.alpha, picture);
    }
}

// CMYK of eight bits a sample, interleaved, in strips and without alpha: the layout whose samples
// are read as they are stored, for its profile.
bool plainCmyk(TIFF* tif, const TIFFRGBAImage& image) {
    std::uint16_t inkSet = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    return image.photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK &&
           image.samplesperpixel == 4 && image.bitspersample == 8 && image.isContig != 0 &&
           image.alpha == 0 && !TIFFIsTiled(tif);
}

// RGB of sixteen bits a sample, interleaved, in strips and without alpha: the layout whose samples
// are converted as they are stored, not cut to eight bits first.
bool plainDeepRgb(TIFF* tif, const TIFFRGBAImage& image) {
    return image.photometric == PHOTOMETRIC_RGB && image.samplesperpixel == 3 &&
           image.bitspersample == 16 && image.isContig != 0 && image.alpha == 0 &&
           !TIFFIsTiled(tif);
}

// The conversion the file's ICC profile asks for; none without one. A CMYK profile is used only
// where the samples are read as stored (plainCmyk).
SrgbConversion conversionOf(TIFF* tif, const TIFFRGBAImage& image) {
    std::uint32_t size = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) == 0 || data == nullptr) {
        return {};
    }
    const Bytes profile(static_cast<const std::uint8_t*>(data), size);
    switch (image.photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            return SrgbConversion::fromProfile(profile, ProfileSamples::kGreyAsBgr);
        case PHOTOMETRIC_SEPARATED:
            if (!plainCmyk(tif, image)) {
                warnProfileIgnored(
                    "CMYK files in tiles, with alpha or of other than 8 bits are "
                    "read without it");
                return {};
            }
            return SrgbConversion::fromProfile(profile, ProfileSamples::kCmyk);
        default:
            return SrgbConversion::fromProfile(
                profile, plainDeepRgb(tif, image) ? ProfileSamples::kBgr16 : ProfileSamples::kBgr);
    }
}

// Sixteen-bit RGB samples row by row (plainDeepRgb), blue first, through the conversion.
void readDeepRows(TIFF* tif, const SrgbConversion& conversion, const Source& source,
                  Bitmap& picture) {
    const auto width = static_cast<std::size_t>(picture.width());
    if (TIFFScanlineSize(tif) != static_cast<tmsize_t>(6 * width)) {
        failDamaged(source, "a row cannot be read");
    }
    std::vector<std::uint16_t> samples(3 * width);
    for (int y = 0; y < picture.height(); ++y) {
        if (TIFFReadScanline(tif, samples.data(), static_cast<std::uint32_t>(y), 0) < 0 ||
            !source.firstError.empty()) {
            failDamaged(source, "a strip cannot be read");
        }
        for (std::size_t x = 0; x < width; ++x) {
            std::swap(samples[3 * x], samples[3 * x + 2]);
        }
        conversion.convertRow(reinterpret_cast<const std::uint8_t*>(samples.data()), picture.row(y),
                              picture.width());
    }
}

// The CMYK samples row by row, through the profile's conversion.
void readCmykRows(TIFF* tif, const SrgbConversion& conversion, const Source& source,
                  Bitmap& picture) {
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline < 4 * static_cast<tmsize_t>(picture.width())) {
        failDamaged(source, "a row cannot be read");
    }
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(scanline));
    for (int y = 0; y < picture.height(); ++y) {
        if (TIFFReadScanline(tif, samples.data(), static_cast<std::uint32_t>(y), 0) < 0 ||
            !source.firstError.empty()) {
            failDamaged(source, "a strip cannot be read");
        }
        conversion.convertRow(samples.data(), picture.row(y), picture.width());
    }
}

}  // namespace

Bitmap decodeTiff(Bytes file) {
    silenceGlobalHandlersOnce();
    const MemorySource bytes(file);
    Source source{bytes, 0, {}};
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

    const SrgbConversion conversion = conversionOf(tif.get(), image);
    const bool cmyk = conversion && image.photometric == PHOTOMETRIC_SEPARATED;
    const bool deep = conversion && plainDeepRgb(tif.get(), image);
    Bitmap picture = Bitmap::unfilled(static_cast<int>(width), static_cast<int>(height));
    if (cmyk) {
        readCmykRows(tif.get(), conversion, source, picture);
    } else if (deep) {
        readDeepRows(tif.get(), conversion, source, picture);
    } else if (readsByRows(tif.get(), image)) {
        readByRows(tif.get(), image, source, picture);
    } else if (readsByTiles(tif.get(), image)) {
        readByTiles(tif.get(), image, source, picture);
    } else {
        readByStripsOrTiles(tif.get(), image, source, picture);
    }
    if (conversion && !cmyk && !deep) {
        conversion.convertPicture(picture);
    }
    return orientUpright(picture, orientation);
}

std::optional<PictureSize> tiffHeaderSize(const ByteSource& file) {
    silenceGlobalHandlersOnce();
    Source source{file, 0, {}};
    try {
        // Strip and tile positions are left unread ("O"): only the size is wanted.
        const TiffFile tif = open(source, "rO");
        std::uint32_t width = 0, height = 0;
        TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
        if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
            return std::nullopt;
        }
        return PictureSize{static_cast<int>(width), static_cast<int>(height)};
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace kamiro
