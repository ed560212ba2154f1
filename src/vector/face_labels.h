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

// The label of one run of pixels as a scan makes it: the first face it joins, united with each
// further one; a fresh label when one is needed before any is joined, or none was.
class RunLabel {
  public:
    explicit RunLabel(FaceLabels& labels) : labels_(labels) {}
    void join(FaceLabels::Label other) {
        if (!known_) {
            label_ = other;
            known_ = true;
        } else if (other != label_) {
            label_ = labels_.unite(label_, other);
        }
    }
    // Any label of the run's face: later unions still reach it.
    FaceLabels::Label get() {
        if (!known_) {
            label_ = labels_.fresh();
            known_ = true;
        }
        return label_;
    }

  private:
    FaceLabels& labels_;
    FaceLabels::Label label_ = 0;
    bool known_ = false;
};

}  // namespace kamiro::vector
