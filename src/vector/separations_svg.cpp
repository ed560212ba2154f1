// The SVG files of separations: the proof and one file per plate, each a whole sheet. The user
// unit stays a poster pixel, as in a plain SVG poster, and the view box reaches out past the
// artwork for the margin.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "io/atomic_file.h"
#include "vector/pdf_paths.h"
#include "vector/plate_order.h"
#include "vector/plate_sheet.h"
#include "vector/separations.h"
#include "vector/short_decimal.h"
#include "vector/svg_text.h"
#include "vector/traced_shapes.h"

namespace kamiro::vector {

namespace {

// Writes a traced poster as SVG sheets, one proof in colour and one black file per plate, or hands
// the job to the PDF writer when that format is set. The poster is traced and its plates are
// worked out once, and every sheet then draws from those same shapes. Each sheet runs in one
// order: header, artwork, then registration marks and the naming line. Coordinates are poster
// pixels with the artwork's top left corner at 0,0, so sizes given in points pass through
// pixelsPerPoint on the way out. The end of the file builds plate file names and looks for files
// that already have such a name.
struct SvgSheet {
    const PosterTrace& trace;
    const VectorSettings& settings;
    // Poster pixels a point: the sheet's margin and marks are in points, as on the PDF.
    double pixelsPerPoint() const { return settings.dpi > 0 ? settings.dpi / 72.0 : 1.0; }
};

// The view box starts at minus the margin, which lets the artwork keep its own coordinates. Only
// width and height carry the printed size: at 144 dpi a sheet 1440 pixels wide, margins included,
// gets 1440 * 25.4 / 144 = 254 mm. With no dpi a pixel counts as a point and the lengths have no
// unit.
void writeHeader(const SvgSheet& s, TextOut& out) {
    const double margin = kSheetMargin * s.pixelsPerPoint();
    const double w = s.trace.width() + 2 * margin;
    const double h = s.trace.height() + 2 * margin;
    const double toLength = s.settings.dpi > 0 ? 25.4 / s.settings.dpi : 1.0;
    const char* unit = s.settings.dpi > 0 ? "mm" : "";
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\" "
        << "width=\"" << shortDecimal(w * toLength, 4) << unit << "\" height=\""
        << shortDecimal(h * toLength, 4) << unit << "\" viewBox=\"" << shortDecimal(-margin, 4)
        << ' ' << shortDecimal(-margin, 4) << ' ' << shortDecimal(w, 4) << ' ' << shortDecimal(h, 4)
        << "\">\n";
}

// Quotes pass through unchanged, so the result fits between tags but not inside an attribute
// value.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void writeMarksAndLine(const SvgSheet& s, const std::string& line, TextOut& out) {
    const double k = s.pixelsPerPoint();
    out << "<g id=\"marks\" fill=\"none\" stroke=\"#000\" stroke-width=\""
        << shortDecimal(kMarkLine * k, 4) << "\">\n";
    // The marks are laid out in points from the artwork's corner, so the size goes in divided by k
    // and each centre comes back multiplied by it. y already points down here and needs no flip,
    // unlike on the PDF page.
    for (const MarkCentre& m : registrationMarks(s.trace.width() / k, s.trace.height() / k)) {
        const double x = m.x * k;
        const double y = m.y * k;
        out << "<circle cx=\"" << shortDecimal(x, 4) << "\" cy=\"" << shortDecimal(y, 4)
            << "\" r=\"" << shortDecimal(kMarkRadius * k, 4) << "\"/>\n<path d=\"M"
            << shortDecimal(x - kMarkArm * k, 4) << ' ' << shortDecimal(y, 4) << "H"
            << shortDecimal(x + kMarkArm * k, 4) << "M" << shortDecimal(x, 4) << ' '
            << shortDecimal(y - kMarkArm * k, 4) << "V" << shortDecimal(y + kMarkArm * k, 4)
            << "\"/>\n";
    }
    const double size = lineSize(line, s.trace.width() / k + 2 * kSheetMargin);
    // The group is closed first because its fill of none would be inherited by the text and hide
    // the letters. kLineBaseline is measured up from the sheet's bottom edge, which lies
    // kSheetMargin points below the artwork.
    out << "</g>\n<text x=\"" << shortDecimal((kLineStart - kSheetMargin) * k, 4) << "\" y=\""
        << shortDecimal(s.trace.height() + (kSheetMargin - kLineBaseline) * k, 4)
        << "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\""
        << shortDecimal(size * k, 4) << "\">" << escaped(line) << "</text>\n";
}

void writePaths(const ColourShapes& shapes, TextOut& out) {
    PathText path;
    for (std::size_t i = 0; i < shapes.outlines.size(); ++i) {
        // The limits are tested before a face is added, so a path can run past them by the whole
        // of its last face, holes included.
        if (shapes.startsFace[i] != 0 &&
            (path.outlines() >= kOutlinesPerPath || path.text().size() >= kBytesPerPath)) {
            flushPath(path, out);
        }
        path.add(shapes.outlines[i]);
    }
    flushPath(path, out);
}

void writeProof(const SvgSheet& s, const std::vector<ColourShapes>& shapes, const std::string& line,
                ByteSink& sink) {
    TextOut out(sink);
    writeHeader(s, out);
    // Later elements paint over earlier ones, so the underlay has to come before the colours.
    if (s.settings.underlay && s.trace.underlayColour()) {
        out << "<g id=\"underlay\" inkscape:groupmode=\"layer\" inkscape:label=\"underlay\">\n"
            << "<rect width=\"" << std::to_string(s.trace.width()) << "\" height=\""
            << std::to_string(s.trace.height()) << "\" fill=\"#"
            << hexColour(*s.trace.underlayColour(), false) << "\"/>\n</g>\n";
    }
    for (const ColourShapes& colour : shapes) {
        const std::string lower = hexColour(colour.colour, false);
        // The id starts with a letter because an XML id may not begin with a digit, as 00ff00
        // would.
        out << "<g id=\"c" << lower << "\" inkscape:groupmode=\"layer\" inkscape:label=\"#"
            << hexColour(colour.colour, true) << "\" fill=\"#" << lower << "\">\n";
        writePaths(colour, out);
        out << "</g>\n";
    }
    writeMarksAndLine(s, line, out);
    out << "</svg>\n";
    // TextOut does not flush when destroyed; without this call the last block of text would never
    // reach the sink.
    out.flush();
}

void writePlate(const SvgSheet& s, const ColourShapes& plate,
                const std::vector<const ColourShapes*>& darker, const std::string& line,
                ByteSink& sink) {
    TextOut out(sink);
    writeHeader(s, out);
    const double trap = s.settings.separations->trap;
    const bool trapped = trap > 0 && !darker.empty();
    if (trapped) {
        out << "<defs>\n<clipPath id=\"darker\">\n";
        // A clipPath covers the union of its children, so the darker shapes may be split into
        // several paths here, where the PDF needs a single one.
        for (const ColourShapes* d : darker) {
            writePaths(*d, out);
        }
        out << "</clipPath>\n</defs>\n";
    }
    out << "<g id=\"plate\" fill=\"#000\">\n";
    writePaths(plate, out);
    out << "</g>\n";
    if (trapped) {
        // A stroke is centred on the outline, so half its width falls outside the plate, and the
        // clip keeps only what lies on darker colours. A trap of 0.5 points at 144 dpi gives 2 *
        // 0.5 * 2 = 2 pixels of stroke, of which 1 pixel, or 0.5 points, reaches outwards.
        out << "<g id=\"trap\" fill=\"none\" stroke=\"#000\" stroke-width=\""
            << shortDecimal(2 * trap * s.pixelsPerPoint(), 4)
            << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" "
               "clip-path=\"url(#darker)\">\n";
        writePaths(plate, out);
        out << "</g>\n";
    }
    writeMarksAndLine(s, line, out);
    out << "</svg>\n";
    out.flush();
}

}  // namespace

