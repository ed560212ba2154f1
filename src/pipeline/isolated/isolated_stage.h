#pragma once
// The isolated-pixel removal as a stage of the rows: from the top down as the rows are asked
// for, when the colours carried into the tops of the columns can be found out from a band of
// the bottom rows; on the whole picture at once when they cannot.

#include <memory>

#include "isolated_stream.h"
#include "pipeline/row_pipeline.h"
#include "platform/bitmap.h"

namespace kamiro {

class IsolatedStage final : public RowStage {
  public:
    // The removal on bitmap in place; bitmap must stay where it is while the stage is used.
    explicit IsolatedStage(Bitmap& bitmap) : bitmap_(bitmap) {}

    RowSpan prologue(int height) const override;
    void begin() override;
    RowSpan rowsNeeded(int first, int end) const override;
    int makeRows(int first, int end) override;

    // The pixels replaced so far.
    int removed() const { return stream_ ? stream_->removed() : removed_; }

  private:
    Bitmap& bitmap_;
    std::unique_ptr<IsolatedRowStream> stream_;
    int removed_ = 0;
};

}  // namespace kamiro
