// The whole road on small pictures: load, run with settings taken from the input's last bytes,
// write PNG and BMP to memory.

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/decoders.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "pipeline/run.h"

namespace {

constexpr int kColours[] = {2, 4, 8, 16, 32, 64, 128, 256};
constexpr std::size_t kSettingBytes = 3;
constexpr int kMaxPixels = 128 * 128;  // keeps every input fast

kamiro::RunSettings settingsFrom(const std::uint8_t* b) {
    kamiro::RunSettings s;
    s.colors = kColours[b[0] & 7];
    s.greyscaleChecked = b[0] & 8;
    s.removeIsolatedPixels = b[0] & 16;
    s.solidBackground = b[0] & 32;
    s.mosaic = b[0] & 64;
    s.noOutline = b[0] & 128;
    s.antialias = b[1] & 1;
    s.tileSize = 2 + (b[1] >> 1) % 98;
    s.outlineColor = kamiro::rgb(b[2], b[2] ^ 0x55, b[2] ^ 0xAA);
    s.backgroundColor = (b[2] & 1) ? s.outlineColor : kamiro::kWhite;
    s.greyscaleEnabled = s.colors >= 8;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kSettingBytes + 1) {
        return 0;
    }
    const std::uint8_t* settingBytes = data + size - kSettingBytes;
    const auto picture = std::span(data, size - kSettingBytes);
    // The loading library chooses by content; half the inputs go through the PNG reader.
    const char* name = (settingBytes[1] & 2) ? "fuzz.png" : "fuzz.bin";
    try {
        kamiro::RunObjects objects;
        objects.loadedBitmap = kamiro::loadPictureInThisProcess(picture, name);
        if (static_cast<long>(objects.loadedBitmap.width()) * objects.loadedBitmap.height() >
            kMaxPixels) {
            return 0;
        }
        objects.reducerImage = std::make_unique<kamiro::IndexedImage>();
        kamiro::Bitmap view = objects.loadedBitmap.clone();
        kamiro::RunObserver quiet;
        kamiro::posterizeIntoView(objects, view, settingsFrom(settingBytes), quiet);
        (void)kamiro::encodePng(view);
        (void)kamiro::encodeBmp(view);
    } catch (const kamiro::Error&) {
    }
    return 0;
}
