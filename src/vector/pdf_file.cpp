/*
 * Writes the fixed objects of a one-page PDF, noting each offset just before its object. The
 * constructor leaves the content stream open, so whatever is appended until finish lands inside
 * it. finish then closes the stream and writes the objects that had to wait, followed by the
 * table.
 */
#include "vector/pdf_file.h"

#include "vector/short_decimal.h"

namespace kamiro::vector {

PdfFile::PdfFile(ByteSink& sink, double width, double height, const std::string& date)
    : date_(date), out_(sink), content_(out_) {
    // The comment of four bytes above 127 marks the file as binary for programs that look.
    out_.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    offsets_[0] = out_.written();
    out_.put("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets_[1] = out_.written();
    out_.put("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    offsets_[2] = out_.written();
    out_.put("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + shortDecimal(width, 4) +
             ' ' + shortDecimal(height, 4) + "] /Resources << >> /Contents 4 0 R >>\nendobj\n");
    offsets_[3] = out_.written();
    // The length is given as a reference to object 5, because the compressed size is known only in
    // finish.
    out_.put("4 0 obj\n<< /Length 5 0 R /Filter /FlateDecode >>\nstream\n");
}

void PdfFile::finish() {
    const std::uint64_t length = content_.end();
    out_.put("\nendstream\nendobj\n");
    // Slot n holds the offset of object n + 1.
    offsets_[4] = out_.written();
    out_.put("5 0 obj\n" + std::to_string(length) + "\nendobj\n");
    offsets_[5] = out_.written();
    out_.put("6 0 obj\n<< /Creator (Kamiro) /Producer (Kamiro) /CreationDate (D:" + date_ +
             "Z) /ModDate (D:" + date_ + "Z) >>\nendobj\n");
    out_.putTable(offsets_);
}

}  // namespace kamiro::vector
