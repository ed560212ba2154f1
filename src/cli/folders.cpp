/*
 * Both helpers pass an error_code, so the file system never throws its own exception:
 * createFolders turns a failure into Error, while namesFolder takes it as "not a folder".
 */
#include "cli/folders.h"

#include <filesystem>
#include <system_error>

#include "platform/errors.h"

namespace kamiro::cli {

void createFolders(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw Error("Cannot create folder " + dir + ": " + ec.message());
    }
}

bool namesFolder(const std::string& output) {
    std::error_code ec;
    return !output.empty() && (output.back() == '/' || std::filesystem::is_directory(output, ec));
}

}  // namespace kamiro::cli
