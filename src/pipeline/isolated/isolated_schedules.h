#pragma once
// The parallel schedules of the isolated-pixel removal, each giving, pixel for pixel and in its
// count, what the form in order (isolated_pixels.h) gives.
//
// Row y of column x needs only row y of column x-1, row y-1 of column x and the pixels of column
// x as the horizontal pass left them; only the colour carried into row 0 of a column, the bottom
// of the column before it, is not known until the end. The sweep does row y+1 along, then row y
// down, in column strips that follow one another down the rows on several threads, with that
// colour guessed; a sequential fix-up then redoes the columns where the guess was wrong. The
// stream does the same from the top down a few rows at a time, with the carried colours found out
// first from the bottom rows; the stage puts the stream, or the whole sweep, in the row pipeline.

#include <cstdint>
#include <memory>

#include "pipeline/row_pipeline.h"
#include "platform/bitmap.h"

namespace kamiro {

namespace pipeline_detail {

// Both passes on the first width × height pixels, swept down the rows in column strips. Returns
// the pixels replaced. One strip when the picture is narrow or row bands are limited to one
// worker.
int removeIsolatedPixelsByRows(Bitmap& bitmap, int width, int height);

}  // namespace pipeline_detail

// The removal from the top down, a few rows at a time, so that a writer can take the top rows
// while the rows below are still untouched. Row 0 of each column follows the colour carried out
// of the bottom of the column before; those colours are found out first from the bottom rows
// alone, which is possible when every column there reaches a pixel whose result does not depend
// on the colour carried into it (one equal to the pixel below it is never replaced). When they
// cannot be found out so, there is no stream and the passes run whole.
class IsolatedRowStream {
  public:
    // The most bottom rows the carried colours are found from (the stage's look ahead).
    static constexpr int kMostBandRows = 512;

    // Both passes on the first width × height pixels of bitmap, to be done by passThrough; null
    // when the picture has no pixel to replace or the carried colours cannot be found out.
    // bitmap must stay where it is while the stream is used. Looks at the last
    // kMostBandRows + 2 rows.
    static std::unique_ptr<IsolatedRowStream> start(Bitmap& bitmap, int width, int height);

    // The sweep a stream follows, made by start.
    struct Sweeping;
    explicit IsolatedRowStream(std::unique_ptr<Sweeping> sweeping);
    ~IsolatedRowStream();

    // Rows 0 .. lastRow as the whole passes leave them; the rows below are not looked at but
    // for the next one (IsolatedStage makes rows ready before they are looked at). Called with
    // growing lastRow. Asked for every row before the first, it sweeps the picture on every core.
    void passThrough(int lastRow);

    // The pixels replaced so far.
    int removed() const;

  private:
    std::unique_ptr<Sweeping> sweeping_;
};

// The removal as a stage of the rows: from the top down as the rows are asked for, when the
// colours carried into the tops of the columns can be found out from a band of the bottom rows;
// on the whole picture at once when they cannot.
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
