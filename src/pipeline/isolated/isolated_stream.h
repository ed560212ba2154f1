#pragma once
// The isolated-pixel removal done from the top down, a few rows at a time, so that a writer can
// take the top rows while the rows below are still untouched. Row 0 of each column follows the
// colour carried out of the bottom of the column before; those colours are found out first from
// the bottom rows alone, which is possible when every column there reaches a pixel whose result
// does not depend on the colour carried into it (one equal to the pixel below it is never
// replaced). When they cannot be found out so, there is no stream and the passes run whole.

#include <cstdint>
#include <memory>
#include <vector>

#include "isolated_sweep.h"
#include "platform/bitmap.h"

namespace kamiro {

class IsolatedRowStream {
  public:
    // The most bottom rows the carried colours are found from (the stage's look ahead).
    static constexpr int kMostBandRows = 512;

    // Both passes on the first width × height pixels of bitmap, to be done by passThrough; null
    // when the picture has no pixel to replace or the carried colours cannot be found out.
    // bitmap must stay where it is while the stream is used. Looks at the last
    // kMostBandRows + 2 rows.
    static std::unique_ptr<IsolatedRowStream> start(Bitmap& bitmap, int width, int height);

    IsolatedRowStream(Bitmap& bitmap, int width, int height, std::vector<std::uint8_t> topCarry);

    // Rows 0 .. lastRow as the whole passes leave them; the rows below are not looked at but
    // for the next one (IsolatedStage makes rows ready before they are looked at). Called with
    // growing lastRow. Asked for every row before the first, it sweeps the picture on every core.
    void passThrough(int lastRow);

    // The pixels replaced so far.
    int removed() const { return strip_.removed; }

  private:
    pipeline_detail::Sweep sweep_;
    pipeline_detail::Strip strip_;
    int nextDown_ = 0;  // the next row the vertical step visits
};

}  // namespace kamiro
