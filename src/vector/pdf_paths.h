#pragma once
// What the PDF writers share: outlines as path operators, fill colours and the file's date. The
// page's coordinates are twelfths of a pixel: quarter pixels times three, so that the cubic
// control points of a quadratic piece (a third of the way from its ends to its control point)
// are whole numbers as well.

#include <cstdint>
#include <string>

#include "vector/outline.h"
#include "vector/poster_colours.h"

namespace kamiro::vector {

inline constexpr std::int64_t kTwelfths = 3;

// A fill takes this many outlines at most, cut only where a face begins (as the SVG's path
// elements are), so that renderers fill many small paths rather than one of a whole colour.
inline constexpr std::size_t kOutlinesPerFill = 4096;

// A colour's fill operator: the three components with six decimals, as the screen's eight bits
// need no more.
std::string fillColour(PixelColour c);

// The file's dates: SOURCE_DATE_EPOCH where the build sets one, else a fixed date, so that the same
// poster always gives the same bytes.
std::string documentDate();

// Page: anything taking text and std::int64_t through <<.
template <class Page>
void pdfPoint(Page& page, std::int64_t x, std::int64_t y) {
    page << x << ' ' << y << ' ';
}

// One closed outline as a subpath of the current path.
template <class Page>
void addOutline(Page& page, const Outline& o) {
    pdfPoint(page, kTwelfths * o.start.x, kTwelfths * o.start.y);
    page << "m\n";
    Point at = o.start;
    for (const Piece& p : o.pieces) {
        if (p.curved) {
            // The quadratic piece as the cubic of the same curve.
            pdfPoint(page, at.x + 2 * std::int64_t{p.control.x},
                     at.y + 2 * std::int64_t{p.control.y});
            pdfPoint(page, p.to.x + 2 * std::int64_t{p.control.x},
                     p.to.y + 2 * std::int64_t{p.control.y});
            pdfPoint(page, kTwelfths * p.to.x, kTwelfths * p.to.y);
            page << "c\n";
        } else {
            pdfPoint(page, kTwelfths * p.to.x, kTwelfths * p.to.y);
            page << "l\n";
        }
        at = p.to;
    }
    page << "h\n";
}

}  // namespace kamiro::vector
