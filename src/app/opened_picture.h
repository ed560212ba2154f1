#pragma once
// A picture read with everything the window keeps of it, made before the window changes at all.

#include <memory>

#include "pipeline/run.h"
#include "platform/bitmap.h"

namespace kamiro {

struct OpenedPicture {
    Bitmap view;
    std::unique_ptr<RunObjects> objects;
    Bitmap thumbnail;
};

}  // namespace kamiro
