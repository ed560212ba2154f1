/*
 * Compresses bytes into raw deflate blocks with their own Huffman codes, choosing matches by
 * estimated cost in bits. posterDeflate puts the tail of the history in front of the new bytes and
 * cuts these into blocks. For each block, BlockParse runs MatchFinder over the positions once and
 * keeps what it found; the cheapest path is then recomputed in passes, each priced by the symbol
 * counts of the one before. writeBlock turns the last path into codes and bits. One MatchFinder
 * and one BitWriter serve a whole call, so hash chains and a part-filled byte carry over from
 * block to block.
 */
#include "io/poster_deflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace kamiro {

namespace {

// The farthest back that a deflate distance can reach; anything larger has no code.
constexpr std::size_t kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kHashBits = 15;
// At 131072 bytes and at most 15 bits a literal, a path of literals alone costs about 31 million
// units, so the 32-bit sums in BlockParse have ample room.
constexpr std::size_t kBlockBytes = std::size_t{1} << 17;
// A match of the longest length is taken as it is: the positions it covers are not searched.
constexpr std::size_t kNiceLength = kMaxMatch;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
// 256 literals, the end-of-block symbol and 29 length symbols.
constexpr int kLitLenSymbols = 286;
constexpr int kDistSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;
constexpr std::uint32_t kCostUnit = 16;  // costs in sixteenths of a bit
// Charged for a symbol that got no code in the earlier pass. A cost of zero would make it look
// free, while this one still lets the next pass take it up.
constexpr std::uint32_t kUnusedSymbolBits = 14;

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Deflate sends the lengths of the code-length code in this fixed order, which lets writeBlock cut
// off the zeros at its end.
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder{
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct LengthCode {
    std::uint8_t symbol;  // minus 257
    std::uint8_t extraBits;
    std::uint16_t extra;
};

// Turns the base table into a direct lookup by match length; entries 0 to 2 stay zero. Length 20
// lies between the bases 19 and 23, so it gets symbol 12 (written as 269), 2 extra bits and the
// extra value 1.
constexpr std::array<LengthCode, kMaxMatch + 1> makeLengthCodes() {
    std::array<LengthCode, kMaxMatch + 1> codes{};
    for (int s = 0; s < 29; ++s) {
        const int end = s + 1 < 29 ? kLengthBase[static_cast<std::size_t>(s) + 1] : kMaxMatch + 1;
        for (int length = kLengthBase[static_cast<std::size_t>(s)]; length < end; ++length) {
            codes[static_cast<std::size_t>(length)] = {
                static_cast<std::uint8_t>(s), kLengthExtra[static_cast<std::size_t>(s)],
                static_cast<std::uint16_t>(length - kLengthBase[static_cast<std::size_t>(s)])};
        }
    }
    codes[kMaxMatch] = {28, 0, 0};
    return codes;
}
constexpr std::array<LengthCode, kMaxMatch + 1> kLengthCodes = makeLengthCodes();

struct DistanceCode {
    int symbol;
    int extraBits;
    std::uint32_t extra;
};

// The symbol comes from the top two bits of distance - 1, the extra value from the bits below
// them. For distance 100, x is 99 (binary 1100011) and top is 6, which gives symbol 13, 5 extra
// bits and the extra value 3. The distance must be at least 1.
DistanceCode distanceCode(std::uint32_t distance) {
    const std::uint32_t x = distance - 1;
    // Distances 1 to 4 are their own symbols. Taking them out here also keeps zero away from
    // __builtin_clz, whose result for zero is undefined.
    if (x < 4) {
        return {static_cast<int>(x), 0, 0};
    }
    const int top = 31 - __builtin_clz(x);
    return {2 * top + static_cast<int>((x >> (top - 1)) & 1), top - 1,
            x & ((std::uint32_t{1} << (top - 1)) - 1)};
}

struct Match {
    std::uint16_t length;
    std::uint16_t distance;
};

// Bits into bytes, the first bit in the lowest place.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Fewer than 8 bits are held between calls, so the 64-bit store has room for any count used
    // here. The value must have no bits set above count, or they would run into the next field.
    // Putting 1 in 1 bit and then 2 in 2 bits leaves binary 101.
    void put(std::uint32_t value, int count) {
        held_ |= static_cast<std::uint64_t>(value) << count_;
        count_ += count;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(held_));
            held_ >>= 8;
            count_ -= 8;
        }
    }
    // Pads with zero bits. Bits short of a full byte stay in held_ until this is called, so a
    // stream has to end with it.
    void toByteBoundary() {
        if (count_ > 0) {
            put(0, 8 - count_);
        }
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t held_ = 0;
    int count_ = 0;
};

