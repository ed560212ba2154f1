/*
 * Runs the shared decode check on arbitrary bytes named as HEIC.
 */
#include "fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kamiro::fuzz::decode(data, size, "fuzz.heic");
    return 0;
}
