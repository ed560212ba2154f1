// The indexed PNG: the same decoded pixels as the truecolour PNG in far fewer bytes, for the
// pictures of at most 256 colours that most runs make.

#include <algorithm>
#include <array>
#include <optional>

#include "io/deflate_pieces.h"
#include "io/encoders.h"
#include "io/png_chunks.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

constexpr std::size_t kMostColours = 256;
// Deflate effort by what it buys on posters and what it costs (bench/RESULTS.md). Up to a few
// megabytes of rows the poster encoder, in small pieces side by side, makes files smaller than
// zlib's deepest search in about the time the default PNG takes; a longer search of its chains
// pays on the smallest pictures, whose runs are quick anyway. Above, libdeflate's near-optimal
// levels (10-12) on every piece take several times as long as the whole default run, so only a
// share of the pieces gets level 10: the busiest ones, those with the most runs of one colour,
// until they hold the share asked of all the picture's runs. What level 10 saves on a piece
// (12-14% of its deflated size) goes with its runs, while its time goes mostly with its bytes,
// so the busiest pieces save the most for the time.
constexpr std::size_t kSmallRows = std::size_t{512} << 10;
constexpr std::size_t kMediumRows = std::size_t{4} << 20;
constexpr int kSmallRowsChainDepth = 16;
constexpr int kMediumRowsChainDepth = 8;
constexpr int kPosterLevel = 9;  // what the zlib header says of the poster encoder's effort
constexpr std::size_t kPosterPieceBytes = std::size_t{64} << 10;

struct BigEffort {
    int level;
    int finerLevel;
    int finerPercent;  // of the picture's runs, in the busiest pieces
};
constexpr BigEffort kBigEffortUpTo2Bits{10, 10, 0};
constexpr BigEffort kBigEffort4Bits{9, 10, 25};
// With many colours the runs are shorter, which makes level 10 slower and zlib's deepest search
// (the size to beat) gain less over level 7, so a smaller share is both needed and affordable.
constexpr BigEffort kBigEffort8Bits{7, 10, 50};
constexpr BigEffort kBigEffortManyColours{7, 10, 30};
constexpr std::size_t kManyColours = 128;
// Above a few megabytes, rows are deflated by libdeflate in pieces of at most about this size,
// side by side: large enough that restarting deflate's history at each costs under 0.2%
// (bench/RESULTS.md).
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr int kIndexedColour = 3;
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterUp = 2;
// A row repeated whole (mosaic tiles) is matched more cheaply as zeros (Up) than at the distance of
// a row once it needs more than two matches of deflate's longest length, 258 bytes.
constexpr std::size_t kLongRowBytes = 2 * 258;
// A key no pixel has: its top byte is never set.
constexpr RgbValue kNoColour = 0xFFFFFFFFu;

// The colours of a picture in an open-addressed table with room for 256 of them at a quarter of
// its slots, so that a lookup is almost always one probe.
class ColourIndex {
  public:
    ColourIndex() { keys_.fill(kNoColour); }

    // The colour's index, given to it when it is new; nullopt for a colour past the 256th.
    std::optional<std::uint8_t> indexOf(RgbValue key) {
        std::size_t slot = (key * 2654435761u) >> (32 - kSlotBits);
        while (keys_[slot] != kNoColour) {
            if (keys_[slot] == key) {
                return indexes_[slot];
            }
            slot = (slot + 1) & (kSlots - 1);
        }
        if (colours_.size() == kMostColours) {
            return std::nullopt;
        }
        keys_[slot] = key;
        indexes_[slot] = static_cast<std::uint8_t>(colours_.size());
        colours_.push_back(key);
        return indexes_[slot];
    }

    const std::vector<RgbValue>& colours() const { return colours_; }

  private:
    static constexpr int kSlotBits = 10;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    std::array<RgbValue, kSlots> keys_{};
    std::array<std::uint8_t, kSlots> indexes_{};
    std::vector<RgbValue> colours_;
};

