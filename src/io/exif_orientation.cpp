/*
 * Finds the orientation number in EXIF data through libexif and rearranges a picture's three-byte
 * pixels to match it. The two functions share no state: the number is the only link between them.
 * Missing or unusable data gives 0, which orientUpright treats like 1 by handing the picture back
 * unturned.
 */
#include "io/exif_orientation.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

namespace kamiro {

namespace {

struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

int exifOrientation(std::span<const std::uint8_t> app1) {
    static constexpr char kExifHeader[] = "Exif\0";  // six bytes with the terminator
    if (app1.size() < 6 || std::memcmp(app1.data(), kExifHeader, 6) != 0) {
        return 0;
    }
    std::unique_ptr<ExifData, ExifDataDeleter> data(
        exif_data_new_from_data(app1.data(), static_cast<unsigned int>(app1.size())));
    if (!data) {
        return 0;
    }
    // The entry belongs to data, so its value must be read before data is released.
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // exif_get_short reads two bytes without knowing the entry's size, so type and length are
    // checked first.
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->size < 2) {
        return 0;
    }
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 0;
}

Bitmap orientUpright(Bitmap& picture, int orientation) {
    if (orientation < 2 || orientation > 8) {
        // Here the caller's picture is moved from; a turned picture is copied and its source only
        // read.
        return std::move(picture);
    }
    const int w = picture.width();
    const int h = picture.height();
    // Orientations 5 to 8 exchange the axes, so a 4 x 3 source gives a 3 x 4 result.
    const bool swap = orientation >= 5;
    // Every pixel is copied over: no fill first.
    Bitmap out = Bitmap::unfilled(swap ? h : w, swap ? w : h);
    const int ow = out.width();
    const int oh = out.height();
    // Where source pixel (x, y) goes in the upright picture.
    auto target = [&](int x, int y) -> std::ptrdiff_t {
        int tx = x, ty = y;
        switch (orientation) {
            case 2:
                tx = w - 1 - x;
                break;
            case 3:
                tx = w - 1 - x;
                ty = h - 1 - y;
                break;
            case 4:
                ty = h - 1 - y;
                break;
            case 5:
                tx = y;
                ty = x;
                break;
            case 6:
                tx = ow - 1 - y;
                ty = x;
                break;
            case 7:
                tx = ow - 1 - y;
                ty = oh - 1 - x;
                break;
            default:
                tx = y;
                ty = oh - 1 - x;
                break;  // 8
        }
        return static_cast<std::ptrdiff_t>(ty) * static_cast<std::ptrdiff_t>(out.stride()) + 3 * tx;
    };
    // Along a source row the target moves by a fixed step, so each row is one strided copy.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = picture.row(y);
        std::uint8_t* dst = out.pixels() + target(0, y);
        // The step can be negative or a whole row: -3 for orientation 2, +stride for 6, where (0,
        // 0) of a 4 x 3 source lands at (2, 0) and (1, 0) at (2, 1). A row one pixel wide has no
        // second pixel to measure.
        const std::ptrdiff_t step = w > 1 ? target(1, y) - target(0, y) : 0;
        for (int x = 0; x < w; ++x, src += 3, dst += step) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return out;
}

}  // namespace kamiro
