#include "isolated_sweep.h"

#include "horizontal_isolated.h"
#include "isolated_rule.h"
#include "pipeline/pixel_area.h"

namespace kamiro::pipeline_detail {

namespace {

// The vertical step along part of a row, carried from pixel to pixel.
struct DownState {
    std::uint32_t left;  // the result left of the next pixel
    bool leftUnsettled;
    int removed;
};

// Columns [first, end) of row y down (offset: the strip's first column), from the results in the
// row above. Without branches on the colours, which change too often in a photo to be guessed;
// all state in locals, as the pixel writes could alias anything reached through memory. Wide
// reads only where the byte after each pixel is the strip's own.
template <bool Wide>
void spanDown(const std::uint8_t* above, std::uint8_t* row, const std::uint8_t* below, int y,
              int first, int end, int offset, Strip& strip, DownState& state) {
    const auto read = [](const std::uint8_t* pixel) {
        return Wide ? packedPixelWide(pixel) : packedPixel(pixel);
    };
    std::uint8_t* unsettled = strip.unsettled.data();
    std::uint8_t* mayRedo = strip.mayRedo.data();
    std::uint32_t left = state.left;
    std::uint32_t leftUnsettled = state.leftUnsettled ? 1 : 0;
    int removed = 0;
    for (int x = first; x < end; ++x) {
        const std::uint32_t prev = read(pixelAt(above, x));
        const std::uint32_t value = read(pixelAt(row, x));
        const std::uint32_t under = read(pixelAt(below, x));
        const std::uint32_t replace = isolated(value, prev, under);
        left = value ^ ((left ^ value) & (0u - replace));  // replace ? left : value
        storePacked(pixelAt(row, x), left);
        const auto i = static_cast<std::size_t>(x - offset);
        const std::uint32_t aboveUnsettled = unsettled[i];
        const std::uint32_t redo = aboveUnsettled | leftUnsettled;
        if ((replace & (redo | mayRedo[i])) != 0) [[unlikely]] {
            strip.replaced.push_back({x, y, value});
        }
        leftUnsettled = (aboveUnsettled & static_cast<std::uint32_t>(value != under)) |
                        (leftUnsettled & replace);
        unsettled[i] = static_cast<std::uint8_t>(leftUnsettled);
        mayRedo[i] = static_cast<std::uint8_t>(redo);
        removed += static_cast<int>(replace);
    }
    state = {left, leftUnsettled != 0, state.removed + removed};
}

// Row y of the strip's columns down, once row y+1 is done along; unsettledLeft for the pixel
// left of the strip. Returns whether the strip's last pixel is unsettled.
bool rowDown(const std::uint8_t* above, std::uint8_t* row, const std::uint8_t* below, int y,
             bool unsettledLeft, Strip& strip) {
    const int first = strip.first;
    const int end = strip.end;
    DownState state{packedPixel(pixelAt(row, first - 1)), unsettledLeft, 0};
    spanDown<true>(above, row, below, y, first, end - 1, first, strip, state);
    spanDown<false>(above, row, below, y, end - 1, end, first, strip, state);
    strip.removed += state.removed;
    return state.leftUnsettled;
}

}  // namespace

Sweep startSweep(Bitmap& bitmap, int width, int height) {
    Sweep sweep{bitmap, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(height)),
                std::vector<std::uint8_t>(3 * (static_cast<std::size_t>(width) + 1))};
    for (int y = 2; y < height; ++y) {
        sweep.alongCarry[static_cast<std::size_t>(y)] =
            packedPixel(pixelAt(bitmap.row(y - 1), width - 1));
    }
    storePacked(pixelAt(sweep.downCarry.data(), 1),
                packedPixel(pixelAt(bitmap.row(height - 1), width - 1)));
    carryBottoms(sweep, 2, width);
    return sweep;
}

void carryBottoms(Sweep& sweep, int first, int end) {
    const std::uint8_t* bottom = sweep.bitmap.row(sweep.height - 2);
    for (int x = first; x < end; ++x) {
        copyPixel(pixelAt(sweep.downCarry.data(), x), pixelAt(bottom, x - 1));
    }
}

void sweepRow(const Sweep& sweep, Strip& strip, const Strip* left, int y) {
    const auto at = static_cast<std::size_t>(y);
    std::uint32_t carried = left == nullptr ? sweep.alongCarry[at + 1] : left->lastAlong[at + 1];
    strip.removed +=
        horizontalSpan(sweep.bitmap.row(y + 1), strip.first, strip.end, sweep.width, carried);
    if (!strip.lastAlong.empty()) {
        strip.lastAlong[at + 1] = carried;
    }
    sweepRowDown(sweep, strip, left, y);
}

void sweepRowDown(const Sweep& sweep, Strip& strip, const Strip* left, int y) {
    const auto at = static_cast<std::size_t>(y);
    const std::uint8_t* above = y == 0 ? sweep.downCarry.data() : sweep.bitmap.row(y - 1);
    const bool leftUnsettled = left != nullptr && left->lastUnsettled[at] != 0;
    const bool lastUnsettled =
        rowDown(above, sweep.bitmap.row(y), sweep.bitmap.row(y + 1), y, leftUnsettled, strip);
    if (!strip.lastUnsettled.empty()) {
        strip.lastUnsettled[at] = static_cast<std::uint8_t>(lastUnsettled);
    }
}

}  // namespace kamiro::pipeline_detail
