/*
 * Turns a path into a list of colours. The first 16 bytes decide whether the file goes to the
 * picture reader; anything else is loaded whole and handed to the swatch, GIMP or hex reader
 * according to its content. The helpers throw PaletteFormatError with the bare reason, and
 * readPaletteFile adds the path to it, so a reason written here should not name the file itself.
 */
#include "palette_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "picture_formats.h"
#include "picture_reader.h"
#include "system_reason.h"

namespace kamiro {

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        throw PaletteFormatError(systemReason(ENOENT));
    }
    // Opening a folder can succeed as a stream and fail only on reading, so it is told apart here
    // to give a clear reason.
    if (std::filesystem::is_directory(status)) {
        throw PaletteFormatError("it is a folder");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The stream need not set errno when opening fails; a zero falls back to a permission
        // error.
        throw PaletteFormatError(systemReason(errno != 0 ? errno : EACCES));
    }
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // A short last read fails yet leaves its bytes in the buffer, hence the gcount test. A file of
    // 70000 bytes gives 65536, then 4464 with the stream failed, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Tested after each piece, so at most one buffer beyond the limit is ever held. A file of
        // exactly the limit passes.
        if (bytes.size() > kMaxPaletteFileBytes) {
            throw PaletteFormatError("the file is larger than " +
                                     std::to_string(kMaxPaletteFileBytes >> 20) +
                                     " MiB, more than any palette needs");
        }
    }
    // An ordinary end of file sets only the eof and fail bits; bad means the read itself broke.
    if (in.bad()) {
        throw PaletteFormatError(systemReason(EIO));
    }
    return bytes;
}

// The picture's colours in the order they first appear, rows from the top.
std::vector<PaletteFileColour> pictureColours(const std::string& path) {
    Bitmap picture;
    try {
        picture = loadPicture(path);
    } catch (const LoadError& e) {
        // Its message names the file as a picture; the reason is what follows.
        const std::string what = e.what();
        const std::size_t at = what.find("\": ");
        // The 3 skips the closing quote, the colon and the space. A message without that pattern
        // is passed on whole.
        throw PaletteFormatError(at == std::string::npos ? what : what.substr(at + 3));
    }
    std::vector<PaletteFileColour> colours;
    std::unordered_set<RgbValue> seen;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            const RgbValue c = pixelValue(p);
            if (seen.insert(c).second) {
                // Only a colour not seen before gets here, so the 257th distinct one throws at
                // once and the rest of a large photo is not scanned.
                if (colours.size() == 256) {
                    throw PaletteFormatError(
                        "the picture has more than 256 colours, too many for a palette");
                }
                colours.push_back({c, {}});
            }
        }
    }
    return colours;
}

std::vector<PaletteFileColour> coloursOf(const std::string& path) {
    // A picture may be larger than any palette file: it is told by its first bytes and read with
    // the picture reader's own limits.
    std::vector<std::uint8_t> head(16);
    // A file that does not open is no error yet: bytesOf tries again below and finds the reason.
    if (std::ifstream in(path, std::ios::binary); in) {
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        // Cut to what was read, so that the signature tests never see the padding zeros of a
        // shorter file.
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (!head.empty() && formatByContent(head) != nullptr) {
            return pictureColours(path);
        }
    }
    const std::vector<std::uint8_t> bytes = bytesOf(path);
    if (bytes.empty()) {
        throw PaletteFormatError("the file is empty");
    }
    if (looksLikeSwatchExchange(bytes)) {
        return swatchExchangeColours(bytes);
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Hex is the fallback: text that no other test claims ends there. The view borrows from bytes,
    // while the returned colours own their names.
    return looksLikeGimpPalette(text) ? gimpPaletteColours(text) : hexPaletteColours(text);
}

}  // namespace

std::vector<PaletteFileColour> readPaletteFile(const std::string& path) {
    try {
        return coloursOf(path);
    } catch (const PaletteFormatError& e) {
        throw PaletteFileError(path, e.what());
    } catch (const std::bad_alloc&) {
        throw PaletteFileError(path, "there is not enough memory to read it");
    }
}

}  // namespace kamiro
