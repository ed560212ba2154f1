#pragma once
// The root of Kamiro's exceptions, with the bitmap layer's classes and the texts they carry. Every
// failure in Kamiro is an exception derived from kamiro::Error; handlers at the window's and the
// command line's boundary show what(), and the few that answer failures apart ask for its kind.

#include <stdexcept>
#include <string>

namespace kamiro {

namespace messages {
inline constexpr const char* kScanLineOutOfRange = "Scan line index out of range";
inline constexpr const char* kInvalidBitsPerPixel = "Invalid Bits Per Pixel value";
inline constexpr const char* kInvalidImageDimensions = "Invalid image dimensions";
inline constexpr const char* kUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* kFailedToAllocateDib = "Failed to allocate memory for GIF DIB";
inline constexpr const char* kColorTableOverflow = "Color table overflow";
inline constexpr const char* kImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* kImageHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* kImageExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* kNoColorTable = "No global or local color table defined";
inline constexpr const char* kImageDimensionsExceed = "Image dimensions exceed 65535 pixels";
inline constexpr const char* kOutOfMemory = "Out of memory";
}  // namespace messages

// What failed, for the handlers that answer some failures in their own way: the command line
// names the file only where the text does not, a reader turns a decoder's reason into its own
// text, a worker reports a lack of memory on a record of its own. Every other handler shows
// what(), whatever the kind.
enum class ErrorKind {
    Failure,             // no kind of its own; what() says it all
    InvalidGraphic,      // a picture that cannot be built or written as asked
    InvalidOperation,    // an operation a bitmap's state does not allow
    OutOfMemory,         // memory ran out; the text names no picture
    PictureOutOfMemory,  // memory ran out for a picture the text names, with its size
    CannotCreateFile,    // a file not to be created or written; the text names it
    CannotRead,          // a picture that cannot be read; the text names the file
    Decode,              // a decoder's refusal, the reason alone
    WorkerProtocol,      // a record no honest decoding worker writes
    Cancelled,           // a run stopped at its observer's request
};

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& what) : Error(ErrorKind::Failure, what) {}
    ErrorKind kind() const noexcept { return kind_; }

  protected:
    Error(ErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}

  private:
    ErrorKind kind_;
};

// A picture that cannot be built or read as asked.
class EInvalidGraphic : public Error {
  public:
    explicit EInvalidGraphic(const std::string& what) : Error(ErrorKind::InvalidGraphic, what) {}
};

// The colour engine's own failures.
class EIndexedImageError : public EInvalidGraphic {
  public:
    using EInvalidGraphic::EInvalidGraphic;
};

// An operation on a bitmap that its state does not allow (a row outside the bitmap ...).
class EInvalidGraphicOperation : public Error {
  public:
    explicit EInvalidGraphicOperation(const std::string& what)
        : Error(ErrorKind::InvalidOperation, what) {}
};

class EOutOfMemory : public Error {
  public:
    EOutOfMemory() : EOutOfMemory(messages::kOutOfMemory) {}
    explicit EOutOfMemory(const std::string& what) : Error(ErrorKind::OutOfMemory, what) {}

  protected:
    EOutOfMemory(ErrorKind kind, const std::string& what) : Error(kind, what) {}
};

// A file that cannot be created or written: "Cannot create file %s"; also a result file that is
// not to be written, with the reason in full.
class EFCreateError : public Error {
  public:
    explicit EFCreateError(const std::string& what) : Error(ErrorKind::CannotCreateFile, what) {}
    static EFCreateError forFile(const std::string& fileName) {
        return EFCreateError("Cannot create file " + fileName);
    }
};

}  // namespace kamiro
