#pragma once
// Decoding in a bounded worker process (kamiro-decoder), for the decoders that cannot bound their
// own memory or time on a hostile file: the worker's memory follows the size the file declares,
// its time is limited, and it can open no file and reach no network. A crash, a kill or a limit
// in the worker becomes a DecodeError with one line of reason.

#include <optional>
#include <string>

#include "io/decoders.h"
#include "io/picture_size.h"
#include "io/worker_protocol.h"

namespace kamiro {

// The time the worker may take from its start, on the clock and the processor: seconds, plus
// secondsPerMegapixel for each million pixels the file declares. headerSeconds is the
// processor time it takes for its headers (the worker limits itself to kWorkerHeaderSeconds; the
// reader tells a kill at that limit by it).
struct WorkerTime {
    double headerSeconds = kWorkerHeaderSeconds;
    double seconds = kWorkerSeconds;
    double secondsPerMegapixel = kWorkerSecondsPerMegapixel;
};

// The picture the worker decodes from file; raises DecodeError as the decoders do.
Bitmap decodeInWorker(Bytes file);
// The same with another worker program and time (for the tests).
Bitmap decodeInWorker(Bytes file, const std::string& program, const WorkerTime& time);

// The size the header of the picture file open on fd states, read by the worker (the batch
// planner's question for the formats the worker decodes, so that no library parses such a file
// in Kamiro's own processes). None when the worker finds none, fails or takes too long, or
// cannot be started: the planner then estimates the file as it does one it cannot read.
std::optional<PictureSize> headerSizeInWorker(int fd);
std::optional<PictureSize> headerSizeInWorker(int fd, const std::string& program,
                                              const WorkerTime& time);

}  // namespace kamiro
