/*
 * Declares the palette options and checks them in stages. Parsing fills CliOptions and
 * PaletteTexts, takePaletteValues converts the typed colours, and paletteCombinationProblem then
 * judges the converted values, so it must come after. The checks return an empty string for
 * success, whereas readColorsFrom returns nullopt.
 */
#include "cli/palette_options.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "io/palette_file.h"

namespace kamiro::cli {

void addPaletteOptions(CLI::App& app, CliOptions& o, PaletteTexts& t) {
    // CLI11 keeps references to these fields and fills them during parsing, so o and t must
    // outlive it.
    app.add_flag("--best-colors", o.bestColors,
                 "Choose the 8 to 256 colours for the eye (k-means in DIN99, a CIELAB made even) "
                 "instead of the "
                 "default's quick choice: closer to the picture, a little slower (2 and 4 colours "
                 "keep their "
                 "fixed palettes; --greyscale turns the chosen colours grey)");
    app.add_option("--colors-from", o.colorsFrom,
                   "Use your own colours: a GIMP palette (.gpl), a text file of #RRGGBB or RRGGBB "
                   "lines (each with an optional name), an Adobe swatch file (.ase) or a picture "
                   "of at most 256 colours. Every pixel takes the nearest of them (CIEDE2000); "
                   "with --colors N (any number from 1 to 256 here), the N of them that fit the "
                   "picture best")
        ->type_name("FILE");
    // Each --keep-color takes just one value, so in "--keep-color FFFFFF photo.png" the picture
    // isn't swallowed as a second colour; TakeAll gathers the repeats.
    app.add_option("--keep-color", t.keepColors,
                   "Put this colour into the computed palette, such as FFFFFF for the paper "
                   "(may be repeated)")
        ->type_name("RRGGBB")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::string colorCountProblem(const std::string& text, const CliOptions& o) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "16x" parses as 16 but leaves end
    // short of the text's end. A number too large for int sets error instead.
    const bool whole = !text.empty() && error == std::errc() && end == text.data() + text.size();
    if (o.colorsFrom) {
        return whole && value >= 1 && value <= 256
                   ? ""
                   : "--colors must be a whole number from 1 to 256 with --colors-from, not \"" +
                         text + "\"";
    }
    // A power of two has a single bit set: 64 passes, 48 (32 + 16) doesn't. The range test comes
    // first, so a negative value never reaches the unsigned cast.
    return whole && value >= 2 && value <= 256 && std::has_single_bit(static_cast<unsigned>(value))
               ? ""
               : "--colors must be 2, 4, 8, 16, 32, 64, 128 or 256, not \"" + text + "\"";
}

std::string takePaletteValues(const PaletteTexts& t, CliOptions& o) {
    for (const std::string& text : t.keepColors) {
        const auto value = parseHexColor(text);
        if (!value) {
            return "--keep-color must be a colour written as RRGGBB in hex (such as FFFFFF), "
                   "not \"" +
                   text + "\"";
        }
        // A colour given twice is kept once, so the later comparison with --colors counts distinct
        // colours. Colours before a malformed one have already been added when the function
        // returns its problem.
        if (std::find(o.keepColors.begin(), o.keepColors.end(), *value) == o.keepColors.end()) {
            o.keepColors.push_back(*value);
        }
    }
    return {};
}

std::string paletteCombinationProblem(const CliOptions& o) {
    if (o.colorsFrom && (o.bestColors || !o.keepColors.empty())) {
        return std::string(o.bestColors ? "--best-colors" : "--keep-color") +
               " makes a palette of computed colours; --colors-from takes the file's colours";
    }
    if (o.colorsFrom && o.greyscale) {
        return "--greyscale would turn the colours of --colors-from into greys";
    }
    if (!o.keepColors.empty() && o.colors < 8) {
        return "--keep-color puts colours into a computed palette, and 2 or 4 colours have "
               "fixed ones";
    }
    // Exactly as many kept colours as --colors is allowed: 8 of 8 passes, 9 of 8 is refused.
    if (static_cast<int>(o.keepColors.size()) > o.colors) {
        return "--keep-color gives " + std::to_string(o.keepColors.size()) +
               " colours, more than --colors " + std::to_string(o.colors);
    }
    return {};
}

std::optional<std::string> readColorsFrom(CliOptions& o) {
    if (!o.colorsFrom) {
        return std::nullopt;
    }
    try {
        // The file is read in full before the first colour is appended, so a PaletteFileError from
        // reading leaves fileColours as it was. Other exceptions pass through to the caller.
        for (PaletteFileColour& c : readPaletteFile(*o.colorsFrom)) {
            o.fileColours.push_back({c.color, std::move(c.name)});
        }
    } catch (const PaletteFileError& e) {
        return e.what();
    }
    return std::nullopt;
}

}  // namespace kamiro::cli
