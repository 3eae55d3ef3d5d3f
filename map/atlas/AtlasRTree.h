// R-tree of integer boxes with Guttman's quadratic split.  The atlas builder
// links the border nodes of neighbouring maps through it with 8 entries a
// node; the traffic code keeps 16.  The tie-breaks of the split are fixed so
// that the same input always gives the same tree.
#pragma once

#include <cstdint>
#include <utility>

#include "base/collections/FixedSizeAllocator.h"

namespace map {

// Both corners inclusive: a box of one point has x0 == x1 and y0 == y1.
struct RTreeBox {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    friend bool operator==(const RTreeBox&, const RTreeBox&) = default;
};

// The corner differences are taken as signed 32-bit values, as the links'
// tie-breaks were set with them; a box wider than 2^31 wraps.
inline double rtreeBoxArea(const RTreeBox& box) {
    const auto width =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(box.x1) - static_cast<std::uint32_t>(box.x0));
    const auto height =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(box.y1) - static_cast<std::uint32_t>(box.y0));
    return static_cast<double>(width) * static_cast<double>(height);
}

inline RTreeBox rtreeBoxUnion(const RTreeBox& a, const RTreeBox& b) {
    return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
            a.y1 > b.y1 ? a.y1 : b.y1};
}

// Boxes that only touch overlap.
inline bool rtreeBoxesOverlap(const RTreeBox& a, const RTreeBox& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

template <class Item, int MaxEntries = 8, int MinFill = MaxEntries / 2>
class AtlasRTree {
    static_assert(MaxEntries >= 2 && MinFill >= 1 && 2 * MinFill <= MaxEntries);

public:
    struct Node;
    // In an inner node `child` is set, in a leaf `item`.
    struct Entry {
        RTreeBox box;
        union {
            Node* child;
            Item* item;
        };
    };
    struct Node {
        std::int32_t count = 0;
        // 0 for leaves; a parent is one above its children.
        std::int32_t level = -1;
        Entry entries[MaxEntries];
    };

    AtlasRTree() = default;
    ~AtlasRTree() = default;  // the allocator releases every node
    AtlasRTree(const AtlasRTree&) = delete;
    AtlasRTree& operator=(const AtlasRTree&) = delete;

    // False, or std::bad_alloc from the out-of-memory handler, when no node
    // could be had; the tree is then as it was.
    bool insert(const RTreeBox& box, Item* item) {
        // A split may climb to the root and add a root above it: reserve
        // every node that may take before touching the tree.
        if (!reserveNodes(root_ ? root_->level + 2 : 1)) return false;
        if (!root_) {
            root_ = takeNode();
            root_->level = 0;
        }
        Node* split = insertInto(root_, box, item);
        if (split) {
            Node* root = takeNode();
            root->level = root_->level + 1;
            root->entries[0].box = coverOf(*root_);
            root->entries[0].child = root_;
            root->entries[1].box = coverOf(*split);
            root->entries[1].child = split;
            root->count = 2;
            root_ = root;
        }
        ++size_;
        return true;
    }

    // Calls visitor(item, box) for every leaf entry overlapping the query
    // box, touching included, until it returns false; returns the entries
    // passed to it.
    template <class Visitor>
    int search(const RTreeBox& query, Visitor&& visitor) const {
        if (!root_) return 0;
        int hits = 0;
        searchIn(*root_, query, visitor, hits);
        return hits;
    }

    // Every node goes to the free list, ready for the next build.
    void clear() {
        if (root_) release(root_);
        root_ = nullptr;
        size_ = 0;
    }

    const Node* root() const { return root_; }
    bool empty() const { return root_ == nullptr; }
    std::uint32_t size() const { return size_; }

private:
    static constexpr int kSplitCount = MaxEntries + 1;
    // Nodes of 8 entries are 200 bytes on 64-bit systems: 1,024 of them make
    // a chunk of about 200 KiB, a few hundred chunks for a million boxes.
    static constexpr std::uint32_t kMaxChunkNodes = 1024;

    struct FreeNode {
        FreeNode* next;
    };

    static RTreeBox coverOf(const Node& node) {
        RTreeBox cover = node.entries[0].box;
        for (int i = 1; i < node.count; ++i) cover = rtreeBoxUnion(cover, node.entries[i].box);
        return cover;
    }

    bool reserveNodes(int wanted) {
        while (freeCount_ < wanted) {
            void* slot = allocator_.allocate();
            if (!slot) return false;
            pushFree(static_cast<Node*>(slot));
        }
        return true;
    }

    void pushFree(Node* node) {
        auto* free = reinterpret_cast<FreeNode*>(node);
        free->next = freeList_;
        freeList_ = free;
        ++freeCount_;
    }

    // Only after reserveNodes: the free list holds enough.
    Node* takeNode() {
        FreeNode* free = freeList_;
        freeList_ = free->next;
        --freeCount_;
        Node* node = reinterpret_cast<Node*>(free);
        node->count = 0;
        node->level = -1;
        return node;
    }

    void release(Node* node) {
        if (node->level > 0) {
            for (int i = 0; i < node->count; ++i) release(node->entries[i].child);
        }
        pushFree(node);
    }

    // Returns the node split off `node`, or null.
    Node* insertInto(Node* node, const RTreeBox& box, Item* item) {
        if (node->level > 0) {
            const int i = chooseSubtree(*node, box);
            Entry& entry = node->entries[i];
            Node* split = insertInto(entry.child, box, item);
            if (!split) {
                entry.box = rtreeBoxUnion(entry.box, box);
                return nullptr;
            }
            entry.box = coverOf(*entry.child);
            Entry added;
            added.box = coverOf(*split);
            added.child = split;
            return addEntry(node, added);
        }
        Entry added;
        added.box = box;
        added.item = item;
        return addEntry(node, added);
    }

    static int chooseSubtree(const Node& node, const RTreeBox& box) {
        int best = 0;
        double bestEnlargement = 0;
        double bestArea = 0;
        for (int i = 0; i < node.count; ++i) {
            const RTreeBox& candidate = node.entries[i].box;
            const double area = rtreeBoxArea(candidate);
            const double enlargement = rtreeBoxArea(rtreeBoxUnion(candidate, box)) - area;
            if (i == 0 || enlargement < bestEnlargement ||
                (enlargement == bestEnlargement && area < bestArea)) {
                best = i;
                bestEnlargement = enlargement;
                bestArea = area;
            }
        }
        return best;
    }

    Node* addEntry(Node* node, const Entry& entry) {
        if (node->count < MaxEntries) {
            node->entries[node->count++] = entry;
            return nullptr;
        }
        return split(node, entry);
    }

    Node* split(Node* node, const Entry& extra) {
        Entry buffer[kSplitCount];
        double areas[kSplitCount];
        int group[kSplitCount];
        for (int i = 0; i < MaxEntries; ++i) buffer[i] = node->entries[i];
        buffer[MaxEntries] = extra;
        RTreeBox cover = buffer[0].box;
        for (int i = 0; i < kSplitCount; ++i) {
            cover = rtreeBoxUnion(cover, buffer[i].box);
            areas[i] = rtreeBoxArea(buffer[i].box);
            group[i] = -1;
        }

        // Seeds: the pair that would waste the most area together.
        int seed0 = 0;
        int seed1 = 1;
        double worst = -rtreeBoxArea(cover) - 1;
        for (int i = 0; i < kSplitCount - 1; ++i) {
            for (int j = i + 1; j < kSplitCount; ++j) {
                const double waste =
                    rtreeBoxArea(rtreeBoxUnion(buffer[i].box, buffer[j].box)) - areas[i] - areas[j];
                if (waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        }

        int counts[2] = {0, 0};
        RTreeBox covers[2];
        double coverAreas[2];
        auto assign = [&](int i, int g) {
            if (counts[g] == 0) {
                covers[g] = buffer[i].box;
            } else {
                covers[g] = rtreeBoxUnion(covers[g], buffer[i].box);
            }
            coverAreas[g] = rtreeBoxArea(covers[g]);
            group[i] = g;
            ++counts[g];
        };
        assign(seed0, 0);
        assign(seed1, 1);

        constexpr int kLimit = kSplitCount - MinFill;
        while (counts[0] + counts[1] < kSplitCount && counts[0] < kLimit && counts[1] < kLimit) {
            int chosen = -1;
            int chosenGroup = 0;
            double biggest = -1;
            for (int i = 0; i < kSplitCount; ++i) {
                if (group[i] >= 0) continue;
                const double d0 = rtreeBoxArea(rtreeBoxUnion(covers[0], buffer[i].box)) - coverAreas[0];
                const double d1 = rtreeBoxArea(rtreeBoxUnion(covers[1], buffer[i].box)) - coverAreas[1];
                const double diff = d1 > d0 ? d1 - d0 : d0 - d1;
                const int preferred = d1 < d0 ? 1 : 0;
                if (diff > biggest || (diff == biggest && counts[preferred] < counts[chosenGroup])) {
                    biggest = diff;
                    chosen = i;
                    chosenGroup = preferred;
                }
            }
            assign(chosen, chosenGroup);
        }
        if (counts[0] + counts[1] < kSplitCount) {
            const int rest = counts[0] >= kLimit ? 1 : 0;
            for (int i = 0; i < kSplitCount; ++i) {
                if (group[i] < 0) assign(i, rest);
            }
        }

        Node* other = takeNode();
        other->level = node->level;
        node->count = 0;
        for (int i = 0; i < kSplitCount; ++i) {
            Node* target = group[i] == 0 ? node : other;
            target->entries[target->count++] = buffer[i];
        }
        return other;
    }

    template <class Visitor>
    static bool searchIn(const Node& node, const RTreeBox& query, Visitor& visitor, int& hits) {
        if (node.level > 0) {
            for (int i = 0; i < node.count; ++i) {
                if (rtreeBoxesOverlap(node.entries[i].box, query) &&
                    !searchIn(*node.entries[i].child, query, visitor, hits))
                    return false;
            }
            return true;
        }
        for (int i = 0; i < node.count; ++i) {
            if (!rtreeBoxesOverlap(node.entries[i].box, query)) continue;
            ++hits;
            if (!visitor(node.entries[i].item, node.entries[i].box)) return false;
        }
        return true;
    }

    Node* root_ = nullptr;
    FreeNode* freeList_ = nullptr;
    int freeCount_ = 0;
    std::uint32_t size_ = 0;
    os::FixedSizeAllocator allocator_{sizeof(Node), kMaxChunkNodes};
};

}  // namespace map
