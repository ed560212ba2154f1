#pragma once
// A PDF file of several pages of one size, written straight to a sink page after page, each
// page's content deflated as it is made. The objects are numbered in a fixed order: catalogue,
// page tree, the one font (Helvetica, which every PDF reader has, in WinAnsi encoding, as /F1),
// then page, content and content length for each page, then the information; the
// cross-reference table follows the last of them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_sink.h"
#include "vector/pdf_output.h"

namespace kamiro::vector {

class PdfDocument {
  public:
    // width, height: each page in points. date: as PdfFile's.
    PdfDocument(ByteSink& sink, double width, double height, int pages, const std::string& date);

    // Starts the next page; the content goes to it until endPage.
    void beginPage();
    PdfDocument& operator<<(std::string_view text) {
        content_.append(text);
        return *this;
    }
    PdfDocument& operator<<(char c) {
        content_.append(c);
        return *this;
    }
    PdfDocument& operator<<(std::int64_t number) {
        content_.append(number);
        return *this;
    }
    void endPage();
    // Writes the rest of the file once every page is ended.
    void finish();

  private:
    void object(std::string_view body);

    std::string mediaBox_;
    std::string date_;
    int pages_;
    int begun_ = 0;
    PdfOutput out_;
    std::vector<std::uint64_t> offsets_;
    PdfPageContent content_;
};

// UTF-8 text as a PDF string for Helvetica in WinAnsi encoding: Latin-1 characters as octal
// escapes, the string's delimiters escaped, any other character as '?'.
std::string pdfText(std::string_view utf8);

}  // namespace kamiro::vector
