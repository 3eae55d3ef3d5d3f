// The small storage shapes the route building keeps its transient data in:
// linked work lists whose nodes come from a block pool and can be handed
// back under memory pressure, the fixed-layout records its vectors hold with
// the value a fresh element takes, and a few handles and helpers around them.
//
// Vectors themselves are os::Vector (growth: 16 when empty, else half the
// count more, at least one); the helpers below only add the fresh-element
// rule of each record kind and the handful of whole-vector operations the
// searches call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/collections/PtrArray.h"
#include "base/collections/SortWithContext.h"
#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "base/memory/StringPool.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

class GlobalSearchGraph;

// ---------------------------------------------------------------------------
// Work lists

// A doubly linked list with its own block pool of nodes.  Nodes that leave
// the live list wait on a recycled list and are reused first; a memory holder
// gives them back to the pool with releaseRecycled().  Values are plain
// records (they are not destroyed when a node is recycled).
template <class T>
class WorkList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "work list values are plain records");

public:
    struct Link {
        Link* next;
        Link* prev;
    };
    struct Node : Link {
        T value;
    };
    // The bytes one node takes, as releaseRecycled() counts them.
    static constexpr std::size_t kNodeSize = sizeof(Node);

private:
    // The pool lays its blocks out at 8-byte aligned chunk data, each
    // followed by a 4-byte link: a block size of 4 modulo 8 keeps every node
    // on an 8-byte boundary.
    static constexpr std::uint32_t kBlockSize =
        static_cast<std::uint32_t>((sizeof(Node) + 4 + 7) / 8 * 8 - 4);
    static_assert(alignof(Node) <= 8, "nodes need no more than 8-byte alignment");

public:
    WorkList() {
        selfLink(live_);
        selfLink(recycled_);
    }
    WorkList(const WorkList&) = delete;
    WorkList& operator=(const WorkList&) = delete;
    // Recycled nodes first, then the live ones, go back to the pool, which
    // then frees all its blocks.
    ~WorkList() {
        releaseRecycled();
        for (Link* p = live_.next; p != &live_;) {
            Link* next = p->next;
            pool_.free(p);
            p = next;
        }
        selfLink(live_);
        count_ = 0;
        pool_.freeChunks();
    }

    std::uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // Nodes handed out by the pool (live and recycled).
    std::uint32_t nodesHandedOut() const { return pool_.liveCount(); }
    std::uint32_t recycledCount() const { return recycledCount_; }
    // Blocks the pool holds.
    std::uint32_t poolBlocks() const { return pool_.chunkCount(); }

    // Positions are links; end() stands behind the last node.
    Link* end() { return &live_; }
    Node* first() { return live_.next == &live_ ? nullptr : static_cast<Node*>(live_.next); }
    Node* last() { return live_.prev == &live_ ? nullptr : static_cast<Node*>(live_.prev); }
    static Node* nodeAt(Link* p) { return static_cast<Node*>(p); }

    // A node holding value, linked before position (a recycled node when
    // there is one, else a new one from the pool).  When the pool cannot
    // grow the out-of-memory handling decides (std::bad_alloc on the routing
    // thread); the list is then unchanged.
    Node* insert(Link* position, const T& value) {
        Node* node;
        if (recycled_.next != &recycled_) {
            node = static_cast<Node*>(recycled_.next);
            unlink(node);
            --recycledCount_;
        } else {
            node = static_cast<Node*>(pool_.allocate(kBlockSize));
            if (!node) return nullptr;
        }
        node->value = value;
        linkBefore(node, position);
        ++count_;
        return node;
    }
    Node* pushFront(const T& value) { return insert(live_.next, value); }
    Node* pushBack(const T& value) { return insert(&live_, value); }

    // Moves a live node to the front (most recently used first).
    void moveToFront(Node* node) {
        if (live_.next == node) return;
        unlink(node);
        linkBefore(node, live_.next);
    }

    // Unlinks a live node into the recycled list.
    void remove(Node* node) {
        unlink(node);
        linkBefore(node, &recycled_);
        ++recycledCount_;
        --count_;
    }

    // Unlinks the nodes from first up to (not including) end into the
    // recycled list.
    void unlinkRange(Link* first, Link* end) {
        for (Link* p = first; p != end;) {
            Link* next = p->next;
            remove(static_cast<Node*>(p));
            p = next;
        }
    }

    // Every recycled node goes back to the pool, which frees the blocks left
    // without a live node; returns the bytes given back (node size times the
    // number of nodes).
    std::size_t releaseRecycled() {
        std::size_t nodes = 0;
        for (Link* p = recycled_.next; p != &recycled_;) {
            Link* next = p->next;
            pool_.free(p);
            p = next;
            ++nodes;
        }
        selfLink(recycled_);
        recycledCount_ = 0;
        // The pool returns an older block as soon as it empties but keeps its
        // newest one; with no node left in use that one is unused too.
        if (pool_.liveCount() == 0) pool_.freeChunks();
        return nodes * kNodeSize;
    }