void writeSeparationFiles(const Bitmap& poster, const std::string& path,
                          const VectorSettings& settings) {
    if (settings.format == VectorFormat::Pdf) {
        writeFileAtomically(path,
                            [&](ByteSink& sink) { writeSeparationsPdf(poster, settings, sink); });
        return;
    }
    // settings.separations must be set, for the PDF branch above as well.
    const SeparationSettings& separations = *settings.separations;
    PosterTrace trace = tracePoster(poster, settings);
    const SeparationPlates plates(trace, poster, separations.trap > 0);
    const int count = plates.count();
    const SvgSheet sheet{trace, settings};
    auto line = [&](const std::string& name, int place) {
        return sheetLine(name, place, count, separations, trace.width(), trace.height(),
                         settings.dpi);
    };
    writeFileAtomically(
        path, [&](ByteSink& sink) { writeProof(sheet, plates.shapes(), line("", 0), sink); });
    // Each file is put in place on its own, after the proof, so an exception at a later plate
    // leaves the earlier files standing. Places count from 0 here but from 1 in file names and on
    // the sheets.
    for (int place = 0; place < count; ++place) {
        const ColourShapes& plate = plates.plate(place);
        const std::string name = colourName(plate.colour, separations.colourNames);
        writeFileAtomically(plateFileName(path, place + 1, name), [&](ByteSink& sink) {
            writePlate(sheet, plate, plates.trapUnder(place), line(name, place + 1), sink);
        });
    }
}

namespace {

// Any folder in the path stays in the stem, which is what puts the plates beside the proof:
// "out/poster.SVG" gives "out/poster".
std::string proofStem(const std::string& proofPath) {
    std::string stem = proofPath;
    if (vectorFormatOfName(stem) == VectorFormat::Svg) {
        stem.resize(stem.size() - 4);
    }
    return stem;
}

}  // namespace

std::string plateFileName(const std::string& proofPath, int place, const std::string& colourName) {
    return proofStem(proofPath) + '-' + std::to_string(place) + '-' + fileNamePiece(colourName) +
           ".svg";
}

// Must accept the names plateFileName builds, so the two have to change together. A folder that
// cannot be read ends the loop through ec instead of throwing, and the answer is then nullopt, the
// same as for no match.
std::optional<std::string> existingPlateFile(const std::string& proofPath) {
    namespace fs = std::filesystem;
    const fs::path stem(proofStem(proofPath));
    const std::string prefix = stem.filename().string() + '-';
    // A bare file name has an empty parent path, which cannot be listed, so the current folder
    // stands in for it.
    const fs::path folder = stem.has_parent_path() ? stem.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            vectorFormatOfName(name) != VectorFormat::Svg) {
            continue;
        }
        // The place: digits, then '-'.
        const std::size_t digits = name.find_first_not_of("0123456789", prefix.size());
        // With the prefix "poster-", the name "poster-12-Red.svg" has its first non-digit at 9,
        // past the prefix's 7 characters, and it is '-', so it matches. "poster-old.svg" stops at
        // 7 with no digits, and "poster-12.svg" stops at a point; both are passed over.
        if (digits > prefix.size() && digits != std::string::npos && name[digits] == '-') {
            return (stem.has_parent_path() ? (stem.parent_path() / name) : fs::path(name)).string();
        }
    }
    return std::nullopt;
}

}  // namespace kamiro::vector
