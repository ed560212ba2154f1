#pragma once
// "Fault these pages in on the other core": a helper thread asks the system, from the end back,
// for the pages of a fresh block to be mapped and zeroed before the caller's first writes, which
// go from the start on, reach them.
// The block's contents are never read or written, only its pages; the caller loses nothing but
// the time when the helper is late, cannot start, or the system cannot do it.

#include <cstddef>
#include <cstdint>
#include <thread>

namespace kamiro {

class Bitmap;

class PageWarmer {
  public:
    // Blocks smaller than this are not worth a thread.
    static constexpr std::size_t kMinBytes = std::size_t{4} << 20;

    PageWarmer() = default;
    // Starts on the block unless it is small, passes run on one thread (rowBandWorkers() == 1)
    // or no thread can be had. The block must outlive the warmer, or its finish().
    PageWarmer(std::uint8_t* block, std::size_t bytes);
    explicit PageWarmer(Bitmap& bitmap);
    // Stops the helper after its current step and waits for it.
    ~PageWarmer() { finish(); }
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

    // Whether a helper was started and has not been waited for.
    bool running() const { return thread_.joinable(); }
    // Stops the helper after its current step and waits for it; the block may go after this.
    void finish() noexcept;

  private:
    std::jthread thread_;
};

// The helper's work on the calling thread, for a caller that runs it on a thread of its own:
// every page of the block mapped as a first write would map it, not a byte changed; nothing
// where the system cannot.
void faultInPages(std::uint8_t* block, std::size_t bytes);

}  // namespace kamiro
