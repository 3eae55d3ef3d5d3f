// Packs the small images of a texture atlas page into one square texture:
// every image gets a free rectangle cut off a leaf of a binary tree, so the
// page fills from its top-left corner and nothing placed ever moves.
#pragma once

#include <cstdint>
#include <memory>

namespace graphics {

struct PackingNode {
    // Both null for a leaf (free space or a placed rectangle); a rectangle
    // that was cut has both.
    std::unique_ptr<PackingNode> left;
    std::unique_ptr<PackingNode> right;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool isLeaf() const { return !left && !right; }
};

class RectPacker {
public:
    RectPacker() = default;
    ~RectPacker() { clear(); }
    RectPacker(const RectPacker&) = delete;
    RectPacker& operator=(const RectPacker&) = delete;

    // Forgets every placement: the whole page becomes one free leaf.
    void reset(std::int32_t pageWidth, std::int32_t pageHeight);
    // The node that now holds a width x height rectangle, or null when the
    // page has no room (or no memory for the cut; the tree is then as it was).
    // The node stays valid until the next reset or clear.
    PackingNode* place(std::int32_t width, std::int32_t height);
    // Gives back the rectangle that place() put with its corner at (x, y),
    // when nothing has been placed in what was left of its leaf since: the
    // leaf becomes free and whole again.  False (nothing changes) otherwise.
    bool unplace(std::int32_t x, std::int32_t y);
    // Frees every node below the root; the root keeps its rectangle.
    void clear();

    const PackingNode& root() const { return root_; }
    std::int32_t pageWidth() const { return pageWidth_; }
    std::int32_t pageHeight() const { return pageHeight_; }

private:
    PackingNode root_;
    std::int32_t pageWidth_ = 0;
    std::int32_t pageHeight_ = 0;
};

}  // namespace graphics
