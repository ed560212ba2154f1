#pragma once
// Replacing a file only when its new content is complete: the bytes go to a temporary file in the
// target's folder, which is renamed over the target at the end. On any failure the temporary file
// is removed and an existing target stays as it was.

#include <functional>
#include <string>

#include "io/byte_sink.h"

namespace kamiro {

// Calls produce with a sink into the temporary file. Raises EFCreateError "Cannot create file
// <path>: <the system's reason>" when the file cannot be created, written or put in place, and
// lets produce's own exceptions through. The temporary file is unnamed until it is complete where
// the file system offers that, else named ".<name>.<number>.tmp" from the start (the name cut to
// fit the file-name limit). A replaced file's permission bits, and its owner and group where
// allowed, pass to the new file.
void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce);

// The same with the kind of temporary file chosen; Named is what file systems without unnamed
// files get, chosen directly by tests.
enum class TempKind { Unnamed, Named };
void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce,
                         TempKind kind);

}  // namespace kamiro
