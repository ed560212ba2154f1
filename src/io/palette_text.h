#pragma once
// What the text palette readers share: the UTF-8 check, lines, and the limit on colours.

#include <string>
#include <string_view>
#include <vector>

#include "palette_file.h"

namespace kamiro::palette_text {

// The text without a leading byte-order mark; refused when it is not UTF-8.
std::string_view checkedText(std::string_view text);

// The text's lines without their line ends ("\n", "\r\n" or "\r").
std::vector<std::string_view> linesOf(std::string_view text);

std::string_view trimmed(std::string_view text);

// The colour taken, refused when the list is full.
void addColour(std::vector<PaletteFileColour>& colours, RgbValue color, std::string_view name);

// The list, refused when it holds no colour.
std::vector<PaletteFileColour> nonEmpty(std::vector<PaletteFileColour> colours);

}  // namespace kamiro::palette_text
