/*
 * Helpers for palette text: check the encoding, cut the text into lines, trim them, and collect
 * colours within the limits. The text functions return views into the caller's buffer, which must
 * outlive them; a name is copied only when addColour stores it. Only checkedText tests the
 * encoding, the others work on plain bytes.
 */
#include "palette_text.h"

#include <cstdint>

namespace kamiro::palette_text {

namespace {

// The length of the UTF-8 sequence that starts text at i, or 0 when none does: overlong forms,
// surrogates and code points past U+10FFFF are not UTF-8.
std::size_t sequenceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    // The sequence's length, the smallest code point it may carry, and the lead's bits of it.
    struct Form {
        std::uint8_t mask;
        std::uint8_t lead;
        std::size_t length;
        std::uint32_t min;
    };
    static constexpr Form kForms[] = {
        {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : kForms) {
        // 0xE2 & 0xF0 is 0xE0, which picks the three-byte form. A stray continuation byte such as
        // 0x80 matches no form and leaves the pointer null.
        if ((lead & f.mask) == f.lead) {
            form = &f;
        }
    }
    if (form == nullptr) {
        return 0;
    }
    const std::size_t length = form->length;
    const std::uint32_t min = form->min;
    std::uint32_t code = lead & static_cast<std::uint8_t>(~form->mask);
    // Must come before the loop, which reads up to length bytes from i without a check of its own.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 130, then 8364,
        // which is U+20AC.
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // carry.
    return code < min || code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string_view checkedText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceAt(text, i);
        if (length == 0) {
            throw PaletteFormatError("it is not UTF-8 text");
        }
        i += length;
    }
    // The mark is valid UTF-8 and passes the check above; left in, it would stick to the first
    // line.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    return text;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            // Skips the second half of "\r\n", which would otherwise count as an extra empty line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Keeps a last line that has no line end. "a\n\nb\n" gives "a", "" and "b": inner empty lines
    // stay, and none is added after the final break.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists here, so the second search cannot fail. For "  ab " the
    // positions are 2 and 3, giving length 2.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

void addColour(std::vector<PaletteFileColour>& colours, RgbValue color, std::string_view name) {
    // Tested before adding, so a list of exactly kMaxPaletteColours is accepted. Duplicates count
    // too.
    if (colours.size() >= kMaxPaletteColours) {
        throw PaletteFormatError("it holds more than " + std::to_string(kMaxPaletteColours) +
                                 " colours");
    }
    colours.push_back({color, std::string(name)});
}

std::vector<PaletteFileColour> nonEmpty(std::vector<PaletteFileColour> colours) {
    if (colours.empty()) {
        throw PaletteFormatError("it holds no colours");
    }
    return colours;
}

}  // namespace kamiro::palette_text
