#include "vector/pdf_document.h"

#include <charconv>
#include <cstdio>

#include "platform/errors.h"
#include "vector/pdf_deflate.h"
#include "vector/short_decimal.h"

namespace kamiro::vector {

namespace {

constexpr std::size_t kBlock = 1 << 16;
constexpr int kFirstPageObject = 4;

std::string reference(int object) {
    return std::to_string(object) + " 0 R";
}

}  // namespace

PdfDocument::PdfDocument(ByteSink& sink, double width, double height, int pages,
                         const std::string& date)
    : sink_(sink),
      mediaBox_("[0 0 " + shortDecimal(width, 4) + ' ' + shortDecimal(height, 4) + ']'),
      date_(date),
      pages_(pages) {
    if (deflateInit(&zlib_, 1) != Z_OK) {
        throw Error("Cannot make the PDF file: the compressor cannot start");
    }
    open_ = true;
    content_.reserve(kBlock + 64);
    compressed_.resize(kBlock);
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages_; ++i) {
        if (i > 0) {
            kids += ' ';
        }
        kids += reference(kFirstPageObject + 3 * i);
    }
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
}

PdfDocument::~PdfDocument() {
    if (open_) {
        deflateEnd(&zlib_);
    }
}

void PdfDocument::put(std::string_view text) {
    sink_.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    written_ += text.size();
}

void PdfDocument::object(std::string_view body) {
    offsets_.push_back(written_);
    put(std::to_string(offsets_.size()) + " 0 obj\n");
    put(body);
    put("\nendobj\n");
}

void PdfDocument::beginPage() {
    if (begun_ >= pages_) {
        throw Error("Cannot make the PDF file: more pages than announced");
    }
    const int page = kFirstPageObject + 3 * begun_;
    ++begun_;
    object("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox_ +
           " /Resources << /Font << /F1 3 0 R >> >> /Contents " + reference(page + 1) + " >>");
    offsets_.push_back(written_);
    put(std::to_string(page + 1) + " 0 obj\n<< /Length " + reference(page + 2) +
        " /Filter /FlateDecode >>\nstream\n");
    contentLength_ = 0;
    deflateReset(&zlib_);
}

PdfDocument& PdfDocument::operator<<(std::string_view text) {
    content_ += text;
    if (content_.size() >= kBlock) {
        deflateContent(Z_NO_FLUSH);
    }
    return *this;
}

PdfDocument& PdfDocument::operator<<(char c) {
    content_ += c;
    return *this;
}

PdfDocument& PdfDocument::operator<<(std::int64_t number) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return *this << std::string_view(text, static_cast<std::size_t>(end - text));
}

void PdfDocument::deflateContent(int flush) {
    contentLength_ += deflatePageContent(zlib_, content_, compressed_, flush,
                                         [this](std::string_view piece) { put(piece); });
}

void PdfDocument::endPage() {
    deflateContent(Z_FINISH);
    put("\nendstream\nendobj\n");
    object(std::to_string(contentLength_));
}

void PdfDocument::finish() {
    if (begun_ != pages_) {
        throw Error("Cannot make the PDF file: fewer pages than announced");
    }
    object("<< /Creator (Kamiro) /Producer (Kamiro) /CreationDate (D:" + date_ +
           "Z) /ModDate (D:" + date_ + "Z) >>");
    const std::uint64_t table = written_;
    const std::size_t count = offsets_.size() + 1;
    std::string xref = "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    for (const std::uint64_t offset : offsets_) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offset));
        xref += entry;
    }
    put(xref);
    put("trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R /Info " +
        std::to_string(offsets_.size()) + " 0 R >>\nstartxref\n" + std::to_string(table) +
        "\n%%EOF\n");
}

std::string pdfText(std::string_view utf8) {
    std::string out = "(";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        std::size_t length = 1;
        if (c >= 0x80) {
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
