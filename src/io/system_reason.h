#pragma once
// The system's words for an errno value, as the file messages give their reason.

#include <string>
#include <system_error>

namespace kamiro {

inline std::string systemReason(int error) {
    return std::system_category().message(error);
}

}  // namespace kamiro
