/*
 * Turns a trace into shapes held in memory and works out which of them print over which. The
 * separation plates trace first, then order the colours, and scan the poster's pixels for touching
 * colours only when trapping is wanted. A plate's trap partners are then the later plates in that
 * order whose colours touch its own. Places index the order, and the order indexes the shapes.
 */
#include "vector/traced_shapes.h"

#include "vector/plate_order.h"

namespace kamiro::vector {

std::vector<ColourShapes> traceShapes(PosterTrace& trace) {
    std::vector<ColourShapes> shapes;
    shapes.reserve(trace.layers().size());
    for (const std::size_t layer : trace.layers()) {
        ColourShapes& s = shapes.emplace_back();
        s.colour = trace.colours().colour(layer);
        trace.forEachOutline(layer, [&](const Outline& outline, bool startsFace) {
            // The two vectors grow together, so startsFace[i] always describes outlines[i].
            s.outlines.push_back(outline);
            s.startsFace.push_back(startsFace ? 1 : 0);
        });
    }
    return shapes;
}

std::vector<std::size_t> printingOrder(const std::vector<ColourShapes>& shapes) {
    std::vector<PixelColour> colours;
    colours.reserve(shapes.size());
    for (const ColourShapes& s : shapes) {
        colours.push_back(s.colour);
    }
    return lightestFirst(colours);
}

namespace {

std::uint64_t pairKey(PixelColour a, PixelColour b) {
    // The smaller colour goes in the high half, so both argument orders give one key: (2, 1) and
    // (1, 2) both become (1 << 32) | 2. Widening comes before the shift, which would otherwise
    // lose the bits.
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

}  // namespace

ColourBorders::ColourBorders(const Bitmap& poster) {
    for (int y = 0; y < poster.height(); ++y) {
        const std::uint8_t* row = poster.row(y);
        const std::uint8_t* below = y + 1 < poster.height() ? poster.row(y + 1) : nullptr;
        for (int x = 0; x < poster.width(); ++x) {
            const PixelColour c = pixelColour(row, x);
            auto meet = [&](PixelColour other) {
                if (other != c) {
                    pairs_.insert(pairKey(c, other));
                }
            };
            if (x + 1 < poster.width()) {
                meet(pixelColour(row, x + 1));
            }
            if (below != nullptr) {
                meet(pixelColour(below, x));
                // Looking right and down is enough, as pairs to the left and above were met from
                // those pixels. In a 2x2 block with A B over C D, only this look from B finds B
                // with C.
                if (x > 0) {
                    meet(pixelColour(below, x - 1));
                }
                if (x + 1 < poster.width()) {
                    meet(pixelColour(below, x + 1));
                }
            }
        }
    }
}

bool ColourBorders::touch(PixelColour a, PixelColour b) const {
    return pairs_.contains(pairKey(a, b));
}

std::vector<const ColourShapes*> darkerNeighbours(const std::vector<ColourShapes>& shapes,
                                                  const std::vector<std::size_t>& order,
                                                  std::size_t place, const ColourBorders& borders) {
    std::vector<const ColourShapes*> darker;
    const PixelColour colour = shapes[order[place]].colour;
    for (std::size_t later = place + 1; later < order.size(); ++later) {
        if (borders.touch(colour, shapes[order[later]].colour)) {
            // Points into the caller's vector, so the result is valid only while shapes is neither
            // changed nor destroyed.
            darker.push_back(&shapes[order[later]]);
        }
    }
    return darker;
}

SeparationPlates::SeparationPlates(PosterTrace& trace, const Bitmap& poster, bool trapped)
    : shapes_(traceShapes(trace)), order_(printingOrder(shapes_)) {
    if (trapped) {
        borders_.emplace(poster);
    }
}

std::vector<const ColourShapes*> SeparationPlates::trapUnder(int place) const {
    if (!borders_) {
        return {};
    }
    return darkerNeighbours(shapes_, order_, static_cast<std::size_t>(place), *borders_);
}

}  // namespace kamiro::vector
