/*
 * Reduces a stream of pixels to a small table of average colours. Each pixel walks down the tree
 * by one bit per channel and level and is added to a leaf; inner nodes are then merged until the
 * leaves fit again. As merging happens between pixels, the result depends on the order in which
 * they arrive. The shape_ counter ties node creation and merging to the shortcut in addRow: a
 * remembered leaf counts only while the shape is unchanged.
 */
#include "octree_quantizer.h"

#include <algorithm>

#include "dib.h"

namespace kamiro {

// With maxLeaves 256 and depthBits 8 the pool reserves 257 * 9 = 2313 nodes; the extra leaf is the
// one insertColor may add before merging.
ColorQuantizer::ColorQuantizer(int maxLeaves, int depthBits)
    : maxLeaves_(maxLeaves), depthBits_(std::clamp(depthBits, 1, 8)) {
    // The tree never holds more than maxLeaves + 1 leaves with depthBits inner nodes above each.
    nodes_.reserve(static_cast<std::size_t>(std::clamp(maxLeaves, 1, 256) + 1) *
                   static_cast<std::size_t>(depthBits_ + 1));
}

std::int32_t ColorQuantizer::newNode(int level) {
    ++shape_;
    std::int32_t index;
    if (!freeNodes_.empty()) {
        index = freeNodes_.back();
        freeNodes_.pop_back();
        nodes_[index] = Node{};
    } else {
        index = static_cast<std::int32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    Node& node = nodes_[index];
    if (level == depthBits_) {
        node.leaf = true;
        ++leafTotal_;
    } else {
        // Pushed at the head of its level's list, so mergeDeepest meets the newest node first.
        // Leaves are in no list.
        node.nextReducible = reducible_[level];
        reducible_[level] = index;
    }
    return index;
}

// Leaves leafTotal_ and reducible_ alone: the caller settles the leaf count, and must not pass a
// node that is still linked in a reducible list.
void ColorQuantizer::freeSubtree(std::int32_t node) {
    for (int i = 7; i >= 0; --i) {
        const std::int32_t child = nodes_[node].children[i];
        if (child != kNone) {
            freeSubtree(child);
            nodes_[node].children[i] = kNone;
        }
    }
    freeNodes_.push_back(node);
}

void ColorQuantizer::addToLeaf(std::int32_t leaf, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue) {
    Node& n = nodes_[leaf];
    ++n.pixels;
    n.sumRed += red;
    n.sumGreen += green;
    n.sumBlue += blue;
}

std::pair<std::int32_t, int> ColorQuantizer::insertColor(std::uint8_t red, std::uint8_t green,
                                                         std::uint8_t blue) {
    std::int32_t parent = kNone;
    int slot = 0;
    std::int32_t node = root_;
    for (int level = 0;; ++level) {
        if (node == kNone) {
            node = newNode(level);
            if (parent == kNone) {
                root_ = node;
            } else {
                nodes_[parent].children[slot] = node;
            }
        }
        if (nodes_[node].leaf) {
            addToLeaf(node, red, green, blue);
            return {node, level};
        }
        // Red 200, green 100, blue 50 give slot 4 at level 0 (bits 1, 0, 0) and slot 6 at level 1
        // (bits 1, 1, 0). The shift cannot go negative, since a node at level depthBits_, at most
        // 8, is a leaf and has returned above.
        const int shift = 7 - level;
        slot = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        parent = node;
        node = nodes_[node].children[slot];
    }
}

bool ColorQuantizer::mergeDeepest() {
    // No inner node lies below the level chosen here, so the children of the merged node are all
    // leaves and their sums are complete.
    int level = depthBits_ - 1;
    while (level > 0 && reducible_[level] == kNone) {
        --level;
    }
    const std::int32_t index = reducible_[level];
    if (index == kNone) {
        return false;
    }
    reducible_[level] = nodes_[index].nextReducible;
    ++shape_;
    std::int64_t red = 0, green = 0, blue = 0;
    int counted = 0;
    for (int i = 0; i < 8; ++i) {
        const std::int32_t child = nodes_[index].children[i];
        if (child == kNone) {
            continue;
        }
        const Node& c = nodes_[child];
        nodes_[index].pixels += c.pixels;
        red += c.sumRed;
        green += c.sumGreen;
        blue += c.sumBlue;
        freeSubtree(child);
        nodes_[index].children[i] = kNone;
        ++counted;
    }
    Node& n = nodes_[index];
    n.leaf = true;
    n.sumRed = red;
    n.sumGreen = green;
    n.sumBlue = blue;
    // Three children becoming one leaf lower the count by 2, but an only child lowers it by 0, so
    // callers repeat the merge until the count fits.
    leafTotal_ -= counted - 1;
    return true;
}

void ColorQuantizer::addColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    insertColor(red, green, blue);
    while (leafTotal_ > maxLeaves_ && mergeDeepest()) {
    }
}

void ColorQuantizer::addPicture(DibReader& reader) {
    for (int y = 0; y < reader.height(); ++y) {
        addRow(reader.row(y), reader.width());
    }
}

void ColorQuantizer::addRow(const std::uint8_t* p, int width) {
    constexpr int kCellBits = 5;
    if (cellShape_.empty()) {
        cellShape_.assign(std::size_t{1} << (3 * kCellBits), 0);
        cellLeaf_.assign(cellShape_.size(), kNone);
    }
    for (int x = 0; x < width; ++x, p += 3) {
        const std::uint8_t red = p[2], green = p[1], blue = p[0];
        // Red 200, green 100, blue 50 fall into cell 25 * 1024 + 12 * 32 + 6 = 25990.
        const std::size_t cell =
            static_cast<std::size_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
        if (cellShape_[cell] == shape_) {
            addToLeaf(cellLeaf_[cell], red, green, blue);
            continue;
        }
        const std::uint32_t shapeBefore = shape_;
        const auto [leaf, level] = insertColor(red, green, blue);
        while (leafTotal_ > maxLeaves_ && mergeDeepest()) {
        }
        // Reaching level 5 uses bits 7 to 3 of each channel, exactly those in the cell number; a
        // deeper leaf would not serve the whole cell. If the shape changed during this pixel, the
        // leaf may already be merged away and its index free for reuse.
        if (shape_ == shapeBefore && level <= kCellBits) {
            cellShape_[cell] = shape_;
            cellLeaf_[cell] = leaf;
        }
        if (shape_ == 0) {  // the stamp wrapped round: forget every cell
            std::fill(cellShape_.begin(), cellShape_.end(), 0);
            shape_ = 1;
        }
    }
}

void ColorQuantizer::collectColors(std::int32_t node, ColorTable& table, int& position) const {
    const Node& n = nodes_[node];
    if (n.leaf) {
        // Leaves beyond the table are counted but not written. The averages round down: a sum of
        // 301 over 2 pixels gives 150.
        if (position < static_cast<int>(table.size()) && n.pixels > 0) {
            table[position] = {static_cast<std::uint8_t>(n.sumBlue / n.pixels),
                               static_cast<std::uint8_t>(n.sumGreen / n.pixels),
                               static_cast<std::uint8_t>(n.sumRed / n.pixels), 0};
        }
        ++position;
        return;
    }
    for (const std::int32_t child : n.children) {
        if (child != kNone) {
            collectColors(child, table, position);
        }
    }
}

void ColorQuantizer::colorTable(ColorTable& table) const {
    int position = 0;
    if (root_ != kNone) {
        collectColors(root_, table, position);
    }
}

}  // namespace kamiro
