#pragma once
// How far a HEIF file's derived pictures (grids and overlays made of other pictures) go. libheif
// 1.15 lists no grid's tiles, but writes its own reading of the file's boxes as text: the
// 'dimg' references there say which pictures each derived picture is made of.

#include <libheif/heif.h>

namespace kamiro {

// Cameras write a grid of a few hundred tiles at most, and no grid of grids.
inline constexpr int kMaxHeifParts = 4096;
inline constexpr int kMaxHeifDerivedDepth = 2;

// Raises DecodeError ("damaged HEIF file (...)") when a derived picture of the file read into
// context is made of more than kMaxHeifParts pictures, or derived pictures are made of derived
// pictures more than kMaxHeifDerivedDepth deep (or of themselves): such a file is refused before
// libheif decodes it.
void checkDerivedPictures(heif_context* context);

}  // namespace kamiro
