// Text palettes: one colour a line as #RRGGBB or RRGGBB (hex, any case), an optional name after
// it; blank lines are skipped.

#include <cctype>

#include "palette_file.h"
#include "palette_text.h"

namespace kamiro {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The colour at the start of line, which is taken off; refused when there is none.
RgbValue colourOf(std::string_view& line, std::size_t lineNumber) {
    std::string_view hex = line;
    if (hex.starts_with('#')) {
        hex.remove_prefix(1);
    }
    unsigned value = 0;
    bool good = hex.size() >= 6 && (hex.size() == 6 || hex[6] == ' ' || hex[6] == '\t');
    for (std::size_t i = 0; good && i < 6; ++i) {
        const int digit = hexDigit(hex[i]);
        good = digit >= 0;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    if (!good) {
        const std::string_view word = line.substr(0, line.find_first_of(" \t"));
        throw PaletteFormatError("line " + std::to_string(lineNumber) + ": bad number \"" +
                                 std::string(word) + "\" (a colour is #RRGGBB or RRGGBB)");
    }
    line = hex.substr(6);
    return rgb(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value));
}

}  // namespace

std::vector<PaletteFileColour> hexPaletteColours(std::string_view text) {
    const std::vector<std::string_view> lines =
        palette_text::linesOf(palette_text::checkedText(text));
    std::vector<PaletteFileColour> colours;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = palette_text::trimmed(lines[i]);
        if (line.empty()) {
            continue;
        }
        const RgbValue color = colourOf(line, i + 1);
        palette_text::addColour(colours, color, palette_text::trimmed(line));
    }
    return palette_text::nonEmpty(std::move(colours));
}

}  // namespace kamiro
