#pragma once
// The boundaries a scan finds, each with the label of its face, sorted face by face at the end:
// a face's boundaries can lie far apart in the scan (its holes are met row after row below its
// top), but a writer must keep them together.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vector/boundary_walk.h"
#include "vector/face_labels.h"

namespace kamiro::vector {

class FoundBoundaries {
  public:
    explicit FoundBoundaries(std::size_t colours)
        : starts_(colours), faces_(colours), cracks_(colours) {}

    // cracks: the boundary's length.
    void add(std::size_t colour, CrackId start, FaceLabels::Label face, std::uint64_t cracks) {
        starts_[colour].push_back(start);
        faces_[colour].push_back(face);
        cracks_[colour].push_back(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(cracks, UINT32_MAX)));
    }
    // Per colour, the faces in the order of their first boundary, each with its boundaries in the
    // order they were added. Lets the labels go.
    std::vector<ColourBoundaries> byFace();

    FaceLabels labels;

  private:
    std::vector<std::vector<CrackId>> starts_;
    std::vector<std::vector<FaceLabels::Label>> faces_;
    std::vector<std::vector<std::uint32_t>> cracks_;
};

}  // namespace kamiro::vector
