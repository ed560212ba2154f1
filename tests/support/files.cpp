/*
 * Copies a file through its stream buffer, in binary mode so no byte is translated.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>

namespace kamiro::testing {

std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kamiro::testing
