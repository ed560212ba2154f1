#include "isolated_stage.h"

#include <algorithm>

#include "isolated_pixels.h"

namespace kamiro {

// The bottom band the carried colours are found from, and the row above it, which carries into
// the band's first.
RowSpan IsolatedStage::prologue(int height) const {
    return {std::max(0, height - 2 - IsolatedRowStream::kMostBandRows), height};
}

void IsolatedStage::begin() {
    stream_ = IsolatedRowStream::start(bitmap_, bitmap_.width(), bitmap_.height());
}

// A row is final once the row below it has been swept along; without a stream, every row.
RowSpan IsolatedStage::rowsNeeded(int /*first*/, int end) const {
    return {0, stream_ ? std::min(end + 1, bitmap_.height()) : bitmap_.height()};
}

int IsolatedStage::makeRows(int /*first*/, int end) {
    if (stream_) {
        stream_->passThrough(end - 1);
        return end;
    }
    removed_ = removeIsolatedPixels(bitmap_, bitmap_.width(), bitmap_.height());
    return bitmap_.height();
}

}  // namespace kamiro
