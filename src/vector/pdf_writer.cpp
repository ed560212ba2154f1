/*
 * Draws a trace as one PDF page: a transform first, then the optional underlay, then the layers in
 * the trace's order, each painting over those before it. Outlines are streamed to the page as they
 * come, in the whole units the transform expects.
 */
#include "vector/pdf_writer.h"

#include <cstdio>
#include <string>

#include "vector/pdf_file.h"
#include "vector/pdf_paths.h"

namespace kamiro::vector {

void writePdf(PosterTrace& trace, const VectorSettings& settings, ByteSink& sink) {
    const double scale = settings.dpi > 0 ? 72.0 / settings.dpi : 1.0;
    const double width = trace.width() * scale;
    const double height = trace.height() * scale;
    PdfFile page(sink, width, height, documentDate());
    // From twelfths of a pixel, y pointing down, to points, y pointing up.
    char transform[96];
    // At 72 dpi a unit is 1/12 point; y = 0 lands at the page's height, its top edge.
    std::snprintf(transform, sizeof transform, "%.9g 0 0 %.9g 0 %.9g cm\n",
                  scale / (kTwelfths * kQuarters), -scale / (kTwelfths * kQuarters), height);
    page << transform;
    if (settings.underlay && trace.underlayColour()) {
        page << fillColour(*trace.underlayColour()) << "0 0 "
             << std::int64_t{trace.width()} * kTwelfths * kQuarters << ' '
             << std::int64_t{trace.height()} * kTwelfths * kQuarters << " re\nf\n";
    }
    for (const std::size_t layer : trace.layers()) {
        page << fillColour(trace.colours().colour(layer));
        std::size_t outlines = 0;
        trace.forEachOutline(layer, [&](const Outline& outline, bool startsFace) {
            // A fill may run past the limit until the next face starts, because a face cut from
            // its holes would be painted solid.
            if (startsFace && outlines >= kOutlinesPerFill) {
                page << "f\n";
                outlines = 0;
            }
            addOutline(page, outline);
            ++outlines;
        });
        if (outlines > 0) {
            page << "f\n";
        }
    }
    page.finish();
}

}  // namespace kamiro::vector
