#pragma once
// The octree colour quantizer: files the colour of every pixel into an octree whose leaves stand
// for colours, merges the deepest, most recently created inner node whenever there are more
// leaves than the palette may hold, and gives each leaf's average colour in tree order.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro {

class DibReader;

class ColorQuantizer {
  public:
    // maxLeaves 1..256 (the table has 256 slots), depthBits 1..8.
    ColorQuantizer(int maxLeaves, int depthBits);

    // Adds every pixel of a 24-bit picture, top row first, left to right, merging as it goes.
    void addPicture(DibReader& reader);
    // The same for one row of width pixels stored blue, green, red: adding a picture's rows from
    // the top gives what addPicture gives.
    void addRow(const std::uint8_t* bgr, int width);
    // Adds one colour and merges until the leaves fit again.
    void addColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Writes one slot per leaf from slot 0 in depth-first order, children by index; other slots
    // are left as they are.
    void colorTable(ColorTable& table) const;

    int leafTotal() const { return leafTotal_; }

  private:
    static constexpr std::int32_t kNone = -1;

    struct Node {
        bool leaf = false;
        // 64-bit sums: a leaf may gather many millions of bright pixels.
        std::int64_t pixels = 0;
        std::int64_t sumRed = 0;
        std::int64_t sumGreen = 0;
        std::int64_t sumBlue = 0;
        std::int32_t nextReducible = kNone;
        std::array<std::int32_t, 8> children{kNone, kNone, kNone, kNone,
                                             kNone, kNone, kNone, kNone};
    };

    std::int32_t newNode(int level);
    void freeSubtree(std::int32_t node);
    // Files the colour; returns the leaf it reached and that leaf's level.
    std::pair<std::int32_t, int> insertColor(std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue);
    void addToLeaf(std::int32_t leaf, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    bool mergeDeepest();
    void collectColors(std::int32_t node, ColorTable& table, int& position) const;

    // Nodes live in a pool addressed by index; freed ones are reused.
    std::vector<Node> nodes_;
    std::vector<std::int32_t> freeNodes_;
    std::int32_t root_ = kNone;
    int leafTotal_ = 0;
    std::array<std::int32_t, 8> reducible_{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    int maxLeaves_;
    int depthBits_;
    // Counts every change of the tree's shape (a node made or merged away).
    std::uint32_t shape_ = 1;
    // A leaf at level 5 or above is reached by every colour with the same upper five bits per
    // channel for as long as the tree keeps its shape: such colour cells remember their leaf,
    // stamped with the shape they were found in, and skip the walk. Made at the first row.
    std::vector<std::uint32_t> cellShape_;
    std::vector<std::int32_t> cellLeaf_;
};

}  // namespace kamiro
