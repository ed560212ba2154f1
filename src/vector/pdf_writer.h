#pragma once
// The PDF of a traced poster: one page, the same shapes as the SVG as filled paths, drawn by
// cairo. cairo cannot make optional content groups, so the colours are not layers there; each
// colour is one filled path, in the SVG's order.

#include "io/byte_sink.h"
#include "vector/poster_trace.h"
#include "vector/vector_poster.h"

namespace kamiro::vector {

void writePdf(PosterTrace& trace, const VectorSettings& settings, ByteSink& sink);

}  // namespace kamiro::vector
