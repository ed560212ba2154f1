#pragma once
// Failures in the words a user reads. Kamiro's own exceptions carry their exact texts and pass as
// they are; what the standard library or a library below raises (memory running out, a system
// call that failed, a file-system error, a fault in the program) becomes a sentence without type
// names or codes. The command line's main and batch, and the window's handlers, show only these.

#include <cstdint>
#include <exception>
#include <string>

#include "platform/errors.h"

namespace kamiro {

// Memory ran out while a picture of a known size was at work.
class NotEnoughMemory : public EOutOfMemory {
  public:
    NotEnoughMemory(const std::string& picture, int width, int height);
};

// "Not enough memory to posterize <picture> (<width> × <height> pixels; about <n> MB are needed)",
// n from the peak memory a run takes per pixel, rounded as people round such figures.
std::string notEnoughMemoryText(const std::string& picture, int width, int height);

// Only inside a catch block: throws the exception in flight again, a lack of memory as
// NotEnoughMemory for the picture of width x height pixels.
[[noreturn]] void rethrowForPicture(const std::string& picture, int width, int height);

// The message a user reads for error.
std::string plainMessage(const std::exception& error);

}  // namespace kamiro
