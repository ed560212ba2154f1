#include "idat_stream.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr std::size_t kIdatSize = 65535;
constexpr int kLevel = 7;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
// Rows travel to the deflate thread in blocks of about this size, a few blocks at a time: enough
// to keep it busy while the next block is filtered, small enough to stay in the cache.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
constexpr int kBlocksInFlight = 3;

struct RowBlock {
    std::vector<std::uint8_t> bytes;
    int rows = 0;
    bool last = false;
};

// What the two threads hand each other, under one lock.
struct Handoff {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<RowBlock> filled;                   // to deflate, in row order
    std::vector<RowBlock> empty;                   // back to be filled again
    std::deque<std::vector<std::uint8_t>> chunks;  // to write, in stream order
    std::vector<std::vector<std::uint8_t>> spareChunks;
    bool stop = false;  // the calling thread gave up
    bool finished = false;
    std::exception_ptr failure;
};

class Deflater {
  public:
    Deflater(Handoff& handoff, std::size_t rowBytes) : handoff_(handoff), rowBytes_(rowBytes) {
        if (deflateInit2(&z_, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            throw EOutOfMemory();
        }
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The deflate thread's work: every block, row by row, until the last or a stop.
    void run() {
        try {
            out_.resize(kIdatSize);
            resetOutput();
            RowBlock block;
            while (nextBlock(block)) {
                for (int r = 0; r < block.rows; ++r) {
                    feed({block.bytes.data() + r * rowBytes_, rowBytes_},
                         block.last && r == block.rows - 1);
                }
                const bool last = block.last;
                giveBack(std::move(block));
                if (last) {
                    break;
                }
            }
        } catch (...) {
            std::lock_guard guard(handoff_.lock);
            handoff_.failure = std::current_exception();
        }
        std::lock_guard guard(handoff_.lock);
        handoff_.finished = true;
        handoff_.changed.notify_all();
    }

  private:
    bool nextBlock(RowBlock& block) {
        std::unique_lock guard(handoff_.lock);
        handoff_.changed.wait(guard, [&] { return handoff_.stop || !handoff_.filled.empty(); });
        if (handoff_.stop) {
            return false;
        }
        block = std::move(handoff_.filled.front());
        handoff_.filled.pop_front();
        return true;
    }

    void giveBack(RowBlock&& block) {
        std::lock_guard guard(handoff_.lock);
        handoff_.empty.push_back(std::move(block));
        handoff_.changed.notify_all();
    }

    // As on one thread: deflate until the row is taken in (or the stream ends), a full output
    // buffer becoming a chunk each time.
    void feed(std::span<const std::uint8_t> bytes, bool last) {
        z_.next_in = const_cast<Bytef*>(bytes.data());
        z_.avail_in = static_cast<uInt>(bytes.size());
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            const int status = deflate(&z_, flush);
            if (status == Z_STREAM_ERROR) {
                throw EInvalidGraphic("PNG compression failed");
            }
            if (z_.avail_out == 0) {
                handOverChunk(kIdatSize);
            }
            if (last ? status == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) {
                break;
            }
        }
        if (last && z_.avail_out != kIdatSize) {
            handOverChunk(kIdatSize - z_.avail_out);
        }
    }

    void handOverChunk(std::size_t size) {
        out_.resize(size);
        std::lock_guard guard(handoff_.lock);
        handoff_.chunks.push_back(std::move(out_));
        if (handoff_.spareChunks.empty()) {
            out_ = std::vector<std::uint8_t>(kIdatSize);
        } else {
            out_ = std::move(handoff_.spareChunks.back());
            handoff_.spareChunks.pop_back();
            out_.resize(kIdatSize);
        }
        resetOutput();
        handoff_.changed.notify_all();
    }

    void resetOutput() {
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
    }

    Handoff& handoff_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> out_;
    z_stream z_{};
};

// The calling thread's side: fills blocks, writes chunks, and waits only when it has neither to
// do.
class Feeder {
  public:
    Feeder(Handoff& handoff, std::size_t rowBytes, int rowCount,
           const std::function<void(std::span<const std::uint8_t>)>& writeChunk)
        : handoff_(handoff), writeChunk_(writeChunk) {
        const std::size_t rowsPerBlock =
            std::clamp<std::size_t>(kBlockBytes / rowBytes, 1, static_cast<std::size_t>(rowCount));
        for (int k = 0; k < kBlocksInFlight; ++k) {
            RowBlock block;
            block.bytes.resize(rowsPerBlock * rowBytes);
            handoff_.empty.push_back(std::move(block));
        }
    }

