#pragma once
// Writing the file formats Kamiro saves: the 24-bit BMP and the truecolour PNG, byte for byte as
// laid out for them, and the smaller indexed PNG. Files are written to a temporary file in the same
// folder and renamed over the target only when complete.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/finish_rows.h"

namespace kamiro {

// IndexedPng: an indexed PNG with the same decoded pixels as the truecolour one, when the picture
// has at most 256 colours; the truecolour PNG when it has more.
enum class SaveFormat { Bmp, Png, IndexedPng };

// What is said when an indexed PNG was asked for and the truecolour one written.
inline constexpr const char* kTruecolourPngNote =
    "more than 256 colours; written as a truecolour PNG";

struct EncodedPng {
    std::vector<std::uint8_t> bytes;
    bool indexed = false;
};

std::vector<std::uint8_t> encodeBmp(const Bitmap& picture);
std::vector<std::uint8_t> encodePng(const Bitmap& picture);
EncodedPng encodeIndexedPng(const Bitmap& picture);

// A file's bytes in memory; asAsked is false only when an indexed PNG was asked for and the
// truecolour PNG made.
struct EncodedPicture {
    std::vector<std::uint8_t> bytes;
    bool asAsked = true;
};
// A picture still being finished is finished through finishRows as the writer reads it (see
// encoders.h); the indexed PNG, which counts the colours first, finishes it whole.
EncodedPicture encodePicture(const Bitmap& picture, SaveFormat format,
                             const FinishRowsThrough& finishRows = {});

// Raise EFCreateError "Cannot create file <path>: <the system's reason>" when the file cannot be
// created, written or put in place; an existing file at path is then left as it was and no
// temporary file remains. A replaced file's permission bits pass to the new one. An empty picture
// cannot be a PNG file: encodePng and writePngFile raise EInvalidGraphic "Invalid image dimensions"
// for it.
void writeBmpFile(const Bitmap& picture, const std::string& path);
void writePngFile(const Bitmap& picture, const std::string& path);
// False only when an indexed PNG was asked for and the truecolour PNG written.
bool writePictureFile(const Bitmap& picture, const std::string& path, SaveFormat format,
                      const FinishRowsThrough& finishRows = {});

}  // namespace kamiro
