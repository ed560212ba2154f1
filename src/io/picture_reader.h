#pragma once
// Reading pictures into 24-bit bitmaps.
//
// The decoder is chosen from the file's first bytes (PNG, JPEG, BMP, GIF, WMF, HEIF/AVIF, WebP,
// TIFF), whatever the name; a name ending in "PNG" (any case) whose content is none of these goes
// to the PNG reader, which says why it is not a PNG. JPEG, PNG, BMP and GIF are decoded in this
// process, within their own limits; the others in the bounded decoding worker
// (decoding_worker.h), whose crash, kill or limit is one more reason of the same LoadError.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/row_watcher.h"

namespace kamiro {

// A picture that cannot be read; what() names the file and the reason.
class LoadError : public Error {
  public:
    explicit LoadError(const std::string& what) : Error(ErrorKind::CannotRead, what) {}
};

// Pictures larger than this are refused before any pixel is allocated.
inline constexpr int kMaxPictureSide = 65535;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;
// The largest file a picture within those limits needs: eight bytes a pixel (16-bit RGBA stored
// without compression) and room for its headers. Larger files are refused before they are read.
inline constexpr std::uint64_t kMaxPictureFileBytes =
    8 * kMaxPicturePixels + (std::uint64_t{256} << 20);

// Process-wide settings of the decoding libraries (Qt's image allocation limit, up to our own
// limits). Called once at start-up, before any picture is read.
void setUpPictureReading();

// The file at path as a 24-bit bitmap; PNG files with single-colour transparency come back
// marked transparent. Never an empty picture: a path that is not a regular file, a file no
// decoder can read, a damaged or cut file and a picture over the limits above all raise
// LoadError, whose what() is "Cannot read "<path>": <reason>".
// A watcher, when given, is told of the rows as the decoder finishes them, where the decoder can
// say (JPEG files that need no turning); see row_watcher.h.
Bitmap loadPicture(const std::string& path, RowWatcher* watcher = nullptr);

// Told of what a picture that was read got wrong without being unreadable, one line each, in
// the words of LoadError: "\"<path>\": colour profile ignored (<reason>)". Called on the thread
// that read the picture, before loadPicture returns; reads from several threads may call it at
// once. Set once at start-up; without it the warnings are dropped.
using ReadWarningListener = std::function<void(const std::string& line)>;
void setReadWarningListener(ReadWarningListener listener);

// The same from bytes in memory; name plays the part it plays for a path.
Bitmap loadPictureFromMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                             RowWatcher* watcher = nullptr);

}  // namespace kamiro
