// HEIF files (HEIC photos, and AVIF) through libheif: the primary picture, turned upright by the
// rotation and mirroring the file records (libheif applies them while decoding).

#include <libheif/heif.h>

#include <memory>
#include <string>

#include "io/alpha_over_white.h"
#include "io/decoders.h"
#include "io/picture_reader.h"

namespace kamiro {

namespace {

constexpr int kLibheifSideLimit = 1 << 20;

// libheif registers its decoders on the first heif_init; they stay for the life of the process.
void initialiseOnce() {
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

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

// The reason libheif gives, with a plain word for the one a user can do something about.
void check(const heif_error& error) {
    if (error.code == heif_error_Ok) {
        return;
    }
    if (error.subcode == heif_suberror_Security_limit_exceeded) {
        throw DecodeError("the picture is larger than can be read (" + std::string(error.message) +
                          ")");
    }
    if (error.code == heif_error_Memory_allocation_error) {
        throw DecodeError("not enough memory for the picture");
    }
    if (error.subcode == heif_suberror_Unsupported_codec) {
        throw DecodeError("no decoder for the compression of this HEIF file is installed (" +
                          std::string(error.message) + ")");
    }
    throw DecodeError("damaged HEIF file (" + std::string(error.message) + ")");
}

std::unique_ptr<heif_context, ContextFree> openContext(Bytes file) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) {
        throw DecodeError("not enough memory for the picture");
    }
    // libheif's own bound (32768 a side by default) would refuse pictures within ours, and with its
    // own words; it is raised so that our check on the primary picture speaks. Reading the boxes
    // allocates no pixels.
    heif_context_set_maximum_image_size_limit(context.get(), kLibheifSideLimit);
    check(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(),
                                                     nullptr));
    return context;
}

// The decoded picture's rows into a 24-bit bitmap, over white where it has alpha.
Bitmap toBitmap(const heif_image* image, bool alpha) {
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    checkPictureSize(static_cast<std::uint64_t>(width < 0 ? 0 : width),
                     static_cast<std::uint64_t>(height < 0 ? 0 : height));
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

}  // namespace

Bitmap decodeHeif(Bytes file) {
    initialiseOnce();
    const auto context = openContext(file);
    heif_image_handle* rawHandle = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    // The size after rotation; the stored size is checked too, since the decoder allocates it.
    const int storedWidth = heif_image_handle_get_ispe_width(handle.get());
    const int storedHeight = heif_image_handle_get_ispe_height(handle.get());
    if (storedWidth > 0 && storedHeight > 0) {
        checkPictureSize(static_cast<std::uint64_t>(storedWidth),
                         static_cast<std::uint64_t>(storedHeight));
    }
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    checkPictureSize(static_cast<std::uint64_t>(width < 0 ? 0 : width),
                     static_cast<std::uint64_t>(height < 0 ? 0 : height));

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
        heif_decoding_options_alloc());
    // Samples of more than eight bits keep their high eight, as 16-bit PNG samples do.
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get()));
    const std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    return toBitmap(image.get(), alpha);
}

}  // namespace kamiro
