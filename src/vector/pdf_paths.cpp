/*
 * Formats a colour and a time as the text a PDF expects.
 */
#include "vector/pdf_paths.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kamiro::vector {

std::string fillColour(PixelColour c) {
    char text[48];
    // Orange FF8000 gives "1 0.501961 0 rg".
    std::snprintf(text, sizeof text, "%.6g %.6g %.6g rg\n", ((c >> 16) & 0xFF) / 255.0,
                  ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    return text;
}

std::string documentDate() {
    std::time_t when = 0;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        // The whole text must be a number and not negative; otherwise the time stays 0, written as
        // 19700101000000.
        if (end != epoch && *end == '\0' && seconds >= 0) {
            when = static_cast<std::time_t>(seconds);
        }
    }
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
    return text;
}

}  // namespace kamiro::vector
