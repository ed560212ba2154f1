/*
 * Turns the command line into a filled CliOptions, or into an exit status after a message in plain
 * words. parseCommandLine binds the options to CliOptions and OptionTexts, lets CLI11 parse,
 * converts the typed texts with takeValues, checks with combinationProblem what goes together, and
 * calls readColorsFrom last. The order matters, as the later steps work on values the earlier ones
 * have accepted. The checking helpers share one convention: they return the first problem as text,
 * and an empty string means there is none.
 */
#include "cli/command_line.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string_view>
#include <tuple>

#include "cli/folders.h"
#include "cli/palette_options.h"
#include "cli/result_format.h"
#include "io/file_names.h"
#include "pipeline/smallest_area.h"
#include "pipeline/smoothing.h"
#include "pipeline/wide_outline.h"
#include "platform/licence.h"
#include "platform/usable_cpus.h"

namespace kamiro::cli {

namespace {

constexpr const char* kDescription =
    "Posterizes pictures: reduces them to a few flat colours, removes isolated pixels, draws "
    "outlines and more, and writes the result as PNG (or BMP).";

constexpr const char* kExamples = R"(Examples:
  kamiro-cli photo.jpg                      writes photo-kamiro.png beside it
  kamiro-cli --colors 8 --antialias photo.jpg -o poster.png
  kamiro-cli --solid-background --outline-color 1F3A93 logo.png -o logo-lines
  kamiro-cli --mosaic 12 --bmp photo.jpg    writes photo-kamiro.bmp
  cat photo.jpg | kamiro-cli - -o - > poster.png
  kamiro-cli --batch ~/Pictures ~/Posters    every picture file (by its extension) of
                                            ~/Pictures as a PNG file in ~/Posters
  kamiro-cli --batch ~/Pictures              results go to a new subfolder
                                            ~/Pictures/kamiro_output.<tick>)";

// Option values as typed; checked after parsing so that a wrong one gets a message in plain words.
struct OptionTexts {
    std::string colors = "32";
    // An empty text stands for an option that was not typed, and takeValues then leaves the value
    // in CliOptions alone. The texts that carry a default here, such as colors and trace, go
    // through the same checks as typed ones.
    std::string mosaic;
    std::string outline = "000000";
    std::string background = "FFFFFF";
    std::string jobs;
    std::string memory;
    std::string trace = "smooth";
    std::string dpi;
    std::string smooth;
    std::string minArea;
    std::string outlineWidth;
    PaletteTexts palette;
    std::string trap;
};

// Registers the options with the variables they fill. CLI11 keeps references to o and t and writes
// through them during parse, so both must live until parsing is over. Flags, file names and
// folders go straight into o; numbers, colours and sizes go into t as text, since a conversion
// failing inside CLI11 would not get the program's own wording.
void addOptions(CLI::App& app, CliOptions& o, OptionTexts& t) {
    app.add_option("PICTURE", o.pictures,
                   "Picture file(s) to posterize (JPEG, BMP, GIF, WMF, PNG, HEIC, AVIF, WebP, "
                   "TIFF), in turn; - reads "
                   "one from standard input");
    app.add_option("-o,--output", o.output,
                   "Result file for a single PICTURE: a name ending in \".bmp\" writes BMP, any "
                   "other PNG with \".png\" appended unless the name already ends in it (\".bmp\" "
                   "with --bmp); an existing folder, or a name ending in /, gets the default name "
                   "inside it; - writes to standard output. Default: PICTURE without its extension "
                   "plus \"-kamiro.png\" (standard output for -). Several PICTUREs go into "
                   "the folder -o names. A name ending in \".svg\" or \".pdf\" writes that "
                   "vector file (see --svg)")
        ->type_name("OUT");
    // The upper bound of -1 sets no limit on the folders. A third one, or a PICTURE typed after
    // them, is therefore taken here too and refused later by combinationProblem, which can say how
    // many were given.
    app.add_option("--batch", o.batchFolders,
                   "Posterize every picture of SOURCE_FOLDER into OUTPUT_FOLDER, which is created "
                   "when missing (default, and when both are the same: a new "
                   "kamiro_output.<tick> subfolder of SOURCE_FOLDER)")
        ->expected(1, -1)
        ->type_name("SOURCE_FOLDER [OUTPUT_FOLDER]");
    app.add_option("--colors", t.colors,
                   "Number of colours of the result: 2, 4, 8, 16, 32, 64, 128 or 256 (default 32)")
        ->type_name("N");
    app.add_flag("--greyscale", o.greyscale,
                 "Turn the result into shades of grey (no effect with 2 or 4 colours or with "
                 "--solid-background)");
    app.add_flag("--keep-isolated-pixels", o.keepIsolatedPixels,
                 "Keep isolated pixels (they are removed by default)");
    app.add_flag("--solid-background", o.solidBackground,
                 "Replace the picture by the background colour behind its outlines");
    app.add_option("--mosaic", t.mosaic, "Lay the picture out in square tiles of N pixels (2-99)")
        ->type_name("N");
    app.add_flag("--no-outline", o.noOutline, "Draw neither outlines nor the frame");
    app.add_flag("--antialias", o.antialias, "Soften the outlines");
    app.add_option("--outline-color", t.outline, "Outline colour (default 000000, black)")
        ->type_name("RRGGBB");
    app.add_option("--background-color", t.background,
                   "Background colour for --solid-background (default FFFFFF, white)")
        ->type_name("RRGGBB");
    app.add_flag("--bmp", o.bmp, "Write 24-bit BMP files instead of PNG (also in a --batch)");
    app.add_flag("--palette", o.palette,
                 "Write indexed PNG files, much smaller, when a result has at most 256 colours "
                 "(the same pixels; more colours are written as truecolour PNG, with a note)");
    app.add_flag("--force", o.force, "Replace existing result files");
    app.add_flag("-q,--quiet", o.quiet, "Print nothing but errors");
    app.add_option("--jobs", t.jobs,
                   "Pictures of a --batch at work at once (default: the number of cores, at most "
                   "as many as fit in --memory); the files and texts are those of one picture at "
                   "a time")
        ->type_name("N");
    app.add_flag("--stop-on-error", o.stopOnError,
                 "Stop at the first picture that cannot be read, posterized or written (by "
                 "default the others are still done, and the exit status is 1)");
    app.add_option("--memory", t.memory,
                   "Memory the pictures of a --batch at work at once may take together, as bytes "
                   "or with K, M, G or T (e.g. 512M, 2G; default: three quarters of the memory "
                   "available); a larger picture runs alone")
        ->type_name("SIZE");
    app.add_flag("--svg", o.svg,
                 "Write the poster as an SVG vector file, a layer per colour (also in a --batch; "
                 "an -o name ending in .svg does the same)");
    app.add_flag("--pdf", o.pdf,
                 "Write the poster as a PDF vector file (also in a --batch; an -o name ending in "
                 ".pdf does the same)");
    app.add_option("--trace", t.trace,
                   "How vector files follow the pixels: smooth (default) curves, or exact "
                   "polygons along the pixel edges")
        ->type_name("exact|smooth");
    app.add_option("--dpi", t.dpi,
                   "Size of vector files: N pixels an inch (SVG in mm, PDF in points); default: a "
                   "pixel is a px (SVG) or a point (PDF)")
        ->type_name("N");
    app.add_option("--smooth", t.smooth,
                   "Smooth the picture before choosing its colours, keeping its edges: flat "
                   "areas instead of texture and noise; N is the reach in pixels (1-20)")
        ->type_name("N");
    app.add_option("--min-area", t.minArea,
                   "Give every area of one colour smaller than N pixels (2-100000) the colour of "
                   "the neighbouring area nearest to it in colour, so that a large picture has "
                   "no specks")
        ->type_name("N");
    app.add_option("--outline-width", t.outlineWidth,
                   "Draw the outlines and the frame N pixels wide (1-50, default 1)")
        ->type_name("N");
    app.add_flag("--no-underlay", o.noUnderlay,
                 "Leave out the rectangle of the commonest colour that vector files carry under "
                 "their colour layers against light seams in viewers (for cutting)");
    addPaletteOptions(app, o, t.palette);
    app.add_flag("--separations", o.separations,
                 "With a vector output: a proof page, then one page per colour, lightest first, "
                 "its areas in solid black, every page with the same registration marks (SVG: "
                 "the proof, and each colour's file beside it as NAME-1-COLOUR.svg)");
    app.add_option("--trap", t.trap,
                   "With --separations: each colour's plate grows by W points (0 to 10; "
                   "default 0) under the darker colours it borders")
        ->type_name("W");
}

// "N" as a whole number when it is one, in [low, high].
std::optional<int> wholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    // from_chars takes no leading space or plus sign and stops at the first character that does
    // not belong to the number, so the text counts only when end is its very end: "12px" yields 12
    // but is refused for the rest. A number too large for int sets error instead of wrapping
    // round.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

// "W" as a number in [low, high], such as 0.5 or 2.
std::optional<double> pointsFrom(const std::string& text, double low, double high) {
    double value = 0;
    // The fixed format takes 0.5 or 2 but no exponent: of "1e1" it reads the 1 and stops, and the
    // end check below refuses the text.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The range test is a negated "inside" rather than "below or above" because from_chars accepts
    // "nan": every comparison with it is false, so only this form refuses it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value >= low && value <= high)) {
        return std::nullopt;
    }
    return value;
}

