// A two-dimensional R-tree of map rectangles with Guttman's quadratic split,
// used by the TMC stores to find the messages inside a map region.  Unlike
// the atlas builder's tree it changes all the time (messages come, are
// refreshed and go), so it removes entries as well: a removal condenses the
// path it came up and re-inserts what was left in under-filled nodes.
//
// Rectangles are inclusive on both corners (a message at one point has a
// rectangle of width 0), and rectangles that only touch overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/collections/FixedSizeAllocator.h"
#include "base/geometry/Geometry.h"

namespace services::traffic {

class RTreeIndex {
public:
    static constexpr std::int32_t kMaxEntries = 16;
    static constexpr std::int32_t kMinEntries = 1;

    // An entry's payload: the leaf entries carry the caller's pointer.
    using Item = void*;
    // Called for every hit; false ends the search.
    using Visitor = std::function<bool(Item item, const os::Rect& rect)>;

    RTreeIndex();
    ~RTreeIndex();
    RTreeIndex(const RTreeIndex&) = delete;
    RTreeIndex& operator=(const RTreeIndex&) = delete;

    // False when no node could be had; the tree is then as it was.
    bool insert(const os::Rect& rect, Item item);
    // Removes the leaf entry of item found among the entries overlapping
    // rect; false when there is none.
    bool remove(const os::Rect& rect, Item item);
    // The number of hits handed to the visitor, the one that stopped the
    // search included.
    std::int32_t search(const os::Rect& rect, const Visitor& visitor) const;
    // Every node goes back to the pool.
    void clear();

    std::uint32_t size() const { return size_; }
    // Levels above the leaves (0 for a tree of one leaf; -1 when empty).
    std::int32_t height() const;

private:
    struct Node;
    struct Entry {
        os::Rect rect;
        union {
            Node* child;
            Item item;
        };
    };
    struct Node {
        std::int32_t count;
        // 0 for leaves.
        std::int32_t level;
        Entry entries[kMaxEntries];
    };
    struct FreeNode {
        FreeNode* next;
    };

    bool reserve(std::int32_t wanted);
    Node* take(std::int32_t level);
    void recycle(Node* node);
    void recycleTree(Node* node);

    Node* insertAt(Node* node, const Entry& entry, std::int32_t level);
    Node* addEntry(Node* node, const Entry& entry);
    Node* split(Node* node, const Entry& extra);
    bool removeFrom(Node* node, const os::Rect& rect, Item item, std::vector<Node*>& orphans);
    bool insertEntry(const Entry& entry, std::int32_t level);
    bool searchIn(const Node& node, const os::Rect& rect, const Visitor& visitor, std::int32_t& hits) const;

    Node* root_ = nullptr;
    FreeNode* free_ = nullptr;
    std::int32_t freeCount_ = 0;
    std::uint32_t size_ = 0;
    os::FixedSizeAllocator pool_;
};

}  // namespace services::traffic
