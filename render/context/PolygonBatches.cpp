/*
 * Orders packed 16-bit keys for drawing and keeps one tree node for each distinct place in that
 * order. findOrInsert looks a key up first; when it is absent, insert descends to an empty slot
 * and restores the balance on the way back up. first and next then walk the nodes through their
 * parent links. clear hands the nodes to a spare list that insert uses before it allocates, and
 * the destructor frees both tree and list.
 */
#include "render/context/PolygonBatches.h"

#include <new>

#include "render/view/MapViewport.h"

namespace render {

namespace {

std::int32_t kindOf(std::uint16_t key) { return key & 3; }
std::int32_t codeOf(std::uint16_t key) { return (key >> 2) & 0x1F; }
std::int32_t levelOf(std::uint16_t key) { return (key >> 11) & 7; }
std::int32_t flagOf(std::uint16_t key) { return (key >> 14) & 1; }

// The index field sits in other bits for every kind.
std::int32_t indexOf(std::uint16_t key) {
    // Kind 2 has six index bits from bit 7 up; kind 3 has four, since level and flag take bits 11
    // to 14. Kind 1 uses everything above the kind bits, bit 15 included: key 401 gives index 100.
    switch (kindOf(key)) {
    case 2:
        return (key >> 7) & 0x3F;
    case 3:
        return (key >> 7) & 0xF;
    default:
        return key >> 2;
    }
}

}  // namespace

std::int32_t compareDrawOrder(std::uint16_t a, std::uint16_t b, bool ignoreField) {
    const std::int32_t ka = kindOf(a);
    const std::int32_t kb = kindOf(b);
    const std::int32_t fa = codeOf(a);
    const std::int32_t fb = codeOf(b);
    if (ka != kb && ka >= 2 && kb >= 2) return (ignoreField || fa == fb) ? ka - kb : fa - fb;
    if (ka == 0 || kb == 0) return ka - kb;
    if (ka != kb) {
        // Kind-1 keys sort around index 100 against kinds 2 and 3.
        const std::int32_t d = ka == 1 ? indexOf(a) - 100 : 100 - indexOf(b);
        // At index 100 d is 0, and the kinds then put the kind-1 key first, so it never ties with
        // kind 2 or 3.
        return d != 0 ? d : ka - kb;
    }
    if (ka == 1) return indexOf(a) - indexOf(b);
    if (!ignoreField && fa != fb) return fa - fb;
    if (ka == 3) {
        if (levelOf(a) != levelOf(b)) return levelOf(a) - levelOf(b);
        if (indexOf(a) == indexOf(b)) return flagOf(a) - flagOf(b);
    }
    return indexOf(a) - indexOf(b);
}

std::int32_t drawOrderLess(std::uint16_t a, std::uint16_t b) {
    if (compareDrawOrder(a, b, false) < 0) return -1;
    if (compareDrawOrder(b, a, false) < 0) return 1;
    return 0;
}

std::int32_t viewDepthKey(const MapViewport& view, const os::Point& p) {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    view.offsetSplit(p, dx, dy);
    // The 32-bit products of the original wrap; so does this, without
    // overflowing.
    const std::int64_t depth = std::int64_t{view.rotationSin} * dx + std::int64_t{view.rotationCos} * dy;
    // Keeps the low 32 bits: a negated sum of 2147483648 comes back as -2147483648, so depths sort
    // properly only while the sum fits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(-depth));
}

PolygonBatchTree::~PolygonBatchTree() {
    destroy(root_);
    freeSpares();
}

void PolygonBatchTree::clear() {
    keep(root_);
    root_ = nullptr;
    count_ = 0;
}

void PolygonBatchTree::freeSpares() {
    while (spare_ != nullptr) {
        Node* n = spare_;
        spare_ = n->left;
        delete n;
    }
}

void PolygonBatchTree::keep(Node* n) {
    if (n == nullptr) return;
    // The children go first, because n->left is overwritten below to link the spare list.
    keep(n->left);
    keep(n->right);
    n->items.resize(0);
    n->right = nullptr;
    n->parent = nullptr;
    n->left = spare_;
    spare_ = n;
}

void PolygonBatchTree::destroy(Node* n) {
    if (n == nullptr) return;
    destroy(n->left);
    destroy(n->right);
    delete n;
}

PolygonBatchTree::Node* PolygonBatchTree::find(std::uint16_t key) const {
    Node* n = root_;
    while (n != nullptr) {
        const std::int32_t order = drawOrderLess(key, n->key);
        // Equality is by draw order, so the node's key may differ in bits from the one asked for.
        if (order == 0) return n;
        n = order < 0 ? n->left : n->right;
    }
    return nullptr;
}

PolygonBatchTree::Node* PolygonBatchTree::findOrInsert(std::uint16_t key) {
    if (Node* n = find(key)) return n;
    Node* made = nullptr;
    root_ = insert(root_, nullptr, key, made);
    root_->parent = nullptr;
    // A colour flip can leave the root red; blackening it adds one black node to every path alike.
    root_->red = false;
    return made;
}

// The key is known to be absent; made is the new node, or null when memory
// ran out (the tree is then left as it was).
PolygonBatchTree::Node* PolygonBatchTree::insert(Node* h, Node* parent, std::uint16_t key, Node*& made) {
    if (h == nullptr) {
        if (spare_ != nullptr) {
            // keep has already emptied items and cleared right and parent, so only left and the
            // colour need resetting.
            made = spare_;
            spare_ = made->left;
            made->left = nullptr;
            made->red = true;
        } else {
            made = new (std::nothrow) Node;
        }
        if (made == nullptr) return nullptr;
        made->key = key;
        made->parent = parent;
        ++count_;
        return made;
    }
    if (drawOrderLess(key, h->key) < 0) {
        Node* child = insert(h->left, h, key, made);
        h->left = child;
    } else {
        Node* child = insert(h->right, h, key, made);
        h->right = child;
    }
    // The three steps depend on their order. Adding kind-1 indexes 3, 2, 1 leaves two reds in a
    // row on the left; the right rotation lifts 2 above 1 and 3, both red, and the flip then turns
    // them black.
    if (isRed(h->right) && !isRed(h->left)) h = rotateLeft(h);
    if (isRed(h->left) && isRed(h->left->left)) h = rotateRight(h);
    if (isRed(h->left) && isRed(h->right)) flipColours(h);
    return h;
}

// The risen child takes the old parent's place, parent link and colour;
// the old parent becomes red.
PolygonBatchTree::Node* PolygonBatchTree::rotateLeft(Node* h) {
    // Nodes are relinked, not copied, so node pointers held elsewhere stay valid. The caller must
    // store x in the link that held h.
    Node* x = h->right;
    h->right = x->left;
    if (h->right != nullptr) h->right->parent = h;
    x->left = h;
    x->parent = h->parent;
    h->parent = x;
    x->red = h->red;
    h->red = true;
    return x;
}

PolygonBatchTree::Node* PolygonBatchTree::rotateRight(Node* h) {
    Node* x = h->left;
    h->left = x->right;
    if (h->left != nullptr) h->left->parent = h;
    x->right = h;
    x->parent = h->parent;
    h->parent = x;
    x->red = h->red;
    h->red = true;
    return x;
}

void PolygonBatchTree::flipColours(Node* h) {
    h->red = !h->red;
    h->left->red = !h->left->red;
    h->right->red = !h->right->red;
}

PolygonBatchTree::Node* PolygonBatchTree::first() const {
    Node* n = root_;
    while (n != nullptr && n->left != nullptr) n = n->left;
    return n;
}

PolygonBatchTree::Node* PolygonBatchTree::next(const Node* node) {
    if (node->right != nullptr) {
        Node* n = node->right;
        while (n->left != nullptr) n = n->left;
        return n;
    }
    const Node* n = node;
    Node* up = n->parent;
    // Parents reached from their right child were already visited; from the highest key the climb
    // ends at the root's null parent.
    while (up != nullptr && n == up->right) {
        n = up;
        up = up->parent;
    }
    return up;
}

}  // namespace render
