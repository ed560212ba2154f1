// The poster encoder fed with arbitrary bytes, in one piece or two, under options taken from the
// input's first bytes: zlib must inflate what it writes to exactly those bytes.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/poster_deflate.h"

namespace {

constexpr int kRawDeflate = -15;
constexpr std::size_t kOptionBytes = 4;

std::vector<std::uint8_t> inflatedOrTrap(const std::vector<std::uint8_t>& deflated,
                                         std::size_t expected) {
    z_stream z{};
    if (inflateInit2(&z, kRawDeflate) != Z_OK) {
        __builtin_trap();
    }
    std::vector<std::uint8_t> out(expected + 16);
    z.next_in = const_cast<std::uint8_t*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    if (status != Z_STREAM_END || z.avail_in != 0) {
        __builtin_trap();
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kOptionBytes) {
        return 0;
    }
    kamiro::PosterDeflateOptions options;
    options.rowBytes = data[0];
    options.pixelBytes = 1 + data[1] % 4;
    options.chainDepth = data[2] % 33;
    options.passes = 1 + data[3] % 3;
    const std::span<const std::uint8_t> bytes(data + kOptionBytes, size - kOptionBytes);
    // The second piece reads the first as its history, as the PNG writers' pieces do.
    const std::size_t split = bytes.empty() ? 0 : data[0] * 131 % (bytes.size() + 1);
    std::vector<std::uint8_t> out;
    kamiro::posterDeflate({}, bytes.first(split), options, false, out);
    kamiro::posterDeflate(bytes.first(split), bytes.subspan(split), options, true, out);
    const std::vector<std::uint8_t> back = inflatedOrTrap(out, bytes.size());
    if (back.size() != bytes.size() || !std::equal(back.begin(), back.end(), bytes.begin())) {
        __builtin_trap();
    }
    return 0;
}