// Converts and checks the values typed as text; the first problem in plain words, or empty.
std::string takeValues(const OptionTexts& t, CliOptions& o) {
    if (std::string problem = colorCountProblem(t.colors, o); !problem.empty()) {
        return problem;
    }
    // The result is dereferenced unchecked, so colorCountProblem must already have refused any
    // text that is not a whole number from 1 to 256.
    o.colors = *wholeNumber(t.colors, 1, 256);
    if (!t.mosaic.empty()) {
        o.mosaic = wholeNumber(t.mosaic, 2, 99);
        if (!o.mosaic) {
            return "--mosaic must be a whole number from 2 to 99, not \"" + t.mosaic + "\"";
        }
    }
    // Each tuple ties an option's name to its typed text and to the field it sets. The tuple is
    // const but what its last pointer refers to is not, so the assignment at the end of the loop
    // writes into o.
    for (const auto& [name, text, colour] :
         {std::tuple{"--outline-color", &t.outline, &o.outlineColor},
          std::tuple{"--background-color", &t.background, &o.backgroundColor}}) {
        const auto value = parseHexColor(*text);
        if (!value) {
            return std::string(name) + " must be a colour written as RRGGBB in hex (such as " +
                   "1F3A93), not \"" + *text + "\"";
        }
        *colour = *value;
    }
    if (!t.jobs.empty()) {
        const auto jobs = wholeNumber(t.jobs, 1, std::numeric_limits<int>::max());
        if (!jobs) {
            return "--jobs must be a whole number of at least 1, not \"" + t.jobs + "\"";
        }
        o.jobs = *jobs;
    }
    // Has to come before the mapping below, which would turn any text other than "exact" into
    // Smooth.
    if (t.trace != "smooth" && t.trace != "exact") {
        return "--trace must be exact or smooth, not \"" + t.trace + "\"";
    }
    o.trace = t.trace == "exact" ? vector::TraceMode::Exact : vector::TraceMode::Smooth;
    if (!t.dpi.empty()) {
        // A typed 0 is refused, because 0 in o.dpi already means that no size was asked for.
        const auto dpi = wholeNumber(t.dpi, 1, 100000);
        if (!dpi) {
            return "--dpi must be a whole number from 1 to 100000, not \"" + t.dpi + "\"";
        }
        o.dpi = *dpi;
    }
    // An empty text keeps the default from CliOptions (0 for no smoothing and no smallest area, 1
    // for the outline width); anything else must lie in the option's own range. The message takes
    // its bounds from the same tuple as the check, so the two cannot drift apart.
    for (const auto& [name, text, value, low, high] :
         {std::tuple{"--smooth", &t.smooth, &o.smooth, kSmoothReachMin, kSmoothReachMax},
          std::tuple{"--min-area", &t.minArea, &o.minArea, kMinAreaMin, kMinAreaMax},
          std::tuple{"--outline-width", &t.outlineWidth, &o.outlineWidth, kOutlineWidthMin,
                     kOutlineWidthMax}}) {
        if (text->empty()) {
            continue;
        }
        const auto number = wholeNumber(*text, low, high);
        if (!number) {
            return std::string(name) + " must be a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) + ", not \"" + *text + "\"";
        }
        *value = *number;
    }
    if (!t.trap.empty()) {
        // The upper bound comes from kMostTrap, while the message here and the help text of --trap
        // spell out 10; a change of the constant has to be carried into both.
        o.trap = pointsFrom(t.trap, 0.0, vector::kMostTrap);
        if (!o.trap) {
            return "--trap must be a number of points from 0 to 10, not \"" + t.trap + "\"";
        }
    }
    if (!t.memory.empty()) {
        o.memoryLimit = parseMemorySize(t.memory);
        if (!o.memoryLimit) {
            return "--memory must be a size above 0 in bytes or with K, M, G or T (such as 512M "
                   "or 2G), not \"" +
                   t.memory + "\"";
        }
    }
    return takePaletteValues(t.palette, o);
}

