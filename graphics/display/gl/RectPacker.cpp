#include "graphics/display/gl/RectPacker.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace graphics {

namespace {

// A page of small images makes a tree as deep as the images it holds, one
// level per image along a row: both walks keep their own stack rather than
// recurse, so a full page cannot exhaust a thread's stack.

// Frees a subtree children first, the left subtree before the right.
void freeSubtree(std::unique_ptr<PackingNode> top) {
    if (!top) return;
    std::vector<std::unique_ptr<PackingNode>> path;
    path.push_back(std::move(top));
    while (!path.empty()) {
        PackingNode& node = *path.back();
        if (node.left) {
            path.push_back(std::move(node.left));
        } else if (node.right) {
            path.push_back(std::move(node.right));
        } else {
            path.pop_back();
        }
    }
}

// Turns the free leaf into the occupied rectangle at its corner, with the
// space that remains split into two leaves.  The longer leftover strip runs
// the full length of the leaf, so large free areas stay whole.
bool cut(PackingNode& leaf, std::int32_t w, std::int32_t h) {
    std::unique_ptr<PackingNode> left(new (std::nothrow) PackingNode{});
    std::unique_ptr<PackingNode> right(new (std::nothrow) PackingNode{});
    if (!left || !right) return false;
    const std::int32_t x = leaf.x;
    const std::int32_t y = leaf.y;
    const std::int32_t restW = leaf.width - w;
    const std::int32_t restH = leaf.height - h;
    if (restH < restW) {
        *left = PackingNode{nullptr, nullptr, x, y + h, w, restH};
        *right = PackingNode{nullptr, nullptr, x + w, y, restW, leaf.height};
    } else {
        *left = PackingNode{nullptr, nullptr, x + w, y, restW, h};
        *right = PackingNode{nullptr, nullptr, x, y + h, leaf.width, restH};
    }
    leaf.width = w;
    leaf.height = h;
    leaf.left = std::move(left);
    leaf.right = std::move(right);
    return true;
}

}  // namespace

void RectPacker::reset(std::int32_t pageWidth, std::int32_t pageHeight) {
    clear();
    root_.x = 0;
    root_.y = 0;
    root_.width = pageWidth;
    root_.height = pageHeight;
    pageWidth_ = pageWidth;
    pageHeight_ = pageHeight;
}

PackingNode* RectPacker::place(std::int32_t width, std::int32_t height) {
    // Depth first, left before right: the first leaf with room wins.
    std::vector<PackingNode*> pending{&root_};
    while (!pending.empty()) {
        PackingNode* node = pending.back();
        pending.pop_back();
        if (!node->isLeaf()) {
            if (node->right) pending.push_back(node->right.get());
            if (node->left) pending.push_back(node->left.get());
            continue;
        }
        if (node->width < width || node->height < height) continue;
        return cut(*node, width, height) ? node : nullptr;
    }
    return nullptr;
}

bool RectPacker::unplace(std::int32_t x, std::int32_t y) {
    std::vector<PackingNode*> pending{&root_};
    while (!pending.empty()) {
        PackingNode* node = pending.back();
        pending.pop_back();
        if (node->isLeaf()) continue;
        if (node->x == x && node->y == y) {
            if (!node->left->isLeaf() || !node->right->isLeaf()) return false;
            // The leaf that was cut is the box around the rectangle and its
            // two leftovers.
            node->width =
                std::max(node->left->x + node->left->width, node->right->x + node->right->width) - node->x;
            node->height =
                std::max(node->left->y + node->left->height, node->right->y + node->right->height) - node->y;
            node->left.reset();
            node->right.reset();
            return true;
        }
        pending.push_back(node->right.get());
        pending.push_back(node->left.get());
    }
    return false;
}

void RectPacker::clear() {
    freeSubtree(std::move(root_.left));
    freeSubtree(std::move(root_.right));
}

}  // namespace graphics
