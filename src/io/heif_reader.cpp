// HEIF files (HEIC photos, and AVIF) through libheif: the primary picture, turned upright by the
// rotation and mirroring the file records (libheif applies them while decoding).

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/alpha_over_white.h"
#include "io/decoders.h"
#include "io/heif_derived.h"
#include "io/picture_reader.h"
#include "io/srgb_conversion.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Where libheif's error comes from: its limits mean one thing while the boxes are read, another
// once the picture's declared size has bounded them.
enum class Stage { kHeaders, kDecoding };

// libheif's words without the line break some of its messages end in.
std::string wordsOf(const heif_error& error) {
    std::string words = error.message != nullptr ? error.message : "";
    while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) {
        words.pop_back();
    }
    return words;
}

// The reason libheif gives, with a plain word for the one a user can do something about.
void check(const heif_error& error, Stage stage = Stage::kHeaders) {
    if (error.code == heif_error_Ok) {
        return;
    }
    const std::string words = wordsOf(error);
    if (error.code == heif_error_Memory_allocation_error &&
        error.subcode != heif_suberror_Security_limit_exceeded) {
        throw EOutOfMemory();
    }
    if (error.subcode == heif_suberror_Security_limit_exceeded && stage == Stage::kDecoding) {
        throw DecodeError("damaged HEIF file (a part is larger than the picture it belongs to)");
    }
    if (error.subcode == heif_suberror_Security_limit_exceeded) {
        throw DecodeError("the picture is larger than can be read (" + words + "; at most " +
                          std::to_string(kMaxPictureSide) + " pixels a side and " +
                          std::to_string(kMaxPicturePixels) + " pixels in all can be read)");
    }
    if (error.subcode == heif_suberror_Unsupported_codec) {
        throw DecodeError("no decoder for the compression of this HEIF file is installed (" +
                          words + ")");
    }
    throw DecodeError("damaged HEIF file (" + words + ")");
}

std::unique_ptr<heif_context, ContextFree> openContext(Bytes file) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) {
        throw EOutOfMemory();
    }
    // libheif's own bound on a side is its only guard on grid, overlay and tile sizes before it
    // allocates them: it starts at ours (its default, 32768, would refuse pictures within ours)
    // and is lowered to the primary picture's once that is known. It refuses a side equal to it.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxPictureSide + 1);
    // Tiles are decoded one after another on this thread: the worker's sandbox starts no thread
    // for libheif, and a grid costs one tile's memory at a time.
    heif_context_set_max_decoding_threads(context.get(), 0);
    check(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(),
                                                     nullptr));
    checkDerivedPictures(context.get());
    return context;
}