// What went wrong while parsing, in plain words: the parser's own texts are not for users.
std::string plainParseError(const CLI::ParseError& e, const CLI::App& app) {
    const std::string what = e.what();
    // Several unknown arguments are joined by spaces into one message, such as "unknown option
    // --foo --bar". The list is read from the app and not from the exception, so the "--" has to
    // be left out here as well.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        std::string unknown;
        for (const std::string& arg : app.remaining()) {
            if (arg != "--") {
                unknown += (unknown.empty() ? "" : " ") + arg;
            }
        }
        return "unknown option " + unknown;
    }
    // The mismatch texts start with the option's name.
    const std::size_t colon = what.find(':');
    // Cuts a text that begins "--colors:" down to "--colors needs a value". One without a leading
    // dash or a colon has no option name to quote and falls through to the general message.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && !what.empty() &&
        what.front() == '-' && colon != std::string::npos) {
        return what.substr(0, colon) + " needs a value";
    }
    return "the command line could not be read; see --help for the options";
}

// An -o name that would have the result written as BMP.
bool namesBmpFile(const std::string& output) {
    std::error_code ec;
    // The name counts when adding the BMP extension would leave it as it is. An existing folder
    // with such a name is no BMP file, since the result goes inside it. The error_code overload
    // keeps a path that cannot be examined from throwing; it then counts as no folder.
    return output.size() >= 4 && withSaveExtension(output, SaveFormat::Bmp) == output &&
           !std::filesystem::is_directory(output, ec);
}

