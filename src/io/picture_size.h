#pragma once
// A picture's size as its file's header states it, without decoding any pixel: for planning how
// many pictures fit in memory at once, never for reading them.

#include <optional>
#include <string>

namespace kamiro {

struct PictureSize {
    int width = 0;
    int height = 0;
    // The peak memory of a run of this picture, a pixel: its format's figure (picture_formats.h),
    // or more where the header shows a kind of picture that takes more.
    double runBytesPerPixel = 0.0;
};

// nullopt when the header cannot be read or the format states no size before drawing (WMF).
// The file is told by its content, as the reader tells it.
std::optional<PictureSize> pictureSizeFromHeader(const std::string& path);

}  // namespace kamiro
