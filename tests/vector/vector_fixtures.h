#pragma once
// Small posters drawn as text, and the vector files rendered back to pixels: SVG through
// rsvg-convert without antialiasing (shape-rendering="crispEdges"), PDF through pdftoppm without
// antialiasing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/picture_reader.h"
#include "platform/bitmap.h"
#include "support/child_process.h"
#include "vector/poster_colours.h"

namespace kamiro::vector::testing {

// One character a pixel: each letter its own colour.
inline PixelColour letterColour(char c) {
    switch (c) {
        case '.':
            return 0xFFFFFF;
        case 'k':
            return 0x000000;
        case 'r':
            return 0xE02020;
        case 'g':
            return 0x20A040;
        case 'b':
            return 0x1F3A93;
        case 'y':
            return 0xF0D010;
        case 'c':
            return 0x20C0C0;
        default:
            return 0x010101u * static_cast<unsigned char>(c);
    }
}

inline void setPixel(Bitmap& b, int x, int y, PixelColour c) {
    std::uint8_t* p = b.row(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(c);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c >> 16);
}

inline Bitmap posterOf(const std::vector<std::string>& rows) {
    Bitmap b(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            setPixel(b, x, y, letterColour(rows[y][x]));
        }
    }
    return b;
}

inline PixelColour at(const Bitmap& b, int x, int y) {
    return pixelColour(b.row(y), x);
}

class ScratchFolder {
  public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kamiro-vector-") + info->test_suite_name() + "-" +
                           info->name() + "-" + std::to_string(::getpid());
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void saveBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The SVG rendered without antialiasing over a backdrop colour ("#ff00ff").
inline Bitmap renderSvg(const std::vector<std::uint8_t>& svg, const std::string& backdrop) {
    ScratchFolder dir;
    std::string text(svg.begin(), svg.end());
    const std::size_t at = text.find("<svg ");
    text.insert(at + 5, "shape-rendering=\"crispEdges\" ");
    saveBytes(dir.file("in.svg"), {text.begin(), text.end()});
    const auto r = kamiro::testing::runChild(
        "/usr/bin/rsvg-convert", {"-b", backdrop, "-o", dir.file("out.png"), dir.file("in.svg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Bitmap b = loadPicture(dir.file("out.png"));
    b.setPixelFormat(PixelFormat::pf24bit);
    return b;
}

// The PDF rendered without antialiasing at dpi (72: a point a pixel). pdftoppm fills every pixel a
// shape touches at its right and bottom edges, so the page is rendered at four times the
// resolution and each pixel taken from the middle of its block: the colour at the pixel's centre.
inline Bitmap renderPdf(const std::vector<std::uint8_t>& pdf, int dpi = 72) {
    constexpr int kOver = 4;
    ScratchFolder dir;
    saveBytes(dir.file("in.pdf"), pdf);
    const auto r = kamiro::testing::runChild(
        "/usr/bin/pdftoppm", {"-aa", "no", "-aaVector", "no", "-r", std::to_string(dpi * kOver),
                              "-png", "-singlefile", dir.file("in.pdf"), dir.file("out")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Bitmap fine = loadPicture(dir.file("out.png"));
    fine.setPixelFormat(PixelFormat::pf24bit);
    Bitmap b(fine.width() / kOver, fine.height() / kOver);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            setPixel(b, x, y, pixelColour(fine.row(y * kOver + kOver / 2), x * kOver + kOver / 2));
        }
    }
    return b;
}

// Whether some pixel within one pixel of (x, y) has another colour in the poster.
inline bool nearBoundary(const Bitmap& poster, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < poster.width() && ny < poster.height() &&
                at(poster, nx, ny) != at(poster, x, y)) {
                return true;
            }
        }
    }
    return false;
}

struct Comparison {
    int equal = 0;
    int backdrop = 0;  // pixels no shape covers
    int farAway = 0;   // differing pixels further than a pixel from any colour boundary
    int total = 0;
};

inline Comparison compare(const Bitmap& poster, const Bitmap& rendered, PixelColour backdrop) {
    Comparison c;
    EXPECT_EQ(rendered.width(), poster.width());
    EXPECT_EQ(rendered.height(), poster.height());
    if (rendered.width() != poster.width() || rendered.height() != poster.height()) {
        return c;
    }
    for (int y = 0; y < poster.height(); ++y) {
        for (int x = 0; x < poster.width(); ++x) {
            ++c.total;
            const PixelColour r = at(rendered, x, y);
            if (r == at(poster, x, y)) {
                ++c.equal;
                continue;
            }
            c.backdrop += r == backdrop;
            c.farAway += !nearBoundary(poster, x, y);
        }
    }
    return c;
}

}  // namespace kamiro::vector::testing
