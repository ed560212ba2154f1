#include "page_warmer.h"

#include <new>
#include <system_error>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "bitmap.h"
#include "row_bands.h"

namespace kamiro {

namespace {

// One large page per step: the helper notices a stop soon.
constexpr std::size_t kStep = std::size_t{2} << 20;

#if defined(MADV_POPULATE_WRITE)
constexpr bool kCanWarm = true;
#else
constexpr bool kCanWarm = false;
#endif

// Maps the pages writable as a first write would, without touching their bytes; false where the
// system cannot (before Linux 5.14).
bool populate(std::uint8_t* begin, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    // madvise wants a page-aligned start; the bytes before begin in its page stay as they are,
    // since nothing is written.
    constexpr std::uintptr_t kPage = 4096;
    const auto address = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t start = address & ~(kPage - 1);
    return ::madvise(reinterpret_cast<void*>(start), bytes + (address - start),
                     MADV_POPULATE_WRITE) == 0;
#else
    (void)begin;
    (void)bytes;
    return false;
#endif
}

// From the block's end towards its start: a writer going the other way meets the helper once
// instead of racing it for the same pages, each zeroing a page that one of them then drops.
void warm(const std::stop_token& stop, std::uint8_t* block, std::size_t bytes) {
    for (std::size_t end = bytes; end > 0 && !stop.stop_requested();) {
        const std::size_t begin = (end - 1) / kStep * kStep;  // steps on the large pages
        if (!populate(block + begin, end - begin)) {
            return;
        }
        end = begin;
    }
}

}  // namespace

void faultInPages(std::uint8_t* block, std::size_t bytes) {
    if (block != nullptr) {
        warm(std::stop_token{}, block, bytes);
    }
}

PageWarmer::PageWarmer(std::uint8_t* block, std::size_t bytes) {
    if (!kCanWarm || block == nullptr || bytes < kMinBytes || rowBandWorkers() < 2) {
        return;
    }
    // Without a thread (memory, process limits) the writer faults its own pages, as it would.
    try {
        thread_ = std::jthread(warm, block, bytes);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

PageWarmer::PageWarmer(Bitmap& bitmap) : PageWarmer(bitmap.pixels(), bitmap.byteSize()) {}

void PageWarmer::finish() noexcept {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

}  // namespace kamiro
