/*
 * Carries a decoder worker's answers as records, a fixed head followed by an optional reason, and
 * reads its finished pixels back from a file. encodeWorkerRecord builds the bytes; on the
 * receiving side WorkerReport gathers them through append, and next takes off one whole record at
 * a time after checking its fields. Pixels travel apart from the records: readWorkerPicture takes
 * them from a descriptor once the size is known. Input that breaks a rule throws
 * WorkerProtocolError.
 */
#include "io/worker_protocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "io/picture_reader.h"

namespace kamiro {

namespace {

constexpr std::size_t kHeadBytes = sizeof(WorkerRecordHead);
constexpr std::size_t kMaxPendingBytes = std::size_t{64} << 10;

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32.
bool withinLimits(std::uint32_t width, std::uint32_t height) {
    return width > 0 && height > 0 && width <= static_cast<std::uint32_t>(kMaxPictureSide) &&
           height <= static_cast<std::uint32_t>(kMaxPictureSide) &&
           std::uint64_t{width} * height <= kMaxPicturePixels;
}

// A header may state any size a planner can count (the run refuses those over the limits).
bool statable(std::uint32_t width, std::uint32_t height) {
    // 0x7FFFFFFF is the largest int, so statedHeaderSize can cast both sides without loss.
    return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
}

bool sizeFits(WorkerRecordKind kind, std::uint32_t width, std::uint32_t height) {
    switch (kind) {
        case WorkerRecordKind::kSize:
        case WorkerRecordKind::kPicture:
            return withinLimits(width, height);
        case WorkerRecordKind::kHeaderSize:
            return statable(width, height);
        case WorkerRecordKind::kRefused:
        case WorkerRecordKind::kOutOfMemory:
        case WorkerRecordKind::kWarning:
            return width == 0 && height == 0;
    }
    return false;
}

// Printable ASCII only: the reason ends up on a terminal, where control bytes could do harm.
bool printable(std::uint8_t c) {
    return c >= 0x20 && c < 0x7F;
}

bool printable(std::span<const std::uint8_t> text) {
    return std::all_of(text.begin(), text.end(), [](std::uint8_t c) { return printable(c); });
}

void check(bool condition, const char* what) {
    if (!condition) {
        throw WorkerProtocolError(what);
    }
}

}  // namespace

// The head is copied as it lies in memory, so both ends need the same struct layout. next()
// refuses a reason on any kind but kRefused and kWarning, and a nonzero memory figure on any but
// kHeaderSize.
std::vector<std::uint8_t> encodeWorkerRecord(const WorkerRecord& record) {
    WorkerRecordHead head;
    head.kind = static_cast<std::uint32_t>(record.kind);
    head.width = record.width;
    head.height = record.height;
    head.runBytesPerPixelHundredths = record.runBytesPerPixelHundredths;
    // Library messages end in a line break or carry other bytes a terminal should not see.
    std::string reason = record.reason.substr(0, kMaxWorkerReason);
    // Trimming comes before the replacement, which would turn a final line break into a question
    // mark: "bad\tfile \n" becomes "bad?file".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) {
        reason.pop_back();
    }
    std::replace_if(
        reason.begin(), reason.end(),
        [](char c) { return !printable(static_cast<std::uint8_t>(c)); }, '?');
    head.reasonBytes = static_cast<std::uint32_t>(reason.size());
    std::vector<std::uint8_t> bytes(kHeadBytes + reason.size());
    std::memcpy(bytes.data(), &head, kHeadBytes);
    std::memcpy(bytes.data() + kHeadBytes, reason.data(), reason.size());
    return bytes;
}

PictureSize statedHeaderSize(const WorkerRecord& record) {
    return {static_cast<int>(record.width), static_cast<int>(record.height),
            record.runBytesPerPixelHundredths / 100.0};
}

WorkerRecord headerSizeRecord(const PictureSize& size) {
    // Rounded to hundredths and held to the range next() accepts: 3.456 is sent as 346 and read
    // back as 3.46.
    const double hundredths = std::clamp(std::round(size.runBytesPerPixel * 100), 0.0,
                                         double{kMaxRunBytesPerPixelHundredths});
    return {WorkerRecordKind::kHeaderSize,
            static_cast<std::uint32_t>(size.width),
            static_cast<std::uint32_t>(size.height),
            {},
            static_cast<std::uint32_t>(hundredths)};
}

