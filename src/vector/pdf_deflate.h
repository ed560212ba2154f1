#pragma once
// What the one-page PDF and the PDF of many pages share: the page's content deflated into the
// file as it grows.

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kamiro::vector {

// Deflates all of content (cleared after) with flush, handing each compressed piece to put through
// buffer (whose size is the piece size); returns how many compressed bytes were handed over.
std::uint64_t deflatePageContent(z_stream& zlib, std::string& content, std::string& buffer,
                                 int flush, const std::function<void(std::string_view)>& put);

}  // namespace kamiro::vector
