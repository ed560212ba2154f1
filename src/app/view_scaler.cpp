/*
 * Turns a blue, green, red picture into RGB32 tiles. render copies the nearest pixels when the
 * scaled size is at least the picture's both ways, and otherwise blends four neighbours from the
 * plane that planeFor picks. The halved levels behind planeFor come either on demand or row by row
 * from prepareRows, after which adopt ties them to the finished picture. They are recognised by
 * pixel address and size alone, so a change to the pixels in place needs a call of forget.
 */
#include "view_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace kamiro {

namespace {

constexpr int kBytesPerPixel = 3;

// Where one output column (or row) samples its plane: two neighbouring pixels, given as byte
// offsets, and the second one's share in 256ths.
struct Tap {
    std::size_t first = 0;
    std::size_t second = 0;
    int weight = 0;
};

// Taps of the output positions from .. from + count - 1 of an axis scaled from planeSize to
// scaledSize; step is the bytes from one plane position to the next. Sampling at pixel centres
// makes every output pixel depend on its own position only, so parts drawn apart fit together.
std::vector<Tap> smoothTaps(int from, int count, int scaledSize, int planeSize, std::size_t step) {
    std::vector<Tap> taps(static_cast<std::size_t>(count));
    const double ratio = static_cast<double>(planeSize) / scaledSize;
    for (int i = 0; i < count; ++i) {
        // Scaling 8 pixels to 5 gives a ratio of 1.6, so output 0 lies at u = 0.3: pixels 0 and 1,
        // with a weight of 77 for the second. When the axis is enlarged, u can fall below 0 at the
        // start; both clamps then leave pixel 0 with weight 0.
        const double u = (from + i + 0.5) * ratio - 0.5;
        const int lower = std::clamp(static_cast<int>(std::floor(u)), 0, planeSize - 1);
        // The last pixel pairs with itself, so no tap reads past the plane.
        const int upper = std::min(lower + 1, planeSize - 1);
        const double share = std::clamp(u - lower, 0.0, 1.0);
        taps[static_cast<std::size_t>(i)] = {lower * step, upper * step,
                                             static_cast<int>(std::lround(share * 256))};
    }
    return taps;
}

// The plane position under each output position from .. from + count - 1, scaled up or 1:1.
std::vector<std::size_t> squareTaps(int from, int count, int scaledSize, int planeSize,
                                    std::size_t step) {
    std::vector<std::size_t> taps(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The product is formed in 64 bits because two large sizes can overflow an int. With 4
        // pixels scaled to 10, output 7 reads pixel 28 / 10 = 2. A position below scaledSize stays
        // below planeSize.
        const auto position = static_cast<std::int64_t>(from + i) * planeSize / scaledSize;
        taps[static_cast<std::size_t>(i)] = static_cast<std::size_t>(position) * step;
    }
    return taps;
}

// Row out from the rows a and b of width pixels; sums holds 3 × width.
void halveRows(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
               std::uint16_t* __restrict sums, int width, std::uint8_t* __restrict out) {
    // a and b may be the same row, since both are only read, but sums and out must not overlap
    // them or each other. The columns are added first, then neighbouring sums are joined: 10 and
    // 11 above 12 and 14 give sums of 22 and 25, and (22 + 25 + 2) >> 2 = 12. A sum is at most
    // 510, so it fits 16 bits.
    const std::size_t bytes = kBytesPerPixel * static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < bytes; ++i) {
        sums[i] = static_cast<std::uint16_t>(a[i] + b[i]);
    }
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const std::uint16_t* s = sums + 6 * static_cast<std::size_t>(x);
        std::uint8_t* o = out + 3 * static_cast<std::size_t>(x);
        o[0] = static_cast<std::uint8_t>((s[0] + s[3] + 2) >> 2);
        o[1] = static_cast<std::uint8_t>((s[1] + s[4] + 2) >> 2);
        o[2] = static_cast<std::uint8_t>((s[2] + s[5] + 2) >> 2);
    }
    // An odd last column has no right neighbour; its sum holds two pixels, so it is halved, not
    // quartered.
    if (width % 2 != 0) {
        const std::uint16_t* s = sums + 6 * static_cast<std::size_t>(pairs);
        std::uint8_t* o = out + 3 * static_cast<std::size_t>(pairs);
        for (int c = 0; c < 3; ++c) {
            o[c] = static_cast<std::uint8_t>((s[c] + 1) >> 1);
        }
    }
}

inline std::uint32_t rgb32(const std::uint8_t* bgr) {
    return 0xFF000000u | (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
}

}  // namespace

