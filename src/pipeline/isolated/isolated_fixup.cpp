/*
 * Repairs one column in place after a speculative pass, visiting only rows whose inputs may have
 * changed. Each visited row is decided again from colours before replacement and the final left
 * column. The walk steps down while results differ from the bitmap, then jumps to the next changed
 * left row or ends. The returned rows can serve as leftChanged one column to the right.
 */
#include "isolated_fixup.h"

#include <algorithm>

#include "isolated_rule.h"
#include "pipeline/pixel_area.h"

namespace kamiro::pipeline_detail {

std::vector<int> fixColumn(Bitmap& bitmap, int x, int height, std::uint32_t carried,
                           std::uint32_t carrySeen, const std::vector<int>& leftChanged,
                           std::span<const Replacement> replaced, int& removed) {
    std::vector<int> changed;
    const auto at = [&bitmap, x](int y) { return pixelAt(bitmap.row(y), x); };
    const auto replacementAt = [&replaced](int y) {
        const auto it = std::lower_bound(replaced.begin(), replaced.end(), y,
                                         [](const Replacement& r, int row) { return r.row < row; });
        return it != replaced.end() && it->row == y ? &*it : nullptr;
    };
    std::size_t nextLeft = 0;
    int y = 0;
    std::uint32_t prev = carried;
    // With the carry guessed right, rows above the first left change already stand.
    if (carried == carrySeen) {
        if (leftChanged.empty()) {
            return changed;
        }
        y = leftChanged.front();
        prev = y == 0 ? carried : packedPixel(at(y - 1));
    }
    while (y <= height - 2) {
        const std::uint32_t seen = packedPixel(at(y));
        const Replacement* wasReplaced = replacementAt(y);
        const std::uint32_t value = wasReplaced != nullptr ? wasReplaced->original : seen;
        // The pass met this pixel before replacing it, so its original colour counts.
        const Replacement* belowReplaced = replacementAt(y + 1);
        const std::uint32_t below =
            belowReplaced != nullptr ? belowReplaced->original : packedPixel(at(y + 1));
        const bool replace = isolated(value, prev, below) != 0;
        const std::uint32_t result = replace ? packedPixel(at(y) - 3) : value;
        // A replacement undone adds 0 - 1 = -1, a new one +1, a kept one 0.
        removed += static_cast<int>(replace) - static_cast<int>(wasReplaced != nullptr);
        if (result != seen) {
            storePacked(at(y), result);
            changed.push_back(y);
        }
        prev = result;
        // Dropping rows up to y makes the later jump go strictly down, so y - 1 is a valid row.
        while (nextLeft < leftChanged.size() && leftChanged[nextLeft] <= y) {
            ++nextLeft;
        }
        if (result != seen) {
            ++y;  // the next row compares with a colour the speculative pass did not carry
        } else if (nextLeft < leftChanged.size()) {
            y = leftChanged[nextLeft];
            prev = packedPixel(at(y - 1));
        } else {
            break;
        }
    }
    return changed;
}

}  // namespace kamiro::pipeline_detail
