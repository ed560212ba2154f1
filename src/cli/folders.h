#pragma once
#include <string>

namespace kamiro::cli {

// Makes dir and its missing parents; an existing folder is fine. Raises Error "Cannot create
// folder <dir>: <the system's reason>" when it cannot be made.
void createFolders(const std::string& dir);

// Whether an -o value names a folder: an existing one, or a (non-empty) name ending in /, which
// is made when missing.
bool namesFolder(const std::string& output);

}  // namespace kamiro::cli