void ViewScaler::forget() {
    // The warmer goes first: it was given a raw pointer to the first level's pixels, which
    // clearing the levels frees.
    warmer_.reset();
    levels_.clear();
    source_ = nullptr;
    sourceSize_ = QSize();
}

namespace {

// Whether a plane of size is still halved for a render to the size scaled.
bool halvedFor(QSize size, QSize scaled) {
    // A 1000 × 800 picture shown at 300 × 240 is halved once to 500 × 400; the next plane would be
    // 250 wide, less than 300. Both sides must stay large enough. A side of 1 rounds up to 1
    // again, so without the tests above 1 the callers' loops could go on for ever.
    return (size.width() + 1) / 2 >= scaled.width() && (size.height() + 1) / 2 >= scaled.height() &&
           size.width() > 1 && size.height() > 1;
}

}  // namespace

ViewScaler::Plane ViewScaler::planeFor(const Bitmap& picture, QSize scaled) {
    const QSize size(picture.width(), picture.height());
    // Another address or size means another picture, whose levels must not be mixed with the kept
    // ones.
    if (source_ != picture.pixels() || sourceSize_ != size) {
        forget();
        source_ = picture.pixels();
        sourceSize_ = size;
    }
    Plane plane{picture.pixels(), picture.stride(), picture.width(), picture.height()};
    for (std::size_t level = 0;; ++level) {
        if (!halvedFor(QSize(plane.width, plane.height), scaled)) {
            return plane;
        }
        // Levels are added only as far as this size needs them: a smaller size later extends the
        // list, a larger one uses its beginning. Growing the vector moves the Level objects but
        // not their pixel buffers, so the pointer in plane stays valid.
        if (levels_.size() == level) {
            levels_.push_back(halved(plane));
        }
        plane = levels_[level].plane();
    }
}

// Sizes round up, so 5 pixels become 3. width and height are declared before pixels and are
// therefore set when the buffer's size is computed from them.
ViewScaler::Level::Level(int inWidth, int inHeight)
    : width((inWidth + 1) / 2),
      height((inHeight + 1) / 2),
      pixels(std::make_unique_for_overwrite<std::uint8_t[]>(
          kBytesPerPixel * static_cast<std::size_t>(width) * static_cast<std::size_t>(height))) {}

// Each pixel the mean of a 2 × 2 block; an odd last column or row pairs with itself.
ViewScaler::Level ViewScaler::halved(const Plane& in) {
    Level out(in.width, in.height);
    std::vector<std::uint16_t> pairSums(kBytesPerPixel * static_cast<std::size_t>(in.width));
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* a = in.pixels + static_cast<std::size_t>(2 * y) * in.stride;
        // With a height of 5, output row 2 reads row 4 twice.
        const std::uint8_t* b =
            in.pixels + static_cast<std::size_t>(std::min(2 * y + 1, in.height - 1)) * in.stride;
        halveRows(a, b, pairSums.data(), in.width, out.row(y));
    }
    // Marks the level as complete, which adopt checks.
    out.made = out.height;
    return out;
}

void ViewScaler::prepareRows(const std::uint8_t* first, std::size_t stride, QSize size,
                             QSize scaled, int endRow) {
    if (source_ != first || sourceSize_ != size) {
        forget();
        source_ = first;
        sourceSize_ = size;
        // The whole chain is allocated from the sizes alone, before any row is halved. scaled
        // counts only here: later calls for the same rows keep these levels whatever size they
        // pass.
        for (QSize plane = size; halvedFor(plane, scaled);
             plane = QSize(levels_.back().width, levels_.back().height)) {
            levels_.emplace_back(plane.width(), plane.height());
        }
        if (!levels_.empty()) {
            Level& largest = levels_.front();
            warmer_ = std::make_unique<PageWarmer>(
                largest.pixels.get(),
                kBytesPerPixel * static_cast<std::size_t>(largest.width) * largest.height);
        }
        // Sized for the picture's own rows, the widest that halveRows gets here; the smaller
        // levels use the beginning.
        pairSums_.assign(kBytesPerPixel * static_cast<std::size_t>(size.width()), 0);
    }
    Plane in{first, stride, size.width(), size.height()};
    int ready = std::clamp(endRow, 0, size.height());
    // Each level's finished rows are the input for the next: with 41 rows of a taller picture in,
    // three levels reach 20, 10 and 5 rows.
    for (Level& level : levels_) {
        halveReady(in, ready, level);
        in = level.plane();
        ready = level.made;
    }
    // The smallest level is finished last, so by now the largest one is fully written and needs no
    // more warming.
    if (!levels_.empty() && levels_.back().made == levels_.back().height) {
        warmer_.reset();
    }
}

