#pragma once
// What the one-page PDF and the PDF of many pages share: the file's bytes as they go to the sink,
// counted for the cross-reference table, and a page's content deflated as it is made, so that
// neither the drawing nor the compressed stream is kept whole in memory.

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io/byte_sink.h"

namespace kamiro::vector {

class PdfOutput {
  public:
    explicit PdfOutput(ByteSink& sink) : sink_(sink) {}

    void put(std::string_view text);
    std::uint64_t written() const { return written_; }
    // The cross-reference table of objects 1, 2, ... at offsets, the last of them the
    // information, then the trailer; object 1 is the catalogue.
    void putTable(std::span<const std::uint64_t> offsets);

  private:
    ByteSink& sink_;
    std::uint64_t written_ = 0;
};

class PdfPageContent {
  public:
    explicit PdfPageContent(PdfOutput& output);
    ~PdfPageContent();
    PdfPageContent(const PdfPageContent&) = delete;
    PdfPageContent& operator=(const PdfPageContent&) = delete;

    void append(std::string_view text);
    void append(char c) { content_ += c; }
    void append(std::int64_t number);
    // Ends the page's stream in the output; returns the stream's compressed length. The next
    // append starts the stream of another page.
    std::uint64_t end();

  private:
    void deflateContent(int flush);

    PdfOutput& output_;
    std::string content_;
    std::string compressed_;
    std::uint64_t length_ = 0;
    z_stream zlib_{};
};

}  // namespace kamiro::vector