    // A block to fill, writing chunks while none is free.
    RowBlock takeEmpty() {
        std::unique_lock guard(handoff_.lock);
        for (;;) {
            writeWaitingChunks(guard);
            if (!handoff_.empty.empty()) {
                RowBlock block = std::move(handoff_.empty.back());
                handoff_.empty.pop_back();
                block.rows = 0;
                return block;
            }
            throwIfFailed();
            handoff_.changed.wait(guard, [&] {
                return !handoff_.empty.empty() || !handoff_.chunks.empty() || handoff_.failure;
            });
        }
    }

    void submit(RowBlock&& block) {
        std::lock_guard guard(handoff_.lock);
        handoff_.filled.push_back(std::move(block));
        handoff_.changed.notify_all();
    }

    // Every chunk up to the end of the stream.
    void drain() {
        std::unique_lock guard(handoff_.lock);
        for (;;) {
            writeWaitingChunks(guard);
            throwIfFailed();
            if (handoff_.finished) {
                return;
            }
            handoff_.changed.wait(guard, [&] {
                return handoff_.finished || !handoff_.chunks.empty() || handoff_.failure;
            });
        }
    }

  private:
    // Writes outside the lock, so deflate goes on meanwhile.
    void writeWaitingChunks(std::unique_lock<std::mutex>& guard) {
        while (!handoff_.chunks.empty()) {
            std::vector<std::uint8_t> chunk = std::move(handoff_.chunks.front());
            handoff_.chunks.pop_front();
            guard.unlock();
            writeChunk_(chunk);
            guard.lock();
            handoff_.spareChunks.push_back(std::move(chunk));
        }
    }

    void throwIfFailed() {
        if (handoff_.failure) {
            std::rethrow_exception(handoff_.failure);
        }
    }

    Handoff& handoff_;
    const std::function<void(std::span<const std::uint8_t>)>& writeChunk_;
};

// Joins the deflate thread on every way out; a caller that leaves early stops it first.
class DeflateThread {
  public:
    DeflateThread(Handoff& handoff, Deflater& deflater)
        : handoff_(handoff), thread_([&deflater] { deflater.run(); }) {}
    ~DeflateThread() {
        {
            std::lock_guard guard(handoff_.lock);
            handoff_.stop = true;
            handoff_.changed.notify_all();
        }
        thread_.join();
    }
    DeflateThread(const DeflateThread&) = delete;
    DeflateThread& operator=(const DeflateThread&) = delete;

  private:
    Handoff& handoff_;
    std::thread thread_;
};

}  // namespace

void deflateRowsIntoChunks(int rowCount, std::size_t rowBytes,
                           const std::function<void(int y, std::uint8_t* out)>& makeRow,
                           const std::function<void(std::span<const std::uint8_t>)>& writeChunk) {
    if (rowCount <= 0 || rowBytes == 0) {
        return;
    }
    Handoff handoff;
    Deflater deflater(handoff, rowBytes);
    Feeder feeder(handoff, rowBytes, rowCount, writeChunk);
    DeflateThread thread(handoff, deflater);
    RowBlock block = feeder.takeEmpty();
    const int rowsPerBlock = static_cast<int>(block.bytes.size() / rowBytes);
    for (int y = 0; y < rowCount; ++y) {
        if (block.rows == rowsPerBlock) {
            feeder.submit(std::move(block));
            block = feeder.takeEmpty();
        }
        makeRow(y, block.bytes.data() + static_cast<std::size_t>(block.rows) * rowBytes);
        ++block.rows;
    }
    block.last = true;
    feeder.submit(std::move(block));
    feeder.drain();
}

}  // namespace kamiro