// Row y of a level reads rows 2y and 2y + 1 of the plane it halves, or 2y alone at its end.
void ViewScaler::halveReady(const Plane& in, int ready, Level& level) {
    // With 5 of 7 rows in, rows 0 and 1 can be made; row 4 waits for its partner. Once all 7 are
    // in, the end is the level's height of 4, not 7 / 2 = 3, or the last row would be missed.
    const int end = ready >= in.height ? level.height : ready / 2;
    for (int y = level.made; y < end; ++y) {
        const std::uint8_t* a = in.pixels + static_cast<std::size_t>(2 * y) * in.stride;
        const std::uint8_t* b =
            in.pixels + static_cast<std::size_t>(std::min(2 * y + 1, in.height - 1)) * in.stride;
        halveRows(a, b, pairSums_.data(), in.width, level.row(y));
    }
    // A call with fewer rows than before must not take back rows already made.
    level.made = std::max(level.made, end);
}

bool ViewScaler::adopt(const Bitmap& picture) {
    warmer_.reset();
    // An empty list passes too: a picture that needs no halving is adopted if its size matches.
    const bool made = std::all_of(levels_.begin(), levels_.end(),
                                  [](const Level& level) { return level.made == level.height; });
    if (!made || sourceSize_ != QSize(picture.width(), picture.height())) {
        forget();
        return false;
    }
    // From here planeFor recognises the levels by the picture's own address; under the old one it
    // would discard them.
    source_ = picture.pixels();
    pairSums_ = {};
    return true;
}

QImage ViewScaler::render(const Bitmap& picture, QSize scaled, QRect area) {
    QImage tile(area.size(), QImage::Format_RGB32);
    // An empty area gives a null image, as does a failed allocation; neither can be drawn into.
    if (tile.isNull()) {
        return tile;
    }
    // A size enlarged in one direction only goes to the smooth path.
    if (scaled.width() >= picture.width() && scaled.height() >= picture.height()) {
        renderSquares(Plane{picture.pixels(), picture.stride(), picture.width(), picture.height()},
                      scaled, area, tile);
    } else {
        renderSmooth(planeFor(picture, scaled), scaled, area, tile);
    }
    return tile;
}

void ViewScaler::renderSquares(const Plane& plane, QSize scaled, QRect area, QImage& tile) {
    const auto columns =
        squareTaps(area.x(), area.width(), scaled.width(), plane.width, kBytesPerPixel);
    const auto rows =
        squareTaps(area.y(), area.height(), scaled.height(), plane.height, plane.stride);
    const std::size_t lineBytes = 4 * static_cast<std::size_t>(area.width());
    for (int y = 0; y < area.height(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(tile.scanLine(y));
        // Rows of the same picture row are copies of the first.
        if (y > 0 && rows[static_cast<std::size_t>(y)] == rows[static_cast<std::size_t>(y) - 1]) {
            std::memcpy(out, tile.constScanLine(y - 1), lineBytes);
            continue;
        }
        const std::uint8_t* in = plane.pixels + rows[static_cast<std::size_t>(y)];
        for (std::size_t x = 0; x < columns.size(); ++x) {
            out[x] = rgb32(in + columns[x]);
        }
    }
}

void ViewScaler::renderSmooth(const Plane& plane, QSize scaled, QRect area, QImage& tile) {
    const auto columns =
        smoothTaps(area.x(), area.width(), scaled.width(), plane.width, kBytesPerPixel);
    const auto rows =
        smoothTaps(area.y(), area.height(), scaled.height(), plane.height, plane.stride);
    for (int y = 0; y < area.height(); ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y)];
        const std::uint8_t* upper = plane.pixels + row.first;
        const std::uint8_t* lower = plane.pixels + row.second;
        const int wy = row.weight;
        auto* out = reinterpret_cast<std::uint32_t*>(tile.scanLine(y));
        for (std::size_t x = 0; x < columns.size(); ++x) {
            const Tap& column = columns[x];
            const int wx = column.weight;
            std::uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                // Weights are in 256ths, so two passes scale by 65536, and adding 32768 rounds to
                // nearest. Pixels 100 and 200 with wx 64 give 32000; over a lower row of 50
                // (12800) with wy 128 the result is 87.5, rounded to 88. The largest sum, 255 ×
                // 65536, fits an int.
                const int top =
                    upper[column.first + c] * (256 - wx) + upper[column.second + c] * wx;
                const int bottom =
                    lower[column.first + c] * (256 - wx) + lower[column.second + c] * wx;
                const int value = (top * (256 - wy) + bottom * wy + 32768) >> 16;
                // Channel 0 is blue and belongs in the lowest byte of RGB32.
                pixel |= static_cast<std::uint32_t>(value) << (8 * c);
            }
            out[x] = pixel;
        }
    }
}

}  // namespace kamiro