// Only bytes not yet taken by next() count towards the limit, and the check comes before the
// insert, so the buffer never outgrows it.
void WorkerReport::append(std::span<const std::uint8_t> bytes) {
    // An honest worker writes two records at most; more than a pipe's worth is a runaway.
    check(pending_.size() + bytes.size() <= kMaxPendingBytes, "the decoder says too much");
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

// An empty result means more bytes are needed and leaves those held in place. One append may bring
// several records, so call this until it returns nothing.
std::optional<WorkerRecord> WorkerReport::next() {
    if (pending_.size() < kHeadBytes) {
        return std::nullopt;
    }
    WorkerRecordHead head;
    std::memcpy(&head, pending_.data(), kHeadBytes);
    check(head.magic == WorkerRecordHead::kMagic, "the decoder's answer is not a record");
    // Checked before the cast. A new kind must be numbered within this range, or the range
    // widened, and sizeFits must handle it.
    check(head.kind >= static_cast<std::uint32_t>(WorkerRecordKind::kSize) &&
              head.kind <= static_cast<std::uint32_t>(WorkerRecordKind::kWarning),
          "the decoder's record is of no known kind");
    const auto kind = static_cast<WorkerRecordKind>(head.kind);
    check(sizeFits(kind, head.width, head.height),
          "the decoder's record gives a size out of bounds");
    check(kind == WorkerRecordKind::kHeaderSize
              ? head.runBytesPerPixelHundredths <= kMaxRunBytesPerPixelHundredths
              : head.runBytesPerPixelHundredths == 0,
          "the decoder's record gives a memory a pixel out of bounds");
    const bool hasText = kind == WorkerRecordKind::kRefused || kind == WorkerRecordKind::kWarning;
    // Checked before waiting for the text, or a huge claimed length would keep next() waiting for
    // bytes that never come.
    check(hasText ? head.reasonBytes <= kMaxWorkerReason : head.reasonBytes == 0,
          "the decoder's record gives a reason of a wrong length");
    if (pending_.size() < kHeadBytes + head.reasonBytes) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> reason(pending_.data() + kHeadBytes, head.reasonBytes);
    check(printable(reason), "the decoder's reason is not plain text");
    WorkerRecord record{kind, head.width, head.height, std::string(reason.begin(), reason.end()),
                        head.runBytesPerPixelHundredths};
    // The reason was copied into record first, since its span points into the bytes erased here.
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(kHeadBytes + head.reasonBytes));
    return record;
}

// The width is narrowed to int for rowStride, so the caller must have bounded it.
std::uint64_t workerFileBytes(std::uint64_t width, std::uint64_t height) {
    return std::uint64_t{rowStride(static_cast<int>(width), PixelFormat::pf24bit)} * height +
           kWorkerFixedBytes;
}

// Reads the VmSize line of the process's status, with pid 0 meaning the calling process. The
// result is 0 when the status cannot be opened or has no such line.
std::uint64_t heldAddressSpace(int pid) {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status")
                                  : "/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            std::uint64_t kib = 0;
            status >> kib;
            // The kernel states kibibytes: 2048 becomes 2097152 bytes.
            return kib << 10;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

Bitmap readWorkerPicture(int fd, std::uint32_t width, std::uint32_t height) {
    check(withinLimits(width, height), "the decoder's picture size is out of bounds");
    const std::uint64_t expected =
        std::uint64_t{rowStride(static_cast<int>(width), PixelFormat::pf24bit)} * height;
    struct stat info {};
    // Only a regular file of exactly the expected length passes, and this is settled before the
    // bitmap is allocated.
    check(::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::uint64_t>(info.st_size) == expected,
          "the decoder's pixels do not fill its picture");
    Bitmap picture = Bitmap::unfilled(static_cast<int>(width), static_cast<int>(height));
    // The loop below writes expected bytes, so the bitmap must hold just as many.
    check(picture.byteSize() == expected, "the decoder's pixels do not fill its picture");
    std::size_t done = 0;
    while (done < expected) {
        // pread takes its own offset, so the position the descriptor was left at does not matter;
        // a short read just advances done.
        const ssize_t n =
            ::pread(fd, picture.pixels() + done, expected - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended early, perhaps shortened since fstat; without this check the
        // loop would never finish.
        check(n > 0, "the decoder's pixels cannot be read back");
        done += static_cast<std::size_t>(n);
    }
    return picture;
}

}  // namespace kamiro