// Whether a result goes to standard output: -o -, or a picture from standard input without -o.
bool writesToStandardOutput(const CliOptions& options) {
    // When -o is given it decides alone, so "- -o poster.png" reads standard input but writes a
    // file. Without it, one "-" among the pictures is enough.
    if (options.output) {
        return *options.output == "-";
    }
    return std::find(options.pictures.begin(), options.pictures.end(), "-") !=
           options.pictures.end();
}

// Where --separations and --trap do not fit the rest; empty when they do.
std::string separationsProblem(const CliOptions& options) {
    if (options.trap && !options.separations) {
        return "--trap grows the plates of --separations, so it needs --separations";
    }
    if (!options.separations) {
        return {};
    }
    if (!tracesVectors(options)) {
        return "--separations makes plates from the vector trace, so it needs a vector output "
               "(--svg, --pdf, or an -o name ending in .svg or .pdf)";
    }
    if (!options.batchFolders.empty()) {
        return "--separations works with PICTURE arguments, not --batch";
    }
    // This also catches a picture from standard input without -o, as that goes to standard output
    // by default.
    if (writesToStandardOutput(options)) {
        return "--separations writes files named after the poster, not standard output; give -o "
               "a file name";
    }
    return {};
}

// Options that do not go together; empty when they do.
std::string combinationProblem(const CliOptions& options) {
    // The checks run in a fixed order and the first hit wins. Some lean on earlier ones: past the
    // first few, there is either a batch or at least one picture, never both, and an -o name is
    // not empty when namesFolder and namesBmpFile look at it.
    const bool batch = !options.batchFolders.empty();
    if (batch && options.batchFolders.size() > 2) {
        return "--batch takes a SOURCE_FOLDER and at most one OUTPUT_FOLDER, not " +
               std::to_string(options.batchFolders.size()) + " folders";
    }
    if (batch && !options.pictures.empty()) {
        return "--batch takes folders, not PICTURE arguments";
    }
    if (!batch && options.pictures.empty()) {
        return "a PICTURE or --batch SOURCE_FOLDER is required";
    }
    if (options.output && options.output->empty()) {
        return "-o needs a file or folder name, or - for standard output";
    }
    if (options.output && batch) {
        return "-o works with PICTURE arguments; --batch takes its OUTPUT_FOLDER instead";
    }
    if (options.output && options.pictures.size() > 1 && !namesFolder(*options.output)) {
        return "-o FILE works with exactly one PICTURE; for several, give a folder (such as "
               "posters/)";
    }
    // The terminal is only asked about when a result would go there; with standard output
    // redirected to a file or a pipe, isatty does not return 1 and the run goes on.
    if (writesToStandardOutput(options) && ::isatty(STDOUT_FILENO) == 1) {
        return "will not write a picture to a terminal; redirect standard output or give -o a "
               "file name";
    }
    if (options.palette && options.bmp) {
        return "--palette writes PNG files, so it cannot go with --bmp";
    }
    if (options.palette && options.output && namesBmpFile(*options.output)) {
        return "--palette writes PNG files, not the BMP file -o " + *options.output + " names";
    }
    if (options.svg && options.pdf) {
        return "--svg and --pdf each choose the vector format; give one of them";
    }
    // --palette together with --bmp was refused above, so only one of the two can be set here and
    // the message names that one.
    if (tracesVectors(options) && (options.palette || options.bmp)) {
        return std::string(options.palette ? "--palette" : "--bmp") +
               " writes picture files, so it cannot go with a vector output (--svg, --pdf, "
               "or an -o name ending in .svg or .pdf)";
    }
    if (std::string problem = paletteCombinationProblem(options); !problem.empty()) {
        return problem;
    }
    // Comes last, so svg and pdf together, or a vector output with --bmp, have been reported
    // before the plates are looked at.
    return separationsProblem(options);
}

}  // namespace

