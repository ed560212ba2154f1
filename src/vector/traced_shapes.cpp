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

std::vector<const ColourShapes*> printedAfter(const std::vector<ColourShapes>& shapes,
                                              const std::vector<std::size_t>& order,
                                              std::size_t place) {
    std::vector<const ColourShapes*> after;
    for (std::size_t later = place + 1; later < order.size(); ++later) {
        after.push_back(&shapes[order[later]]);
    }
    return after;
}

}  // namespace kamiro::vector
