#include "vector/pdf_file.h"

#include <charconv>
#include <cstdio>

#include "platform/errors.h"
#include "vector/pdf_deflate.h"
#include "vector/short_decimal.h"

namespace kamiro::vector {

namespace {

constexpr std::size_t kBlock = 1 << 16;

}  // namespace

PdfFile::PdfFile(ByteSink& sink, double width, double height, const std::string& date)
    : sink_(sink), date_(date) {
    // The fastest level: on the page of a large poster the higher ones shrink the file by a tenth
    // to a sixth at two to four times the time of the whole trace.
    if (deflateInit(&zlib_, 1) != Z_OK) {
        throw Error("Cannot make the PDF file: the compressor cannot start");
    }
    open_ = true;
    content_.reserve(kBlock + 64);
    compressed_.resize(kBlock);
    // The comment of four bytes above 127 marks the file as binary for programs that look.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    offsets_[0] = written_;
    put("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets_[1] = written_;
    put("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    offsets_[2] = written_;
    put("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + shortDecimal(width, 4) + ' ' +
        shortDecimal(height, 4) + "] /Resources << >> /Contents 4 0 R >>\nendobj\n");
    offsets_[3] = written_;
    put("4 0 obj\n<< /Length 5 0 R /Filter /FlateDecode >>\nstream\n");
}

PdfFile::~PdfFile() {
    if (open_) {
        deflateEnd(&zlib_);
    }
}

PdfFile& PdfFile::operator<<(std::string_view text) {
    content_ += text;
    if (content_.size() >= kBlock) {
        deflateContent(Z_NO_FLUSH);
    }
    return *this;
}

PdfFile& PdfFile::operator<<(char c) {
    content_ += c;
    return *this;
}

PdfFile& PdfFile::operator<<(std::int64_t number) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return *this << std::string_view(text, static_cast<std::size_t>(end - text));
}

void PdfFile::put(std::string_view text) {
    sink_.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    written_ += text.size();
}

void PdfFile::deflateContent(int flush) {
    contentLength_ += deflatePageContent(zlib_, content_, compressed_, flush,
                                         [this](std::string_view piece) { put(piece); });
}

void PdfFile::finish() {
    deflateContent(Z_FINISH);
    put("\nendstream\nendobj\n");
    offsets_[4] = written_;
    put("5 0 obj\n" + std::to_string(contentLength_) + "\nendobj\n");
    offsets_[5] = written_;
    put("6 0 obj\n<< /Creator (Kamiro) /Producer (Kamiro) /CreationDate (D:" + date_ +
        "Z) /ModDate (D:" + date_ + "Z) >>\nendobj\n");
    const std::uint64_t table = written_;
    std::string xref = "xref\n0 7\n0000000000 65535 f \n";
    for (const std::uint64_t offset : offsets_) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offset));
        xref += entry;
    }
    put(xref);
    put("trailer\n<< /Size 7 /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(table) +
        "\n%%EOF\n");
}

}  // namespace kamiro::vector
