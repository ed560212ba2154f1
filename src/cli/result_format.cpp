/*
 * Sends each result down one of two paths, chosen by whether ResultFormat holds vector settings.
 * Raster writers receive finishRows and the view together; vector output has all rows finished
 * first. The option helpers decide which vector format applies and build its settings.
 */
#include "cli/result_format.h"

namespace kamiro::cli {

namespace {

// Rows are asked for through the last index, so a height of 10 asks for 9; an empty picture or an
// empty callback asks for nothing.
void finishWhole(const Bitmap& view, const FinishRowsThrough& finishRows) {
    if (finishRows && view.height() > 0) {
        finishRows(view.height() - 1);
    }
}

}  // namespace

EncodedPicture encodeResult(const Bitmap& view, const ResultFormat& format,
                            const FinishRowsThrough& finishRows) {
    if (!format.vector) {
        return encodePicture(view, format.raster, finishRows);
    }
    // Tracing gets the whole view at once, so every row must be final before it starts.
    finishWhole(view, finishRows);
    return {vector::encodeVector(view, *format.vector), true};
}

bool writeResultFile(const Bitmap& view, const std::string& path, const ResultFormat& format,
                     const FinishRowsThrough& finishRows) {
    if (!format.vector) {
        return writePictureFile(view, path, format.raster, finishRows);
    }
    finishWhole(view, finishRows);
    vector::writeVectorFile(view, path, *format.vector);
    return true;
}

std::optional<vector::VectorFormat> vectorFormatFor(const CliOptions& options,
                                                    const std::string& target) {
    // The target's name outranks the flags: "a.pdf" with --svg is written as PDF.
    if (const auto named = vector::vectorFormatOfName(target)) {
        return named;
    }
    if (options.svg) {
        return vector::VectorFormat::Svg;
    }
    if (options.pdf) {
        return vector::VectorFormat::Pdf;
    }
    return std::nullopt;
}

vector::VectorSettings vectorSettingsFrom(const CliOptions& options, vector::VectorFormat format) {
    vector::VectorSettings s;
    s.format = format;
    s.trace = options.trace;
    s.dpi = options.dpi;
    s.underlay = !options.noUnderlay;
    if (!options.noOutline) {
        s.outlineColor = options.outlineColor;
    }
    if (options.separations) {
        // Separations must exist before trap and names can be set; a trap not given counts as 0.
        s.separations = vector::SeparationSettings{};
        s.separations->trap = options.trap.value_or(0.0);
        // The palette file's names, the first where a colour is named twice.
        for (const NamedColour& c : options.fileColours) {
            if (!c.name.empty()) {
                // The key is packed as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456.
                // Since unnamed entries are passed over, a later named duplicate can still supply
                // the name.
                s.separations->colourNames.emplace(
                    (vector::PixelColour{redOf(c.color)} << 16) |
                        (vector::PixelColour{greenOf(c.color)} << 8) | blueOf(c.color),
                    c.name);
            }
        }
    }
    return s;
}

bool tracesVectors(const CliOptions& options) {
    return options.svg || options.pdf ||
           (options.output && vector::vectorFormatOfName(*options.output));
}

}  // namespace kamiro::cli
