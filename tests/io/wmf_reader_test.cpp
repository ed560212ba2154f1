#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/picture_reader.h"

namespace kamiro {
namespace {

// A placeable metafile drawn by hand: a 100 x 50 unit picture at 96 units per inch, one red
// rectangle from (20, 10) to (60, 40) filled without an outline.
class MetafileBuilder {
  public:
    std::vector<std::uint8_t> build() {
        std::vector<std::uint16_t> records;
        record(records, 0x020B, {0, 0});                  // window origin y, x
        record(records, 0x020C, {50, 100});               // window extent y, x
        record(records, 0x02FC, {0, 0x00FF, 0x0000, 0});  // solid brush, red
        record(records, 0x012D, {0});                     // select brush
        record(records, 0x02FA, {5, 0, 0, 0, 0});         // null pen
        record(records, 0x012D, {1});                     // select pen
        record(records, 0x041B, {40, 60, 10, 20});        // rectangle bottom, right, top, left
        record(records, 0x0000, {});                      // end of file

        std::vector<std::uint16_t> words;
        // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
        std::vector<std::uint16_t> placeable{0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 96, 0, 0};
        std::uint16_t checksum = 0;
        for (std::uint16_t w : placeable) {
            checksum ^= w;
        }
        placeable.push_back(checksum);
        words.insert(words.end(), placeable.begin(), placeable.end());
        const std::uint32_t total = 9 + static_cast<std::uint32_t>(records.size());
        // Standard header: in memory, 9 words, version 3, size, 2 objects, largest record, 0.
        words.insert(words.end(), {1, 9, 0x0300, static_cast<std::uint16_t>(total & 0xFFFF),
                                   static_cast<std::uint16_t>(total >> 16), 2, 8, 0, 0});
        words.insert(words.end(), records.begin(), records.end());
        std::vector<std::uint8_t> bytes;
        for (std::uint16_t w : words) {
            bytes.push_back(static_cast<std::uint8_t>(w));
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        return bytes;
    }

  private:
    static void record(std::vector<std::uint16_t>& out, std::uint16_t function,
                       std::vector<std::uint16_t> params) {
        const std::uint32_t size = 3 + static_cast<std::uint32_t>(params.size());
        out.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
        out.push_back(static_cast<std::uint16_t>(size >> 16));
        out.push_back(function);
        out.insert(out.end(), params.begin(), params.end());
    }
};

RgbValue pixelAt(const Bitmap& b, int x, int y) {
    return pixelValue(b.row(y) + 3 * x);
}

TEST(WmfReader, DrawsThePlaceableMetafileAtItsOwnSize) {
    const auto bytes = MetafileBuilder().build();
    const Bitmap picture = loadPictureFromMemory(bytes, "shapes.wmf");
    ASSERT_EQ(picture.width(), 100);
    ASSERT_EQ(picture.height(), 50);
    EXPECT_EQ(pixelAt(picture, 40, 25), rgb(255, 0, 0));
    EXPECT_EQ(pixelAt(picture, 22, 12), rgb(255, 0, 0));
    EXPECT_EQ(pixelAt(picture, 5, 5), kWhite);
    EXPECT_EQ(pixelAt(picture, 80, 45), kWhite);
    EXPECT_EQ(pixelAt(picture, 40, 45), kWhite);
}

TEST(WmfReader, CutMetafileGivesLoadError) {
    auto bytes = MetafileBuilder().build();
    for (std::size_t keep : {std::size_t{30}, bytes.size() / 2}) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + keep);
        try {
            loadPictureFromMemory(cut, "cut.wmf");
            ADD_FAILURE() << "loaded with " << keep << " bytes";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find("\"cut.wmf\""), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kamiro
