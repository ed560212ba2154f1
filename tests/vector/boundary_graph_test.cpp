// The boundary graph: every boundary between two colours is one edge that both faces beside it
// use, in opposite directions; an edge on the picture's edge is used by its one face; and the
// edges together cover every boundary crack exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <tuple>

#include "fixture_table.h"
#include "vector/boundary_outline.h"
#include "vector/boundary_walk.h"
#include "vector_fixtures.h"

namespace kamiro::vector {
namespace {

using testing::Fixture;

using EdgeKey = std::vector<std::tuple<int, int>>;

struct EdgeUse {
    int forward = 0;
    int backward = 0;
};

// The edges of one boundary: cut at its junctions, or the whole boundary when it has none.
void collectEdges(const std::vector<CycleCorner>& cycle, std::map<EdgeKey, EdgeUse>& edges) {
    std::size_t j0 = 0;
    while (j0 < cycle.size() && !cycle[j0].junction) {
        ++j0;
    }
    if (j0 == cycle.size()) {
        // A closed edge: the same corners from both sides, as a set.
        EdgeKey key;
        for (const CycleCorner& c : cycle) {
            key.emplace_back(c.x, c.y);
        }
        std::sort(key.begin(), key.end());
        ++edges[key].forward;
        return;
    }
    std::vector<CycleCorner> round;
    for (std::size_t i = 0; i <= cycle.size(); ++i) {
        round.push_back(cycle[(j0 + i) % cycle.size()]);
    }
    std::size_t from = 0;
    for (std::size_t i = 1; i < round.size(); ++i) {
        if (!round[i].junction) {
            continue;
        }
        const std::span<const CycleCorner> edge(round.data() + from, i - from + 1);
        EdgeKey key;
        const bool forward = fittedForward(edge);
        for (std::size_t k = 0; k < edge.size(); ++k) {
            const CycleCorner& c = edge[forward ? k : edge.size() - 1 - k];
            key.emplace_back(c.x, c.y);
        }
        auto& use = edges[key];
        (forward ? use.forward : use.backward) += 1;
        from = i;
    }
}

bool onBorder(const EdgeKey& key, int w, int h) {
    for (std::size_t i = 1; i < key.size(); ++i) {
        const auto [x0, y0] = key[i - 1];
        const auto [x1, y1] = key[i];
        const bool vertical = x0 == x1 && (x0 == 0 || x0 == w);
        const bool horizontal = y0 == y1 && (y0 == 0 || y0 == h);
        if (!vertical && !horizontal) {
            return false;
        }
    }
    return true;
}

int boundaryCracks(const BoundaryWalk& walk) {
    int n = 0;
    for (int y = 0; y <= walk.height(); ++y) {
        for (int x = 0; x <= walk.width(); ++x) {
            n += x < walk.width() && walk.colourAt(x, y - 1) != walk.colourAt(x, y);
            n += y < walk.height() && walk.colourAt(x - 1, y) != walk.colourAt(x, y);
        }
    }
    return n;
}

// How a test walks a poster: as it is, with the faces of its first colour cut into bands of two
// rows, or with the colour of its top left pixel as the outline colour.
enum class Walked { Plain, CutIntoBands, Outlined };

BoundaryWalk walkOf(const Bitmap& poster, Walked how) {
    BoundaryWalk walk(poster, how == Walked::Outlined ? testing::at(poster, 0, 0) : kOutside);
    if (how == Walked::CutIntoBands) {
        walk.cutIntoBands({PosterColours(poster).colour(0)}, 2);
    }
    return walk;
}

class BoundaryGraph : public ::testing::TestWithParam<std::tuple<Fixture, Walked>> {
  protected:
    Bitmap poster() const { return testing::posterOf(std::get<0>(GetParam()).rows); }
    BoundaryWalk walk(const Bitmap& poster) const {
        return walkOf(poster, std::get<1>(GetParam()));
    }
};

TEST_P(BoundaryGraph, EveryEdgeIsSharedByItsTwoSidesOrLiesOnTheEdge) {
    const Bitmap poster = this->poster();
    const PosterColours colours(poster);
    const BoundaryWalk walk = this->walk(poster);
    std::map<EdgeKey, EdgeUse> edges;
    std::vector<CycleCorner> corners;
    std::size_t boundaries = 0;
    for (const auto& found : walk.findBoundaries(colours)) {
        for (const CrackId start : found.starts) {
            walk.walk(start, corners);
            ASSERT_FALSE(corners.empty());
            collectEdges(corners, edges);
            ++boundaries;
        }
    }
    ASSERT_GT(boundaries, 0u);
    for (const auto& [key, use] : edges) {
        const int uses = use.forward + use.backward;
        if (uses == 1) {
            EXPECT_TRUE(onBorder(key, poster.width(), poster.height()))
                << "an inner edge with one side only";
        } else {
            EXPECT_EQ(uses, 2);
            // An open edge is walked once each way; a closed one appears once from each side.
            EXPECT_TRUE((use.forward == 1 && use.backward == 1) || use.backward == 0);
        }
    }
    // Every boundary crack lies on exactly one edge: an inner crack is walked from both sides,
    // one on the picture's edge from its one side.
    int walked = 0;
    for (const auto& found : walk.findBoundaries(colours)) {
        for (const CrackId start : found.starts) {
            walk.walk(start, corners);
            for (std::size_t i = 0; i < corners.size(); ++i) {
                const CycleCorner& a = corners[i];
                const CycleCorner& b = corners[(i + 1) % corners.size()];
                walked += std::abs(a.x - b.x) + std::abs(a.y - b.y);
            }
        }
    }
    const int border = 2 * (poster.width() + poster.height());
    EXPECT_EQ(walked, 2 * (boundaryCracks(walk) - border) + border);
}

TEST_P(BoundaryGraph, OutlinesOfBothSidesOfAnEdgeAreTheSameCurve) {
    // A smooth outline and the one beside it share every point where they touch a junction;
    // walking all faces' smooth outlines, every quarter-pixel point of an edge shows up twice or
    // on the border once, the same as the exact corners do.
    const Bitmap poster = this->poster();
    const PosterColours colours(poster);
    const BoundaryWalk walk = this->walk(poster);
    std::map<std::tuple<int, int, int, int, int, int>, int> pieces;
    std::vector<CycleCorner> corners;
    Outline outline;
    for (const auto& found : walk.findBoundaries(colours)) {
        for (const CrackId start : found.starts) {
            walk.walk(start, corners);
            outlineOf(corners, TraceMode::Smooth, nullptr, outline);
            Point at = outline.start;
            for (const Piece& p : outline.pieces) {
                if (p.curved) {
                    // The same curve from the other side runs from its end to its start.
                    auto key = std::tuple(at.x, at.y, p.control.x, p.control.y, p.to.x, p.to.y);
                    if (std::tie(p.to.x, p.to.y) < std::tie(at.x, at.y)) {
                        key = std::tuple(p.to.x, p.to.y, p.control.x, p.control.y, at.x, at.y);
                    }
                    ++pieces[key];
                }
                at = p.to;
            }
            EXPECT_EQ(at, outline.start) << "an outline that does not close";
        }
    }
    for (const auto& [key, count] : pieces) {
        EXPECT_EQ(count, 2) << "a curved piece that only one side uses";
    }
}

// The faces of a poster by flood fill: pixels of one colour joined through their sides and through
// the corners the walk joins. Each pixel gets the number of its face.
std::vector<int> floodFaces(const BoundaryWalk& walk) {
    const int w = walk.width();
    const int h = walk.height();
    std::vector<int> face(static_cast<std::size_t>(w) * h, -1);
    int faces = 0;
    for (int start = 0; start < w * h; ++start) {
        if (face[start] >= 0) {
            continue;
        }
        std::queue<int> open;
        open.push(start);
        face[start] = faces;
        while (!open.empty()) {
            const int x = open.front() % w;
            const int y = open.front() / w;
            open.pop();
            const PixelColour c = walk.colourAt(x, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if ((dx == 0 && dy == 0) || walk.colourAt(nx, ny) != c ||
                        face[ny * w + nx] >= 0) {
                        continue;
                    }
                    // A diagonal neighbour joins through the corner between the two.
                    if (dx != 0 && dy != 0 &&
                        walk.joinedDiagonal(std::max(x, nx), std::max(y, ny)) != c) {
                        continue;
                    }
                    face[ny * w + nx] = faces;
                    open.push(ny * w + nx);
                }
            }
        }
        ++faces;
    }
    return face;
}

// The face on the right of a boundary's first crack.
int faceOfBoundary(const BoundaryWalk& walk, CrackId start, const std::vector<int>& faces) {
    constexpr int kRightX[4] = {0, -1, -1, 0};
    constexpr int kRightY[4] = {0, 0, -1, -1};
    const auto stride = static_cast<CrackId>(walk.width()) + 1;
    const int dir = static_cast<int>(start & 3);
    const int x = static_cast<int>((start >> 2) % stride) + kRightX[dir];
    const int y = static_cast<int>((start >> 2) / stride) + kRightY[dir];
    return faces[y * walk.width() + x];
}

// Each face's boundaries come together, the outer one first, and no face is listed twice.
void expectBoundariesFaceByFace(const Bitmap& poster, Walked how) {
    const PosterColours colours(poster);
    const BoundaryWalk walk = walkOf(poster, how);
    const std::vector<int> faces = floodFaces(walk);
    std::set<int> listed;
    std::vector<CycleCorner> corners;
    for (const ColourBoundaries& found : walk.findBoundaries(colours)) {
        ASSERT_EQ(found.starts.empty(), found.faceStarts.empty());
        for (std::size_t f = 0; f < found.faceStarts.size(); ++f) {
            const std::size_t begin = found.faceStarts[f];
            const std::size_t end =
                f + 1 < found.faceStarts.size() ? found.faceStarts[f + 1] : found.starts.size();
            ASSERT_LT(begin, end);
            const int face = faceOfBoundary(walk, found.starts[begin], faces);
            EXPECT_TRUE(listed.insert(face).second) << "face " << face << " listed twice";
            // The outer boundary is the one with the face's topmost crack: the first.
            walk.walk(found.starts[begin], corners);
            int top = corners.front().y;
            for (const CycleCorner& c : corners) {
                top = std::min(top, c.y);
            }
            for (std::size_t i = begin; i < end; ++i) {
                EXPECT_EQ(faceOfBoundary(walk, found.starts[i], faces), face);
                walk.walk(found.starts[i], corners);
                for (const CycleCorner& c : corners) {
                    EXPECT_GE(c.y, i == begin ? top : top + 1);
                }
            }
        }
    }
    EXPECT_EQ(listed.size(),
              static_cast<std::size_t>(*std::max_element(faces.begin(), faces.end())) + 1);
}

TEST_P(BoundaryGraph, BoundariesComeFaceByFace) {
    expectBoundariesFaceByFace(poster(), std::get<1>(GetParam()));
}

TEST(BoundaryWalk, BoundariesComeFaceByFaceOnRandomPosters) {
    // Few colours at random: U shapes whose arms meet rows later, holes in holes, diagonal joins
    // and checkerboard corners everywhere.
    std::mt19937 random(11);
    for (const int colourCount : {2, 3, 5}) {
        for (int round = 0; round < 4; ++round) {
            Bitmap poster(37 + round, 23 + 3 * round);
            for (int y = 0; y < poster.height(); ++y) {
                for (int x = 0; x < poster.width(); ++x) {
                    testing::setPixel(poster, x, y, 0x203040u * (random() % colourCount));
                }
            }
            SCOPED_TRACE(colourCount);
            for (const Walked how : {Walked::Plain, Walked::CutIntoBands, Walked::Outlined}) {
                expectBoundariesFaceByFace(poster, how);
            }
        }
    }
}

TEST(BoundaryWalk, AFacesHolesFollowItsOuterBoundary) {
    // Scanned row by row, the right face's outer boundary comes before the left face's hole.
    const Bitmap poster = testing::posterOf({"rrr.rrr", "rbr.rgr", "rrr.rrr"});
    const PosterColours colours(poster);
    const auto found = BoundaryWalk(poster).findBoundaries(colours);
    const ColourBoundaries& red = found[colours.indexOf(testing::letterColour('r'))];
    constexpr CrackId kStride = 8;
    EXPECT_EQ(red.starts,
              (std::vector<CrackId>{(0 * kStride + 0) << 2, ((1 * kStride + 2) << 2) | 2,
                                    (0 * kStride + 4) << 2, ((1 * kStride + 6) << 2) | 2}));
    EXPECT_EQ(red.faceStarts, (std::vector<std::uint32_t>{0, 2}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BoundaryGraph,
                         ::testing::Combine(::testing::ValuesIn(testing::fixtures()),
                                            ::testing::Values(Walked::Plain, Walked::CutIntoBands,
                                                              Walked::Outlined)),
                         [](const auto& info) {
                             const Walked how = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    (how == Walked::CutIntoBands ? "_cut_into_bands"
                                     : how == Walked::Outlined   ? "_outlined"
                                                                 : "");
                         });

TEST(BoundaryWalk, JunctionsAreWhereThreeFacesOrTheEdgeMeet) {
    const Bitmap poster = testing::posterOf({"rrb", "rgb", "rrr"});
    const BoundaryWalk walk(poster);
    EXPECT_TRUE(walk.isJunction(0, 0));   // picture corner
    EXPECT_TRUE(walk.isJunction(2, 0));   // r | b boundary meets the top edge
    EXPECT_FALSE(walk.isJunction(1, 0));  // the top edge, r on both sides
    EXPECT_TRUE(walk.isJunction(2, 1));   // r, b, g meet
    EXPECT_FALSE(walk.isJunction(1, 1));  // g's corner: r on three sides
    // Four colours at a corner meet there.
    const Bitmap four = testing::posterOf({"rb", "gy"});
    EXPECT_TRUE(BoundaryWalk(four).isJunction(1, 1));
}

TEST(BoundaryWalk, DiagonalLinesRunOnAndCheckerboardsJoinTheRarerColour) {
    // A one-pixel line running diagonally between two other colours is one face, and the corners
    // it runs through are no junctions.
    const Bitmap line = testing::posterOf({"k..", "ykk", "yyy"});
    const BoundaryWalk walk(line);
    EXPECT_EQ(walk.joinedDiagonal(1, 1), testing::letterColour('k'));
    EXPECT_FALSE(walk.isJunction(1, 1));
    const PosterColours colours(line);
    EXPECT_EQ(
        walk.findBoundaries(colours)[colours.indexOf(testing::letterColour('k'))].starts.size(),
        1u);
    // A red line through blue: red is joined where the two touch diagonally.
    const Bitmap diagonal = testing::posterOf({"rbbb", "brbb", "bbrb", "bbbr"});
    const BoundaryWalk board(diagonal);
    EXPECT_EQ(board.joinedDiagonal(1, 1), testing::letterColour('r'));
    EXPECT_EQ(board.joinedDiagonal(2, 2), testing::letterColour('r'));
}

TEST(BoundaryWalk, TheOutlineColourIsJoinedWhereverItsPixelsTouchDiagonally) {
    // Checkerboard corners of a one-pixel outline and the colour beside it, where the outline
    // is the more common colour round the corner and so is parted without an outline colour.
    const Bitmap stairs = testing::posterOf({"kkkkk", "kk.kk", "k.k.k", "kk.kk", "kkkkk"});
    const PixelColour black = testing::letterColour('k');
    const PixelColour white = testing::letterColour('.');
    const PosterColours colours(stairs);
    struct Case {
        PixelColour outline;
        PixelColour joined;
        std::size_t blackBoundaries;
        std::size_t whiteFaces;
    };
    // Joined, black is one face round four one-pixel holes; parted, a face round a white diamond
    // and a face of its own in the middle of it.
    for (const Case& c : {Case{kOutside, white, 3, 1}, Case{black, black, 5, 4}}) {
        SCOPED_TRACE(::testing::Message() << "outline " << std::hex << c.outline);
        const BoundaryWalk walk(stairs, c.outline);
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{3, 2}, std::pair{2, 3}}) {
            EXPECT_EQ(walk.joinedDiagonal(x, y), c.joined);
            EXPECT_FALSE(walk.isJunction(x, y));
        }
        const auto found = walk.findBoundaries(colours);
        EXPECT_EQ(found[colours.indexOf(black)].starts.size(), c.blackBoundaries);
        EXPECT_EQ(found[colours.indexOf(white)].faceStarts.size(), c.whiteFaces);
    }
}

TEST(BoundaryWalk, SpecksTheOutlineColourSurroundsAloneAreLeftOut) {
    const PixelColour black = testing::letterColour('k');
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::size_t redFaces;
        bool leftOut;  // one red face left out, and its hole in black
    };
    const Case cases[] = {
        {"one pixel", {"kkk", "krk", "kkk"}, 1, true},
        {"two by eight", {"kkkkkkkkkk", "krrrrrrrrk", "krrrrrrrrk", "kkkkkkkkkk"}, 1, true},
        {"parted at a corner from a large face",
         {"kkkkkkkk", "krkrrrrk", "kkrrrrrk", "krrrrrrk", "krrrrrrk", "kkkkkkkk"},
         2,
         true},
        // Too large, with a pixel no other colour touches, with a hole, beside a third colour,
        // at the picture's edge.
        {"two by nine", {"kkkkkkkkkkk", "krrrrrrrrrk", "krrrrrrrrrk", "kkkkkkkkkkk"}, 1, false},
        {"three by three", {"kkkkk", "krrrk", "krrrk", "krrrk", "kkkkk"}, 1, false},
        {"ring", {"kkkkk", "krrrk", "krgrk", "krrrk", "kkkkk"}, 1, false},
        {"beside blue", {"kkkk", "krbk", "kkkk"}, 1, false},
        {"at the edge", {"kkk", "rkk", "kkk"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap poster = testing::posterOf(c.rows);
        const PosterColours colours(poster);
        const std::size_t red = colours.indexOf(testing::letterColour('r'));
        const std::size_t outline = colours.indexOf(black);
        BoundaryWalk walk(poster, black);
        const auto kept = walk.findBoundaries(colours);
        walk.leaveOutSpecks(BoundaryWalk::kMostSpeckPixels);
        const auto found = walk.findBoundaries(colours);
        ASSERT_EQ(kept[red].faceStarts.size(), c.redFaces);
        EXPECT_EQ(found[red].faceStarts.size(), c.redFaces - c.leftOut);
        EXPECT_EQ(found[outline].starts.size(), kept[outline].starts.size() - c.leftOut);
    }
}

}  // namespace
}  // namespace kamiro::vector
