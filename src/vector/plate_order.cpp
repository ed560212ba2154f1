/*
 * Sorts colours by lightness for printing and turns them into names for people and for files.
 * Lightness comes from linearised channels weighted into one luminance. Names come from the given
 * map or the hex code, and fileNamePiece reduces them to characters a file name can carry.
 */
#include "vector/plate_order.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace kamiro::vector {

namespace {

// Undoes the sRGB curve, as luminance may only be summed from linear light.
double linearChannel(unsigned value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool keptInFileName(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c >= 0x80;
}

}  // namespace

double cieLightness(PixelColour colour) {
    const double y = 0.2126729 * linearChannel((colour >> 16) & 0xFF) +
                     0.7151522 * linearChannel((colour >> 8) & 0xFF) +
                     0.0721750 * linearChannel(colour & 0xFF);
    constexpr double kEpsilon = 216.0 / 24389.0;
    constexpr double kKappa = 24389.0 / 27.0;
    // The cube root and the straight part near black meet at L* 8; black gives 0 and white about
    // 100.
    return y > kEpsilon ? 116.0 * std::cbrt(y) - 16.0 : kKappa * y;
}

std::vector<std::size_t> lightestFirst(const std::vector<PixelColour>& colours) {
    std::vector<double> lightness(colours.size());
    std::transform(colours.begin(), colours.end(), lightness.begin(), cieLightness);
    std::vector<std::size_t> order(colours.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (lightness[a] != lightness[b]) {
            return lightness[a] > lightness[b];
        }
        // The tie-break fixes the order of different colours that are equally light, which
        // std::sort alone would leave open.
        return colours[a] < colours[b];
    });
    return order;
}

std::string colourName(PixelColour colour, const std::map<PixelColour, std::string>& names) {
    if (const auto found = names.find(colour); found != names.end()) {
        return found->second;
    }
    char text[8];
    // The mask keeps the text to '#' and six digits, which with the end mark fill the eight bytes
    // exactly.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

std::string fileNamePiece(std::string_view name) {
    constexpr std::size_t kMostBytes = 64;
    std::string piece;
    for (const char c : name) {
        if (keptInFileName(static_cast<unsigned char>(c))) {
            piece += c;
        } else if (!piece.empty() && piece.back() != '_') {
            piece += '_';
        }
    }
    if (piece.size() > kMostBytes) {
        std::size_t cut = kMostBytes;
        // Back to the first byte of a character, never into a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        piece.resize(cut);
    }
    // Comes after the cut, which can itself leave a '_' at the end.
    while (!piece.empty() && piece.back() == '_') {
        piece.pop_back();
    }
    return piece.empty() ? "colour" : piece;
}

}  // namespace kamiro::vector
