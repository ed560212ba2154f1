#include "io/deflate_pieces.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <span>
#include <utility>

#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

constexpr int kRawDeflate = -15;
constexpr std::size_t kScratchBytes = std::size_t{64} << 10;
constexpr int kBlockTypeBits = 3;
constexpr std::size_t kPosterWindow = 32768;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

struct InflateEnd {
    void operator()(z_stream* z) const { inflateEnd(z); }
};

// A worker's compressors, one for each level it meets, made when first needed.
class Compressors {
  public:
    libdeflate_compressor* at(int level) {
        for (const auto& [made, compressor] : made_) {
            if (made == level) {
                return compressor.get();
            }
        }
        Compressor compressor(libdeflate_alloc_compressor(level));
        if (!compressor) {
            throw EOutOfMemory();
        }
        made_.emplace_back(level, std::move(compressor));
        return made_.back().second.get();
    }

  private:
    std::vector<std::pair<int, Compressor>> made_;
};

[[noreturn]] void compressionFailed() {
    throw EInvalidGraphic("PNG compression failed");
}

struct Piece {
    std::vector<std::uint8_t> deflated;
    std::uint32_t adler = 1;
    std::size_t bytes = 0;
};

// libdeflate ends every stream with a block marked last and cannot be told otherwise. zlib reads
// the piece back block by block to find that block's header, whose first bit is then cleared,
// and the piece gets an empty stored block, which ends on a byte boundary where the next piece
// starts.
void letNextPieceFollow(std::vector<std::uint8_t>& deflated, std::size_t inflatedBytes) {
    z_stream z{};
    if (inflateInit2(&z, kRawDeflate) != Z_OK) {
        throw EOutOfMemory();
    }
    const std::unique_ptr<z_stream, InflateEnd> ending(&z);
    std::vector<std::uint8_t> scratch(kScratchBytes);
    z.next_in = deflated.data();
    z.avail_in = static_cast<uInt>(deflated.size());
    std::size_t lastHeaderBit = 0;
    int unusedBits = -1;
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int status = inflate(&z, Z_BLOCK);
        if (status == Z_STREAM_END) {
            break;
        }
        if (status != Z_OK) {
            compressionFailed();
        }
        // Stopped between two blocks: bits 0-2 count the bits of the last byte read that are
        // still unread, bit 6 says the block just read was the last.
        if ((z.data_type & 128) != 0) {
            const int unread = z.data_type & 7;
            if ((z.data_type & 64) != 0) {
                unusedBits = unread;
            } else {
                lastHeaderBit = static_cast<std::size_t>(z.total_in) * 8 - unread;
            }
        }
    }
    if (unusedBits < 0 || z.avail_in != 0 || z.total_out != inflatedBytes) {
        compressionFailed();
    }
    deflated[lastHeaderBit / 8] &= static_cast<std::uint8_t>(~(1u << (lastHeaderBit % 8)));
    deflated.back() &= static_cast<std::uint8_t>(0xFF >> unusedBits);
    if (unusedBits < kBlockTypeBits) {
        deflated.push_back(0);  // the rest of the stored block's header, then the padding
    }
    deflated.insert(deflated.end(), {0x00, 0x00, 0xFF, 0xFF});  // length 0 and its complement
}

Piece deflatePiece(libdeflate_compressor* compressor, const std::vector<std::uint8_t>& rows,
                   std::vector<std::uint8_t>& out, bool last) {
    const std::size_t size =
        libdeflate_deflate_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
    if (size == 0) {
        compressionFailed();
    }
    Piece piece;
    piece.deflated.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
    piece.adler = libdeflate_adler32(1, rows.data(), rows.size());
    piece.bytes = rows.size();
    if (!last) {
        letNextPieceFollow(piece.deflated, rows.size());
    }
    return piece;
}

// Rows [first, end) by the poster encoder, which also reads the rows before them that fit its
// window, so that a piece costs next to nothing for its start.
Piece posterPiece(PosterDeflateOptions options, std::size_t rowBytes, int first, int end, bool last,
                  const std::function<void(int first, int end, std::uint8_t* out)>& makeRows,
                  std::vector<std::uint8_t>& rows) {
    const int historyRows = static_cast<int>((kPosterWindow + rowBytes - 1) / rowBytes);
    const int from = std::max(0, first - historyRows);
    rows.resize(static_cast<std::size_t>(end - from) * rowBytes);
    makeRows(from, end, rows.data());
    const std::size_t before = static_cast<std::size_t>(first - from) * rowBytes;
    const std::span<const std::uint8_t> all(rows);
    options.rowBytes = rowBytes;
    Piece piece;
    posterDeflate(all.first(before), all.subspan(before), options, last, piece.deflated);
    piece.adler = libdeflate_adler32(1, rows.data() + before, rows.size() - before);
    piece.bytes = rows.size() - before;
    return piece;
}

