#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <thread>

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
  kamiro-cli --batch ~/Pictures ~/Posters    every BMP, JPG, GIF, WMF and PNG file of
                                            ~/Pictures as a PNG file in ~/Posters
  kamiro-cli --batch ~/Pictures              results go to a new subfolder
                                            ~/Pictures/kamiro_output.<tick>)";

CLI::Validator hexColour() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return parseHexColor(text) ? std::string() : "expected RRGGBB in hex, got " + text;
        },
        "RRGGBB");
}

void addOptions(CLI::App& app, CliOptions& o, std::string& outline, std::string& background) {
    app.add_option("PICTURE", o.pictures,
                   "Picture file(s) to posterize (JPEG, BMP, GIF, WMF, PNG), in turn; - reads "
                   "one from standard input");
    app.add_option("-o,--output", o.output,
                   "Result file for a single PICTURE; \".png\" (\".bmp\" with --bmp) is appended "
                   "unless the name already ends in it; - writes to standard output. Default: "
                   "PICTURE without its last four characters plus \"-kamiro.png\" (standard "
                   "output for -)");
    app.add_option("--batch", o.batchFolders,
                   "Posterize every picture of SOURCE_FOLDER into OUTPUT_FOLDER (default, and when "
                   "both are the same: a new kamiro_output.<tick> subfolder of SOURCE_FOLDER)")
        ->expected(1, 2)
        ->type_name("SOURCE_FOLDER [OUTPUT_FOLDER]");
    app.add_option("--colors", o.colors, "Number of colours of the result (default 32)")
        ->check(CLI::IsMember({2, 4, 8, 16, 32, 64, 128, 256}));
    app.add_flag("--greyscale", o.greyscale,
                 "Turn the result into shades of grey (no effect with 2 or 4 colours or with "
                 "--solid-background)");
    app.add_flag("--keep-isolated-pixels", o.keepIsolatedPixels,
                 "Keep isolated pixels (they are removed by default)");
    app.add_flag("--solid-background", o.solidBackground,
                 "Replace the picture by the background colour behind its outlines");
    app.add_option("--mosaic", o.mosaic, "Lay the picture out in square tiles of N pixels (2-99)")
        ->check(CLI::Range(2, 99))
        ->type_name("N");
    app.add_flag("--no-outline", o.noOutline, "Draw neither outlines nor the frame");
    app.add_flag("--antialias", o.antialias, "Soften the outlines");
    app.add_option("--outline-color", outline, "Outline colour (default 000000, black)")
        ->check(hexColour());
    app.add_option("--background-color", background,
                   "Background colour for --solid-background (default FFFFFF, white)")
        ->check(hexColour());
    app.add_flag("--bmp", o.bmp, "Write 24-bit BMP files instead of PNG (single pictures)");
    app.add_flag("--palette", o.palette,
                 "Write indexed PNG files, much smaller, when a result has at most 256 colours "
                 "(the same pixels; more colours are written as truecolour PNG, with a note)")
        ->excludes(app.get_option("--bmp"));
    app.add_flag("--force", o.force, "Replace existing result files");
    app.add_flag("-q,--quiet", o.quiet, "Print nothing but errors");
    app.add_option("--jobs", o.jobs,
                   "Pictures of a --batch at work at once (default: the number of cores); the "
                   "files and texts are those of one picture at a time")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, CliOptions& options) {
    CLI::App app(kDescription, "kamiro-cli");
    app.footer(kExamples);
    app.set_version_flag("--version", "kamiro-cli " KAMIRO_VERSION);
    std::string outline = "000000";
    std::string background = "FFFFFF";
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    addOptions(app, options, outline, background);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e, std::cout, std::cerr);
        return kExitUsage;
    }
    options.outlineColor = *parseHexColor(outline);
    options.backgroundColor = *parseHexColor(background);

    const bool batch = !options.batchFolders.empty();
    std::string problem;
    if (batch && !options.pictures.empty()) {
        problem = "--batch takes folders, not PICTURE arguments";
    } else if (!batch && options.pictures.empty()) {
        problem = "a PICTURE or --batch SOURCE_FOLDER is required";
    } else if (options.output && (batch || options.pictures.size() != 1)) {
        problem = "-o works with exactly one PICTURE";
    }
    if (!problem.empty()) {
        std::cerr << "kamiro-cli: " << problem << "\nRun with --help for more information.\n";
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace kamiro::cli
