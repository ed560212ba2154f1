// PNG files through libpng. libpng reports errors by longjmp, so every call that can fail runs in
// a small function that holds setjmp and nothing with a destructor; the C++ state (bitmap, row
// pointers) lives in the callers' frames, which a longjmp never crosses.

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "io/alpha_over_white.h"
#include "io/byte_order.h"
#include "io/decoders.h"
#include "io/picture_reader.h"
#include "io/srgb_conversion.h"
#include "platform/page_warmer.h"

namespace kamiro {

namespace {

constexpr png_uint_32 kChunkCacheMax = 1000;
constexpr png_alloc_size_t kChunkMallocMax = 16u << 20;

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    char message[200];
    char profileProblem[200];  // why libpng dropped the iCCP chunk, if it did
};

void onError(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings pass, but the first about the colour profile is kept: libpng drops a profile it finds
// wrong and says why only here.
void onWarning(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    if (source->profileProblem[0] == '\0' && std::strncmp(message, "iCCP", 4) == 0) {
        std::snprintf(source->profileProblem, sizeof source->profileProblem, "%s", message);
    }
}

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->position) {
        png_error(png, "the file ends too early");
    }
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// What the file says about itself, in plain values.
struct Header {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int interlace;
    bool hasTrns;
    png_color_16 trnsColor;
    int paletteAlphas;          // tRNS entries of a palette file
    int paletteAlphasBelowMax;  // of which below 255
    int firstClearEntry;        // first palette entry with alpha 0, or -1
    png_color firstClearColor;
};

bool readHeader(png_structp png, png_infop info, Header* h) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &h->interlace,
                 nullptr, nullptr);
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p color = nullptr;
    h->hasTrns = png_get_tRNS(png, info, &alphas, &count, &color) != 0;
    h->paletteAlphas = 0;
    h->paletteAlphasBelowMax = 0;
    h->firstClearEntry = -1;
    if (!h->hasTrns) {
        return true;
    }
    if (h->colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int paletteSize = 0;
        png_get_PLTE(png, info, &palette, &paletteSize);
        h->paletteAlphas = count;
        for (int i = 0; i < count; ++i) {
            h->paletteAlphasBelowMax += alphas[i] < 255 ? 1 : 0;
            if (alphas[i] == 0 && h->firstClearEntry < 0 && i < paletteSize) {
                h->firstClearEntry = i;
                h->firstClearColor = palette[i];
            }
        }
    } else if (color != nullptr) {
        h->trnsColor = *color;
    }
    return true;
}

bool prepareOutput(png_structp png, png_infop info, bool expandTrns, size_t* rowBytes) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    if (expandTrns) {
        png_set_tRNS_to_alpha(png);
    }
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Sixteen-bit grey or RGB samples, alpha straight, in the machine's byte order and blue first.
bool prepareDeepOutput(png_structp png, png_infop info, size_t* rowBytes) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    if constexpr (std::endian::native == std::endian::little) {
        png_set_swap(png);
    }
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_read_update_info(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_row(png, row, nullptr);
    return true;
}

bool readEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_end(png, nullptr);
    return true;
}

