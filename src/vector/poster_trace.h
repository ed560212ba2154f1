#pragma once
// A finished poster traced for the vector writers: its colours, the boundaries of each colour's
// faces, and the colour of the underlay. The boundaries are found once and walked again, colour by
// colour, as a writer asks for them, so no graph of the whole picture is kept in memory.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "vector/boundary_walk.h"
#include "vector/fitted_edges.h"
#include "vector/outline.h"
#include "vector/poster_colours.h"

namespace kamiro::vector {

struct VectorSettings;

class PosterTrace {
  public:
    // A face with more cracks round it than this would make a path element of more than about a
    // hundred kilobytes (one to three bytes of path data a crack), too long for the XML parsers
    // that read SVG (svg_writer.cpp) and slow for renderers: its colour's faces are cut into
    // bands of rows, fewer rows each round until none is left.
    static constexpr std::uint64_t kMostCracksAFace = 100'000;

    // poster: a 24-bit picture, kept by reference while the trace lives. outline: the colour of
    // its outlines, kOutside for none; in the smooth trace its pixels stay joined where they touch
    // diagonally and cover the specks they pinch off (BoundaryWalk::leaveOutSpecks), while the
    // exact trace joins the rarer colour at every checkerboard corner, as without one.
    PosterTrace(const Bitmap& poster, TraceMode mode,
                std::uint64_t mostCracksAFace = kMostCracksAFace, PixelColour outline = kOutside);

    int width() const { return walk_.width(); }
    int height() const { return walk_.height(); }
    const PosterColours& colours() const { return colours_; }
    // The colours that get shapes, in order: all but the colour of the transparency mark.
    const std::vector<std::size_t>& layers() const { return layers_; }
    // The commonest colour that gets shapes, laid under all of them so that no light seam shows
    // where a viewer softens the shapes' edges; none when part of the poster is transparent, which
    // an underlay would cover.
    std::optional<PixelColour> underlayColour() const { return underlay_; }

    // The outlines of every face of one colour, face by face in the order a scan from the top
    // meets them, each face's outer boundary first (startsFace) and then its holes. Each
    // colour is asked for once, in the order of colours: its boundaries are let go afterwards, and
    // an edge fitted for one colour is kept until the colour on its other side asks for it.
    void forEachOutline(std::size_t colour,
                        const std::function<void(const Outline&, bool startsFace)>& use);

  private:
    static constexpr int kCutRounds = 4;
    // Specks left out change at most one pixel in this many: on a photo's poster a one-pixel
    // outline pinches off a few thousand specks among millions of pixels, each one shape and one
    // hole more, while the specks of a line drawing are many and part of the drawing.
    static constexpr std::uint64_t kSpeckShare = 500;
    void leaveOutSpecks();
    void findBoundaries(std::uint64_t mostCracksAFace);

    TraceMode mode_;
    BoundaryWalk walk_;
    PosterColours colours_;
    std::vector<ColourBoundaries> boundaries_;
    std::vector<std::size_t> layers_;
    std::optional<PixelColour> underlay_;
    std::vector<bool> written_;
    FittedEdges fitted_;
};

// The poster traced as every vector file of it is, the poster's and its plates' alike: in the
// settings' trace, with the settings' outline colour and the usual cracks a face.
PosterTrace tracePoster(const Bitmap& poster, const VectorSettings& settings);

}  // namespace kamiro::vector
