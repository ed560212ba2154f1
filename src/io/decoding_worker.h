#pragma once
// Decoding in a bounded worker process (kamiro-decoder), for the decoders that cannot bound their
// own memory or time on a hostile file: the worker's memory follows the size the file declares,
// its time is limited, and it can open no file and reach no network. A crash, a kill or a limit
// in the worker becomes a DecodeError with one line of reason.

#include "io/decoders.h"

namespace kamiro {

// The picture the worker decodes from file; raises DecodeError as the decoders do.
Bitmap decodeInWorker(Bytes file);

}  // namespace kamiro