std::optional<std::uint64_t> parseMemorySize(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // Reads the digits only; rest then points at the unit. As value is unsigned, a minus sign is
    // an error, and a fraction fails later: "1.5G" leaves ".5G", which is no unit.
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest == text.data()) {
        return std::nullopt;
    }
    std::string unit(rest, end);
    for (char& c : unit) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Lets "2GB" mean the same as "2G". A lone "B" is too short to be cut and is no letter of
    // kUnits, so "512B" is refused; plain bytes are written without a unit.
    if (unit.size() == 2 && unit.back() == 'B') {
        unit.pop_back();
    }
    static constexpr std::string_view kUnits = "KMGT";
    unsigned shift = 0;
    if (!unit.empty()) {
        const std::size_t at = kUnits.find(unit);
        // The length has to be checked as well, because find looks for a substring and would
        // accept "KM" at position 0.
        if (unit.size() != 1 || at == std::string_view::npos) {
            return std::nullopt;
        }
        // Each letter is another factor of 1024: G is at position 2, so the shift is 30 and "2G"
        // becomes 2 * 2^30 = 2147483648 bytes.
        shift = 10 * static_cast<unsigned>(at + 1);
    }
    // Compares with the largest value that survives the shift, because the shift itself would drop
    // high bits silently. For T (shift 40) that is 16777215, so "16777216T" is refused. Zero is
    // refused whatever its unit.
    if (value == 0 || value > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

// Returns nullopt when the program is to go on, otherwise the status to exit with. options is
// filled in place step by step, so after a refusal it may hold only part of the command line and
// should not be used.
std::optional<int> parseCommandLine(int argc, char** argv, CliOptions& options) {
    CLI::App app(kDescription, "kamiro-cli");
    app.footer(kExamples);
    app.set_version_flag("--version",
                         std::string("kamiro-cli " KAMIRO_VERSION "\n") + kLicenceNotice);
    app.allow_extras();
    // Must stand before addOptions, because an option copies these defaults when it is added. With
    // TakeLast a repeated option is no error: "--colors 8 --colors 16" gives 16.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    OptionTexts texts;
    // The default for --jobs is set here, before parsing; takeValues replaces it only when a
    // number was typed.
    options.jobs = usableCpuCount();
    addOptions(app, options, texts);
    std::string problem;
    try {
        app.parse(argc, argv);
        // Unknown options are gathered rather than refused one by one, to be named in the
        // message; the "--" that ends the options is not one of them.
        std::vector<std::string> unknown = app.remaining();
        std::erase(unknown, "--");
        if (!unknown.empty()) {
            // Thrown inside the try block so that unknown options take the same way through
            // plainParseError as the parser's own errors.
            throw CLI::ExtrasError(unknown);
        }
    } catch (const CLI::Success& e) {  // --help, --version
        // Success derives from ParseError in CLI11, so its handler has to come first. exit prints
        // the help or version text and gives the status; returning at once lets --help work
        // without a PICTURE.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        problem = plainParseError(e, app);
    }
    if (problem.empty()) {
        // Only the parser knows whether --colors was typed: the text is "32" both by default and
        // after "--colors 32".
        options.colorsGiven = app.count("--colors") > 0;
        problem = takeValues(texts, options);
    }

    // Skipped after an earlier problem, since the combination checks read fields such as o.trap
    // that takeValues may not have reached.
    if (problem.empty()) {
        problem = combinationProblem(options);
    }
    // Leaving here keeps readColorsFrom from running on a command line that has already been
    // refused.
    if (!problem.empty()) {
        std::cerr << "kamiro-cli: " << problem << "\nRun with --help for more information.\n";
        return kExitUsage;
    }
    // A palette file that cannot be read is one line of its own; no picture is written.
    if (const auto unread = readColorsFrom(options)) {
        std::cerr << "kamiro-cli: " << *unread << '\n';
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace kamiro::cli
