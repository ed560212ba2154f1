#pragma once
// A picture read with everything the window keeps of it, made before the window changes at all.

#include <QSize>
#include <functional>
#include <memory>
#include <optional>

#include "pipeline/run.h"
#include "platform/bitmap.h"
#include "platform/row_watcher.h"
#include "view_scaler.h"

namespace kamiro {

struct OpenedPicture {
    Bitmap view;  // empty when it went to the early view instead
    std::unique_ptr<RunObjects> objects;
    Bitmap thumbnail;
    // The view's halved copies when it is to be fitted, made where the picture was read.
    ViewScaler scaler;
};

// Told on the reading thread as soon as the picture is decoded whole, while its palette is
// still being made: the view's copy of it, its thumbnail and, for a fitted view, the scaler with
// its halved copies (no run objects), to be shown at once.
using EarlyView = std::function<void(OpenedPicture shown)>;

// Reads a picture with what the window keeps of it, quantizing it to paletteSize colours on the
// other core while it is read, and its thumbnail for a view of thumbnailSize at pixelRatio.
// With early, the view and thumbnail go there when they can, and are left empty here; when the
// picture changed after its decoding ended, they are here too. With fitInto, the early view
// comes with the halved copies a view fitted into that size needs. Touches no widget: the
// window reads its pictures on the run's thread.
OpenedPicture readOpenedPicture(const std::function<Bitmap(RowWatcher*)>& load, int paletteSize,
                                QSize thumbnailSize, double pixelRatio, const EarlyView& early = {},
                                std::optional<QSize> fitInto = std::nullopt);

}  // namespace kamiro