// The decoded picture's rows into a 24-bit bitmap, over white where it has alpha. A picture of
// another size than its header declares is damaged, whichever header is right.
Bitmap toBitmap(const heif_image* image, bool alpha, int declaredWidth, int declaredHeight) {
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (width != declaredWidth || height != declaredHeight) {
        throw DecodeError("damaged HEIF file (the picture decodes to " + std::to_string(width) +
                          " x " + std::to_string(height) + " pixels; its header says " +
                          std::to_string(declaredWidth) + " x " + std::to_string(declaredHeight) +
                          ")");
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (plane == nullptr || stride < (alpha ? 4 : 3) * width) {
        throw DecodeError("damaged HEIF file (no pixels after decoding)");
    }
    Bitmap picture = Bitmap::unfilled(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in =
            plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        if (alpha) {
            rgbaRowOverWhite(in, width, picture.row(y));
        } else {
            rgbRowToBgr(in, width, picture.row(y));
        }
    }
    return picture;
}

// The primary picture's size, after rotation; the stored size (ispe) is checked too, since the
// decoder allocates it. libheif's side limit is lowered to them, so that a grid, overlay or coded
// picture that claims more than the picture is refused before it is allocated.
void checkDeclaredSize(heif_context* context, const heif_image_handle* handle) {
    const int storedWidth = heif_image_handle_get_ispe_width(handle);
    const int storedHeight = heif_image_handle_get_ispe_height(handle);
    if (storedWidth > 0 && storedHeight > 0) {
        checkPictureSize(static_cast<std::uint64_t>(storedWidth),
                         static_cast<std::uint64_t>(storedHeight));
    }
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    checkPictureSize(static_cast<std::uint64_t>(width < 0 ? 0 : width),
                     static_cast<std::uint64_t>(height < 0 ? 0 : height));
    // Coded pictures are padded to whole coding blocks, of up to 64 pixels.
    const int side = std::max({width, height, storedWidth, storedHeight});
    heif_context_set_maximum_image_size_limit(context, (side + 63) / 64 * 64 + 1);
}

struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// The curve an nclx transfer code stands for; none for curves that are not read (HDR ones).
std::optional<Transfer> transferOf(heif_transfer_characteristics code) {
    switch (code) {
        case heif_transfer_characteristic_unspecified:
        case heif_transfer_characteristic_IEC_61966_2_1:
            return Transfer{TransferCurve::kSrgb};
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
            return Transfer{TransferCurve::kBt709};
        case heif_transfer_characteristic_linear:
            return Transfer{TransferCurve::kLinear};
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            return Transfer{TransferCurve::kGamma, 2.2};
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            return Transfer{TransferCurve::kGamma, 2.8};
        default:
            return std::nullopt;
    }
}

using Nclx = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// The nclx of the picture's colr box, else of the decoded picture. libheif hands one over also
// when it refuses a code in it, with an error: such a statement is refused, and freed.
Nclx nclxOf(const heif_image_handle* handle, const heif_image* image, bool* refused) {
    heif_color_profile_nclx* raw = nullptr;
    heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    if (raw == nullptr && error.code == heif_error_Color_profile_does_not_exist &&
        heif_image_get_color_profile_type(image) == heif_color_profile_type_nclx) {
        error = heif_image_get_nclx_color_profile(image, &raw);
    }
    Nclx nclx(raw);
    if (error.code != heif_error_Ok) {
        *refused = raw != nullptr || error.code != heif_error_Color_profile_does_not_exist;
        nclx.reset();
    }
    return nclx;
}

// The conversion the picture's colr box asks for: its ICC profile, or the primaries and transfer
// of its nclx (libheif gives the primaries' chromaticities for every code it knows). Without a
// box, the nclx the decoded picture carries: HEVC coders state it in the bitstream instead.
SrgbConversion conversionOf(const heif_image_handle* handle, const heif_image* image) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size > kMaxProfileBytes) {
            warnProfileIgnored("it is " + std::to_string(size) + " bytes; at most " +
                               std::to_string(kMaxProfileBytes) + " bytes are read");
            return {};
        }
        std::vector<std::uint8_t> profile(size);
        if (size == 0 ||
            heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) {
            warnProfileIgnored("it cannot be read from the file");
            return {};
        }
        return SrgbConversion::fromProfile(profile, ProfileSamples::kBgr);
    }
    bool refused = false;
    const Nclx nclx = nclxOf(handle, image, &refused);
    if (refused) {
        warnProfileIgnored("its nclx box holds codes libheif does not know");
        return {};
    }
    if (!nclx) {
        return {};
    }
    const std::optional<Transfer> transfer = transferOf(nclx->transfer_characteristics);
    if (!transfer) {
        warnProfileIgnored("its transfer curve, coded " +
                           std::to_string(nclx->transfer_characteristics) + ", is not read");
        return {};
    }
    const Chromaticities space{nclx->color_primary_white_x, nclx->color_primary_white_y,
                               nclx->color_primary_red_x,   nclx->color_primary_red_y,
                               nclx->color_primary_green_x, nclx->color_primary_green_y,
                               nclx->color_primary_blue_x,  nclx->color_primary_blue_y};
    return SrgbConversion::fromChromaticities(space, *transfer);
}

}  // namespace

// libheif registers its decoders on the first heif_init; they stay for the life of the process.
void initialiseHeif() {
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

Bitmap decodeHeif(Bytes file) {
    initialiseHeif();
    const auto context = openContext(file);
    heif_image_handle* rawHandle = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    checkDeclaredSize(context.get(), handle.get());

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
        heif_decoding_options_alloc());
    // Samples of more than eight bits keep their high eight, as 16-bit PNG samples do.
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get()),
          Stage::kDecoding);
    const std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    Bitmap picture = toBitmap(image.get(), alpha, heif_image_handle_get_width(handle.get()),
                              heif_image_handle_get_height(handle.get()));
    if (const SrgbConversion conversion = conversionOf(handle.get(), image.get())) {
        conversion.convertPicture(picture);
    }
    return picture;
}

}  // namespace kamiro
