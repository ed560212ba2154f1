#pragma once
// Edges fitted for the first of their two faces to be written, kept until the face on their other
// side is written: each edge is fitted once. Colours are written one after the other, so whether a
// face meets an edge first or second shows in the colour across it; an edge is let go at its
// second use, and only edges between two colours that are both written are kept. Short edges cost
// less to fit again than to keep and are not kept.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "vector/boundary_walk.h"
#include "vector/outline.h"
#include "vector/poster_colours.h"

namespace kamiro::vector {

class FittedEdges {
  public:
    // An edge of this many corners or more is kept.
    static constexpr std::size_t kKeptCorners = 8;

    enum class Use { Fit, FitAndKeep, Take };

    // written[i]: colour i's faces are written, in the order of colours. Kept by reference.
    FittedEdges(const BoundaryWalk& walk, const PosterColours& colours,
                const std::vector<bool>& written);

    // The colour whose faces are written next.
    void startColour(std::size_t colour) { current_ = colour; }
    // What to do with an edge of the current colour's faces, given as the boundary walks it.
    Use use(std::span<const CycleCorner> walked) const;

    // The name of an edge in its fitted direction: its first corner and first step.
    static std::uint64_t key(std::span<const CycleCorner> edge);

    // Moves the edge kept under key into fitted and lets it go; false when none is kept.
    bool take(std::uint64_t key, Outline& fitted);
    void keep(std::uint64_t key, const Outline& fitted);
    std::size_t size() const { return kept_.size(); }

  private:
    const BoundaryWalk& walk_;
    const PosterColours& colours_;
    const std::vector<bool>& written_;
    std::size_t current_ = 0;
    std::unordered_map<std::uint64_t, Outline> kept_;
};

}  // namespace kamiro::vector
