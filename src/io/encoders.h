#pragma once
// The file layouts Kamiro writes, streamed into a sink so that a file never needs a second
// copy of the picture in memory. Pictures of other pixel formats are written as 24-bit.

#include "io/byte_sink.h"
#include "platform/bitmap.h"
#include "platform/finish_rows.h"

namespace kamiro {

// A picture still being finished is finished through finishRows before its rows are read: the PNG
// asks for its rows one after the other as it compresses them, the BMP (bottom row first) for all
// of them at once.
void streamBmp(const Bitmap& picture, ByteSink& sink, const FinishRowsThrough& finishRows = {});
void streamPng(const Bitmap& picture, ByteSink& sink, const FinishRowsThrough& finishRows = {});
// The picture as an indexed PNG when it has at most 256 colours; false, with nothing written,
// when it has more.
bool streamIndexedPng(const Bitmap& picture, ByteSink& sink);
// The same pixels as streamPng's in fewer bytes, for far more time: the smaller-PNG choice for
// pictures with too many colours for a palette.
void streamSmallTruecolourPng(const Bitmap& picture, ByteSink& sink);

// The picture itself when it is 24-bit, else a 24-bit copy kept in storage.
const Bitmap& as24Bit(const Bitmap& picture, Bitmap& storage);

}  // namespace kamiro
