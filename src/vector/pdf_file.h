#pragma once
// A one-page PDF file written straight to a sink, its page's content deflated as it is made
// (pdf_output.h). The objects are numbered in a fixed order (catalogue, page tree, page,
// content, its length, information) and the cross-reference table follows the last of them.

#include <cstdint>
#include <string>
#include <string_view>

#include "io/byte_sink.h"
#include "vector/pdf_output.h"

namespace kamiro::vector {

class PdfFile {
  public:
    // width, height: the page in points. date: the creation and modification date as
    // "YYYYMMDDHHMMSS" in UTC.
    PdfFile(ByteSink& sink, double width, double height, const std::string& date);

    // Appends to the page's content.
    PdfFile& operator<<(std::string_view text) {
        content_.append(text);
        return *this;
    }
    PdfFile& operator<<(char c) {
        content_.append(c);
        return *this;
    }
    PdfFile& operator<<(std::int64_t number) {
        content_.append(number);
        return *this;
    }
    // Ends the content and writes the rest of the file.
    void finish();

  private:
    std::string date_;
    PdfOutput out_;
    std::uint64_t offsets_[6] = {};
    PdfPageContent content_;
};

}  // namespace kamiro::vector
