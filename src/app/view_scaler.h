#pragma once
// The view's pixels at any zoom, drawn only where the view shows them: at and above 100 % every
// picture pixel becomes a square of screen pixels; below it the picture is sampled smoothly
// from halved copies (each half the size of the one before, made once per picture and kept), so
// no repaint reads more than about four picture pixels per screen pixel.

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/page_warmer.h"

namespace kamiro {

class ViewScaler {
  public:
    // Forgets the halved copies: the picture's pixels changed.
    void forget();

    // The part area of picture scaled to the size scaled (area in the scaled picture's
    // coordinates, inside it), as an RGB32 image of area's size. picture is 24-bit.
    QImage render(const Bitmap& picture, QSize scaled, QRect area);
    // Makes the halved copies a render to the size scaled needs, ahead of it: on another thread,
    // before the scaler goes to the view.
    void prepare(const Bitmap& picture, QSize scaled) { planeFor(picture, scaled); }
    // The same, made while a picture's rows come in, top to bottom, each read as it comes: rows
    // 0 .. endRow - 1 of the picture of size are in, first is its row 0, stride bytes apart.
    // Rows of another first or size start over.
    void prepareRows(const std::uint8_t* first, std::size_t stride, QSize size, QSize scaled,
                     int endRow);
    // Once every row was prepared: the copies are picture's, whose pixels equal those rows.
    // False, with nothing kept, when they are not all made.
    bool adopt(const Bitmap& picture);

  private:
    // A picture's pixels in the bitmap's own layout: rows of blue, green, red.
    struct Plane {
        const std::uint8_t* pixels = nullptr;
        std::size_t stride = 0;
        int width = 0;
        int height = 0;
    };
    struct Level {
        Level(int inWidth, int inHeight);
        int width = 0;
        int height = 0;
        std::unique_ptr<std::uint8_t[]> pixels;  // left unfilled: every row is made
        int made = 0;                            // rows, made from the top
        std::uint8_t* row(int y) { return pixels.get() + 3 * static_cast<std::size_t>(width) * y; }
        Plane plane() const {
            return {pixels.get(), 3 * static_cast<std::size_t>(width), width, height};
        }
    };

    // The smallest plane still at least as large as scaled: the picture or a halved copy.
    Plane planeFor(const Bitmap& picture, QSize scaled);
    static Level halved(const Plane& in);
    // Makes level's rows from y = level.made on, to where in's first ready rows reach.
    void halveReady(const Plane& in, int ready, Level& level);
    static void renderSquares(const Plane& plane, QSize scaled, QRect area, QImage& tile);
    static void renderSmooth(const Plane& plane, QSize scaled, QRect area, QImage& tile);

    std::vector<Level> levels_;
    const std::uint8_t* source_ = nullptr;  // the pixels the levels were made from
    QSize sourceSize_;
    std::vector<std::uint16_t> pairSums_;  // two rows added, for prepareRows
    // The largest copy's fresh pages, faulted in on the other core while rows come.
    std::unique_ptr<PageWarmer> warmer_;
};

}  // namespace kamiro
