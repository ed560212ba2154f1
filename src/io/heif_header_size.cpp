// A HEIF or AVIF file's size for planning, read in the decoding worker (the planner asks it):
// libheif reads the boxes through the file itself (the metadata may follow the coded data), and
// the primary picture's size is the one its boxes state once rotated. Nothing is decoded.

#include <libheif/heif.h>

#include <memory>

#include "io/picture_formats.h"

namespace kamiro {

namespace {

struct Reading {
    const ByteSource& file;
    std::uint64_t position = 0;
};

int64_t positionOf(void* userData) {
    return static_cast<int64_t>(static_cast<Reading*>(userData)->position);
}

int readBytes(void* out, size_t size, void* userData) {
    auto* r = static_cast<Reading*>(userData);
    const std::size_t got = r->file.readAt(r->position, {static_cast<std::uint8_t*>(out), size});
    r->position += got;
    return got == size ? 0 : -1;
}

int seekTo(int64_t position, void* userData) {
    auto* r = static_cast<Reading*>(userData);
    if (position < 0 || static_cast<std::uint64_t>(position) > r->file.size()) {
        return -1;
    }
    r->position = static_cast<std::uint64_t>(position);
    return 0;
}

heif_reader_grow_status waitForSize(int64_t target, void* userData) {
    const auto* r = static_cast<Reading*>(userData);
    return target >= 0 && static_cast<std::uint64_t>(target) <= r->file.size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

}  // namespace

std::optional<PictureSize> heifHeaderSize(const ByteSource& file) {
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) {
        return std::nullopt;
    }
    static const heif_reader kReader{1, positionOf, readBytes, seekTo, waitForSize};
    Reading reading{file};
    if (heif_context_read_from_reader(context.get(), &kReader, &reading, nullptr).code !=
        heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) {
        return std::nullopt;
    }
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(primary);
    const int width = heif_image_handle_get_width(primary);
    const int height = heif_image_handle_get_height(primary);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Alpha and deep samples take planes and an interleaved copy of their own while decoding:
    // 25.2 bytes a pixel measured for a 10-bit 4:4:4 AVIF with alpha (kamiro-cli's peak beyond
    // its libraries and the file).
    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(primary) > 8;
    return PictureSize{width, height, alpha || deep ? 26.0 : 0.0};
}

}  // namespace kamiro
