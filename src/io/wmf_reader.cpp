// Windows metafiles through libwmf: scanned for their extent, sized at 96 dots per inch as the
// desktop shows them, and played onto libwmf's in-memory gd device, whose pixels we copy.

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "io/decoders.h"

namespace kamiro {

namespace {

constexpr double kDotsPerInch = 96.0;

struct ApiDestroyer {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};
using Api = std::unique_ptr<wmfAPI, ApiDestroyer>;

std::string reasonOf(wmf_error_t error) {
    switch (error) {
        case wmf_E_InsMem:
            return "not enough memory";
        case wmf_E_EOF:
            return "the file ends too early";
        case wmf_E_BadFormat:
        case wmf_E_BadFile:
            return "damaged WMF file";
        default:
            return "the WMF file cannot be drawn (error " + std::to_string(int(error)) + ")";
    }
}

void check(wmf_error_t error) {
    if (error != wmf_E_None) {
        throw DecodeError(reasonOf(error));
    }
}

Api createApi() {
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    const wmf_error_t error = wmf_api_create(&api, flags, &options);
    Api owned(api);
    check(error);
    return owned;
}

}  // namespace

Bitmap decodeWmf(Bytes file) {
    Api api = createApi();
    // libwmf reads through a non-const pointer but does not write.
    std::vector<unsigned char> copy(file.begin(), file.end());
    check(wmf_mem_open(api.get(), copy.data(), static_cast<long>(copy.size())));
    wmfD_Rect bbox{};
    check(wmf_scan(api.get(), 0, &bbox));
    unsigned int width = 0;
    unsigned int height = 0;
    check(wmf_display_size(api.get(), &width, &height, kDotsPerInch, kDotsPerInch));
    checkPictureSize(width, height);

    wmf_gd_t* device = WMF_GD_GetData(api.get());
    device->type = wmf_gd_image;
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    check(wmf_play(api.get(), 0, &bbox));
    const int* pixels =
        device->gd_image != nullptr ? wmf_gd_image_pixels(device->gd_image) : nullptr;
    if (pixels == nullptr) {
        throw DecodeError("the WMF file cannot be drawn");
    }
    Bitmap picture(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; y < picture.height(); ++y) {
        const int* in = pixels + static_cast<std::size_t>(y) * width;
        std::uint8_t* out = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, out += 3) {
            const auto p = static_cast<std::uint32_t>(in[x]);  // gd: 0x7F alpha, then R, G, B
            out[0] = static_cast<std::uint8_t>(p);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    return picture;
}

}  // namespace kamiro
