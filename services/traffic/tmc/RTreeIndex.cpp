/*
 * Stores rectangles with their callers' pointers in a balanced tree, so that a region query
 * descends only into subtrees whose rectangle overlaps it. An insertion reserves nodes, then walks
 * down to a leaf; a full node splits and hands its new half to the parent, and a split root gains
 * a new root above it. A removal follows overlapping rectangles down, recomputes them on the way
 * back and detaches nodes left under the minimum. Nodes are handed out from a free list, which
 * reserve() fills from the pool and recycle() from discarded nodes. An inner entry's rectangle
 * must cover everything below it, or searches would miss entries.
 */
#include "services/traffic/tmc/RTreeIndex.h"

#include <algorithm>

namespace services::traffic {

namespace {

// The 16 entries of a full node plus the one that did not fit, 17 in all, which split() shares
// out.
constexpr std::int32_t kSplitCount = RTreeIndex::kMaxEntries + 1;
// Nodes come in blocks of 16 that double up to 1024 nodes.
constexpr std::uint32_t kMaxBlockNodes = 1024;

// The casts come before the subtraction, so sides and product are computed in double: 60000 by
// 60000 gives 3.6e9, too much for 32 signed bits.
double area(const os::Rect& r) {
    return (static_cast<double>(r.x1) - r.x0) * (static_cast<double>(r.y1) - r.y0);
}

os::Rect unite(const os::Rect& a, const os::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The comparisons must admit equality: with < a rectangle of width 0 would not even overlap
// itself.
bool overlap(const os::Rect& a, const os::Rect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

RTreeIndex::RTreeIndex() : pool_(sizeof(Node), kMaxBlockNodes) {}

RTreeIndex::~RTreeIndex() = default;  // the pool frees every node

std::int32_t RTreeIndex::height() const { return root_ == nullptr ? -1 : root_->level; }

// Tops the free list up to wanted nodes. On failure the nodes already fetched stay on the list for
// a later call.
bool RTreeIndex::reserve(std::int32_t wanted) {
    while (freeCount_ < wanted) {
        void* slot = pool_.allocate();
        if (slot == nullptr) return false;
        recycle(static_cast<Node*>(slot));
    }
    return true;
}

// Pops the free list without checking it, so a reserve() covering this call must have succeeded
// before.
RTreeIndex::Node* RTreeIndex::take(std::int32_t level) {
    FreeNode* free = free_;
    free_ = free->next;
    --freeCount_;
    Node* node = reinterpret_cast<Node*>(free);
    node->count = 0;
    node->level = level;
    return node;
}

// The list link is written over the node's own memory, so whatever is still needed from the node
// must be read before this call.
void RTreeIndex::recycle(Node* node) {
    auto* free = reinterpret_cast<FreeNode*>(node);
    free->next = free_;
    free_ = free;
    ++freeCount_;
}

void RTreeIndex::recycleTree(Node* node) {
    if (node->level > 0) {
        // Children go first, because recycling the parent overwrites the fields that lead to them.
        for (std::int32_t i = 0; i < node->count; ++i) recycleTree(node->entries[i].child);
    }
    recycle(node);
}

// The nodes move to the free list for reuse by later insertions; their memory stays with pool_
// until the index is destroyed.
void RTreeIndex::clear() {
    if (root_ != nullptr) recycleTree(root_);
    root_ = nullptr;
    size_ = 0;
}

// Duplicates are not looked for: an item inserted twice has two entries, and one remove() takes
// away one of them.
bool RTreeIndex::insert(const os::Rect& rect, Item item) {
    Entry entry;
    entry.rect = rect;
    entry.item = item;
    if (!insertEntry(entry, 0)) return false;
    ++size_;
    return true;
}

// At worst each level splits once and a new root is added: with the root at level 1 that is 2 + 1
// = 3 nodes, hence level + 2.
bool RTreeIndex::insertEntry(const Entry& entry, std::int32_t level) {
    // A split may climb to the root and add a root above it: every node that
    // may take is reserved before the tree is touched.
    if (!reserve(root_ != nullptr ? root_->level + 2 : 1)) return false;
    if (root_ == nullptr) root_ = take(0);
    Node* split = insertAt(root_, entry, level);
    if (split != nullptr) {
        // Both halves of the old root become children of a root one level higher, so all leaves
        // stay at the same depth.
        Node* root = take(root_->level + 1);
        Entry& first = root->entries[0];
        first.child = root_;
        first.rect = root_->entries[0].rect;
        for (std::int32_t i = 1; i < root_->count; ++i)
            first.rect = unite(first.rect, root_->entries[i].rect);
        Entry& second = root->entries[1];
        second.child = split;
        second.rect = split->entries[0].rect;
        for (std::int32_t i = 1; i < split->count; ++i)
            second.rect = unite(second.rect, split->entries[i].rect);
        root->count = 2;
        root_ = root;
    }
    return true;
}

// Returns the new sibling when node itself had to split, otherwise null; the caller must then link
// that sibling in at its own level.
RTreeIndex::Node* RTreeIndex::insertAt(Node* node, const Entry& entry, std::int32_t level) {
    if (node->level == level) return addEntry(node, entry);
    // The subtree whose rectangle grows least; of those the smallest.
    std::int32_t best = 0;
    double bestGrowth = 0;
    double bestArea = 0;
    for (std::int32_t i = 0; i < node->count; ++i) {
        const double a = area(node->entries[i].rect);
        const double growth = area(unite(node->entries[i].rect, entry.rect)) - a;
        // For point entries growth is often 0 in several subtrees, and the smaller area then
        // decides; a full tie keeps the first.
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && a < bestArea)) {
            best = i;
            bestGrowth = growth;
            bestArea = a;
        }
    }
    Entry& chosen = node->entries[best];
    Node* split = insertAt(chosen.child, entry, level);
    if (split == nullptr) {
        chosen.rect = unite(chosen.rect, entry.rect);
        return nullptr;
    }
    const auto cover = [](const Node& n) {
        os::Rect r = n.entries[0].rect;
        for (std::int32_t i = 1; i < n.count; ++i) r = unite(r, n.entries[i].rect);
        return r;
    };
    // After a split the child has lost entries, so its rectangle is rebuilt and may shrink. This
    // must precede addEntry(), which may copy node's entries into a split of its own.
    chosen.rect = cover(*chosen.child);
    Entry added;
    added.rect = cover(*split);
    added.child = split;
    return addEntry(node, added);
}

RTreeIndex::Node* RTreeIndex::addEntry(Node* node, const Entry& entry) {
    if (node->count < kMaxEntries) {
        node->entries[node->count++] = entry;
        return nullptr;
    }
    return split(node, entry);
}

// Shares 17 entries between node, which is refilled in place, and a new sibling of the same level,
// which is returned.
RTreeIndex::Node* RTreeIndex::split(Node* node, const Entry& extra) {
    Entry buffer[kSplitCount];
    double areas[kSplitCount];
    std::int32_t group[kSplitCount];
    for (std::int32_t i = 0; i < kMaxEntries; ++i) buffer[i] = node->entries[i];
    buffer[kMaxEntries] = extra;
    for (std::int32_t i = 0; i < kSplitCount; ++i) {
        areas[i] = area(buffer[i].rect);
        group[i] = -1;
    }

    // The seeds: the pair that would waste the most area in one rectangle.
    std::int32_t seed0 = 0;
    std::int32_t seed1 = 1;
    double worst = 0;
    for (std::int32_t i = 0; i < kSplitCount - 1; ++i) {
        for (std::int32_t j = i + 1; j < kSplitCount; ++j) {
            const double waste = area(unite(buffer[i].rect, buffer[j].rect)) - areas[i] - areas[j];
            // Waste is negative for overlapping rectangles (two equal ones of area 100 give 100 -
            // 100 - 100 = -100), so the first pair is accepted whatever its value.
            if ((i == 0 && j == 1) || waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
            }
        }
    }

    std::int32_t counts[2] = {0, 0};
    os::Rect covers[2];
    double coverAreas[2] = {0, 0};
    const auto assign = [&](std::int32_t i, std::int32_t g) {
        covers[g] = counts[g] == 0 ? buffer[i].rect : unite(covers[g], buffer[i].rect);
        coverAreas[g] = area(covers[g]);
        group[i] = g;
        ++counts[g];
    };
    assign(seed0, 0);
    assign(seed1, 1);

    // A group that has all but the minimum of the other one takes no more.
    constexpr std::int32_t kLimit = kSplitCount - kMinEntries;
    // Each group starts with a seed, so with a minimum of 1 the limit is 16 and neither group can
    // outgrow a node.
    while (counts[0] + counts[1] < kSplitCount && counts[0] < kLimit && counts[1] < kLimit) {
        // The entry with the strongest preference for one group goes next.
        std::int32_t chosen = -1;
        std::int32_t chosenGroup = 0;
        // Starting below zero lets an entry with no preference (0) be chosen, so every round
        // places one.
        double strongest = -1;
        for (std::int32_t i = 0; i < kSplitCount; ++i) {
            if (group[i] >= 0) continue;
            const double d0 = area(unite(covers[0], buffer[i].rect)) - coverAreas[0];
            const double d1 = area(unite(covers[1], buffer[i].rect)) - coverAreas[1];
            const double preference = d0 > d1 ? d0 - d1 : d1 - d0;
            if (preference > strongest) {
                strongest = preference;
                chosen = i;
                // Least growth, then the smaller rectangle, then fewer entries.
                if (d0 != d1)
                    chosenGroup = d1 < d0 ? 1 : 0;
                else if (coverAreas[0] != coverAreas[1])
                    chosenGroup = coverAreas[1] < coverAreas[0] ? 1 : 0;
                else
                    chosenGroup = counts[1] < counts[0] ? 1 : 0;
            }
        }
        assign(chosen, chosenGroup);
    }
    // Leftovers exist only if the limit stopped the loop early. With a minimum of 1, 16 + 1
    // already makes 17 and nothing is left; a larger minimum would bring this into use.
    if (counts[0] + counts[1] < kSplitCount) {
        const std::int32_t rest = counts[0] >= kLimit ? 1 : 0;
        for (std::int32_t i = 0; i < kSplitCount; ++i) {
            if (group[i] < 0) assign(i, rest);
        }
    }

    Node* other = take(node->level);
    node->count = 0;
    for (std::int32_t i = 0; i < kSplitCount; ++i) {
        Node* target = group[i] == 0 ? node : other;
        target->entries[target->count++] = buffer[i];
    }
    return other;
}

// The item is matched by pointer; rect merely steers the descent and need not equal the stored
// rectangle.
bool RTreeIndex::remove(const os::Rect& rect, Item item) {
    if (root_ == nullptr) return false;
    std::vector<Node*> orphans;
    if (!removeFrom(root_, rect, item, orphans)) return false;
    --size_;
    // A root left with one child hands over to it; an empty root goes.
    while (root_->level > 0 && root_->count == 1) {
        Node* old = root_;
        root_ = old->entries[0].child;
        recycle(old);
    }
    if (root_->count == 0) {
        recycle(root_);
        root_ = nullptr;
    }
    // What under-filled nodes held goes in again, leaf entry by leaf entry:
    // the tree may have lost the height their subtrees stood at.
    std::vector<Node*> pending = std::move(orphans);
    // With kMinEntries at 1 an orphan is a node without entries, so this loop just recycles it;
    // the re-insertion matters for a higher minimum.
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        for (std::int32_t i = 0; i < n->count; ++i) {
            if (n->level > 0)
                pending.push_back(n->entries[i].child);
            else if (!insertEntry(n->entries[i], 0))
                --size_;  // no node to be had: the entry is lost, and not counted
        }
        recycle(n);
    }
    return true;
}

bool RTreeIndex::removeFrom(Node* node, const os::Rect& rect, Item item, std::vector<Node*>& orphans) {
    if (node->level == 0) {
        for (std::int32_t i = 0; i < node->count; ++i) {
            if (node->entries[i].item == item && overlap(node->entries[i].rect, rect)) {
                // The last entry fills the gap, so the order within a node is not kept.
                node->entries[i] = node->entries[--node->count];
                return true;
            }
        }
        return false;
    }
    for (std::int32_t i = 0; i < node->count; ++i) {
        Entry& entry = node->entries[i];
        // Sibling rectangles may overlap, so a subtree without the item does not end the search;
        // the next candidate is tried.
        if (!overlap(entry.rect, rect) || !removeFrom(entry.child, rect, item, orphans)) continue;
        // Read before the slot is overwritten below, since entry would then refer to the entry
        // moved into it.
        Node* child = entry.child;
        if (child->count < kMinEntries) {
            node->entries[i] = node->entries[--node->count];
            orphans.push_back(child);
        } else {
            entry.rect = child->entries[0].rect;
            for (std::int32_t j = 1; j < child->count; ++j)
                entry.rect = unite(entry.rect, child->entries[j].rect);
        }
        return true;
    }
    return false;
}

// The visitor must not change this tree, as the walk holds references into its nodes.
std::int32_t RTreeIndex::search(const os::Rect& rect, const Visitor& visitor) const {
    std::int32_t hits = 0;
    if (root_ != nullptr) searchIn(*root_, rect, visitor, hits);
    return hits;
}

bool RTreeIndex::searchIn(const Node& node, const os::Rect& rect, const Visitor& visitor,
                          std::int32_t& hits) const {
    for (std::int32_t i = 0; i < node.count; ++i) {
        const Entry& entry = node.entries[i];
        if (!overlap(entry.rect, rect)) continue;
        if (node.level > 0) {
            // A false from the visitor is passed up through every level, so no sibling subtree is
            // visited after it.
            if (!searchIn(*entry.child, rect, visitor, hits)) return false;
        } else {
            ++hits;
            if (!visitor(entry.item, entry.rect)) return false;
        }
    }
    return true;
}

}  // namespace services::traffic
