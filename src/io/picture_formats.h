#pragma once
// The picture formats Kamiro reads, in one table: how each is told by its first bytes, its
// decoder, how its size is read from its header without decoding a pixel, and the memory a run of
// one of its pictures takes at its peak. The reader picks decoders from it and the batch planner
// its estimates, so the two always agree on what a file is.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/decoders.h"
#include "io/picture_size.h"

namespace kamiro {

// Random access to a file's bytes, for header readers that seek (a TIFF's directory or a HEIF's
// boxes may sit anywhere in the file).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Up to out.size() bytes from offset; fewer at the end of the file, none past it.
    virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
    // The whole file when it is in memory already, else empty.
    virtual Bytes mapped() const { return {}; }
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(Bytes bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    Bytes mapped() const override { return bytes_; }

  private:
    Bytes bytes_;
};

// The bytes of an open file descriptor, read with pread; the descriptor stays the caller's.
class FileSource final : public ByteSource {
  public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

  private:
    int fd_;
    std::uint64_t size_;
};

// Where a format's decoder runs: here, where its own limits bound it, or in the decoding worker
// (which lets the metafile decoder open the font files it draws with).
enum class Decoding { InProcess, InWorker, InWorkerWithFonts };

struct PictureFormat {
    const char* name;
    // Whether the file's first bytes (at least the first 12 when the file has them) are this
    // format's signature.
    bool (*matches)(Bytes head);
    Bitmap (*decode)(Bytes file);
    // The size the header states; head is the start of file (its first kHeadBytes or all of
    // it). nullopt when the header cannot be read; none for a format that states no size before
    // drawing.
    std::optional<PictureSize> (*headerSize)(const ByteSource& file, Bytes head);
    // The peak memory of a whole run (decoding, posterizing, saving) a pixel of the header's
    // size, as measured on large pictures of the format.
    double runBytesPerPixel;
    Decoding decoding;
    // A decoder that tells a watcher of each row as it finishes it, when the format has one.
    Bitmap (*decodeWatched)(Bytes file, RowWatcher* watcher) = nullptr;
};

// The format whose signature starts bytes, or none.
const PictureFormat* formatByContent(Bytes bytes);

// The headers that state a size sit near the start; a JPEG's follows its EXIF block, which takes
// at most 64 KB. (A JPEG with more before its size is estimated from its file size.) TIFF and
// HEIF headers are read where they lie, through the file itself.
inline constexpr std::uint64_t kHeadBytes = std::uint64_t{80} << 10;

// The first kHeadBytes of file, or all of it.
std::vector<std::uint8_t> headOf(const ByteSource& file);

// The size format's header states in file (whose start is head), in this process, with the
// memory a pixel of its run at least the format's figure.
std::optional<PictureSize> statedSize(const PictureFormat& format, const ByteSource& file,
                                      Bytes head);

// Header size readers of the formats whose decoders live in their own files.
std::optional<PictureSize> jpegHeaderSize(Bytes head);
std::optional<PictureSize> bmpHeaderSize(Bytes head);
std::optional<PictureSize> webpHeaderSize(Bytes head);
std::optional<PictureSize> tiffHeaderSize(const ByteSource& file);
std::optional<PictureSize> heifHeaderSize(const ByteSource& file);

}  // namespace kamiro
