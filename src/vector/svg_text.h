#pragma once
// The pieces of SVG text the vector writers share: a buffered text sink, colours, lengths in
// quarter pixels and path data.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "io/byte_sink.h"
#include "vector/outline.h"
#include "vector/poster_colours.h"
#include "vector/short_decimal.h"

namespace kamiro::vector {

// Text gathered in a block and handed to the sink when the block is full.
class TextOut {
  public:
    explicit TextOut(ByteSink& sink) : sink_(sink) { text_.reserve(kBlock + 256); }
    ~TextOut() = default;
    TextOut& operator<<(std::string_view s) {
        text_ += s;
        if (text_.size() >= kBlock) {
            flush();
        }
        return *this;
    }
    TextOut& operator<<(char c) {
        text_ += c;
        return *this;
    }
    void flush() {
        sink_.write({reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()});
        text_.clear();
    }

  private:
    static constexpr std::size_t kBlock = 1 << 16;
    ByteSink& sink_;
    std::string text_;
};

inline std::string hexColour(PixelColour c, bool upper) {
    char text[8];
    std::snprintf(text, sizeof text, upper ? "%06X" : "%06x", static_cast<unsigned>(c));
    return text;
}

// A length in quarter pixels as the shortest decimal: 6 → "1.5", 2 → ".5", -1 → "-.25".
inline void appendQuarters(std::string& out, std::int64_t q) {
    if (q < 0) {
        out += '-';
        q = -q;
    }
    const std::int64_t whole = q / kQuarters;
    if (whole != 0 || q % kQuarters == 0) {
        out += std::to_string(whole);
    }
    static constexpr const char* kFractions[] = {"", ".25", ".5", ".75"};
    out += kFractions[q % kQuarters];
}

// A path's d text: absolute for its first outline, relative after; a command letter only where
// it changes; a line back to the start left to the closing z.
class PathText {
  public:
    void add(const Outline& o) {
        const bool first = d_.empty();
        command(first ? 'M' : 'm');
        number(o.start.x - (first ? 0 : lastStart_.x), true);
        number(o.start.y - (first ? 0 : lastStart_.y), false);
        lastStart_ = o.start;
        Point at = o.start;
        std::size_t count = o.pieces.size();
        if (count > 0 && !o.pieces.back().curved) {
            --count;
        }
        const Piece* previous = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            const Piece& p = o.pieces[i];
            // The curve runs on smoothly where the control point mirrors the last one: t.
            if (p.curved && previous != nullptr && previous->curved &&
                p.control.x == 2 * at.x - previous->control.x &&
                p.control.y == 2 * at.y - previous->control.y) {
                command('t');
                number(p.to.x - at.x, true);
                number(p.to.y - at.y, false);
            } else if (p.curved) {
                command('q');
                number(p.control.x - at.x, true);
                number(p.control.y - at.y, false);
                number(p.to.x - at.x, false);
                number(p.to.y - at.y, false);
            } else if (p.to.y == at.y) {
                command('h');
                number(p.to.x - at.x, true);
            } else if (p.to.x == at.x) {
                command('v');
                number(p.to.y - at.y, true);
            } else {
                command('l');
                number(p.to.x - at.x, true);
                number(p.to.y - at.y, false);
            }
            at = p.to;
            previous = &p;
        }
        command('z');
        ++outlines_;
    }
    bool empty() const { return d_.empty(); }
    std::size_t outlines() const { return outlines_; }
    const std::string& text() const { return d_; }
    void clear() {
        d_.clear();
        outlines_ = 0;
        last_ = 0;
    }

  private:
    void command(char c) {
        // z always stands for itself; m after z is needed as well.
        fresh_ = c != last_ || c == 'z' || c == 'm' || c == 'M';
        if (fresh_) {
            d_ += c;
        }
        last_ = c;
    }
    // A blank between numbers, none after a letter or before a minus sign.
    void number(std::int64_t q, bool firstOfCommand) {
        if (!(firstOfCommand && fresh_) && q >= 0) {
            d_ += ' ';
        }
        appendQuarters(d_, q);
    }

    std::string d_;
    char last_ = 0;
    bool fresh_ = true;
    Point lastStart_;
    std::size_t outlines_ = 0;
};

// Millimetres with at most three decimals.
inline std::string millimetres(int pixels, int dpi) {
    return shortDecimal(pixels * 25.4 / dpi, 3) + "mm";
}

// Long paths are split so that editors need not take a whole layer in one piece, and into short
// elements: libxml2 (under librsvg and most SVG tools) keeps its input buffer from the last point
// where it could trim it, which it finds only now and then between elements, and stops with "Huge
// input lookup" once that reaches ten megabytes; a run of elements of a megabyte each met that on
// large posters, and of a few tens of kilobytes never did. Each element is filled on its own, so a
// split falls only between faces: a hole kept from its outline would be filled.
constexpr std::size_t kOutlinesPerPath = 4096;
constexpr std::size_t kBytesPerPath = std::size_t{1} << 15;

inline void flushPath(PathText& path, TextOut& out) {
    if (!path.empty()) {
        out << "<path d=\"" << path.text() << "\"/>\n";
        path.clear();
    }
}

}  // namespace kamiro::vector
