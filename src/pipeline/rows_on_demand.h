#pragma once
// Rows of a picture made ready once each, when first asked for: from the top down, as a writer
// takes them, and from the bottom up, as a look at the last rows needs them first.

#include <functional>

namespace kamiro {

class RowsOnDemand {
  public:
    // make(first, end) makes rows [first, end) of height rows ready; it is never given a row
    // twice.
    RowsOnDemand(int height, std::function<void(int first, int end)> make);

    // Rows [first, end) ready. A range that starts below the rows made from the top and reaches
    // those made from the bottom extends the bottom ones; any other extends the top ones.
    void ready(int first, int end);

  private:
    int top_ = 0;  // rows [0, top_) are ready
    int bottom_;   // so are rows [bottom_, height)
    std::function<void(int, int)> make_;
};

}  // namespace kamiro
