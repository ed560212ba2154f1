#pragma once
// Reading a picture's rows while its decoder is still producing them.

#include "platform/bitmap.h"

namespace kamiro {

// Told by a decoder, on its own thread, which rows of the picture it fills are final.
class RowWatcher {
  public:
    virtual ~RowWatcher() = default;
    // Rows 0 .. endRow - 1 of picture are final and stay so; endRow grows from call to call. A
    // call for another picture (a decoder that starts over) forgets the one before.
    virtual void rowsReady(const Bitmap& picture, int endRow) = 0;
    // The decoder is done with picture: complete when every row was made ready and the picture
    // is handed on unchanged, its block living on; otherwise the block is about to go. Returns
    // once the watcher reads none of its rows any more.
    virtual void pictureEnds(const Bitmap& picture, bool complete) = 0;
};

}  // namespace kamiro
