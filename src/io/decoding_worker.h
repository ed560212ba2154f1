#pragma once
// Decoding in a bounded worker process (kamiro-decoder), for the decoders that cannot bound their
// own memory or time on a hostile file: the worker's memory follows the size the file declares,
// its time is limited, and it can open no file and reach no network. A crash, a kill or a limit
// in the worker becomes a DecodeError with one line of reason.

#include <string>

#include "io/decoders.h"
#include "io/worker_protocol.h"

namespace kamiro {

// Processor time the worker may take: seconds, plus secondsPerMegapixel for each million pixels
// the file declares; its wall-clock time is twice that plus waitSeconds.
struct WorkerTime {
    double seconds = kWorkerSeconds;
    double secondsPerMegapixel = kWorkerSecondsPerMegapixel;
    double waitSeconds = kWorkerWaitSeconds;
};

// The picture the worker decodes from file; raises DecodeError as the decoders do.
Bitmap decodeInWorker(Bytes file);
// The same with another worker program and time (for the tests).
Bitmap decodeInWorker(Bytes file, const std::string& program, const WorkerTime& time);

}  // namespace kamiro
