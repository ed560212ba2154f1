/*
 * Writes one traced poster to a byte sink as a single SVG document, in one pass. The header comes
 * first, then the optional underlay, then a group for each layer, whose outlines are gathered into
 * path text and flushed in pieces. SVG paints in document order, so the underlay has to precede
 * the layers.
 */
#include "vector/svg_writer.h"

#include <string>

#include "vector/svg_text.h"

namespace kamiro::vector {

namespace {

void writeHeader(const PosterTrace& trace, const VectorSettings& settings, TextOut& out) {
    const std::string w = std::to_string(trace.width());
    const std::string h = std::to_string(trace.height());
    // Only the outer size changes with dpi. The viewBox stays in pixels, so path coordinates need
    // no scaling.
    const std::string width = settings.dpi > 0 ? millimetres(trace.width(), settings.dpi) : w;
    const std::string height = settings.dpi > 0 ? millimetres(trace.height(), settings.dpi) : h;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\" "
        << "width=\"" << width << "\" height=\"" << height << "\" viewBox=\"0 0 " << w << ' ' << h
        << "\">\n";
}

}  // namespace

void writeSvg(PosterTrace& trace, const VectorSettings& settings, ByteSink& sink) {
    TextOut out(sink);
    writeHeader(trace, settings, out);
    if (settings.underlay && trace.underlayColour()) {
        out << "<g id=\"underlay\" inkscape:groupmode=\"layer\" inkscape:label=\"underlay\">\n"
            << "<rect width=\"" << std::to_string(trace.width()) << "\" height=\""
            << std::to_string(trace.height()) << "\" fill=\"#"
            << hexColour(*trace.underlayColour(), false) << "\"/>\n</g>\n";
    }
    PathText path;
    for (const std::size_t layer : trace.layers()) {
        const PixelColour colour = trace.colours().colour(layer);
        const std::string lower = hexColour(colour, false);
        out << "<g id=\"c" << lower << "\" inkscape:groupmode=\"layer\" inkscape:label=\"#"
            << hexColour(colour, true) << "\" fill=\"#" << lower << "\">\n";
        trace.forEachOutline(layer, [&](const Outline& outline, bool startsFace) {
            // A path is cut only where a new face starts, because a hole split from its outer
            // boundary would be filled instead of cut out. A path can therefore pass both limits
            // until its face ends.
            if (startsFace &&
                (path.outlines() >= kOutlinesPerPath || path.text().size() >= kBytesPerPath)) {
                flushPath(path, out);
            }
            path.add(outline);
        });
        // Writes what the limits left over while this colour's group is still open, since the
        // paths take their fill from it.
        flushPath(path, out);
        out << "</g>\n";
    }
    out << "</svg>\n";
    out.flush();
}

}  // namespace kamiro::vector
