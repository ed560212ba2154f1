#pragma once
// Helpers of the io tests: a scratch folder, whole-file reads and writes, picture makers.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "io/picture_reader.h"
#include "platform/bitmap.h"
#include "platform/row_bands.h"

namespace kamiro::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kamiro-io-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Row bands (and the deflate pieces' workers) set to count for a test, back to the machine's
// cores however it ends.
struct RowBandWorkers {
    explicit RowBandWorkers(int count) { setRowBandWorkers(count); }
    ~RowBandWorkers() { setRowBandWorkers(0); }
    RowBandWorkers(const RowBandWorkers&) = delete;
    RowBandWorkers& operator=(const RowBandWorkers&) = delete;
};

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}

inline std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// A picture of pseudo-random pixels (a fixed generator, so runs are repeatable).
inline Bitmap noisyPicture(int width, int height, std::uint32_t seed = 12345) {
    Bitmap b(width, height);
    std::uint32_t s = seed;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.row(y);
        for (std::size_t i = 0; i < b.rowBytes(); ++i) {
            s = s * 1664525u + 1013904223u;
            row[i] = static_cast<std::uint8_t>(s >> 24);
        }
    }
    return b;
}

// A picture whose pixel (x, y) has red x*7, green y*11, blue x+y (mod 256).
inline Bitmap gradientPicture(int width, int height) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x + y);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 11);
            row[3 * x + 2] = static_cast<std::uint8_t>(x * 7);
        }
    }
    return b;
}

inline bool samePixels(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.pixelFormat() != b.pixelFormat()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        if (!std::equal(a.rowSpan(y).begin(), a.rowSpan(y).end(), b.rowSpan(y).begin())) {
            return false;
        }
    }
    return true;
}

// The message of the LoadError that reading gives, or "(loaded)" when the picture loads.
inline std::string loadErrorOf(const std::string& path) {
    try {
        loadPicture(path);
    } catch (const LoadError& e) {
        return e.what();
    }
    return "(loaded)";
}

inline std::string loadErrorOf(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    try {
        loadPictureFromMemory(bytes, name);
    } catch (const LoadError& e) {
        return e.what();
    }
    return "(loaded)";
}

// The names in a folder, sorted.
inline std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Appending little- and big-endian numbers to hand-made files.
inline void put16le(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32le(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16le(b, static_cast<std::uint16_t>(v));
    put16le(b, static_cast<std::uint16_t>(v >> 16));
}

inline void put32be(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) {
        b.push_back(static_cast<std::uint8_t>(v >> s));
    }
}

// One deflate call over all of raw with the PNG writer's settings (level 7, window 15, memory
// level 8): the stream its IDAT chunks must join to. Empty if zlib fails.
inline std::vector<std::uint8_t> deflatedInOneCall(std::vector<std::uint8_t> raw) {
    z_stream z{};
    if (deflateInit2(&z, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::vector<std::uint8_t> out(deflateBound(&z, raw.size()));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const bool ended = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(ended ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

}  // namespace kamiro::test
