/*
 * Writes a PDF of several pages in one forward pass, keeping only the offset of each object for
 * the table at the end. The constructor writes the shared objects and already names every page, so
 * the number of pages begun must match the number announced. Each page goes through beginPage, its
 * content and endPage in turn, and finish comes last.
 */
#include "vector/pdf_document.h"

#include <cstdio>

#include "platform/errors.h"
#include "vector/short_decimal.h"

namespace kamiro::vector {

namespace {

constexpr int kFirstPageObject = 4;

std::string reference(int object) {
    return std::to_string(object) + " 0 R";
}

}  // namespace

PdfDocument::PdfDocument(ByteSink& sink, double width, double height, int pages,
                         const std::string& date)
    : mediaBox_("[0 0 " + shortDecimal(width, 4) + ' ' + shortDecimal(height, 4) + ']'),
      date_(date),
      pages_(pages),
      out_(sink),
      content_(out_) {
    out_.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages_; ++i) {
        if (i > 0) {
            kids += ' ';
        }
        // A page takes three numbers, so three pages are objects 4, 7 and 10; they can be named
        // here before any is written.
        kids += reference(kFirstPageObject + 3 * i);
    }
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
}

// An object's number is the count of offsets once its own is added, so the order of calls alone
// gives the numbering that the references rely on.
void PdfDocument::object(std::string_view body) {
    offsets_.push_back(out_.written());
    out_.put(std::to_string(offsets_.size()) + " 0 obj\n");
    out_.put(body);
    out_.put("\nendobj\n");
}

void PdfDocument::beginPage() {
    if (begun_ >= pages_) {
        throw Error("Cannot make the PDF file: more pages than announced");
    }
    const int page = kFirstPageObject + 3 * begun_;
    ++begun_;
    object("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox_ +
           " /Resources << /Font << /F1 3 0 R >> >> /Contents " + reference(page + 1) + " >>");
    // The content object is opened by hand, because its body is streamed and not known as one
    // string. Its offset still has to be noted before its first byte.
    offsets_.push_back(out_.written());
    out_.put(std::to_string(page + 1) + " 0 obj\n<< /Length " + reference(page + 2) +
             " /Filter /FlateDecode >>\nstream\n");
}

void PdfDocument::endPage() {
    const std::uint64_t length = content_.end();
    out_.put("\nendstream\nendobj\n");
    // Takes the number after the content's, which is where beginPage pointed /Length before the
    // size was known.
    object(std::to_string(length));
}

void PdfDocument::finish() {
    if (begun_ != pages_) {
        throw Error("Cannot make the PDF file: fewer pages than announced");
    }
    // Has to be the last object, since putTable names the last offset's object as /Info.
    object("<< /Creator (Kamiro) /Producer (Kamiro) /CreationDate (D:" + date_ +
           "Z) /ModDate (D:" + date_ + "Z) >>");
    out_.putTable(offsets_);
}

std::string pdfText(std::string_view utf8) {
    std::string out = "(";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        std::size_t length = 1;
        if (c >= 0x80) {
            // The lead byte gives the sequence's length, and only two-byte sequences are decoded:
            // C3 A9 gives 3 << 6 | 29 hex, which is E9 and is written \351. Longer sequences,
            // stray continuation bytes and a sequence cut off by the end each become one '?'.
            length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            code = length == 2 && i + 1 < utf8.size()
                       ? ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu)
                       : '?';
        }
        i += length;
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code >= 0x20 && code < 0x7F) {
            out += static_cast<char>(code);
        } else if (code >= 0xA0 && code <= 0xFF) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", code);
            out += escape;
        } else {
            out += '?';
        }
    }
    return out + ')';
}

}  // namespace kamiro::vector
