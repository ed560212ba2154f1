#pragma once
// A picture read with everything the window keeps of it, made before the window changes at all.

#include <QSize>
#include <functional>
#include <memory>

#include "pipeline/run.h"
#include "platform/bitmap.h"
#include "platform/row_watcher.h"

namespace kamiro {

struct OpenedPicture {
    Bitmap view;
    std::unique_ptr<RunObjects> objects;
    Bitmap thumbnail;
};

// Reads a picture with what the window keeps of it, quantizing it to paletteSize colours on the
// other core while it is read, and its thumbnail for a view of thumbnailSize at pixelRatio.
// Touches no widget: the batch reads its pictures on the run's thread.
OpenedPicture readOpenedPicture(const std::function<Bitmap(RowWatcher*)>& load, int paletteSize,
                                QSize thumbnailSize, double pixelRatio);

}  // namespace kamiro
