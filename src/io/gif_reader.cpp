// GIF files through giflib: the first frame only, read record by record so that the frames after
// it are never decoded. Transparent pixels and the area the frame leaves untouched are white.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/decoders.h"

namespace kamiro {

namespace {

struct Source {
    Bytes bytes;
    std::size_t position = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)),
                                   source->bytes.size() - source->position);
    std::memcpy(out, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void fail(int error) {
    const char* text = GifErrorString(error);
    throw DecodeError(std::string("damaged GIF file (") +
                      (text != nullptr ? text : "unknown error") + ")");
}

// The transparent colour index of a graphic control extension, or -1.
int transparentIndexOf(const GifByteType* data) {
    GraphicsControlBlock gcb{};
    if (data == nullptr || data[0] != 4 || DGifExtensionToGCB(data[0], data + 1, &gcb) != GIF_OK) {
        return -1;
    }
    return gcb.TransparentColor;
}

// Reads an extension record; returns the transparent index it sets, or keeps the one before.
int skipExtension(GifFileType* gif, int transparent) {
    int code = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) {
        fail(gif->Error);
    }
    if (code == GRAPHICS_EXT_FUNC_CODE) {
        transparent = transparentIndexOf(data);
    }
    while (data != nullptr) {
        if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) {
            fail(gif->Error);
        }
    }
    return transparent;
}

// An LZW code is at least one bit and stands for at most 4096 pixels (the size of the code table),
// so a file cannot hold more frame pixels than this per byte. The screen around the frame needs
// no data at all; it is held to the same bound, so that a few bytes cannot claim a screen of
// hundreds of megapixels that every later step would then walk.
constexpr std::uint64_t kMaxPixelsPerByte = 8 * 4096;

// The frame's colour indices, row by row from the top, in the order the file stores them.
std::vector<GifPixelType> readIndices(GifFileType* gif) {
    const GifImageDesc& frame = gif->Image;
    const auto width = static_cast<std::size_t>(frame.Width);
    std::vector<GifPixelType> indices(width * static_cast<std::size_t>(frame.Height));
    auto readLine = [&](int y) {
        if (DGifGetLine(gif, indices.data() + width * static_cast<std::size_t>(y), frame.Width) ==
            GIF_ERROR) {
            fail(gif->Error);
        }
    };
    if (frame.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
                readLine(y);
            }
        }
    } else {
        for (int y = 0; y < frame.Height; ++y) {
            readLine(y);
        }
    }
    return indices;
}

Bitmap readFirstFrame(GifFileType* gif, int transparent, std::size_t fileSize) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        fail(gif->Error);
    }
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr) {
        throw DecodeError("damaged GIF file (no colour table)");
    }
    const std::uint64_t right = std::uint64_t(frame.Left) + std::uint64_t(frame.Width);
    const std::uint64_t bottom = std::uint64_t(frame.Top) + std::uint64_t(frame.Height);
    checkPictureSize(frame.Width, frame.Height);
    // The logical screen when it holds the frame; else grown to the frame's extent.
    const std::uint64_t width = std::max<std::uint64_t>(gif->SWidth, right);
    const std::uint64_t height = std::max<std::uint64_t>(gif->SHeight, bottom);
    checkPictureSize(width, height);
    if (width * height > kMaxPixelsPerByte * fileSize) {
        throw DecodeError("the file holds " + std::to_string(fileSize) +
                          " bytes, too few for its claimed size of " + std::to_string(width) +
                          " x " + std::to_string(height));
    }

    // The frame is decoded before the screen is made, so that a damaged file fails before a
    // screen far larger than its frame is allocated and painted white.
    const std::vector<GifPixelType> indices = readIndices(gif);
    Bitmap picture(static_cast<int>(width), static_cast<int>(height));
    const GifPixelType* in = indices.data();
    for (int y = 0; y < frame.Height; ++y) {
        std::uint8_t* out = picture.row(frame.Top + y) + 3 * static_cast<std::size_t>(frame.Left);
        for (int x = 0; x < frame.Width; ++x, ++in, out += 3) {
            const int index = *in;
            if (index == transparent) {
                continue;  // stays white
            }
            const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{};
            out[0] = c.Blue;
            out[1] = c.Green;
            out[2] = c.Red;
        }
    }
    return picture;
}

}  // namespace

Bitmap decodeGif(Bytes file) {
    Source source{file};
    int error = 0;
    GifFile gif(DGifOpen(&source, readFromMemory, &error));
    if (!gif) {
        fail(error);
    }
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            fail(gif->Error);
        }
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                return readFirstFrame(gif.get(), transparent, file.size());
            case EXTENSION_RECORD_TYPE:
                transparent = skipExtension(gif.get(), transparent);
                break;
            case TERMINATE_RECORD_TYPE:
                throw DecodeError("the GIF file holds no picture");
            default:
                break;
        }
    }
}

}  // namespace kamiro
