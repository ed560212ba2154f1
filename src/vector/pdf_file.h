#pragma once
// A one-page PDF file written straight to a sink: the page's content is deflated as it is made,
// so neither the drawing nor the compressed stream is kept whole in memory. The objects are
// numbered in a fixed order (catalogue, page tree, page, content, its length, information) and
// the cross-reference table follows the last of them.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "io/byte_sink.h"

namespace kamiro::vector {

class PdfFile {
  public:
    // width, height: the page in points. date: the creation and modification date as
    // "YYYYMMDDHHMMSS" in UTC.
    PdfFile(ByteSink& sink, double width, double height, const std::string& date);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Appends to the page's content.
    PdfFile& operator<<(std::string_view text);
    PdfFile& operator<<(char c);
    PdfFile& operator<<(std::int64_t number);
    // Ends the content and writes the rest of the file.
    void finish();

  private:
    void put(std::string_view text);
    void deflateContent(int flush);

    ByteSink& sink_;
    std::string date_;
    std::uint64_t written_ = 0;
    std::uint64_t offsets_[6] = {};
    std::string content_;
    std::string compressed_;
    std::uint64_t contentLength_ = 0;
    z_stream zlib_{};
    bool open_ = false;
};

}  // namespace kamiro::vector
