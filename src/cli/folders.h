#pragma once
#include <string>

namespace kamiro::cli {

// Makes dir and its missing parents; an existing folder is fine. Raises Error "Cannot create
// folder <dir>: <the system's reason>" when it cannot be made.
void createFolders(const std::string& dir);

}  // namespace kamiro::cli
