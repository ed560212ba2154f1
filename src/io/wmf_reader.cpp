// Windows metafiles through libwmf: scanned for their extent, sized at 96 dots per inch as the
// desktop shows them, and played onto libwmf's in-memory gd device, whose pixels we copy.

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_order.h"
#include "io/decoders.h"
#include "io/wmf_fonts.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr double kDotsPerInch = 96.0;
// A metafile of a few bytes can name a frame of any size, and drawing, handing over and reading
// back a picture costs several passes over it: beyond this many pixels (4096 x 4096) it is not
// drawn.
constexpr std::uint64_t kMaxDrawnPixels = std::uint64_t{1} << 24;
constexpr float kPointsPerInch = 72.0F;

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
        default:  // libwmf's other codes tell its developers, not a user, what went wrong
            return "the WMF file cannot be drawn";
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
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR |
                                WMF_OPT_NO_DEBUG | useSystemFonts(options);
    wmfAPI* api = nullptr;
    const wmf_error_t error = wmf_api_create(&api, flags, &options);
    Api owned(api);
    check(error);
    return owned;
}

// The area the device maps onto the bitmap, in libwmf's device units (points). A placeable file
// names its frame; a plain one has only the extent of what it draws.
wmfD_Rect pictureFrame(const wmfAPI& api, const wmfD_Rect& drawn) {
    const wmfPlaceableMetaHeader* header = api.File->placeable ? api.File->pmh : nullptr;
    if (header == nullptr || header->Inch == 0 || header->Right <= header->Left ||
        header->Bottom <= header->Top) {
        return drawn;
    }
    const float scale = kPointsPerInch / static_cast<float>(header->Inch);
    wmfD_Rect frame{};
    frame.TL.x = static_cast<float>(header->Left) * scale;
    frame.TL.y = static_cast<float>(header->Top) * scale;
    frame.BR.x = static_cast<float>(header->Right) * scale;
    frame.BR.y = static_cast<float>(header->Bottom) * scale;
    return frame;
}

// A FILE that writes into a growing buffer of its own.
class MemoryStream {
  public:
    MemoryStream() : file_(::open_memstream(&buffer_, &size_)) {
        if (file_ == nullptr) {
            throw EOutOfMemory();
        }
    }
    ~MemoryStream() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        std::free(buffer_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    FILE* file() const { return file_; }
    // The bytes written; valid while the stream lives.
    Bytes finish() {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return {reinterpret_cast<const std::uint8_t*>(buffer_), buffer_ != nullptr ? size_ : 0};
    }

  private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    FILE* file_;
};

// The frame of a placeable header in signed 16-bit units. libwmf sizes the picture from it with
// 16-bit arithmetic of its own, so an empty, inverted or overflowing frame gives sizes that do not
// match the drawing (and drawings that take minutes); such a header is damaged.
void checkPlaceableFrame(Bytes file) {
    auto s16 = [&](std::size_t at) {
        return std::int32_t{static_cast<std::int16_t>(readLe(file, at, 2))};
    };
    const std::int32_t width = s16(10) - s16(6);
    const std::int32_t height = s16(12) - s16(8);
    if (readLe(file, 14, 2) == 0) {
        throw DecodeError("damaged WMF file (its header gives no units per inch)");
    }
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        throw DecodeError("damaged WMF file (its header gives a frame of " + std::to_string(width) +
                          " x " + std::to_string(height) + " units)");
    }
}

// libwmf sizes its record buffer from the header's largest-record field before it reads a record,
// so a few bytes could make it allocate gigabytes. No record can be larger than the file.
void checkHeader(Bytes file) {
    constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
    constexpr std::size_t kPlaceableSize = 22;
    constexpr std::size_t kHeaderSize = 18;
    const std::size_t start =
        file.size() >= 4 && readLe(file, 0, 4) == kPlaceableKey ? kPlaceableSize : 0;
    if (file.size() < start + kHeaderSize) {
        throw DecodeError("the file ends too early");
    }
    if (start != 0) {
        checkPlaceableFrame(file);
    }
    const std::uint64_t largestRecord = std::uint64_t{readLe(file, start + 12, 4)} * 2;
    if (largestRecord > file.size() - start - kHeaderSize) {
        throw DecodeError("damaged WMF file (its header claims a record of " +
                          std::to_string(largestRecord) + " bytes in a file of " +
                          std::to_string(file.size()) + ")");
    }
}

}  // namespace

Bitmap decodeWmf(Bytes file) {
    checkHeader(file);
    // Made before the API, so that they outlive the device that may still write to it on close.
    MemoryStream stream;
    // libwmf reads through a non-const pointer but does not write.
    std::vector<unsigned char> copy(file.begin(), file.end());
    Api api = createApi();
    check(wmf_mem_open(api.get(), copy.data(), static_cast<long>(copy.size())));
    wmfD_Rect bbox{};
    check(wmf_scan(api.get(), 0, &bbox));
    unsigned int width = 0;
    unsigned int height = 0;
    check(wmf_display_size(api.get(), &width, &height, kDotsPerInch, kDotsPerInch));
    checkPictureSize(width, height);
    if (std::uint64_t{width} * height > kMaxDrawnPixels) {
        throw DecodeError("the metafile would be drawn at " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels; at most " +
                          std::to_string(kMaxDrawnPixels) + " pixels are drawn");
    }

    // The device hands its picture over as a PNG stream written to a memory stream: asked for a
    // bare gd image instead it would leave that image for us to free, which its library gives no
    // call for.
    wmf_gd_t* device = WMF_GD_GetData(api.get());
    if ((device->flags & WMF_GD_SUPPORTS_PNG) == 0) {
        throw DecodeError("this libwmf cannot draw into memory (no PNG support)");
    }
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_FILE;
    device->file = stream.file();
    device->bbox = pictureFrame(*api, bbox);
    device->width = width;
    device->height = height;
    check(wmf_play(api.get(), 0, &bbox));
    api.reset();  // closing the device writes the PNG stream
    const Bytes png = stream.finish();
    if (png.empty()) {
        throw DecodeError("the WMF file cannot be drawn");
    }
    Bitmap picture = decodePng(png);
    if (picture.width() != static_cast<int>(width) ||
        picture.height() != static_cast<int>(height)) {
        throw DecodeError("the WMF file cannot be drawn");
    }
    picture.setTransparent(false);
    return picture;
}

}  // namespace kamiro
