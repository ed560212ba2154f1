#pragma once
// Labels for the faces a scan meets row by row: a pixel gets the label of a neighbour of its face
// already scanned, or a fresh one; two labels that turn out to name one face (the two arms of a
// U meeting below) are united. Union by the smaller label and path halving keep every look-up
// short, so each face's labels end at one root, its smallest label.

#include <cstdint>
#include <utility>
#include <vector>

namespace kamiro::vector {

class FaceLabels {
  public:
    using Label = std::uint32_t;

    Label fresh() {
        parent_.push_back(static_cast<Label>(parent_.size()));
        return parent_.back();
    }
    Label find(Label a) {
        while (parent_[a] != a) {
            parent_[a] = parent_[parent_[a]];
            a = parent_[a];
        }
        return a;
    }
    // Unites the faces of a and b; the root of both.
    Label unite(Label a, Label b) {
        a = find(a);
        b = find(b);
        if (a < b) {
            parent_[b] = a;
            return a;
        }
        parent_[a] = b;
        return b;
    }
    std::size_t size() const { return parent_.size(); }
    // Hands the labels' storage over once every label has been looked up.
    std::vector<Label> release() { return std::move(parent_); }

  private:
    std::vector<Label> parent_;
};

}  // namespace kamiro::vector
