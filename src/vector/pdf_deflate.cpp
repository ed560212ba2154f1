/*
 * Runs a page's collected text through zlib and hands on the compressed bytes a bufferful at a
 * time.
 */
#include "vector/pdf_deflate.h"

#include "platform/errors.h"

namespace kamiro::vector {

std::uint64_t deflatePageContent(z_stream& zlib, std::string& content, std::string& buffer,
                                 int flush, const std::function<void(std::string_view)>& put) {
    std::uint64_t length = 0;
    zlib.next_in = reinterpret_cast<Bytef*>(content.data());
    zlib.avail_in = static_cast<uInt>(content.size());
    int status = Z_OK;
    // A full buffer may hide more output, so the loop goes on until deflate leaves room, and with
    // Z_FINISH until it reports the stream's end.
    do {
        zlib.next_out = reinterpret_cast<Bytef*>(buffer.data());
        zlib.avail_out = static_cast<uInt>(buffer.size());
        status = deflate(&zlib, flush);
        if (status == Z_STREAM_ERROR) {
            throw Error("Cannot make the PDF file: the compressor failed");
        }
        const std::size_t made = buffer.size() - zlib.avail_out;
        put({buffer.data(), made});
        length += made;
    } while (zlib.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    // Emptied only now, as zlib reads straight from its bytes.
    content.clear();
    return length;
}

}  // namespace kamiro::vector
