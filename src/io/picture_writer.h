#pragma once
// Writing the two file formats Kamiro saves: the 24-bit BMP and the truecolour PNG, byte for
// byte as laid out for them. Files are written to a temporary file in the same folder and
// renamed over the target only when complete.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro {

enum class SaveFormat { Bmp, Png };

std::vector<std::uint8_t> encodeBmp(const Bitmap& picture);
std::vector<std::uint8_t> encodePng(const Bitmap& picture);

// Raise EFCreateError "Cannot create file <path>: <the system's reason>" when the file cannot be
// created, written or put in place; an existing file at path is then left as it was and no
// temporary file remains. A replaced file's permission bits pass to the new one. An empty picture cannot be a PNG file:
// encodePng and writePngFile raise EInvalidGraphic "Invalid image dimensions" for it.
void writeBmpFile(const Bitmap& picture, const std::string& path);
void writePngFile(const Bitmap& picture, const std::string& path);
void writePictureFile(const Bitmap& picture, const std::string& path, SaveFormat format);

}  // namespace kamiro
