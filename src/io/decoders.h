#pragma once
// The decoders behind loadPicture. Each takes the file's bytes and returns a 24-bit bitmap, or
// raises DecodeError with the reason alone; the reader adds the file's name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/row_watcher.h"

namespace kamiro {

class DecodeError : public Error {
  public:
    explicit DecodeError(const std::string& reason) : Error(ErrorKind::Decode, reason) {}
};

// Raises DecodeError when a picture of this size is over the limits of picture_reader.h. Every
// decoder calls it before it allocates pixels.
void checkPictureSize(std::uint64_t width, std::uint64_t height);

using Bytes = std::span<const std::uint8_t>;
using Decoder = Bitmap (*)(Bytes);

// Told of the first size checkPictureSize passes in this process: the size the header of the
// file being decoded declares. The decoding worker reports it and waits to be bounded by it.
using DeclaredSizeListener = void (*)(std::uint64_t width, std::uint64_t height);
void setDeclaredSizeListener(DeclaredSizeListener listener);

// A decoder that cannot bound its own memory or time, so runs in the decoding worker (HEIF/AVIF,
// WebP, TIFF, WMF). WMF's reads font files as it draws.
struct BoundedDecoder {
    Decoder decode;
    bool readsFontFiles;
};
// The one the first bytes call for, or none.
std::optional<BoundedDecoder> boundedDecoderByContent(Bytes file);
// What those decoders set up once per process, reading files (plugins, font lists): done ahead,
// before the worker gives up opening files.
void prepareBoundedDecoding(Bytes file);
void initialiseHeif();

// loadPictureFromMemory with every decoder in this process, worker or not: for the worker itself
// and for the fuzz targets, which follow the decoders' own code.
Bitmap loadPictureInThisProcess(Bytes file, const std::string& name);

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