bool readPixels(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    // Reading on to IEND tells a complete file from a cut one.
    png_read_end(png, nullptr);
    return true;
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Deflate never packs more than 1032 bytes into one; a file smaller than its pixels divided by
// that cannot hold them, whatever its chunks say.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::uint64_t channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

// Whole-file pre-check of the size in IHDR, so that an absurd size gets our message rather than
// libpng's, and a few hundred bytes claiming a huge picture are refused before its pixels are
// allocated and walked.
void checkDeclaredSize(Bytes file) {
    if (file.size() < 26 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
        return;
    }
    const std::uint64_t width = readBe32(file, 16);
    const std::uint64_t height = readBe32(file, 20);
    checkPictureSize(width, height);
    const std::uint64_t pixelBits = width * height * file[24] * channelsOf(file[25]);
    if (pixelBits / 8 > kMaxDeflateRatio * file.size()) {
        throw DecodeError("the file holds " + std::to_string(file.size()) +
                          " bytes, too few for its claimed size of " + std::to_string(width) +
                          " x " + std::to_string(height));
    }
}

// A palette file has single-colour transparency when exactly one entry is below 255 and that
// entry is fully transparent; every other alpha in a palette is real alpha.
bool paletteMarked(const Header& h) {
    return h.paletteAlphasBelowMax == 1 && h.firstClearEntry >= 0;
}

// A stored sample as the 8-bit value the pixels get: the high byte of 16-bit samples (libpng's
// strip), low-depth grey widened by repeating its bits (libpng's expansion). None for a sample
// out of the depth's range, which no pixel can have.
std::optional<std::uint8_t> sampleAs8Bit(png_uint_16 sample, int bitDepth) {
    if (bitDepth == 16) {
        return static_cast<std::uint8_t>(sample >> 8);
    }
    const unsigned max = (1u << bitDepth) - 1;
    if (sample > max) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(sample * 255u / max);
}

void markTransparency(Bitmap& picture, const Header& h) {
    if (!h.hasTrns) {
        return;
    }
    if (h.colorType == PNG_COLOR_TYPE_GRAY) {
        if (const auto g = sampleAs8Bit(h.trnsColor.gray, h.bitDepth)) {
            picture.setTransparent(true, rgb(*g, *g, *g));
        }
    } else if (h.colorType == PNG_COLOR_TYPE_RGB) {
        const auto r = sampleAs8Bit(h.trnsColor.red, h.bitDepth);
        const auto g = sampleAs8Bit(h.trnsColor.green, h.bitDepth);
        const auto b = sampleAs8Bit(h.trnsColor.blue, h.bitDepth);
        if (r && g && b) {
            picture.setTransparent(true, rgb(*r, *g, *b));
        }
    } else if (h.colorType == PNG_COLOR_TYPE_PALETTE && paletteMarked(h)) {
        const png_color c = h.firstClearColor;
        picture.setTransparent(true, rgb(c.red, c.green, c.blue));
    }
}

// libpng and other writers put gAMA 1/2.2 beside the sRGB chunk, and without it, for sRGB;
// such a gamma with no other primaries is taken for sRGB.
bool meansSrgb(const Chromaticities& space, double fileGamma) {
    return hasSrgbChromaticities(space) && fileGamma > 0.45 && fileGamma < 0.46;
}

// Sixteen-bit samples are converted as they are stored, not cut to eight bits first, where rows
// come in one pass and no single colour is marked transparent (the mark is an eight-bit colour).
bool convertsDeep(const Header& h) {
    return h.bitDepth == 16 && h.colorType != PNG_COLOR_TYPE_PALETTE && !h.hasTrns &&
           h.interlace == PNG_INTERLACE_NONE;
}

// The conversion the file's colour chunks ask for: an iCCP profile, else none for an sRGB chunk,
// else the primaries of cHRM and the gamma of gAMA (sRGB's where either is missing).
SrgbConversion conversionOf(png_structp png, png_infop info, const Header& h,
                            const Source& source) {
    const bool grey = (h.colorType & PNG_COLOR_MASK_COLOR) == 0;
    const bool deep = convertsDeep(h);
    const ProfileSamples rgb = deep ? ProfileSamples::kBgr16 : ProfileSamples::kBgr;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0) {
        const ProfileSamples greySamples =
            deep ? ProfileSamples::kGreyAsBgr16 : ProfileSamples::kGreyAsBgr;
        return SrgbConversion::fromProfile({profile, length}, grey ? greySamples : rgb);
    }
    if (source.profileProblem[0] != '\0') {
        warnProfileIgnored(source.profileProblem);
    }
    if (png_get_valid(png, info, PNG_INFO_sRGB) != 0) {
        return {};
    }
    Chromaticities space = kSrgbChromaticities;
    const bool chromaticities = png_get_valid(png, info, PNG_INFO_cHRM) != 0;
    if (chromaticities) {
        png_get_cHRM(png, info, &space.whiteX, &space.whiteY, &space.redX, &space.redY,
                     &space.greenX, &space.greenY, &space.blueX, &space.blueY);
    }
    double fileGamma = 0;
    const bool gamma = png_get_valid(png, info, PNG_INFO_gAMA) != 0 &&
                       png_get_gAMA(png, info, &fileGamma) != 0 && fileGamma > 0;
    if (!chromaticities && !gamma) {
        return {};
    }
    if (gamma && meansSrgb(space, fileGamma)) {
        return {};
    }
    Transfer transfer;
    if (gamma) {
        transfer = {TransferCurve::kGamma, 1.0 / fileGamma};
    }
    return SrgbConversion::fromChromaticities(space, transfer, rgb);
}