// The zlib header as libdeflate writes it: deflate with a 32 KiB window, the level's class.
void putZlibHeader(std::vector<std::uint8_t>& stream, int level) {
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level < 8 ? 2 : 3;
    unsigned header = 0x7800 | levelClass << 6;
    header |= 31 - header % 31;
    stream.push_back(static_cast<std::uint8_t>(header >> 8));
    stream.push_back(static_cast<std::uint8_t>(header));
}

std::vector<std::uint8_t> joined(const std::vector<Piece>& pieces, int level) {
    std::size_t size = 6;
    for (const Piece& piece : pieces) {
        size += piece.deflated.size();
    }
    std::vector<std::uint8_t> stream;
    stream.reserve(size);
    putZlibHeader(stream, level);
    uLong adler = 1;
    for (const Piece& piece : pieces) {
        stream.insert(stream.end(), piece.deflated.begin(), piece.deflated.end());
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.bytes));
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return stream;
}

// The pieces in the order the workers take them: those at the finer level first, so that the
// last pieces taken are quick ones and no core is left alone with a slow one at the end.
std::vector<int> slowestFirst(int count, const DeflateEffort& effort) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        if (effort.levelOf(k) != effort.level) {
            order.push_back(k);
        }
    }
    for (int k = 0; k < count; ++k) {
        if (effort.levelOf(k) == effort.level) {
            order.push_back(k);
        }
    }
    return order;
}

}  // namespace

int rowsPerDeflatePiece(int rowCount, std::size_t rowBytes, std::size_t pieceBytes) {
    const std::size_t rows = static_cast<std::size_t>(std::max(rowCount, 1));
    const std::size_t limit = std::max<std::size_t>(pieceBytes, 1);
    const std::size_t pieces = (rows * rowBytes + limit - 1) / limit;
    return static_cast<int>((rows + pieces - 1) / pieces);
}

std::vector<int> busiestPieces(const std::vector<std::uint32_t>& work, int rowsPerPiece,
                               int percent) {
    std::vector<std::uint64_t> pieceWork;
    for (std::size_t y = 0; y < work.size(); ++y) {
        if (y % static_cast<std::size_t>(rowsPerPiece) == 0) {
            pieceWork.push_back(0);
        }
        pieceWork.back() += work[y];
    }
    std::vector<int> order(pieceWork.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return pieceWork[static_cast<std::size_t>(a)] > pieceWork[static_cast<std::size_t>(b)];
    });
    const std::uint64_t total =
        std::accumulate(pieceWork.begin(), pieceWork.end(), std::uint64_t{0});
    std::vector<int> busiest;
    std::uint64_t held = 0;
    for (const int k : order) {
        if (held * 100 >= total * static_cast<std::uint64_t>(percent)) {
            break;
        }
        busiest.push_back(k);
        held += pieceWork[static_cast<std::size_t>(k)];
    }
    return busiest;
}

std::vector<std::uint8_t> deflateRowsInPieces(
    int rowCount, std::size_t rowBytes, int rowsPerPiece, const DeflateEffort& effort,
    const std::function<void(int first, int end, std::uint8_t* out)>& makeRows) {
    rowsPerPiece = std::max(rowsPerPiece, 1);
    const int count = std::max(rowCount, 0) / rowsPerPiece + (rowCount % rowsPerPiece != 0);
    std::vector<Piece> pieces(static_cast<std::size_t>(count));
    const std::vector<int> order = slowestFirst(count, effort);
    std::atomic<int> next{0};
    // Each worker takes the next piece left; which worker deflates a piece changes nothing in it.
    forEachBand(std::min(rowBandWorkers(), count), [&](int) {
        try {
            Compressors compressors;
            std::vector<std::uint8_t> rows;
            std::vector<std::uint8_t> out;
            for (int taken = next++; taken < count; taken = next++) {
                const int k = order[static_cast<std::size_t>(taken)];
                const int first = k * rowsPerPiece;
                const int end = std::min(rowCount, first + rowsPerPiece);
                if (effort.poster) {
                    pieces[static_cast<std::size_t>(k)] = posterPiece(
                        *effort.poster, rowBytes, first, end, k + 1 == count, makeRows, rows);
                    continue;
                }
                rows.resize(static_cast<std::size_t>(end - first) * rowBytes);
                makeRows(first, end, rows.data());
                libdeflate_compressor* compressor = compressors.at(effort.levelOf(k));
                out.resize(libdeflate_deflate_compress_bound(compressor, rows.size()));
                pieces[static_cast<std::size_t>(k)] =
                    deflatePiece(compressor, rows, out, k + 1 == count);
            }
        } catch (...) {
            next = count;  // the others stop after their piece
            throw;
        }
    });
    return joined(pieces, effort.level);
}

}  // namespace kamiro
