#pragma once
// Replacing a file only when its new content is complete: the bytes go to a temporary file in the
// target's folder, which is renamed over the target at the end. On any failure the temporary file
// is removed and an existing target stays as it was.

#include <functional>
#include <string>

#include "io/byte_sink.h"

namespace kamiro {

// Calls produce with a sink into the temporary file. Raises EFCreateError "Cannot create file
// <path>" when the file cannot be created or put in place, the same text + ": " + the system's
// reason when writing fails part-way, and lets produce's own exceptions through.
void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce);

}  // namespace kamiro