private:
    static void selfLink(Link& head) { head.next = head.prev = &head; }
    static void unlink(Link* node) {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }
    static void linkBefore(Link* node, Link* position) {
        node->next = position;
        node->prev = position->prev;
        position->prev->next = node;
        position->prev = node;
    }

    std::uint32_t count_ = 0;
    std::uint32_t recycledCount_ = 0;
    Link live_;
    Link recycled_;
    os::BlockPool pool_;
};

// ---------------------------------------------------------------------------
// Records held in the searches' vectors, with the value a fresh element takes

struct WordPair {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const WordPair&) const = default;
    // By the first word, then the second, both unsigned.
    static int compare(const WordPair& a, const WordPair& b) {
        if (a.first != b.first) return a.first < b.first ? -1 : 1;
        if (a.second != b.second) return a.second < b.second ? -1 : 1;
        return 0;
    }
};

struct WordTriple {
    std::uint32_t words[3] = {0, 0, 0};
};

struct WordQuad {
    std::uint32_t words[4] = {0, 0, 0, 0};
    // The narrower reset some users apply: the first word, the first byte of
    // the second, the third word and the first byte of the fourth.
    void clearKeyFields() {
        words[0] = 0;
        words[1] &= ~0xFFu;
        words[2] = 0;
        words[3] &= ~0xFFu;
    }
};

struct TenWords {
    std::uint32_t words[10] = {};
};

