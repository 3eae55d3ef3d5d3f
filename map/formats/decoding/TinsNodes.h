// The nodes of the TINS level-of-detail tree as the walk keeps them, and the
// three pools they come from.  Inner nodes divide space into up to 33
// children with boxes; leaves only mark where the renderer's objects start.
// Nodes are never allocated one by one: each pool hands out elements of one
// size from fixed pages and keeps returned ones on a free list, so a walk
// that has warmed up allocates nothing, and a reset drops every node at once.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "base/geometry/Geometry.h"

namespace map {

// {x0, y0, z0, x1, y1, z1}: the box of a node's child, and of an object in a
// group section's cell.  An unknown box has every lower bound at INT_MAX and
// every upper bound at INT_MIN, so that the first point extends it to itself.
// b[0] to b[5] name the same six values in that order.
struct ObjectBox {
    std::int32_t x0 = INT_MAX, y0 = INT_MAX, z0 = INT_MAX;
    std::int32_t x1 = INT_MIN, y1 = INT_MIN, z1 = INT_MIN;

    bool isUnknown() const { return *this == ObjectBox{}; }
    std::int32_t& operator[](std::size_t i) { return this->*kFields[i]; }
    std::int32_t operator[](std::size_t i) const { return this->*kFields[i]; }
    friend bool operator==(const ObjectBox&, const ObjectBox&) = default;

private:
    static constexpr std::int32_t ObjectBox::*kFields[6] = {&ObjectBox::x0, &ObjectBox::y0, &ObjectBox::z0,
                                                            &ObjectBox::x1, &ObjectBox::y1, &ObjectBox::z1};
};

// min x, min y, min z, max x, max y, max z.
using TinsBox = ObjectBox;
inline constexpr TinsBox kEmptyTinsBox = {};

// Leaves (kinds 160 and above) are this much.
struct TinsNode {
    static constexpr std::uint32_t kMaxChildren = 33;

    std::uint8_t kind = 0;
    // The walk frame in which the node was last entered or touched.
    std::uint8_t frame = 0;
    // Inner nodes: the children.  Leaves: the bits their kind (and style
    // marker) took, so the renderer finds the objects right after them.
    std::uint8_t childCount = 0;
    // Style index * 4 + 1; 0 for none.
    std::uint16_t style = 0;

    bool isInner() const { return kind <= 9; }
};

// Kinds 1, 6, 8 and 9.  A kind-9 node is a cell of a group section (kind 8,
// whose first referenceCount children are cells at 27-bit bit offsets): its
// children are the cell's objects, childCount their number (0 until the cell
// was read once), positions their bit offsets (0: not yet known), boxes
// their boxes, and extra the running point that relative first points of
// the cell's objects start from.
struct TinsInnerNode : TinsNode {
    static constexpr std::uint32_t kMaxObjects = 32;

    std::array<TinsNode*, kMaxChildren> children;
    // Byte positions of the children; kind 8 keeps its reference values in
    // the first slots.
    std::array<std::uint32_t, kMaxChildren> positions;
    std::array<TinsBox, kMaxChildren> boxes;
    // The renderer's; 0 here.
    std::array<std::int32_t, 3> extra;
    std::uint8_t referenceCount;
    // A cell's objects carry a style bit.
    std::uint8_t styleBits;

    os::Point3 runningPoint() const { return {extra[0], extra[1], extra[2]}; }
    void setRunningPoint(const os::Point3& p) { extra = {p.x, p.y, p.z}; }
};

// Kinds 2, 3 and 4.
struct TinsLongNode : TinsInnerNode {
    // Kinds 2 and 4.
    std::uint16_t value;
    // Kind 3, per child.
    std::array<std::uint8_t, 32> a, b, c;
};

// Elements of one size from pages of a fixed size whose first page lives in
// the pool.  Pages come from os::Memory.
class TinsNodePool {
public:
    TinsNodePool(std::uint32_t elementSize, std::uint32_t pageItemBytes);
    ~TinsNodePool();
    TinsNodePool(const TinsNodePool&) = delete;
    TinsNodePool& operator=(const TinsNodePool&) = delete;

    // A returned element first, else the next one of the current page, else
    // one of a new zero-filled page.
    void* allocate();
    void free(void* element);
    // Back to the first page alone; the bytes of the pages freed.
    std::size_t reset();

    std::size_t pageBytes() const { return pageBytes_; }
    std::size_t bytesHandedOut() const { return handedOut_; }
    // Elements handed out and not returned.
    std::uint32_t inUse() const { return inUse_; }

private:
    struct Page {
        Page* next;
    };
    unsigned char* items(Page* p) { return reinterpret_cast<unsigned char*>(p + 1); }

    std::uint32_t elementSize_;
    std::uint32_t pageItemBytes_;
    Page* first_;
    Page* current_;
    std::uint32_t used_ = 0;
    void* freeList_ = nullptr;
    std::size_t handedOut_ = 0;
    std::size_t pageBytes_;
    std::uint32_t inUse_ = 0;
};

class TinsNodePools {
public:
    // Page sizes: 4724 bytes for long nodes, 4064 for leaves and short ones,
    // each with the link to the next page at its end.
    static constexpr std::uint32_t kLongPageItems = 4720;
    static constexpr std::uint32_t kPageItems = 4060;

    TinsNodePools();

    // An element for a node of the kind, null for kinds no node has (0, 5,
    // 7 and 10 to 159).
    TinsNode* allocate(std::uint8_t kind);
    // Returns the node, and first its children (all of them) when asked.
    void release(TinsNode* node, bool withChildren);
    // Back to one page each; the page bytes freed.
    std::size_t reset();
    std::size_t pageBytes() const;
    std::uint32_t inUse() const;

    TinsNodePool& longPool() { return long_; }
    TinsNodePool& leafPool() { return leaf_; }
    TinsNodePool& shortPool() { return short_; }

private:
    TinsNodePool* poolOf(std::uint8_t kind);

    TinsNodePool long_;
    TinsNodePool leaf_;
    TinsNodePool short_;
};

}  // namespace map
