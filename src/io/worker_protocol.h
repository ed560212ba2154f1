#pragma once
// What the decoding worker (kamiro-decoder) and the reader that starts it say to each other.
//
// The worker is started with the file's bytes on descriptor 0, an empty memory file for the
// pixels on 1, its standard error on 2, the report pipe to the reader on 3 and the reader's
// "go on" pipe on 4. Asked to decode, it reports the size the file's header declares (kSize)
// and waits for one byte on 4, while the reader bounds its memory and time from that size; then
// it decodes, writes the picture's rows (Bitmap layout: rows of rowStride(width) bytes, top row
// first) into the memory file and reports the picture (kPicture), a refusal (kRefused, followed
// by its reason) or a lack of memory (kOutOfMemory). Asked for the header alone (for planning a
// batch), it reports the size the header states and the memory a pixel of it takes
// (kHeaderSize), or a refusal, and decodes nothing.
//
// Everything the worker says is untrusted: it decodes hostile files and may be subverted by one.
// The reader takes its records through WorkerReport, which refuses anything malformed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/picture_reader.h"
#include "io/picture_size.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/sanitizer.h"

namespace kamiro {

namespace workerfd {
inline constexpr int kFile = 0;
inline constexpr int kPixels = 1;
inline constexpr int kErrors = 2;
inline constexpr int kReport = 3;
inline constexpr int kGoOn = 4;
// The one memory file a decoder may make for itself once confined (libheif's listing of a HEIF
// file's boxes is written to one).
inline constexpr int kScratch = 5;
}  // namespace workerfd

enum class WorkerRecordKind : std::uint32_t {
    kSize = 1,
    kPicture = 2,
    kRefused = 3,
    kOutOfMemory = 4,
    kHeaderSize = 5,
    kWarning = 6,
};

// One record as it travels, in the machine's byte order (both ends are the same program).
struct WorkerRecordHead {
    std::uint32_t magic = kMagic;
    std::uint32_t kind = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t reasonBytes = 0;  // only kRefused and kWarning: the text's bytes follow the head
    std::uint32_t runBytesPerPixelHundredths = 0;  // only kHeaderSize

    static constexpr std::uint32_t kMagic = 0x444D414B;  // "KAMD"
};

// The worker's bounds. Its memory: what it holds when it reports the declared size, plus
// kWorkerBytesPerPixel for each declared pixel and kWorkerFixedBytes; before that (while headers
// are parsed), what it holds after mapping the file plus kWorkerFixedBytes. Its time, wall clock
// and processor alike, from its start: kWorkerSeconds plus kWorkerSecondsPerMegapixel for each
// declared million pixels. Until it declares a size it may take kWorkerHeaderSeconds of
// processor time: headers of real files are read in milliseconds, and libheif's reading of a
// file of thousands of pictures grows with their square. Sanitized builds run several times
// slower and cannot bound address space.
inline constexpr std::uint64_t kWorkerBytesPerPixel = 16;
inline constexpr std::uint64_t kWorkerFixedBytes = std::uint64_t{256} << 20;
inline constexpr bool kWorkerSanitized = kSanitized;
inline constexpr double kWorkerHeaderSeconds = kWorkerSanitized ? 20.0 : 1.0;
inline constexpr double kWorkerSeconds = kWorkerSanitized ? 40.0 : 10.0;
inline constexpr double kWorkerSecondsPerMegapixel = kWorkerSanitized ? 0.4 : 0.1;

// The address space process pid holds now (0: this process), from /proc; 0 when it cannot be
// told.
std::uint64_t heldAddressSpace(int pid);

// The longest reason a worker may give; a longer one is a broken answer.
inline constexpr std::uint32_t kMaxWorkerReason = 1024;

// The most processor time a worker can be given: that of the largest picture that can be read.
inline constexpr double kWorkerMaxSeconds =
    kWorkerSeconds + kWorkerSecondsPerMegapixel * static_cast<double>(kMaxPicturePixels) / 1e6;

// The most bytes the worker may write to a memory file (the pixels, its own): the rows of a
// picture of width x height pixels (within the limits) and kWorkerFixedBytes; before a size is
// declared, those of the largest picture that can be read. Memory files are memory the
// address-space limit misses.
std::uint64_t workerFileBytes(std::uint64_t width, std::uint64_t height);
inline constexpr std::uint64_t kWorkerMaxFileBytes =
    3 * kMaxPicturePixels + 4 * std::uint64_t{kMaxPictureSide} + kWorkerFixedBytes;

// The most memory a pixel a header may say a run takes, in hundredths of a byte.
inline constexpr std::uint32_t kMaxRunBytesPerPixelHundredths = 100 * 100;

struct WorkerRecord {
    WorkerRecordKind kind{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string reason;
    std::uint32_t runBytesPerPixelHundredths = 0;
};

// A record's bytes, for the worker.
std::vector<std::uint8_t> encodeWorkerRecord(const WorkerRecord& record);

// The size and memory a pixel a kHeaderSize record states, for the batch planner.
PictureSize statedHeaderSize(const WorkerRecord& record);
// The record the worker answers a header's size with.
WorkerRecord headerSizeRecord(const PictureSize& size);

// The reader's side: bytes from the report pipe in, whole checked records out.
class WorkerReport {
  public:
    void append(std::span<const std::uint8_t> bytes);
    // The next whole record; nullopt while it is incomplete. Raises WorkerProtocolError on a
    // record no honest worker writes (wrong magic or kind, a size over the picture limits, a
    // reason too long or not printable).
    std::optional<WorkerRecord> next();
    // Whether bytes are left that make no whole record.
    bool hasPartialRecord() const { return !pending_.empty(); }

  private:
    std::vector<std::uint8_t> pending_;
};

class WorkerProtocolError : public Error {
  public:
    explicit WorkerProtocolError(const std::string& what)
        : Error(ErrorKind::WorkerProtocol, what) {}
};

// The picture the worker left in the memory file fd, for a kPicture record of that size: the
// file must hold exactly the rows of that size, else WorkerProtocolError.
Bitmap readWorkerPicture(int fd, std::uint32_t width, std::uint32_t height);

}  // namespace kamiro