// Adds the colours of rows [first, end) to index in order of first appearance, and counts each
// row's runs of one colour into runs[y]; false once there are more than 256 colours.
bool addColours(const Bitmap& picture, int first, int end, ColourIndex& index,
                std::vector<std::uint32_t>& runs) {
    for (int y = first; y < end; ++y) {
        const std::uint8_t* px = picture.row(y);
        RgbValue previous = kNoColour;
        std::uint32_t count = 0;
        for (int x = 0; x < picture.width(); ++x, px += 3) {
            const RgbValue key = pixelValue(px);
            // Posterized rows are long runs of one colour.
            if (key != previous) {
                if (!index.indexOf(key)) {
                    return false;
                }
                ++count;
            }
            previous = key;
        }
        runs[static_cast<std::size_t>(y)] = count;
    }
    return true;
}

// The picture's colours in order of first appearance, with the transparency mark's colour moved
// to the front so that tRNS needs one entry; nullopt when there are more than 256. Bands of rows
// are scanned side by side and their colours taken in band order, which gives the order of one
// scan from the top whatever the number of bands. runs gets each row's number of runs.
std::optional<std::vector<RgbValue>> paletteOf(const Bitmap& picture, std::optional<RgbValue> mark,
                                               std::vector<std::uint32_t>& runs) {
    const int bands = rowBandCount(picture.height());
    std::vector<ColourIndex> found(static_cast<std::size_t>(bands));
    std::vector<char> fits(static_cast<std::size_t>(bands));
    runs.assign(static_cast<std::size_t>(picture.height()), 0);
    forEachBand(bands, [&](int k) {
        int first = 0;
        int end = 0;
        rowBand(picture.height(), bands, k, first, end);
        fits[static_cast<std::size_t>(k)] =
            addColours(picture, first, end, found[static_cast<std::size_t>(k)], runs);
    });
    ColourIndex index;
    for (int k = 0; k < bands; ++k) {
        if (!fits[static_cast<std::size_t>(k)]) {
            return std::nullopt;
        }
        for (const RgbValue key : found[static_cast<std::size_t>(k)].colours()) {
            if (!index.indexOf(key)) {
                return std::nullopt;
            }
        }
    }
    std::vector<RgbValue> colours = index.colours();
    if (mark) {
        const auto at = std::find(colours.begin(), colours.end(), *mark);
        std::rotate(colours.begin(), at, at == colours.end() ? at : at + 1);
    }
    return colours;
}

int bitDepthFor(std::size_t colours) {
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

void putPalette(ByteSink& sink, const std::vector<RgbValue>& colours, bool markFirst) {
    std::vector<std::uint8_t> plte;
    for (const RgbValue key : colours) {
        plte.insert(plte.end(), {redOf(key), greenOf(key), blueOf(key)});
    }
    writePngChunk(sink, "PLTE", plte);
    if (markFirst) {
        const std::array<std::uint8_t, 1> alpha{0};
        writePngChunk(sink, "tRNS", alpha);
    }
}

// One row's indices packed bitDepth bits each, the leftmost pixel in the high bits; out starts
// zeroed.
void packRow(const std::uint8_t* px, int width, int bitDepth, ColourIndex& index,
             std::uint8_t* out) {
    RgbValue previous = kNoColour;
    std::uint8_t value = 0;
    for (int x = 0; x < width; ++x, px += 3) {
        const RgbValue key = pixelValue(px);
        if (key != previous) {
            value = *index.indexOf(key);
            previous = key;
        }
        if (bitDepth == 8) {
            out[x] = value;
        } else {
            const std::size_t bit = static_cast<std::size_t>(x) * bitDepth;
            out[bit / 8] |= static_cast<std::uint8_t>(value << (8 - bitDepth - bit % 8));
        }
    }
}

// Rows [first, end) as a filter byte and packed indices each. On flat colours the filters that
// predict from neighbours only turn runs of one index into less regular bytes, so rows stay
// unfiltered but for long rows that repeat the one above (bench/RESULTS.md).
void indexRows(const Bitmap& picture, const std::vector<RgbValue>& colours, int bitDepth, int first,
               int end, std::uint8_t* out) {
    ColourIndex index;
    for (const RgbValue key : colours) {
        index.indexOf(key);
    }
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.width()) * bitDepth + 7) / 8;
    std::vector<std::uint8_t> above(rowBytes), row(rowBytes);
    if (first > 0) {
        packRow(picture.row(first - 1), picture.width(), bitDepth, index, above.data());
    }
    for (int y = first; y < end; ++y, out += rowBytes + 1) {
        std::fill(row.begin(), row.end(), std::uint8_t{0});
        packRow(picture.row(y), picture.width(), bitDepth, index, row.data());
        if (y > 0 && rowBytes > kLongRowBytes && row == above) {
            out[0] = kFilterUp;
            std::fill(out + 1, out + 1 + rowBytes, std::uint8_t{0});
        } else {
            out[0] = kFilterNone;
            std::copy(row.begin(), row.end(), out + 1);
        }
        std::swap(row, above);
    }
}

