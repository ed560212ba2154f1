#include "octree_quantizer.h"

#include <algorithm>

#include "dib.h"

namespace kamiro {

ColorQuantizer::ColorQuantizer(int maxLeaves, int depthBits)
    : maxLeaves_(maxLeaves), depthBits_(std::clamp(depthBits, 1, 8)) {
    // The tree never holds more than maxLeaves + 1 leaves with depthBits inner nodes above each.
    nodes_.reserve(static_cast<std::size_t>(std::clamp(maxLeaves, 1, 256) + 1) *
                   static_cast<std::size_t>(depthBits_ + 1));
}

std::int32_t ColorQuantizer::newNode(int level) {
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
        node.nextReducible = reducible_[level];
        reducible_[level] = index;
    }
    return index;
}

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

void ColorQuantizer::insertColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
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
        Node& n = nodes_[node];
        if (n.leaf) {
            ++n.pixels;
            n.sumRed += red;
            n.sumGreen += green;
            n.sumBlue += blue;
            return;
        }
        const int shift = 7 - level;
        slot = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        parent = node;
        node = n.children[slot];
    }
}

bool ColorQuantizer::mergeDeepest() {
    int level = depthBits_ - 1;
    while (level > 0 && reducible_[level] == kNone) {
        --level;
    }
    const std::int32_t index = reducible_[level];
    if (index == kNone) {
        return false;
    }
    reducible_[level] = nodes_[index].nextReducible;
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
    leafTotal_ -= counted - 1;
    return true;
}

void ColorQuantizer::addColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    insertColor(red, green, blue);
    while (leafTotal_ > maxLeaves_ && mergeDeepest()) {
    }
}

void ColorQuantizer::addPicture(DibReader& reader) {
    const int height = reader.height();
    const int width = reader.width();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = reader.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            insertColor(p[2], p[1], p[0]);
            while (leafTotal_ > maxLeaves_ && mergeDeepest()) {
            }
        }
    }
}

void ColorQuantizer::collectColors(std::int32_t node, ColorTable& table, int& position) const {
    const Node& n = nodes_[node];
    if (n.leaf) {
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
