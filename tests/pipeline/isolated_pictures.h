#pragma once
// Pictures for the isolated-pixel removal's tests: random ones full of ties, and the samples
// reduced as a run reduces them.

#include <bit>
#include <random>
#include <string>

#include "colour/indexed_image.h"
#include "io/picture_reader.h"
#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro::test {

// Colours from a small set in short runs, down the columns as along the rows: many isolated
// pixels, many ties between a pixel, the carried colour and the pixel below.
inline Bitmap fewColours(int width, int height, int colours, unsigned seed) {
    std::mt19937 random(seed);
    const RgbValue palette[] = {kBlack, kWhite, rgb(200, 30, 30), rgb(30, 200, 30), rgb(9, 9, 9)};
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int pick = static_cast<int>(random() % 6);
            RgbValue c = palette[random() % static_cast<unsigned>(colours)];
            if (pick < 2 && x > 0) {
                c = pixelValue(bitmap.row(y) + 3 * (x - 1));
            } else if (pick < 4 && y > 0) {
                c = pixelValue(bitmap.row(y - 1) + 3 * x);
            }
            storePixel(bitmap.row(y) + 3 * x, c);
        }
    }
    return bitmap;
}

// A sample photograph reduced as a run reduces it.
inline Bitmap reducedSample(const std::string& file, int colours) {
    Bitmap picture = loadPicture(std::string(KAMIRO_SAMPLES_DIR) + "/" + file);
    picture.setPixelFormat(PixelFormat::pf24bit);
    IndexedImage image;
    image.setReductionMode(colours == 2 ? ReduceMonochrome : ReduceQuantize);
    if (colours > 2) {
        image.setReductionBits(std::bit_width(static_cast<unsigned>(colours)) - 1);
    }
    image.assign(picture);
    Bitmap reduced(picture.width(), picture.height());
    image.draw(reduced, 0, 0);
    return reduced;
}

}  // namespace kamiro::test