bool forPosterEncoder(std::size_t rowsBytes) {
    return rowsBytes <= kMediumRows;
}

DeflateEffort deflateEffort(std::size_t rowsBytes, std::size_t colours,
                            const std::vector<std::uint32_t>& runs, int rowsPerPiece) {
    if (forPosterEncoder(rowsBytes)) {
        PosterDeflateOptions poster;
        poster.chainDepth = rowsBytes <= kSmallRows ? kSmallRowsChainDepth : kMediumRowsChainDepth;
        return {.level = kPosterLevel, .poster = poster};
    }
    const int bitDepth = bitDepthFor(colours);
    const BigEffort big = colours > kManyColours ? kBigEffortManyColours
                          : bitDepth == 8        ? kBigEffort8Bits
                          : bitDepth == 4        ? kBigEffort4Bits
                                                 : kBigEffortUpTo2Bits;
    return {big.level, big.finerLevel, busiestPieces(runs, rowsPerPiece, big.finerPercent)};
}

std::vector<std::uint8_t> zlibStream(const Bitmap& picture, const std::vector<RgbValue>& colours,
                                     const std::vector<std::uint32_t>& runs) {
    const int bitDepth = bitDepthFor(colours.size());
    const std::size_t rowBytes = 1 + (static_cast<std::size_t>(picture.width()) * bitDepth + 7) / 8;
    const std::size_t total = rowBytes * static_cast<std::size_t>(picture.height());
    const int rowsPerPiece = rowsPerDeflatePiece(
        picture.height(), rowBytes, forPosterEncoder(total) ? kPosterPieceBytes : kPieceBytes);
    return deflateRowsInPieces(picture.height(), rowBytes, rowsPerPiece,
                               deflateEffort(total, colours.size(), runs, rowsPerPiece),
                               [&](int first, int end, std::uint8_t* out) {
                                   indexRows(picture, colours, bitDepth, first, end, out);
                               });
}

}  // namespace

bool streamIndexedPng(const Bitmap& source, ByteSink& sink) {
    if (source.empty()) {
        throw EInvalidGraphic(messages::kInvalidImageDimensions);
    }
    Bitmap converted;
    const Bitmap& picture = as24Bit(source, converted);
    const std::optional<RgbValue> mark =
        source.transparent() ? std::optional(source.transparentColor()) : std::nullopt;
    std::vector<std::uint32_t> runs;
    const std::optional<std::vector<RgbValue>> colours = paletteOf(picture, mark, runs);
    if (!colours) {
        return false;
    }
    const int bitDepth = bitDepthFor(colours->size());
    const bool markUsed = mark && colours->front() == *mark;
    const std::vector<std::uint8_t> stream = zlibStream(picture, *colours, runs);
    sink.write(kPngSignature);
    writePngHeader(sink, picture.width(), picture.height(), bitDepth, kIndexedColour);
    putPalette(sink, *colours, markUsed);
    writeIdatChunks(sink, stream);
    writePngChunk(sink, "IEND", {});
    return true;
}

}  // namespace kamiro
