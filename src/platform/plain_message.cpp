#include "platform/plain_message.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace kamiro {

namespace {

// The peak memory of a default run per pixel of its picture, as measured on 24-megapixel photos
// (bench/RESULTS.md).
constexpr double kPeakBytesPerPixel = 8.8;

constexpr const char* kNoMemory = "Not enough memory";
constexpr const char* kInternalError =
    "Kamiro stopped at an internal error; please report what you were doing to its developers";

// Megabytes to a figure people say: whole megabytes up to 10, then steps of 10, 50 and 100.
std::uint64_t roundedMegabytes(double megabytes) {
    if (megabytes < 10) {
        return static_cast<std::uint64_t>(std::max(1.0, std::ceil(megabytes)));
    }
    const double step = megabytes < 100 ? 10 : megabytes < 1000 ? 50 : 100;
    return static_cast<std::uint64_t>(std::llround(megabytes / step)) *
           static_cast<std::uint64_t>(step);
}

// A thread that cannot start for want of memory for its stack reports EAGAIN.
bool isLackOfMemory(const std::error_code& code) {
    return code == std::errc::not_enough_memory ||
           code == std::errc::resource_unavailable_try_again;
}

}  // namespace

NotEnoughMemory::NotEnoughMemory(const std::string& picture, int width, int height)
    : EOutOfMemory(ErrorKind::PictureOutOfMemory, notEnoughMemoryText(picture, width, height)) {}

std::string notEnoughMemoryText(const std::string& picture, int width, int height) {
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    return "Not enough memory to posterize " + picture + " (" + std::to_string(width) + " × " +
           std::to_string(height) + " pixels; about " +
           std::to_string(roundedMegabytes(pixels * kPeakBytesPerPixel / 1e6)) + " MB are needed)";
}

void rethrowForPicture(const std::string& picture, int width, int height) {
    try {
        throw;
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::OutOfMemory) {
            throw NotEnoughMemory(picture, width, height);
        }
        throw;
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(picture, width, height);
    } catch (const std::length_error&) {
        throw NotEnoughMemory(picture, width, height);
    } catch (const std::system_error& error) {
        if (isLackOfMemory(error.code())) {
            throw NotEnoughMemory(picture, width, height);
        }
        throw;
    }
}

std::string plainMessage(const std::exception& error) {
    if (dynamic_cast<const Error*>(&error) != nullptr) {
        return error.what();
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const std::length_error*>(&error) != nullptr) {
        return kNoMemory;
    }
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        const std::string reason = fs->code().message();
        return fs->path1().empty() ? reason : fs->path1().string() + ": " + reason;
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        if (isLackOfMemory(system->code())) {
            return kNoMemory;
        }
        return "The system refused: " + system->code().message();
    }
    // Other run-time failures carry the reason their thrower gave (a reader's, say); the standard
    // library's arithmetic ones, like every logic error, are faults of the program.
    const bool arithmetic = dynamic_cast<const std::range_error*>(&error) != nullptr ||
                            dynamic_cast<const std::overflow_error*>(&error) != nullptr ||
                            dynamic_cast<const std::underflow_error*>(&error) != nullptr;
    if (dynamic_cast<const std::runtime_error*>(&error) != nullptr && !arithmetic) {
        return error.what();
    }
    return kInternalError;
}

}  // namespace kamiro
