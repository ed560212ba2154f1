/*
 * Counts the bytes sent to the sink and compresses page content on its way there. Text gathers in
 * one buffer until it reaches a block, then passes through zlib into a second buffer and out
 * through PdfOutput, so the offsets include the compressed bytes. One zlib stream serves page
 * after page, ended and reset by end.
 */
#include "vector/pdf_output.h"

#include <charconv>
#include <cstdio>

#include "platform/errors.h"

namespace kamiro::vector {

namespace {

constexpr std::size_t kBlock = 1 << 16;

}  // namespace

void PdfOutput::put(std::string_view text) {
    sink_.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    written_ += text.size();
}

void PdfOutput::putTable(std::span<const std::uint64_t> offsets) {
    // Taken before put moves the count on, as startxref must give the table's own position.
    const std::uint64_t table = written_;
    // One more than the objects given, for the free entry 0 that heads the table.
    const std::string count = std::to_string(offsets.size() + 1);
    std::string xref = "xref\n0 " + count + "\n0000000000 65535 f \n";
    for (const std::uint64_t offset : offsets) {
        char entry[24];
        // Readers find entries by position, so each is exactly 20 bytes, the blank before the
        // newline included.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offset));
        xref += entry;
    }
    put(xref);
    put("trailer\n<< /Size " + count + " /Root 1 0 R /Info " + std::to_string(offsets.size()) +
        " 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
}

PdfPageContent::PdfPageContent(PdfOutput& output) : output_(output) {
    // The fastest level: on the page of a large poster the higher ones shrink the file by a tenth
    // to a sixth at two to four times the time of the whole trace.
    if (deflateInit(&zlib_, 1) != Z_OK) {
        throw Error("Cannot make the PDF file: the compressor cannot start");
    }
    // The spare room lets short pieces run past the block without the string growing.
    content_.reserve(kBlock + 64);
    compressed_.resize(kBlock);
}

PdfPageContent::~PdfPageContent() {
    deflateEnd(&zlib_);
}

void PdfPageContent::append(std::string_view text) {
    content_ += text;
    if (content_.size() >= kBlock) {
        deflateContent(Z_NO_FLUSH);
    }
}

// Goes through the text overload so that numbers, too, can set off a compression. A 64-bit number
// needs at most 20 characters, sign included.
void PdfPageContent::append(std::int64_t number) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    append(std::string_view(text, static_cast<std::size_t>(end - text)));
}

std::uint64_t PdfPageContent::end() {
    deflateContent(Z_FINISH);
    const std::uint64_t length = length_;
    // Length and compressor both start afresh, so the next page gets a complete stream of its own.
    length_ = 0;
    deflateReset(&zlib_);
    return length;
}

void PdfPageContent::deflateContent(int flush) {
    zlib_.next_in = reinterpret_cast<Bytef*>(content_.data());
    zlib_.avail_in = static_cast<uInt>(content_.size());
    int status = Z_OK;
    do {
        zlib_.next_out = reinterpret_cast<Bytef*>(compressed_.data());
        zlib_.avail_out = static_cast<uInt>(compressed_.size());
        status = deflate(&zlib_, flush);
        if (status == Z_STREAM_ERROR) {
            throw Error("Cannot make the PDF file: the compressor failed");
        }
        const std::size_t made = compressed_.size() - zlib_.avail_out;
        output_.put({compressed_.data(), made});
        length_ += made;
    } while (zlib_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    content_.clear();
}

}  // namespace kamiro::vector
