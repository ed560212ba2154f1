#pragma once
// The file name of a path, for the texts that name a picture.

#include <string>

namespace kamiro {

inline constexpr char kPathSeparator = '/';

// The part after the path's last separator (the whole path when it has none).
inline std::string fileNamePart(const std::string& path) {
    const std::size_t slash = path.rfind(kPathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kamiro
