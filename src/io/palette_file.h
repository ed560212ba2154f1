#pragma once
// Reading the user's own colours from a palette file: a GIMP palette (.gpl), a text file of
// colours written as #RRGGBB or RRGGBB (each with an optional name), an Adobe swatch exchange
// file (.ase: RGB, Lab and Gray swatches), or any picture Kamiro reads that has at most 256
// colours. The kind is told by the content, not the name. Palette files come from outside: every
// reader checks what it reads and refuses the file with a reason rather than guess.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/errors.h"

namespace kamiro {

struct PaletteFileColour {
    RgbValue color = kBlack;
    std::string name;  // UTF-8; empty when the file gives none
};

// No palette file may hold more colours than this.
inline constexpr std::size_t kMaxPaletteColours = 4096;
// Text and swatch files larger than this are refused before they are read.
inline constexpr std::uintmax_t kMaxPaletteFileBytes = std::uintmax_t{16} << 20;

// A palette that cannot be read; what() is "Cannot read palette "<path>": <reason>".
class PaletteFileError : public Error {
  public:
    PaletteFileError(const std::string& path, const std::string& reason)
        : Error(ErrorKind::CannotRead, "Cannot read palette \"" + path + "\": " + reason) {}
};

// Why the bytes of a palette file cannot be read (what() is the reason alone).
class PaletteFormatError : public Error {
  public:
    using Error::Error;
};

// The colours of the palette file at path, in the file's order (duplicates kept). Throws
// PaletteFileError for a file that is missing, empty, larger than the limit, holds no colours or
// more than kMaxPaletteColours, or is damaged.
std::vector<PaletteFileColour> readPaletteFile(const std::string& path);

// The readers of the kinds, from the file's bytes; each throws PaletteFormatError.
std::vector<PaletteFileColour> gimpPaletteColours(std::string_view text);
std::vector<PaletteFileColour> hexPaletteColours(std::string_view text);
std::vector<PaletteFileColour> swatchExchangeColours(std::span<const std::uint8_t> bytes);

// Whether the bytes begin as each kind does.
bool looksLikeGimpPalette(std::string_view text);
bool looksLikeSwatchExchange(std::span<const std::uint8_t> bytes);

}  // namespace kamiro
