// Reducing a picture in place, rows in any order, with the palette and first colours learned
// while it was read, must give what reducing it to an indexed image and drawing that back gives.

#include "colour/row_reduction.h"

#include <gtest/gtest.h>

#include "colour/indexed_image.h"
#include "colour/palette_ahead.h"
#include "pictures.h"

namespace kamiro {
namespace {

using testing::noisyPicture;

QuantizedAhead learnedWhole(const Bitmap& picture, int count) {
    PaletteAhead ahead(count);
    ahead.rowsReady(picture, picture.height());
    ahead.pictureEnds(picture, true);
    std::optional<QuantizedAhead> learned = ahead.learnedOf(picture);
    EXPECT_TRUE(learned.has_value());
    return learned ? std::move(*learned) : QuantizedAhead{};
}

Bitmap reducedAndDrawn(const Bitmap& picture, int bits) {
    Bitmap source = picture.clone();
    IndexedImage image;
    image.setReductionMode(ReduceQuantize);
    image.setReductionBits(bits);
    image.assign(source);
    Bitmap drawn(picture.width(), picture.height());
    image.draw(drawn, 0, 0);
    return drawn;
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    for (int y = 0; y < a.height(); ++y) {
        if (!std::equal(a.row(y), a.row(y) + a.rowBytes(), b.row(y))) {
            return false;
        }
    }
    return a.width() == b.width() && a.height() == b.height();
}

TEST(RowReduction, RowsInAnyOrderGiveTheDrawnReduction) {
    for (const int bits : {3, 5, 8}) {
        SCOPED_TRACE(::testing::Message() << (1 << bits) << " colours");
        const Bitmap picture = noisyPicture(157, 93, static_cast<unsigned>(bits));
        const auto reduction = RowReduction::of(learnedWhole(picture, 1 << bits), bits);
        ASSERT_NE(reduction, nullptr);
        Bitmap rows = picture.clone();
        // The bottom first, then the rest from the top in uneven steps.
        reduction->reduceRows(rows, 80, 93);
        for (int first = 0; first < 80; first += 7) {
            reduction->reduceRows(rows, first, std::min(first + 7, 80));
        }
        EXPECT_TRUE(samePixels(rows, reducedAndDrawn(picture, bits)));
    }
}

TEST(RowReduction, OnlyForTheColourCountAndWithFirstColours) {
    const Bitmap picture = noisyPicture(40, 30, 3);
    QuantizedAhead learned = learnedWhole(picture, 32);
    EXPECT_NE(RowReduction::of(learned, 5), nullptr);
    EXPECT_EQ(RowReduction::of(learned, 4), nullptr);
    EXPECT_EQ(RowReduction::of(learned, 9), nullptr);
    learned.firstColours.clear();
    EXPECT_EQ(RowReduction::of(learned, 5), nullptr);
}

}  // namespace
}  // namespace kamiro
