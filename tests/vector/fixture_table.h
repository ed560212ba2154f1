#pragma once
// The small posters every vector test goes through.

#include <ostream>
#include <string>
#include <vector>

namespace kamiro::vector::testing {

struct Fixture {
    const char* name;
    std::vector<std::string> rows;
};

inline void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

inline const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> table = {
        {"one_colour", {"rrrr", "rrrr", "rrrr"}},
        {"two_regions", {"rrrb", "rrbb", "rbbb"}},
        {"hole", {"rrrrr", "rrrrr", "rrbrr", "rrrrr", "rrrrr"}},
        {"hole_in_a_hole",
         {"rrrrrrr", "rbbbbbr", "rbgggbr", "rbgggbr", "rbgggbr", "rbbbbbr", "rrrrrrr"}},
        {"checkerboard", {"rbrbrb", "brbrbr", "rbrbrb", "brbrbr"}},
        {"one_pixel_regions", {"rgbyc", "gbycr", "bycrg", "ycrgb"}},
        {"diagonal_touch", {"rrr.", "rrr.", "...r", "...r"}},
        {"one_pixel_wide", {"r", "b", "b", "g", "r", "r"}},
        {"one_pixel_high", {"rbbgrrgb"}},
        {"single_pixel", {"g"}},
        {"frame", {"kkkkkkkk", "krrrrbbk", "krrrbbbk", "kggrbbbk", "kgggbbbk", "kkkkkkkk"}},
        {"mosaic_tiles",
         {"rrrbbbggg", "rrrbbbggg", "rrrbbbggg", "yyyrrrbbb", "yyyrrrbbb", "yyyrrrbbb", "cccyyyrrr",
          "cccyyyrrr", "cccyyyrrr"}},
        {"ring_touching_itself", {"......", ".rrrr.", ".r..r.", ".r.r..", ".rr...", "......"}},
        // A one-pixel outline down a slanting edge, as a poster draws it: steps that touch the
        // outline's other steps and the colour beyond only at corners, and two one-pixel specks.
        {"outline_staircase",
         {"kkkkkkkkk", "k..k....k", "k.k.k...k", "kk.kk...k", "kkk.....k", "kkkkkkkkk"}},
        {"blob",
         {"...........", "....rrr....", "..rrrrrrr..", ".rrrbbbrrr.", ".rrbbbbbrr.", "..rrbbbrr..",
          "...rrrrr...", "....rrr....", "..........."}},
    };
    return table;
}

}  // namespace kamiro::vector::testing
