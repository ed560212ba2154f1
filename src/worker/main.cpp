// kamiro-decoder: decodes one picture for the readers of kamiro and kamiro-cli, bounded and
// confined (see io/worker_protocol.h for what it is given and what it answers). Not a program to
// run by hand.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "io/decode_warnings.h"
#include "io/decoders.h"
#include "io/picture_formats.h"
#include "io/worker_protocol.h"
#include "platform/errors.h"
#include "platform/sanitizer.h"
#include "worker/sandbox.h"

namespace kamiro::worker {

namespace {

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, off_t at = -1) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            at < 0 ? ::write(fd, data + done, size - done)
                   : ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Ends the worker after its answer, without running exit handlers (a sanitizer's leak check at
// exit needs calls the sandbox no longer allows).
[[noreturn]] void answer(const WorkerRecord& record) {
    const std::vector<std::uint8_t> bytes = encodeWorkerRecord(record);
    ::_exit(writeAll(workerfd::kReport, bytes.data(), bytes.size()) ? 0 : 1);
}

// The decoder's warnings go to the reader ahead of the picture they belong to.
void reportWarnings(const DecodeWarnings& warnings) {
    for (const std::string& text : warnings.texts()) {
        const std::vector<std::uint8_t> bytes =
            encodeWorkerRecord({WorkerRecordKind::kWarning, 0, 0, text});
        if (!writeAll(workerfd::kReport, bytes.data(), bytes.size())) {
            ::_exit(1);
        }
    }
}

// The declared size goes to the reader, which bounds this process by it and says go on.
void reportDeclaredSize(std::uint64_t width, std::uint64_t height) {
    const std::vector<std::uint8_t> bytes = encodeWorkerRecord({WorkerRecordKind::kSize,
                                                                static_cast<std::uint32_t>(width),
                                                                static_cast<std::uint32_t>(height),
                                                                {}});
    char go = 0;
    if (!writeAll(workerfd::kReport, bytes.data(), bytes.size()) ||
        ::read(workerfd::kGoOn, &go, 1) != 1) {
        ::_exit(1);
    }
}

// The file's bytes, mapped: the reader's sealed memory file.
std::span<const std::uint8_t> mappedFile() {
    struct stat info {};
    if (::fstat(workerfd::kFile, &info) != 0 || info.st_size <= 0) {
        return {};
    }
    void* map = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE,
                       workerfd::kFile, 0);
    if (map == MAP_FAILED) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(map), static_cast<std::size_t>(info.st_size)};
}

[[noreturn]] void decode() {
    const std::span<const std::uint8_t> file = mappedFile();
    const std::optional<BoundedDecoder> decoder = boundedDecoderByContent(file);
    if (!decoder) {
        answer({WorkerRecordKind::kRefused, 0, 0, "not a picture for this decoder"});
    }
    prepareBoundedDecoding(file);
    limitResources(kWorkerFixedBytes, decoder->readsFontFiles);
    if (!confine(decoder->readsFontFiles)) {
        answer({WorkerRecordKind::kRefused, 0, 0, "the decoder cannot shut itself in"});
    }
    setDeclaredSizeListener(reportDeclaredSize);
    const DecodeWarnings warnings;
    try {
        Bitmap picture = decoder->decode(file);
        if (picture.pixelFormat() != PixelFormat::pf24bit) {
            picture.setPixelFormat(PixelFormat::pf24bit);
        }
        if (::ftruncate(workerfd::kPixels, static_cast<off_t>(picture.byteSize())) != 0 ||
            !writeAll(workerfd::kPixels, picture.pixels(), picture.byteSize(), 0)) {
            throw EOutOfMemory();
        }
        reportWarnings(warnings);
        answer({WorkerRecordKind::kPicture,
                static_cast<std::uint32_t>(picture.width()),
                static_cast<std::uint32_t>(picture.height()),
                {}});
    } catch (const std::bad_alloc&) {
        answer({WorkerRecordKind::kOutOfMemory, 0, 0, {}});
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::OutOfMemory) {
            answer({WorkerRecordKind::kOutOfMemory, 0, 0, {}});
        } else {
            answer({WorkerRecordKind::kRefused, 0, 0, e.what()});
        }
    } catch (const std::exception& e) {
        answer({WorkerRecordKind::kRefused, 0, 0, e.what()});
    }
}

// The size the file's header states, for the batch planner: read as the decoder reads it,
// under the same bounds, and nothing decoded.
[[noreturn]] void readHeader() {
    const std::span<const std::uint8_t> file = mappedFile();
    const std::span<const std::uint8_t> head =
        file.first(std::min<std::size_t>(file.size(), kHeadBytes));
    const PictureFormat* format = formatByContent(head);
    if (format == nullptr || format->decoding == Decoding::InProcess) {
        answer({WorkerRecordKind::kRefused, 0, 0, "not a picture for this decoder"});
    }
    prepareBoundedDecoding(file);
    limitResources(kWorkerFixedBytes, false);
    if (!confine(false)) {
        answer({WorkerRecordKind::kRefused, 0, 0, "the decoder cannot shut itself in"});
    }
    try {
        const MemorySource source(file);
        const std::optional<PictureSize> size = statedSize(*format, source, head);
        if (!size) {
            answer({WorkerRecordKind::kRefused, 0, 0, "the header states no size"});
        }
        answer(headerSizeRecord(*size));
    } catch (const std::exception& e) {
        answer({WorkerRecordKind::kRefused, 0, 0, e.what()});
    }
}

// For the tests: confined as a worker is, tries what the sandbox must refuse and says which
// got through, and checks that its memory files are bounded. Exit status 0 when all is well.
[[noreturn]] void checkSandbox() {
    limitResources(kWorkerFixedBytes, false);
    rlimit files{};  // read before the filter, which refuses reading limits
    const bool filesBounded =
        ::getrlimit(RLIMIT_FSIZE, &files) == 0 && files.rlim_max <= kWorkerMaxFileBytes;
    if (!confine(false)) {
        std::fputs("the filter cannot be installed\n", stderr);
        ::_exit(2);
    }
    int through = 0;
    const auto refused = [&through](const char* what, long result) {
        if (result >= 0 || errno != EPERM) {
            std::fprintf(stderr, "%s was not refused\n", what);
            ++through;
        }
    };
    refused("openat", ::openat(AT_FDCWD, "/", O_RDONLY | O_CLOEXEC));
    refused("socket", ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!kSanitized) {  // the sanitizers' runtime needs writes to its own pipes
        refused("write to another descriptor", ::write(workerfd::kGoOn, "x", 1));
    }
    refused("fork", static_cast<long>(::fork()));
    if (!filesBounded) {
        std::fputs("memory files are not bounded\n", stderr);
        ++through;
    }
    // Without exit handlers: a sanitizer's leak check at exit needs calls the filter refuses.
    ::_exit(through == 0 ? 0 : 1);
}

}  // namespace

}  // namespace kamiro::worker

int main(int argc, char** argv) {
    // Descriptors the starting program let through by mistake are not the worker's.
    ::close_range(kamiro::workerfd::kGoOn + 1, ~0U, 0);
    const std::string_view mode = argc == 2 ? argv[1] : "";
    if (mode == "--decode") {
        kamiro::worker::decode();
    }
    if (mode == "--header") {
        kamiro::worker::readHeader();
    }
    if (mode == "--check-sandbox") {
        kamiro::worker::checkSandbox();
    }
    std::fputs(
        "kamiro-decoder decodes pictures for kamiro and kamiro-cli; it is not run by hand.\n",
        stderr);
    return 2;
}