// Counts equal leading bytes, up to most. Both ranges must be readable for that many bytes; they
// may overlap, as they do whenever a match is longer than its distance.
std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t most) {
    std::size_t n = 0;
    while (n + 8 <= most) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            // The lowest set bit of the XOR lies in the first differing byte when memory is
            // little-endian. A first difference in the third byte puts it between bits 16 and 23,
            // and the division by 8 gives 2 more equal bytes.
            return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
        }
        n += 8;
    }
    while (n < most && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// Code lengths of at most maxBits for the frequencies, the most frequent symbols shortest: an
// optimal prefix code, then lengths past the limit folded back while the code stays complete.
std::vector<std::uint8_t> codeLengths(const std::vector<std::uint32_t>& frequencies, int maxBits) {
    std::vector<std::uint8_t> lengths(frequencies.size(), 0);
    std::vector<int> used;
    for (std::size_t s = 0; s < frequencies.size(); ++s) {
        if (frequencies[s] != 0) {
            used.push_back(static_cast<int>(s));
        }
    }
    // A lone symbol still needs one bit to be written, and the merging below reads at least two
    // entries.
    if (used.size() == 1) {
        lengths[static_cast<std::size_t>(used[0])] = 1;
        return lengths;
    }
    if (used.empty()) {
        return lengths;
    }
    // Ascending order is what lets the tree be built without a heap: leaves and merged nodes are
    // both consumed from the front. The stable sort makes equal frequencies keep symbol order, so
    // the result is repeatable.
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) {
        return frequencies[static_cast<std::size_t>(a)] < frequencies[static_cast<std::size_t>(b)];
    });
    // Moffat and Katajainen's in-place computation over the ascending frequencies.
    const int n = static_cast<int>(used.size());
    std::vector<std::uint64_t> a(used.size());
    for (int i = 0; i < n; ++i) {
        a[static_cast<std::size_t>(i)] =
            frequencies[static_cast<std::size_t>(used[static_cast<std::size_t>(i)])];
    }
    auto at = [&](int i) -> std::uint64_t& { return a[static_cast<std::size_t>(i)]; };
    // First phase: the two smallest weights are merged again and again. The front of the array
    // holds the merged nodes; one that has been consumed is overwritten with the index of its
    // parent.
    at(0) += at(1);
    int root = 0;
    int leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        // On a tie the leaf is taken before the merged node, which keeps the longest code as short
        // as an optimal code allows.
        if (leaf >= n || at(root) < at(leaf)) {
            at(next) = at(root);
            at(root++) = static_cast<std::uint64_t>(next);
        } else {
            at(next) = at(leaf++);
        }
        if (leaf >= n || (root < next && at(root) < at(leaf))) {
            at(next) += at(root);
            at(root++) = static_cast<std::uint64_t>(next);
        } else {
            at(next) += at(leaf++);
        }
    }
    // Second phase: the root gets depth 0, and going downwards each merged node's parent index is
    // replaced by the parent's depth plus one. A parent has a higher index than its children, so
    // its depth is ready in time.
    at(n - 2) = 0;
    for (int next = n - 3; next >= 0; --next) {
        at(next) = at(static_cast<int>(at(next))) + 1;
    }
    int available = 1;
    int usedNodes = 0;
    std::uint64_t depth = 0;
    root = n - 2;
    int next = n - 1;
    // Third phase: at each depth, the places not taken by merged nodes go to leaves, the most
    // frequent first. Frequencies 1, 1, 2, 4 give merged nodes at depths 2, 1, 0 and so leaf
    // lengths 3, 3, 2, 1.
    while (available > 0) {
        while (root >= 0 && at(root) == depth) {
            ++usedNodes;
            --root;
        }
        while (available > usedNodes) {
            at(next--) = depth;
            --available;
        }
        available = 2 * usedNodes;
        ++depth;
        usedNodes = 0;
    }
    // a[i] is now the length of the i-th least frequent symbol; count them per length, fold the
    // ones past the limit into it and lengthen shorter codes until the code is complete again.
    std::array<int, 64> count{};
    for (int i = 0; i < n; ++i) {
        ++count[std::min<std::size_t>(at(i), static_cast<std::size_t>(maxBits))];
    }
    // The Kraft sum in units of the longest code: a code of length bits takes 2^(maxBits - bits)
    // units, and a complete code takes exactly 2^maxBits.
    std::uint64_t kraft = 0;
    for (int bits = 1; bits <= maxBits; ++bits) {
        kraft += static_cast<std::uint64_t>(count[static_cast<std::size_t>(bits)])
                 << (maxBits - bits);
    }
    // Each round takes one code off the longest length and pairs it with a shorter code moved down
    // by one bit, which lowers the sum by one unit. With maxBits 3, lengths 1, 2, 3, 4, 4 are
    // first counted as 1, 2, 3, 3, 3 with sum 9; one round makes them 1, 3, 3, 3, 3 with sum 8.
    while (kraft > (std::uint64_t{1} << maxBits)) {
        --count[static_cast<std::size_t>(maxBits)];
        for (int bits = maxBits - 1; bits > 0; --bits) {
            if (count[static_cast<std::size_t>(bits)] != 0) {
                --count[static_cast<std::size_t>(bits)];
                count[static_cast<std::size_t>(bits) + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The symbols are in ascending frequency, so handing out the longest lengths first gives them
    // to the rarest.
    int i = 0;
    for (int bits = maxBits; bits > 0; --bits) {
        for (int k = 0; k < count[static_cast<std::size_t>(bits)]; ++k, ++i) {
            lengths[static_cast<std::size_t>(used[static_cast<std::size_t>(i)])] =
                static_cast<std::uint8_t>(bits);
        }
    }
    return lengths;
}

// Canonical codes for the lengths, bit-reversed for writing first bit first.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t>& lengths) {
    std::array<std::uint16_t, kMaxCodeBits + 2> count{};
    for (const std::uint8_t l : lengths) {
        ++count[l];
    }
    // Symbols of length 0 have no code and must not shift the first code of length 1.
    count[0] = 0;
    std::array<std::uint16_t, kMaxCodeBits + 2> next{};
    std::uint32_t code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        // The first code of each length follows the last one of the length before, with a zero bit
        // appended. Lengths 3, 3, 2, 1 give the first codes 0, 10 and 110 for one, two and three
        // bits.
        code = (code + count[static_cast<std::size_t>(bits) - 1]) << 1;
        next[static_cast<std::size_t>(bits)] = static_cast<std::uint16_t>(code);
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l == 0) {
            continue;
        }
        std::uint32_t c = next[static_cast<std::size_t>(l)]++;
        std::uint32_t reversed = 0;
        // Deflate sends Huffman codes from their highest bit, while BitWriter sends the lowest
        // first. The code 110 is therefore stored as 011.
        for (int b = 0; b < l; ++b, c >>= 1) {
            reversed = (reversed << 1) | (c & 1);
        }
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// At least two symbols of an alphabet get codes, which every decoder takes as a complete code.
void keepTwoSymbols(std::vector<std::uint32_t>& frequencies) {
    int used = 0;
    for (const std::uint32_t f : frequencies) {
        used += f != 0;
    }
    // The lowest unused symbols are filled in with a count of 1. A block of literals alone thus
    // gets one-bit codes for distance symbols 0 and 1, although neither is written in its data.
    for (std::size_t s = 0; used < 2 && s < frequencies.size(); ++s) {
        if (frequencies[s] == 0) {
            frequencies[s] = 1;
            ++used;
        }
    }
}

struct Frequencies {
    std::vector<std::uint32_t> litLen = std::vector<std::uint32_t>(kLitLenSymbols, 0);
    std::vector<std::uint32_t> distance = std::vector<std::uint32_t>(kDistSymbols, 0);
};

// What each symbol costs under the code of an earlier pass, extra bits included.
struct Costs {
    std::array<std::uint32_t, 256> literal{};
    std::array<std::uint32_t, kMaxMatch + 1> length{};
    std::array<std::uint32_t, kDistSymbols> distance{};

    // Extra bits are added here because they depend only on the symbol. Under the first costs,
    // distance 100 has symbol 13 at 96 units and 5 extra bits at 80, together 176.
    std::uint32_t distanceCost(std::uint32_t d) const {
        const DistanceCode code = distanceCode(d);
        return distance[static_cast<std::size_t>(code.symbol)] +
               static_cast<std::uint32_t>(code.extraBits) * kCostUnit;
    }
};

// Prices for the first pass, before there is a path to count. Literals are priced by their share
// of the block, while length and distance symbols get a flat 6 bits, with a length's extra bits on
// top.
Costs firstCosts(const std::uint8_t* bytes, std::size_t size) {
    std::array<std::uint32_t, 256> seen{};
    for (std::size_t i = 0; i < size; ++i) {
        ++seen[bytes[i]];
    }
    Costs costs;
    for (int b = 0; b < 256; ++b) {
        const double share = seen[static_cast<std::size_t>(b)] == 0
                                 ? 0.0
                                 : static_cast<double>(seen[static_cast<std::size_t>(b)]) /
                                       static_cast<double>(size);
        // A byte that fills a quarter of the block costs 2 bits, or 32 units. The lower bound
        // matters for a block of one repeated byte, whose literals would otherwise cost nothing.
        const double bits = share == 0.0 ? 13.0 : std::clamp(-std::log2(share), 1.0, 13.0);
        costs.literal[static_cast<std::size_t>(b)] = static_cast<std::uint32_t>(bits * kCostUnit);
    }
    for (int l = kMinMatch; l <= kMaxMatch; ++l) {
        costs.length[static_cast<std::size_t>(l)] =
            (6 + kLengthCodes[static_cast<std::size_t>(l)].extraBits) * kCostUnit;
    }
    costs.distance.fill(6 * kCostUnit);
    return costs;
}

// Prices symbols by the code lengths that the given counts would lead to. The counts come from the
// previous path, so symbols it used often become cheaper in the next pass.
Costs costsOf(const Frequencies& f) {
    std::vector<std::uint32_t> litLen = f.litLen;
    std::vector<std::uint32_t> distance = f.distance;
    const std::vector<std::uint8_t> litLenBits = codeLengths(litLen, kMaxCodeBits);
    const std::vector<std::uint8_t> distanceBits = codeLengths(distance, kMaxCodeBits);
    auto bitsOf = [](std::uint8_t bits) {
        return (bits == 0 ? kUnusedSymbolBits : bits) * kCostUnit;
    };
    Costs costs;
    for (int b = 0; b < 256; ++b) {
        costs.literal[static_cast<std::size_t>(b)] =
            bitsOf(litLenBits[static_cast<std::size_t>(b)]);
    }
    for (int l = kMinMatch; l <= kMaxMatch; ++l) {
        const LengthCode code = kLengthCodes[static_cast<std::size_t>(l)];
        costs.length[static_cast<std::size_t>(l)] =
            bitsOf(litLenBits[257 + static_cast<std::size_t>(code.symbol)]) +
            code.extraBits * kCostUnit;
    }
    for (int d = 0; d < kDistSymbols; ++d) {
        costs.distance[static_cast<std::size_t>(d)] =
            bitsOf(distanceBits[static_cast<std::size_t>(d)]);
    }
    return costs;
}

// A match found at one position, possibly starting before it.
struct Found {
    std::uint32_t start;
    Match match;
};

// Finds the matches of every position, in order, over one buffer. Inside a run of one byte it
// looks only at the row distances; a match that starts there and runs past the run's end is
// found where the run ends and followed back to where it starts.
class MatchFinder {
  public:
    // In image rows the likeliest repeats are the pixel to the left and the ones above, above
    // right and above left. With 301 bytes a row and 3 a pixel, these are the distances 3, 301,
    // 298 and 304.
    MatchFinder(const std::uint8_t* data, std::size_t size, const PosterDeflateOptions& options)
        : data_(data),
          size_(size),
          chainDepth_(options.chainDepth),
          head_(std::size_t{1} << kHashBits, -1),
          previous_(size, -1) {
        const std::size_t rowBytes = options.rowBytes;
        const std::size_t pixel = std::max<std::size_t>(options.pixelBytes, 1);
        addRowDistance(pixel);
        if (rowBytes > 0) {
            addRowDistance(rowBytes);
            if (rowBytes > pixel) {
                addRowDistance(rowBytes - pixel);
            }
            addRowDistance(rowBytes + pixel);
        }
        matchEnds_.assign(rowDistances_.size(), 0);
    }

    // Matches do not run from one block into the next, so none there goes on from before.
    void startBlock() { std::fill(matchEnds_.begin(), matchEnds_.end(), 0); }

    // Links the position in front of the older ones with the same hash. Positions must be inserted
    // in ascending order, each once, since searchChain relies on distances growing along a chain.
    // The last two positions of the buffer have no three bytes to hash and are left out.
    void insert(std::size_t at) {
        if (at + kMinMatch > size_) {
            return;
        }
        const std::uint32_t h = hash(at);
        previous_[at] = head_[h];
        head_[h] = static_cast<std::int32_t>(at);
    }

    // The matches found at at, none starting before earliest; the position is inserted after.
    void find(std::size_t at, std::size_t earliest, std::vector<Found>& out) {
        const std::size_t most = std::min<std::size_t>(kMaxMatch, size_ - at);
        if (most >= kMinMatch) {
            std::size_t best = kMinMatch - 1;
            // A row distance that goes on from the byte before is the same match started
            // earlier, where every length of it was weighed already, unless that match ended
            // at the longest length.
            for (std::size_t r = 0; r < rowDistances_.size(); ++r) {
                const std::size_t distance = rowDistances_[r];
                if (distance > at ||
                    (at < matchEnds_[r] && data_[at - 1] == data_[at - 1 - distance])) {
                    continue;
                }
                const std::size_t length = matchLength(data_ + at, data_ + at - distance, most);
                // Recorded even when the length is too short to keep, as what remains of that
                // match at the next position would be shorter still. A match of 10 at position 100
                // sets 110, so positions 101 to 109 skip this distance.
                matchEnds_[r] = at + length;
                if (length >= std::max<std::size_t>(best, kMinMatch)) {
                    best = length;
                    out.push_back({static_cast<std::uint32_t>(at), make(length, distance)});
                }
            }
            if (!insideRun(at)) {
                searchChain(at, earliest, most, best, out);
            }
        }
        // Inserted only after the search; otherwise the position would find itself at distance 0.
        insert(at);
    }

  private:
    void searchChain(std::size_t at, std::size_t earliest, std::size_t most, std::size_t best,
                     std::vector<Found>& out) {
        std::int32_t candidate = head_[hash(at)];
        const std::size_t enough = std::min<std::size_t>(most, kNiceLength);
        for (int depth = 0; candidate >= 0 && depth < chainDepth_ && best < enough; ++depth) {
            const auto from = static_cast<std::size_t>(candidate);
            const std::size_t distance = at - from;
            // Candidates get older along the chain, so the ones after this are out of reach too.
            if (distance > kWindow) {
                break;
            }
            // A candidate that differs at this offset cannot be longer than the best, so one byte
            // saves a full comparison. The loop condition keeps best below most, which keeps both
            // reads inside the buffer.
            if (data_[from + best] == data_[at + best]) {
                const std::size_t length = matchLength(data_ + at, data_ + from, most);
                // An equal length counts too: nearer, it may cost fewer bits than the one found.
                if (length >= std::max<std::size_t>(best, kMinMatch)) {
                    best = length;
                    // Back over the bytes before that match too.
                    std::size_t back = 0;
                    // The match may grow backwards only to the start of the block, to the start of
                    // the buffer for its source, and to 258 bytes in total. BlockParse needs the
                    // first limit, because it indexes its table by start - begin.
                    while (at - back > earliest && from - back > 0 && length + back < kMaxMatch &&
                           data_[at - back - 1] == data_[from - back - 1]) {
                        ++back;
                    }
                    out.push_back(
                        {static_cast<std::uint32_t>(at - back), make(length + back, distance)});
                }
            }
            candidate = previous_[from];
        }
    }
    static Match make(std::size_t length, std::size_t distance) {
        return {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)};
    }
    // Inside a run of one byte, where the strings of three bytes repeat the one before.
    bool insideRun(std::size_t at) const {
        // Searching the chain here would spend its depth on neighbours in the same run that all
        // look alike.
        return at > 0 && at + 2 < size_ && data_[at - 1] == data_[at] &&
               data_[at] == data_[at + 1] && data_[at + 1] == data_[at + 2];
    }
    // Distances outside the window and duplicates are dropped. With 6 bytes a row and 3 a pixel,
    // the distance above right is 3 again and is not added twice.
    void addRowDistance(std::size_t distance) {
        if (distance > 0 && distance <= kWindow &&
            std::find(rowDistances_.begin(), rowDistances_.end(), distance) ==
                rowDistances_.end()) {
            rowDistances_.push_back(distance);
        }
    }
    // Reads three bytes, so at + 3 must not exceed the size. The top 15 bits of the product are
    // kept because the bits of all three bytes reach them.
    std::uint32_t hash(std::size_t at) const {
        const std::uint32_t v = std::uint32_t{data_[at]} | std::uint32_t{data_[at + 1]} << 8 |
                                std::uint32_t{data_[at + 2]} << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    int chainDepth_;
    // The newest position for each hash, or -1. Positions are kept in 32 signed bits, so the
    // buffer must stay below 2^31 bytes.
    std::vector<std::int32_t> head_;
    // For each position, the next older one with the same hash, or -1 at the end of the chain.
    std::vector<std::int32_t> previous_;
    std::vector<std::size_t> rowDistances_;
    std::vector<std::size_t> matchEnds_;  // where the last match at each row distance ended
};

// One block's bytes with the matches that start at each position, shortest first, and the
// cheapest path through them.
class BlockParse {
  public:
    // Searches the whole block once, so that cheapest can run several times over the same matches
    // with different costs. The finder must already hold the positions before begin.
    BlockParse(MatchFinder& finder, const std::uint8_t* data, std::size_t begin, std::size_t end)
        : data_(data), begin_(begin), end_(end), firstMatch_(end - begin + 1, 0) {
        std::vector<Found> found;
        finder.startBlock();
        for (std::size_t at = begin; at < end; ++at) {
            const std::size_t before = found.size();
            finder.find(at, begin, found);
            std::size_t longest = 0;
            for (std::size_t k = before; k < found.size(); ++k) {
                Match& m = found[k].match;
                // Cut at the end of the block, since each block is written by itself. A remainder
                // below 3 bytes does no harm: cheapest tries no match length under 3.
                m.length = static_cast<std::uint16_t>(
                    std::min<std::size_t>(m.length, end - found[k].start));
                // Measured from the current position, not from the start of the match, as only the
                // bytes still ahead can be skipped.
                longest = std::max<std::size_t>(longest, m.length + found[k].start - at);
            }
            if (longest >= kNiceLength) {
                // A match this long is taken as it is: the positions it covers are not searched.
                for (std::size_t k = 1; k < longest; ++k) {
                    // The covered positions still go into the hash chains, so that later positions
                    // can match against them.
                    finder.insert(at + k);
                }
                // The loop's own increment adds the last step: from position 1000, a length of 258
                // leaves 1257 here and goes on at 1258.
                at += longest - 1;
            }
        }
        // By start (a counting sort), then by length within each start.
        for (const Found& f : found) {
            ++firstMatch_[f.start - begin];
        }
        // Running totals turn the counts into first indices: 2, 0, 1, 0 become 0, 2, 2, 3. The
        // table has one entry more than the block has bytes, so entry i + 1 can be read as the end
        // of the matches at i.
        std::uint32_t total = 0;
        for (std::uint32_t& count : firstMatch_) {
            const std::uint32_t c = count;
            count = total;
            total += c;
        }
        matches_.resize(found.size());
        // A copy serves as the write cursors, because firstMatch_ has to keep the starts.
        std::vector<std::uint32_t> fill(firstMatch_.begin(), firstMatch_.end() - 1);
        for (const Found& f : found) {
            matches_[fill[f.start - begin]++] = f.match;
        }
        for (std::size_t i = 0; i + 1 < firstMatch_.size(); ++i) {
            const auto first = matches_.begin() + firstMatch_[i];
            const auto last = matches_.begin() + firstMatch_[i + 1];
            if (last - first > 1) {
                std::sort(first, last, [](const Match& a, const Match& b) {
                    return a.length != b.length ? a.length < b.length : a.distance < b.distance;
                });
            }
        }
    }

    // The cheapest path under costs, as matches and literals (length 1) in order.
    void cheapest(const Costs& costs, std::vector<Match>& path) {
        const std::size_t n = end_ - begin_;
        cost_.assign(n + 1, std::numeric_limits<std::uint32_t>::max());
        step_.assign(n + 1, Match{1, 0});
        cost_[0] = 0;
        // Steps lead only forwards, so cost_[i] is final when i is reached. A literal always leads
        // one byte on, which means that every position has been reached by then.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t here = cost_[i];
            const std::uint32_t literal = here + costs.literal[data_[begin_ + i]];
            if (literal < cost_[i + 1]) {
                cost_[i + 1] = literal;
                step_[i + 1] = Match{1, 0};
            }
            // From the longest match down, each length goes to the cheapest distance of the
            // matches that reach it.
            const std::uint32_t first = firstMatch_[i];
            std::uint32_t distanceCost = std::numeric_limits<std::uint32_t>::max();
            std::uint16_t distance = 0;
            for (std::uint32_t m = firstMatch_[i + 1]; m-- > first;) {
                const Match match = matches_[m];
                const std::uint32_t c = costs.distanceCost(match.distance);
                if (c < distanceCost) {
                    distanceCost = c;
                    distance = match.distance;
                }
                // A match can also be used at any shorter length. With lengths 5 at distance cost
                // 100 and 10 at 140, lengths 6 to 10 are tried with 140 and lengths 3 to 5 with
                // 100. If the longer match were the cheaper one, it would serve them all.
                const std::size_t shorter = m > first ? matches_[m - 1].length : kMinMatch - 1;
                for (std::size_t l = shorter + 1; l <= match.length; ++l) {
                    const std::uint32_t total = here + distanceCost + costs.length[l];
                    if (total < cost_[i + l]) {
                        cost_[i + l] = total;
                        step_[i + l] = Match{static_cast<std::uint16_t>(l), distance};
                    }
                }
            }
        }
        path.clear();
        // Each entry holds the step that arrives at its position, so the path is read from the end
        // backwards and then reversed.
        for (std::size_t at = n; at > 0; at -= step_[at].length) {
            path.push_back(step_[at]);
        }
        std::reverse(path.begin(), path.end());
    }

    const std::uint8_t* bytes() const { return data_ + begin_; }

  private:
    const std::uint8_t* data_;
    std::size_t begin_;
    std::size_t end_;
    // Index into matches_ of the first match at each offset in the block, with the total as the
    // last entry.
    std::vector<std::uint32_t> firstMatch_;
    std::vector<Match> matches_;
    std::vector<std::uint32_t> cost_;
    std::vector<Match> step_;
};

// Walks the path over the bytes it was made from, so bytes must point to the start of the same
// block. A length of 1 marks a literal and selects the byte itself.
Frequencies frequenciesOf(const std::vector<Match>& path, const std::uint8_t* bytes) {
    Frequencies f;
    std::size_t at = 0;
    for (const Match& m : path) {
        if (m.length == 1) {
            ++f.litLen[bytes[at]];
        } else {
            ++f.litLen[257 + static_cast<std::size_t>(kLengthCodes[m.length].symbol)];
            ++f.distance[static_cast<std::size_t>(distanceCode(m.distance).symbol)];
        }
        at += m.length;
    }
    // Each block ends with this symbol exactly once, so it needs a code too.
    ++f.litLen[kEndOfBlock];
    return f;
}

// The code lengths of both alphabets in run-length form: symbols 0-18 with their extra bits.
struct LengthRun {
    std::uint8_t symbol;
    std::uint8_t extra;
};

std::vector<LengthRun> runLengthForm(const std::vector<std::uint8_t>& lengths) {
    std::vector<LengthRun> runs;
    std::size_t i = 0;
    while (i < lengths.size()) {
        const std::uint8_t value = lengths[i];
        std::size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == value) {
            ++run;
        }
        i += run;
        if (value == 0) {
            // Symbol 18 stands for 11 to 138 zeros and symbol 17 for 3 to 10. A run of 200 zeros
            // becomes 18 with extra 127 and 18 with extra 51; one or two left over are written
            // singly.
            while (run >= 11) {
                const std::size_t r = std::min<std::size_t>(run, 138);
                runs.push_back({18, static_cast<std::uint8_t>(r - 11)});
                run -= r;
            }
            if (run >= 3) {
                runs.push_back({17, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            // Symbol 16 repeats the length before it 3 to 6 times, so the value itself must go
            // first. Nine lengths of 8 become 8, then 16 with extra 3 for six of them, then 8 and
            // 8.
            runs.push_back({value, 0});
            --run;
            while (run >= 3) {
                const std::size_t r = std::min<std::size_t>(run, 6);
                runs.push_back({16, static_cast<std::uint8_t>(r - 3)});
                run -= r;
            }
        }
        for (; run > 0; --run) {
            runs.push_back({value, 0});
        }
    }
    return runs;
}

void writeBlock(BitWriter& bits, const std::vector<Match>& path, const std::uint8_t* bytes,
                bool final) {
    Frequencies f = frequenciesOf(path, bytes);
    // The counts have to be filled up before the code lengths are computed, since the header and
    // the data below both use those lengths.
    keepTwoSymbols(f.litLen);
    keepTwoSymbols(f.distance);
    const std::vector<std::uint8_t> litLenBits = codeLengths(f.litLen, kMaxCodeBits);
    const std::vector<std::uint8_t> distanceBits = codeLengths(f.distance, kMaxCodeBits);
    std::size_t litLenCount = kLitLenSymbols;
    // Unused symbols at the end need not be sent, but the first 257 always are: the header field
    // holds the count minus 257.
    while (litLenCount > 257 && litLenBits[litLenCount - 1] == 0) {
        --litLenCount;
    }
    std::size_t distanceCount = kDistSymbols;
    while (distanceCount > 1 && distanceBits[distanceCount - 1] == 0) {
        --distanceCount;
    }
    // Deflate codes the two sets of lengths as one sequence, so a run may pass from the first
    // alphabet into the second.
    std::vector<std::uint8_t> all(litLenBits.begin(),
                                  litLenBits.begin() + static_cast<std::ptrdiff_t>(litLenCount));
    all.insert(all.end(), distanceBits.begin(),
               distanceBits.begin() + static_cast<std::ptrdiff_t>(distanceCount));
    const std::vector<LengthRun> runs = runLengthForm(all);
    std::vector<std::uint32_t> runFrequencies(kCodeLengthSymbols, 0);
    for (const LengthRun& r : runs) {
        ++runFrequencies[r.symbol];
    }
    keepTwoSymbols(runFrequencies);
    // These lengths are sent in 3 bits each, so they may not exceed 7.
    const std::vector<std::uint8_t> runBits = codeLengths(runFrequencies, kMaxCodeLengthBits);
    std::size_t runCodeCount = kCodeLengthSymbols;
    while (runCodeCount > 4 && runBits[kCodeLengthOrder[runCodeCount - 1]] == 0) {
        --runCodeCount;
    }

    bits.put(final ? 1 : 0, 1);
    // Block type 2: the block brings its own Huffman codes.
    bits.put(2, 2);
    bits.put(static_cast<std::uint32_t>(litLenCount - 257), 5);
    bits.put(static_cast<std::uint32_t>(distanceCount - 1), 5);
    bits.put(static_cast<std::uint32_t>(runCodeCount - 4), 4);
    for (std::size_t k = 0; k < runCodeCount; ++k) {
        bits.put(runBits[kCodeLengthOrder[k]], 3);
    }
    const std::vector<std::uint16_t> runCodes = canonicalCodes(runBits);
    static constexpr std::array<int, 3> kRunExtraBits{2, 3, 7};
    for (const LengthRun& r : runs) {
        bits.put(runCodes[r.symbol], runBits[r.symbol]);
        if (r.symbol >= 16) {
            bits.put(r.extra, kRunExtraBits[static_cast<std::size_t>(r.symbol) - 16]);
        }
    }
    const std::vector<std::uint16_t> litLenCodes = canonicalCodes(litLenBits);
    const std::vector<std::uint16_t> distanceCodes = canonicalCodes(distanceBits);
    std::size_t at = 0;
    for (const Match& m : path) {
        if (m.length == 1) {
            bits.put(litLenCodes[bytes[at]], litLenBits[bytes[at]]);
        } else {
            // Deflate fixes the order: length code, its extra bits, distance code, its extra bits.
            // Length 20 at distance 100 is written as symbol 269, 1 in 2 bits, symbol 13 and 3 in
            // 5 bits. Extra values go out lowest bit first and are not reversed.
            const LengthCode length = kLengthCodes[m.length];
            const std::size_t symbol = 257 + static_cast<std::size_t>(length.symbol);
            bits.put(litLenCodes[symbol], litLenBits[symbol]);
            bits.put(length.extra, length.extraBits);
            const DistanceCode distance = distanceCode(m.distance);
            const auto d = static_cast<std::size_t>(distance.symbol);
            bits.put(distanceCodes[d], distanceBits[d]);
            bits.put(distance.extra, distance.extraBits);
        }
        at += m.length;
    }
    bits.put(litLenCodes[kEndOfBlock], litLenBits[kEndOfBlock]);
}

// A stored block holds its length and the complement of it after padding to a byte boundary. With
// length zero it adds no data and leaves the output on a whole byte, ending in 00 00 FF FF.
void writeEmptyStoredBlock(BitWriter& bits, bool final) {
    bits.put(final ? 1 : 0, 1);
    bits.put(0, 2);
    bits.toByteBoundary();
    bits.put(0x0000, 16);
    bits.put(0xFFFF, 16);
}

}  // namespace

// The output is appended to out. The history supplies earlier bytes for matches to refer to and is
// not written again; a decoder must already have produced it directly before these bytes.
void posterDeflate(std::span<const std::uint8_t> history, std::span<const std::uint8_t> bytes,
                   const PosterDeflateOptions& options, bool last, std::vector<std::uint8_t>& out) {
    // Only the last 32768 bytes can be reached by a distance. Of a history of 40000 bytes, the
    // first 7232 are left out.
    const std::size_t kept = std::min(history.size(), kWindow);
    std::vector<std::uint8_t> data(kept + bytes.size());
    std::copy(history.end() - static_cast<std::ptrdiff_t>(kept), history.end(), data.begin());
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(kept));
    MatchFinder finder(data.data(), data.size(), options);
    // The history has to be in the chains before the first block is searched, and in order, as its
    // positions are the oldest.
    for (std::size_t at = 0; at < kept; ++at) {
        finder.insert(at);
    }
    BitWriter bits(out);
    std::vector<Match> path;
    for (std::size_t begin = kept; begin < data.size(); begin += kBlockBytes) {
        const std::size_t end = std::min(data.size(), begin + kBlockBytes);
        BlockParse parse(finder, data.data(), begin, end);
        Costs costs = firstCosts(parse.bytes(), end - begin);
        // The path is computed at least once, even when passes is 0 or less. With 3 passes there
        // are three paths and two new sets of costs, so the path written is the last one computed.
        for (int pass = 0;; ++pass) {
            parse.cheapest(costs, path);
            if (pass + 1 >= options.passes) {
                break;
            }
            costs = costsOf(frequenciesOf(path, parse.bytes()));
        }
        // Only the block that reaches the end of the last piece carries the final bit, as a
        // decoder stops after it.
        writeBlock(bits, path, parse.bytes(), last && end == data.size());
    }
    // A piece that is not the last ends on a byte boundary, so the next piece's output can follow
    // directly. An empty last piece has had no block in the loop to carry the final bit, so an
    // empty one does.
    if (!last) {
        writeEmptyStoredBlock(bits, false);
    } else if (bytes.empty()) {
        writeEmptyStoredBlock(bits, true);
    }
    bits.toByteBoundary();
}

}  // namespace kamiro
