// The PDF of separations: a page for the proof and one for each plate, all of one size.

#include <cstdio>
#include <optional>
#include <string>

#include "vector/pdf_document.h"
#include "vector/pdf_paths.h"
#include "vector/plate_order.h"
#include "vector/plate_sheet.h"
#include "vector/separations.h"
#include "vector/traced_shapes.h"

namespace kamiro::vector {

namespace {

struct PdfSheet {
    PdfDocument& doc;
    const PosterTrace& trace;
    const VectorSettings& settings;
    double scale = 1.0;  // points a pixel
    double artWidth() const { return trace.width() * scale; }
    double artHeight() const { return trace.height() * scale; }
};

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// From twelfths of a pixel, y pointing down, to the artwork's place on the page, y pointing up.
void beginArtwork(const PdfSheet& s) {
    const double unit = s.scale / (kTwelfths * kQuarters);
    s.doc << "q\n" + number(unit) + " 0 0 " + number(-unit) + ' ' + number(kSheetMargin) + ' ' +
                 number(kSheetMargin + s.artHeight()) + " cm\n";
}

// The outlines as paths painted by op, cut where a face begins; keepWhole makes one path of
// them all, as a clip needs.
void paint(PdfDocument& doc, const ColourShapes& shapes, const char* op, bool keepWhole = false) {
    std::size_t outlines = 0;
    for (std::size_t i = 0; i < shapes.outlines.size(); ++i) {
        if (!keepWhole && shapes.startsFace[i] != 0 && outlines >= kOutlinesPerFill) {
            doc << op;
            outlines = 0;
        }
        addOutline(doc, shapes.outlines[i]);
        ++outlines;
    }
    if (outlines > 0 && !keepWhole) {
        doc << op;
    }
}

void drawMarksAndLine(const PdfSheet& s, const std::string& line) {
    s.doc << "0 G 0 g " + number(kMarkLine) + " w\n";
    for (const MarkCentre& m : registrationMarks(s.artWidth(), s.artHeight())) {
        const double x = kSheetMargin + m.x;
        const double y = kSheetMargin + s.artHeight() - m.y;
        // A circle from four cubic quarters, and the cross through it.
        constexpr double kBend = 0.5523;
        const double r = kMarkRadius;
        const double k = kBend * r;
        auto p = [](double px, double py) { return number(px) + ' ' + number(py) + ' '; };
        s.doc << p(x + r, y) + "m\n" + p(x + r, y + k) + p(x + k, y + r) + p(x, y + r) + "c\n" +
                     p(x - k, y + r) + p(x - r, y + k) + p(x - r, y) + "c\n" + p(x - r, y - k) +
                     p(x - k, y - r) + p(x, y - r) + "c\n" + p(x + k, y - r) + p(x + r, y - k) +
                     p(x + r, y) + "c\nS\n" + p(x - kMarkArm, y) + "m\n" + p(x + kMarkArm, y) +
                     "l\n" + p(x, y - kMarkArm) + "m\n" + p(x, y + kMarkArm) + "l\nS\n";
    }
    const double size = lineSize(line, s.artWidth() + 2 * kSheetMargin);
    s.doc << "BT /F1 " + number(size) + " Tf " + number(kLineStart) + ' ' + number(kLineBaseline) +
                 " Td " + pdfText(line) + " Tj ET\n";
}

void proofPage(const PdfSheet& s, const std::vector<ColourShapes>& shapes,
               const std::string& line) {
    s.doc.beginPage();
    beginArtwork(s);
    if (s.settings.underlay && s.trace.underlayColour()) {
        s.doc << fillColour(*s.trace.underlayColour()) << "0 0 "
              << std::int64_t{s.trace.width()} * kTwelfths * kQuarters << ' '
              << std::int64_t{s.trace.height()} * kTwelfths * kQuarters << " re\nf\n";
    }
    for (const ColourShapes& colour : shapes) {
        s.doc << fillColour(colour.colour);
        paint(s.doc, colour, "f\n");
    }
    s.doc << "Q\n";
    drawMarksAndLine(s, line);
    s.doc.endPage();
}

// darker: the shapes of the darker colours that touch the plate's, under which it is trapped.
void platePage(const PdfSheet& s, const ColourShapes& plate,
               const std::vector<const ColourShapes*>& darker, const std::string& line) {
    s.doc.beginPage();
    beginArtwork(s);
    s.doc << "0 g\n";
    paint(s.doc, plate, "f\n");
    const double trap = s.settings.separations->trap;
    if (trap > 0 && !darker.empty()) {
        s.doc << "q\n";
        for (const ColourShapes* d : darker) {
            paint(s.doc, *d, "", true);
        }
        // Round joins and caps keep the band the trap wide at every corner.
        const double width = 2 * trap / (s.scale / (kTwelfths * kQuarters));
        s.doc << "W n\n0 G " + number(width) + " w 1 J 1 j\n";
        paint(s.doc, plate, "S\n");
        s.doc << "Q\n";
    }
    s.doc << "Q\n";
    drawMarksAndLine(s, line);
    s.doc.endPage();
}

}  // namespace

void writeSeparationsPdf(const Bitmap& poster, const VectorSettings& settings, ByteSink& sink) {
    const SeparationSettings& separations = *settings.separations;
    PosterTrace trace = tracePoster(poster, settings);
    const SeparationPlates plates(trace, poster, separations.trap > 0);
    const int count = plates.count();
    const double scale = settings.dpi > 0 ? 72.0 / settings.dpi : 1.0;
    PdfDocument doc(sink, trace.width() * scale + 2 * kSheetMargin,
                    trace.height() * scale + 2 * kSheetMargin, count + 1, documentDate());
    const PdfSheet sheet{doc, trace, settings, scale};
    auto line = [&](const std::string& name, int place) {
        return sheetLine(name, place, count, separations, trace.width(), trace.height(),
                         settings.dpi);
    };
    proofPage(sheet, plates.shapes(), line("", 0));
    for (int place = 0; place < count; ++place) {
        const ColourShapes& plate = plates.plate(place);
        platePage(sheet, plate, plates.trapUnder(place),
                  line(colourName(plate.colour, separations.colourNames), place + 1));
    }
    doc.finish();
}

}  // namespace kamiro::vector
