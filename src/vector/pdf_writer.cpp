#include "vector/pdf_writer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "vector/pdf_file.h"

namespace kamiro::vector {

namespace {

// The page's coordinates are twelfths of a pixel: quarter pixels times three, so that the cubic
// control points of a quadratic piece (a third of the way from its ends to its control point)
// are whole numbers as well.
constexpr std::int64_t kTwelfths = 3;

// A colour's fill operator: the three components with six decimals, as the screen's eight bits
// need no more.
std::string fillColour(PixelColour c) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6g %.6g %.6g rg\n", ((c >> 16) & 0xFF) / 255.0,
                  ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    return text;
}

void point(PdfFile& page, std::int64_t x, std::int64_t y) {
    page << x << ' ' << y << ' ';
}

void addOutline(PdfFile& page, const Outline& o) {
    point(page, kTwelfths * o.start.x, kTwelfths * o.start.y);
    page << "m\n";
    Point at = o.start;
    for (const Piece& p : o.pieces) {
        if (p.curved) {
            // The quadratic piece as the cubic of the same curve.
            point(page, at.x + 2 * std::int64_t{p.control.x}, at.y + 2 * std::int64_t{p.control.y});
            point(page, p.to.x + 2 * std::int64_t{p.control.x},
                  p.to.y + 2 * std::int64_t{p.control.y});
            point(page, kTwelfths * p.to.x, kTwelfths * p.to.y);
            page << "c\n";
        } else {
            point(page, kTwelfths * p.to.x, kTwelfths * p.to.y);
            page << "l\n";
        }
        at = p.to;
    }
    page << "h\n";
}

// The file's dates: SOURCE_DATE_EPOCH where the build sets one, else a fixed date, so that the same
// poster always gives the same bytes.
std::string documentDate() {
    std::time_t when = 0;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == '\0' && seconds >= 0) {
            when = static_cast<std::time_t>(seconds);
        }
    }
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
    return text;
}

// A fill takes this many outlines at most, cut only where a face begins (as the SVG's path
// elements are), so that renderers fill many small paths rather than one of a whole colour.
constexpr std::size_t kOutlinesPerFill = 4096;

}  // namespace

void writePdf(PosterTrace& trace, const VectorSettings& settings, ByteSink& sink) {
    const double scale = settings.dpi > 0 ? 72.0 / settings.dpi : 1.0;
    const double width = trace.width() * scale;
    const double height = trace.height() * scale;
    PdfFile page(sink, width, height, documentDate());
    // From twelfths of a pixel, y pointing down, to points, y pointing up.
    char transform[96];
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
