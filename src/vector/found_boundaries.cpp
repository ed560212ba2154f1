#include "vector/found_boundaries.h"

#include <algorithm>
#include <limits>

namespace kamiro::vector {

std::vector<ColourBoundaries> FoundBoundaries::byFace() {
    for (auto& faces : faces_) {
        for (FaceLabels::Label& face : faces) {
            face = labels.find(face);
        }
    }
    // Every label is a root or not needed now: the storage numbers the faces instead.
    constexpr FaceLabels::Label kUnseen = std::numeric_limits<FaceLabels::Label>::max();
    std::vector<FaceLabels::Label> ordinal = labels.release();
    ordinal.assign(ordinal.size(), kUnseen);
    std::vector<ColourBoundaries> grouped(starts_.size());
    for (std::size_t c = 0; c < starts_.size(); ++c) {
        std::vector<FaceLabels::Label>& faces = faces_[c];
        ColourBoundaries& out = grouped[c];
        // A counting sort by face, faces numbered as first met: stable, so the outer boundary
        // (always met first) leads its holes.
        std::vector<std::uint32_t>& begins = out.faceStarts;
        for (FaceLabels::Label& face : faces) {
            if (ordinal[face] == kUnseen) {
                ordinal[face] = static_cast<FaceLabels::Label>(begins.size());
                begins.push_back(0);
            }
            face = ordinal[face];
            ++begins[face];
        }
        std::uint32_t at = 0;
        for (std::uint32_t& begin : begins) {
            const std::uint32_t count = begin;
            begin = at;
            at += count;
        }
        out.starts.resize(starts_[c].size());
        std::vector<std::uint32_t> next = begins;
        // The cracks round each face, counted in the slots of its boundaries as they fill.
        std::vector<std::uint64_t> cracks(begins.size());
        for (std::size_t i = 0; i < faces.size(); ++i) {
            out.starts[next[faces[i]]++] = starts_[c][i];
            cracks[faces[i]] += cracks_[c][i];
        }
        for (const std::uint64_t n : cracks) {
            out.largestFace = std::max(out.largestFace, n);
        }
        std::vector<std::uint32_t>().swap(cracks_[c]);
        std::vector<CrackId>().swap(starts_[c]);
        std::vector<FaceLabels::Label>().swap(faces);
    }
    return grouped;
}

}  // namespace kamiro::vector
