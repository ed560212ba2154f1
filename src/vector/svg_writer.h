#pragma once
// The SVG text of a traced poster: the pixel grid as the viewBox, an optional underlay, and one
// Inkscape layer per colour holding that colour's outlines as compact relative path data.

#include "io/byte_sink.h"
#include "vector/poster_trace.h"
#include "vector/vector_poster.h"

namespace kamiro::vector {

void writeSvg(PosterTrace& trace, const VectorSettings& settings, ByteSink& sink);

}  // namespace kamiro::vector
