// GIMP palettes: "GIMP Palette" on the first line, then "Name:" and "Columns:" lines, comments
// after "#", and one colour a line as three numbers 0..255 (red, green, blue) and an optional
// name after them.

#include <charconv>

#include "palette_file.h"
#include "palette_text.h"

namespace kamiro {

namespace {

constexpr std::string_view kMagic = "GIMP Palette";

// The next field of line, separated by blanks, taken off the front.
std::string_view nextField(std::string_view& line) {
    // From "12 34 56 Sky" this returns "12" and leaves " 34 56 Sky"; the next call trims the blank
    // left in front. A line with nothing left gives an empty field.
    line = palette_text::trimmed(line);
    const std::size_t end = line.find_first_of(" \t");
    const std::string_view field = line.substr(0, end);
    // Without a blank the field runs to the end, and npos is no valid count for remove_prefix.
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

std::uint8_t channelOf(std::string_view field, std::size_t lineNumber) {
    if (field.empty()) {
        throw PaletteFormatError("line " + std::to_string(lineNumber) +
                                 ": a colour needs three numbers (red, green, blue)");
    }
    int value = -1;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field must be one number: "12a" stops before its end, "-1" and "256" parse but
    // fall outside the range, and a value too big for int sets error.
    if (error != std::errc() || end != field.data() + field.size() || value < 0 || value > 255) {
        throw PaletteFormatError("line " + std::to_string(lineNumber) + ": bad number \"" +
                                 std::string(field) + "\" (a channel is 0 to 255)");
    }
    return static_cast<std::uint8_t>(value);
}

bool isHeaderLine(std::string_view line) {
    return line.starts_with("Name:") || line.starts_with("Columns:") || line.starts_with("#");
}

}  // namespace

bool looksLikeGimpPalette(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // Only the beginning is compared, so "GIMP Palette 2" passes here although gimpPaletteColours,
    // which wants the whole line, refuses it.
    return text.starts_with(kMagic);
}

std::vector<PaletteFileColour> gimpPaletteColours(std::string_view text) {
    const std::vector<std::string_view> lines =
        palette_text::linesOf(palette_text::checkedText(text));
    if (lines.empty() || palette_text::trimmed(lines.front()) != kMagic) {
        throw PaletteFormatError("it does not start with the line \"GIMP Palette\"");
    }
    std::vector<PaletteFileColour> colours;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = palette_text::trimmed(lines[i]);
        if (line.empty() || isHeaderLine(line)) {
            continue;
        }
        // Each call takes its field off line, so the three stay separate statements: as arguments
        // of one call their order would be unspecified. "255 128 0 Warm orange" leaves "Warm
        // orange" as the name.
        const std::uint8_t red = channelOf(nextField(line), i + 1);
        const std::uint8_t green = channelOf(nextField(line), i + 1);
        const std::uint8_t blue = channelOf(nextField(line), i + 1);
        palette_text::addColour(colours, rgb(red, green, blue), palette_text::trimmed(line));
    }
    return palette_text::nonEmpty(std::move(colours));
}

}  // namespace kamiro
