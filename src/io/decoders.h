#pragma once
// The decoders behind loadPicture. Each takes the file's bytes and returns a 24-bit bitmap, or
// raises DecodeError with the reason alone; the reader adds the file's name.

#include <cstdint>
#include <span>
#include <stdexcept>

#include "platform/bitmap.h"
#include "platform/row_watcher.h"

namespace kamiro {

class DecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raises DecodeError when a picture of this size is over the limits of picture_reader.h. Every
// decoder calls it before it allocates pixels.
void checkPictureSize(std::uint64_t width, std::uint64_t height);

using Bytes = std::span<const std::uint8_t>;

Bitmap decodePng(Bytes file);
// A watcher, when given, is told of each row as it is decoded (files that are turned upright
// after decoding are not watched).
Bitmap decodeJpeg(Bytes file, RowWatcher* watcher = nullptr);
Bitmap decodeBmp(Bytes file);
Bitmap decodeGif(Bytes file);
Bitmap decodeWmf(Bytes file);
Bitmap decodeHeif(Bytes file);  // HEIC and AVIF
Bitmap decodeWebp(Bytes file);
Bitmap decodeTiff(Bytes file);

}  // namespace kamiro
