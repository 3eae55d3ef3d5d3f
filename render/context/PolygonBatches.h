// Area polygons of one frame gathered by their packed draw-order key
// (map::PackedStyle16), so that each key's polygons are filled together
// and the keys are drawn from the lowest to the highest.
//
// The key order is not a plain integer order: kinds 2 and 3 compare by
// their code field first, kind 1 sorts around index 100 against the other
// kinds, and kind 0 always sorts by kind.  compareDrawOrder gives that
// order; drawOrderLess turns it into the three-way answer the tree needs.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace render {

class MapViewport;

// One batched polygon: where its projected points and its zero-terminated
// ring list start in the frame's shared point and count vectors, the object
// type whose skin fill it takes, and whether this frame has filled it.
struct PolygonBatchItem {
    std::int32_t firstPoint = 0;
    std::int32_t firstCount = 0;
    std::uint16_t value = 0;
    std::uint8_t drawn = 0;
};

// Signed order of two draw-order keys; ignoreField leaves the code field
// (bits 2-6) of kinds 2 and 3 aside.
std::int32_t compareDrawOrder(std::uint16_t a, std::uint16_t b, bool ignoreField);
// -1 when a sorts before b, 1 when b sorts before a, else 0.
std::int32_t drawOrderLess(std::uint16_t a, std::uint16_t b);

// The depth of a map point in the view's rotated frame, larger nearer the
// viewer: -(sin dx + cos dy) with the view's Q10 rotation terms and the
// point's flat offset from the centre.  The tilted view's areas are ordered
// by the depth of their middles.
std::int32_t viewDepthKey(const MapViewport& view, const os::Point& p);

// A left-leaning red-black tree of keys, each node holding the items of its
// key in the order they arrived.  Nodes keep parent links so that the keys
// can be walked in order without a stack.
class PolygonBatchTree {
public:
    struct Node {
        std::uint16_t key = 0;
        os::Vector<PolygonBatchItem> items;
        Node* left = nullptr;
        Node* right = nullptr;
        Node* parent = nullptr;
        bool red = true;
    };

    PolygonBatchTree() = default;
    ~PolygonBatchTree();
    PolygonBatchTree(const PolygonBatchTree&) = delete;
    PolygonBatchTree& operator=(const PolygonBatchTree&) = delete;

    // The node of key, made (and counted) when the tree has none; null when
    // memory runs out.
    Node* findOrInsert(std::uint16_t key);
    Node* find(std::uint16_t key) const;
    // The node of the lowest key (null for an empty tree) and the in-order
    // successor of a node (null after the highest).
    Node* first() const;
    static Node* next(const Node* node);

    std::uint32_t count() const { return count_; }
    bool isEmpty() const { return root_ == nullptr; }
    // Empties the tree.  Its nodes are kept, with their item vectors'
    // capacity, for the keys of the next frames: a frame that batches the
    // keys of the one before allocates nothing.
    void clear();
    // Frees the kept nodes.
    void freeSpares();

    // The root, for the balance checks of the tests.
    const Node* root() const { return root_; }

private:
    static bool isRed(const Node* n) { return n != nullptr && n->red; }
    Node* rotateLeft(Node* h);
    Node* rotateRight(Node* h);
    static void flipColours(Node* h);
    Node* insert(Node* h, Node* parent, std::uint16_t key, Node*& found);
    static void destroy(Node* n);
    // Puts the nodes of a subtree on the spare list.
    void keep(Node* n);

    Node* root_ = nullptr;
    std::uint32_t count_ = 0;
    // Linked through left.
    Node* spare_ = nullptr;
};

}  // namespace render