// Straight-alpha blue, green, red, alpha samples over white, as compositeOverWhite does with eight.
void overWhite16(const std::uint16_t* in, std::size_t width, std::uint16_t* out) {
    for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
        const std::uint32_t a = in[3];
        for (int c = 0; c < 3; ++c) {
            out[c] =
                static_cast<std::uint16_t>((in[c] * a + 65535u * (65535u - a) + 32767u) / 65535u);
        }
    }
}

// A sixteen-bit picture row by row through its conversion (convertsDeep).
Bitmap decodeDeep(png_structp png, png_infop info, const Header& h, const Source& source,
                  const SrgbConversion& conversion) {
    std::size_t rowBytes = 0;
    if (!prepareDeepOutput(png, info, &rowBytes)) {
        throw DecodeError(source.message);
    }
    const bool alpha = (h.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    const std::size_t width = h.width;
    std::vector<std::uint16_t> samples(width * (alpha ? 4 : 3));
    if (rowBytes != 2 * samples.size()) {
        throw DecodeError("unexpected pixel layout after conversion");
    }
    std::vector<std::uint16_t> opaque(alpha ? width * 3 : 0);
    Bitmap picture = Bitmap::unfilled(static_cast<int>(h.width), static_cast<int>(h.height));
    for (int y = 0; y < picture.height(); ++y) {
        if (!readRow(png, reinterpret_cast<png_bytep>(samples.data()))) {
            throw DecodeError(source.message);
        }
        if (alpha) {
            overWhite16(samples.data(), width, opaque.data());
        }
        const std::uint16_t* bgr = alpha ? opaque.data() : samples.data();
        conversion.convertRow(reinterpret_cast<const std::uint8_t*>(bgr), picture.row(y),
                              picture.width());
    }
    if (!readEnd(png)) {
        throw DecodeError(source.message);
    }
    return picture;
}

}  // namespace

Bitmap decodePng(Bytes file) {
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
        throw DecodeError("not a PNG file (bad signature)");
    }
    checkDeclaredSize(file);

    Source source{file.data(), file.size(), 0, {}, {}};
    ReadStruct s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
    if (s.png == nullptr || (s.info = png_create_info_struct(s.png)) == nullptr) {
        throw EOutOfMemory();
    }
    png_set_read_fn(s.png, &source, readFromMemory);
    png_set_user_limits(s.png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_cache_max(s.png, kChunkCacheMax);
    png_set_chunk_malloc_max(s.png, kChunkMallocMax);

    Header h{};
    if (!readHeader(s.png, s.info, &h)) {
        throw DecodeError(source.message);
    }
    checkPictureSize(h.width, h.height);
    const SrgbConversion conversion = conversionOf(s.png, s.info, h, source);
    if (conversion && convertsDeep(h)) {
        return decodeDeep(s.png, s.info, h, source, conversion);
    }

    // libpng turns any tRNS into an alpha channel. Only real alpha is composited; with a single
    // transparent colour the pixels keep their colours and the picture is marked instead.
    const bool paletteAlpha =
        h.colorType == PNG_COLOR_TYPE_PALETTE && h.paletteAlphasBelowMax > 0 && !paletteMarked(h);
    const bool composite = (h.colorType & PNG_COLOR_MASK_ALPHA) != 0 || paletteAlpha;
    const bool alpha = composite || h.hasTrns;
    std::size_t rowBytes = 0;
    if (!prepareOutput(s.png, s.info, h.hasTrns, &rowBytes)) {
        throw DecodeError(source.message);
    }
    // libpng writes every pixel of every row (of every pass), and a failure discards the
    // picture: no fill first. The pages are faulted in ahead of it on the other core.
    Bitmap picture = Bitmap::unfilled(static_cast<int>(h.width), static_cast<int>(h.height),
                                      alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    if (rowBytes != picture.rowBytes()) {
        throw DecodeError("unexpected pixel layout after conversion");
    }
    PageWarmer warmer(picture);
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        rows[static_cast<std::size_t>(y)] = picture.row(y);
    }
    if (!readPixels(s.png, rows.data())) {
        throw DecodeError(source.message);
    }
    warmer.finish();
    if (composite) {
        compositeOverWhite(picture);
    }
    picture.setPixelFormat(PixelFormat::pf24bit);
    markTransparency(picture, h);
    if (conversion) {
        conversion.convertPicture(picture);
    }
    return picture;
}

}  // namespace kamiro
