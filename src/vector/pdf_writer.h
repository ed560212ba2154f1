#pragma once
// The PDF of a traced poster: one page, the same shapes as the SVG as filled paths, each colour's
// in the SVG's order and cut between faces as the SVG's path elements are. The colours are not
// layers (optional content groups) there.

#include "io/byte_sink.h"
#include "vector/poster_trace.h"
#include "vector/vector_poster.h"

namespace kamiro::vector {

void writePdf(PosterTrace& trace, const VectorSettings& settings, ByteSink& sink);

}  // namespace kamiro::vector
