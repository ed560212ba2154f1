// The reader's side of the decoding worker's protocol, fed what a subverted worker might say:
// the first byte sets how the report pipe's bytes arrive (in pieces of 1 to 256 bytes); the
// records go through WorkerReport, each picture record is read back from a memory file holding
// the rest of the input, and each header size becomes the planner's size. A broken answer must
// end in WorkerProtocolError, nothing else.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "io/worker_protocol.h"

namespace {

void readPicture(std::span<const std::uint8_t> pixels, const kamiro::WorkerRecord& record) {
    const int fd = ::memfd_create("fuzz-pixels", MFD_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::write(fd, pixels.data(), pixels.size()) == static_cast<ssize_t>(pixels.size())) {
        try {
            const kamiro::Bitmap picture =
                kamiro::readWorkerPicture(fd, record.width, record.height);
            if (picture.width() != static_cast<int>(record.width) ||
                picture.height() != static_cast<int>(record.height)) {
                __builtin_trap();
            }
        } catch (const kamiro::WorkerProtocolError&) {
        }
    }
    ::close(fd);
}

// The planner counts width x height pixels of runBytesPerPixel each: all must be positive and
// bounded.
void checkHeaderSize(const kamiro::WorkerRecord& record) {
    const kamiro::PictureSize size = kamiro::statedHeaderSize(record);
    if (size.width <= 0 || size.height <= 0 || !(size.runBytesPerPixel >= 0.0) ||
        size.runBytesPerPixel > kamiro::kMaxRunBytesPerPixelHundredths / 100.0) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    kamiro::WorkerReport report;
    try {
        for (std::size_t at = 0; at < input.size(); at += piece) {
            report.append(input.subspan(at, std::min(piece, input.size() - at)));
            while (const auto record = report.next()) {
                if (record->kind == kamiro::WorkerRecordKind::kPicture) {
                    readPicture(input.subspan(std::min(input.size(), at + piece)), *record);
                }
                if (record->kind == kamiro::WorkerRecordKind::kHeaderSize) {
                    checkHeaderSize(*record);
                }
            }
        }
    } catch (const kamiro::WorkerProtocolError&) {
        // A broken answer, refused.
    }
    return 0;
}
