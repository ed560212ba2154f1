#pragma once
// A picture that is still being finished while a writer reads it, row by row from the top.

#include <functional>

namespace kamiro {

// Makes rows 0 .. lastRow of the picture final; the reader calls it, with growing lastRow, before
// it reads those rows. An empty function: the picture is final already.
using FinishRowsThrough = std::function<void(int lastRow)>;

}  // namespace kamiro
