#pragma once
// Exception classes of the bitmap layer and the texts they carry. Every failure in Kamiro is an
// exception derived from kamiro::Error; handlers at the window's and the command line's boundary
// show what().

#include <stdexcept>
#include <string>

namespace kamiro {

namespace messages {
inline constexpr const char* kScanLineOutOfRange = "Scan line index out of range";
inline constexpr const char* kInvalidBitsPerPixel = "Invalid Bits Per Pixel value";
inline constexpr const char* kInvalidImageDimensions = "Invalid image dimensions";
inline constexpr const char* kUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* kFailedToAllocateDib = "Failed to allocate memory for GIF DIB";
inline constexpr const char* kImageHasNoDib = "Image has no DIB";
inline constexpr const char* kColorTableOverflow = "Color table overflow";
inline constexpr const char* kObjectTypeNotSupported = "Object type not supported for operation";
inline constexpr const char* kImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* kImageHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* kImageExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* kNoColorTable = "No global or local color table defined";
inline constexpr const char* kImageDimensionsExceed = "Image dimensions exceed 65535 pixels";
inline constexpr const char* kOutOfSystemResources = "Out of system resources";
inline constexpr const char* kOutOfMemory = "Out of memory";
}  // namespace messages

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A picture that cannot be built or read as asked.
class EInvalidGraphic : public Error {
  public:
    using Error::Error;
};

// The colour engine's own failures.
class EIndexedImageError : public EInvalidGraphic {
  public:
    using EInvalidGraphic::EInvalidGraphic;
};

// An operation on a bitmap that its state does not allow (a row outside the bitmap ...).
class EInvalidGraphicOperation : public Error {
  public:
    using Error::Error;
};

class EOutOfMemory : public Error {
  public:
    using Error::Error;
    EOutOfMemory() : Error(messages::kOutOfMemory) {}
};

class EOutOfResources : public Error {
  public:
    using Error::Error;
};

class EConvertError : public Error {
  public:
    using Error::Error;
};

// A file that cannot be created or written: "Cannot create file %s".
class EFCreateError : public Error {
  public:
    using Error::Error;
    static EFCreateError forFile(const std::string& fileName) {
        return EFCreateError("Cannot create file " + fileName);
    }
};

}  // namespace kamiro