// The overview build's table record: a fresh one has its twelfth word 1 (the
// first ten words and the low half of the eleventh 0).
struct TwelveWords {
    std::uint32_t words[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
};

// SearchEdge and SearchEdgeRef value-initialise to zero, which is their fresh
// form (not virtual, no map, passage and seed bits clear).  An overview
// reference is fresh with its record's flag word 1.
TGraphEdgeRef freshTGraphEdgeRef();

// Exactly n elements of room; false, unchanged, when out of memory.
template <class T>
bool reserveExact(os::Vector<T>& v, std::uint32_t n) {
    return v.reserve(n);
}

// Resizes; new elements are fresh (the default value of their record).
template <class T>
bool resizeFresh(os::Vector<T>& v, std::uint32_t n) {
    return v.resize(n);
}

// Appends a fresh element, or a copy; grows by the vector's rule.  False on
// allocation failure (nothing appended).
template <class T>
bool pushFresh(os::Vector<T>& v) {
    return v.pushBack(T());
}
template <class T>
bool pushCopy(os::Vector<T>& v, const T& value) {
    return v.pushBack(value);
}

// The vector of TGraphEdgeRef has its own fresh value (flag word 1).
bool resizeFresh(os::Vector<TGraphEdgeRef>& v, std::uint32_t n);
bool pushFresh(os::Vector<TGraphEdgeRef>& v);

// Drops the last descriptor; an empty vector is left as it is.
void removeLastEdge(os::Vector<SearchEdge>& edges);

// Ascending by the first word, then by the second (both unsigned).
void sortPairs(os::Vector<WordPair>& pairs);
// Keeps the first of every run of equal neighbours.
void uniquePairs(os::Vector<WordPair>& pairs);

// Orders two items of a pointer vector: negative, zero or positive.
template <class T>
class ItemComparator {
public:
    virtual ~ItemComparator() = default;
    virtual int compare(const T* a, const T* b) const = 0;
};

// Sorts the items of a pointer vector through the comparator (not stable).
// The comparator travels with the sort, so sorts on other threads or from
// inside a comparison keep their own.
template <class T>
void sortWithComparator(os::PtrArray<T>& items, const ItemComparator<T>& comparator) {
    if (items.count() < 2) return;
    os::sortWithContext(items.data(), items.count(), sizeof(T*), const_cast<ItemComparator<T>*>(&comparator),
                        [](void* c, const void* a, const void* b) {
                            return static_cast<const ItemComparator<T>*>(c)->compare(
                                *static_cast<T* const*>(a), *static_cast<T* const*>(b));
                        });
}

// ---------------------------------------------------------------------------
// The junction-graph lister

// An element's edges for one side of a search over the global graph, as the
// route builder lists them (junction members, map neighbours, the link
// toward a junction).
class GlobalEdgeListing {
public:
    virtual ~GlobalEdgeListing();
    // Replaces out with the edges; returns how many.
    virtual std::uint32_t listEdges(GlobalSearchGraph& graph, std::uint32_t element, std::uint32_t side,
                                    std::uint32_t flags, std::vector<SearchEdgeRef>& out) = 0;
};

// Made on the stack for one listing with the caller's graph.
class GlobalEdgeLister {
public:
    GlobalEdgeLister(GlobalEdgeListing& listing, GlobalSearchGraph& graph)
        : listing_(listing), graph_(graph) {}
    std::uint32_t run(std::uint32_t element, std::uint32_t side, std::vector<SearchEdgeRef>& out) {
        return listing_.listEdges(graph_, element, side, 0, out);
    }

private:
    GlobalEdgeListing& listing_;
    GlobalSearchGraph& graph_;
};

// ---------------------------------------------------------------------------
// Counted records and handles

// A value shared by several holders with a count of its own.
template <class T>
class CountedRecord final : public os::RefObject {
public:
    T value;
};

// Drops the holder's reference: the last one destroys the record (and what
// it holds); the holder is cleared.
template <class T>
void releaseCounted(os::RefPtr<CountedRecord<T>>& holder) {
    holder.release();
}

// A handle on a counted object.
template <class T>
class CountedHandle {
public:
    CountedHandle() = default;
    explicit CountedHandle(T* object) : ptr_(object) {}
    T* get() const { return ptr_.get(); }
    // Takes the source's object with one more reference; then the source
    // drops its own, so the object changes holder without ever reaching 0.
    void takeFrom(CountedHandle& source) {
        ptr_.copy(source.ptr_.get());
        source.ptr_.release();
    }

private:
    os::RefPtr<T> ptr_;
};

// A stored function with its user data.
struct Callback {
    using Function = std::int32_t (*)(void* userData, std::int32_t a, std::int32_t b);
    Function function = nullptr;
    void* userData = nullptr;
    // Calls the function with the user data and (a, b); 0 without a function.
    std::int32_t invoke(std::int32_t a, std::int32_t b) const {
        return function ? function(userData, a, b) : 0;
    }
};

// An entry of a search's path table (twelve words): its owner, its order
// word, and in the last word its id (-1 when the entry was withdrawn).
struct PathEntry {
    const PathEntry* owner = nullptr;
    std::uint32_t order = 0;
    std::uint32_t words[9] = {};
    std::int32_t id = -1;
};

// False for a withdrawn entry; otherwise true on side 0, or when it has an
// owner and its order word is above the owner's id (unsigned).
bool isUsablePathEntry(const PathEntry& entry, std::uint32_t side);

// A pool block kept inside its owner: 32 entries of four words and a pointer
// to the block itself.
struct InlinePoolBlock {
    std::uint32_t entries[32][4];
    InlinePoolBlock* self;
};
void initInlinePool(InlinePoolBlock& block);

}  // namespace routing::multimap
