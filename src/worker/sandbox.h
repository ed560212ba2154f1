#pragma once
// The decoding worker's confinement: resource limits, and a system-call filter that leaves what
// decoding in memory needs and takes away opening files, sockets, new processes and programs.

#include <cstdint>

namespace kamiro::worker {

// Limits the worker sets on itself before it reads the file: no core file, a handful of
// descriptors, headersBytes more address space than it holds (not under AddressSanitizer) and
// the processor time of reading headers. The reader lowers them further from the declared size.
void limitResources(std::uint64_t headersBytes, bool readsFontFiles);

// From here on the process can read and write the descriptors it has, map memory, start
// threads and end; a call outside that list fails with EPERM. readsFontFiles leaves opening
// files for reading (libwmf loads fonts as it draws). Returns false when the filter cannot be
// installed.
bool confine(bool readsFontFiles);

}  // namespace kamiro::worker
