// The queries of a spatial index, the node cache of forEachRecord and the
// memory release.  Every public operation holds the index's memory holder
// busy while it runs, so a release never frees what a query walks; only
// nextRecord reads on within the selected node without it (see there).
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/streams/Stream.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/SpatialIndex.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

// Smaller key first, then the lower level, then the lower first record index. A result of 0 means
// the same place in the queue order, which queuePopSmallest takes as a duplicate, so a field added
// here also changes what gets dropped.
int compareNodes(const SpatialIndexNode& a, const SpatialIndexNode& b) {
    if (a.key != b.key) return a.key < b.key ? -1 : 1;
    if (a.level != b.level) return a.level < b.level ? -1 : 1;
    if (a.first != b.first) return a.first < b.first ? -1 : 1;
    return 0;
}

}  // namespace

// ---- intrusive lists ----------------------------------------------------

void SpatialIndex::NodeList::pushFront(SpatialIndexNode* n) {
    n->prev = nullptr;
    n->next = head;
    if (head)
        head->prev = n;
    else
        tail = n;
    head = n;
    ++count;
}

void SpatialIndex::NodeList::pushBack(SpatialIndexNode* n) {
    n->next = nullptr;
    n->prev = tail;
    if (tail)
        tail->next = n;
    else
        head = n;
    tail = n;
    ++count;
}

// The node must be on this very list: at either end it is the list's own head or tail that is
// rewritten, and count drops in any case. The links are cleared so that the node can go straight
// onto another list.
void SpatialIndex::NodeList::unlink(SpatialIndexNode* n) {
    if (n->prev)
        n->prev->next = n->next;
    else
        head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        tail = n->prev;
    n->prev = n->next = nullptr;
    --count;
}

SpatialIndexNode* SpatialIndex::NodeList::popFront() {
    SpatialIndexNode* n = head;
    if (n) unlink(n);
    return n;
}

// Spare nodes are used before new ones are allocated. If making room fails, the node goes to the
// spare list, so it is not lost and a later call can try again.
SpatialIndexNode* SpatialIndex::takeNode() {
    SpatialIndexNode* n = spare_.popFront();
    if (!n) n = allocateNode();
    try {
        prepareNode(*n);
    } catch (...) {
        freeNode(n);
        throw;
    }
    return n;
}

// Called for new and recycled nodes alike; roomFor makes the second call cheap. It is set last, so
// a node whose preparation threw partway is prepared again next time.
void SpatialIndex::prepareNode(SpatialIndexNode& n) const {
    // Room for every group once: a recycled node then takes any place in
    // any query without asking the heap again.
    const std::uint32_t groups = groupCount_ + 1u;
    if (n.roomFor >= groups) return;
    auto room = [groups](os::BitSet& set) {
        // Capacity counts words of 64 bits: 101 groups need two words, as 1 * 64 is less than 101.
        // Growing to full size and back leaves the set's size as it was but keeps the storage.
        if (set.isNull() || set.capacity() * 64 < groups) {
            const std::uint32_t size = set.size();
            set.resize(groups);
            set.resize(size);
        }
    };
    for (SpatialIndexNode::Child& c : n.children) room(c.groups);
    room(n.groupSet);
    if (!n.groupList.reserve(groups)) throw std::bad_alloc();
    n.roomFor = groups;
}

// Frees nothing to the heap: the node waits in spare_ for takeNode, and destroyList is what really
// deletes it. The node must be off its former list by now, because pushFront overwrites its links.
void SpatialIndex::freeNode(SpatialIndexNode* n) { spare_.pushFront(n); }

void SpatialIndex::freeList(NodeList& list) {
    while (SpatialIndexNode* n = list.popFront()) freeNode(n);
}

// Unlike freeList this deletes the nodes. Cached nodes and the child entries they hang from point
// at each other, so both directions are cut first; otherwise a surviving parent or child would
// keep a pointer to deleted memory. The sum is kept in 64 bits and capped at 0xFFFFFFFF for the
// result.
std::uint32_t SpatialIndex::destroyList(NodeList& list) {
    std::uint64_t bytes = 0;
    while (SpatialIndexNode* n = list.popFront()) {
        if (n->owner) n->owner->cached = nullptr;
        for (SpatialIndexNode::Child& c : n->children)
            if (c.cached) c.cached->owner = nullptr;
        bytes += n->footprint();
        deleteNode(n);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
}

void SpatialIndex::clearQueue() {
    for (SpatialIndexNode* n : queue_) freeNode(n);
    queue_.resizeNoInit(0);
}

std::uint32_t SpatialIndex::destroyQueue() {
    std::uint64_t bytes = queue_.capacity() * sizeof(SpatialIndexNode*);
    for (SpatialIndexNode* n : queue_) {
        bytes += n->footprint();
        deleteNode(n);
    }
    queue_.clearAndFree();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu));
}

// The queue is a binary heap ordered by (key, level, first record index)
// and, among equal nodes, by the order they came in.
bool SpatialIndex::queuedBefore(const SpatialIndexNode* a, const SpatialIndexNode* b) {
    const int c = compareNodes(*a, *b);
    return c < 0 || (c == 0 && a->sequence < b->sequence);
}

// Takes over the node even when it fails: if the queue cannot grow, the node goes to the spare
// list before the throw, so the caller must not free it again.
void SpatialIndex::queueInsert(SpatialIndexNode* n) {
    n->sequence = queueSequence_++;
    if (!queue_.pushBack(n)) {
        freeNode(n);
        throw std::bad_alloc();
    }
    std::uint32_t at = queue_.size() - 1;
    while (at > 0) {
        // The parent of slot 5 is (5 - 1) / 2 = 2. Parents move down into the gap and the new node
        // is stored once, at the end.
        const std::uint32_t up = (at - 1) / 2;
        if (!queuedBefore(n, queue_[up])) break;
        queue_[at] = queue_[up];
        at = up;
    }
    queue_[at] = n;
}

// The queue must not be empty. The last node is taken off the end and sinks from the root until
// neither child comes before it. With a single node, top and last are the same and nothing is left
// to move.
SpatialIndexNode* SpatialIndex::queueTake() {
    SpatialIndexNode* top = queue_[0];
    SpatialIndexNode* last = queue_.back();
    queue_.resizeNoInit(queue_.size() - 1);
    const std::uint32_t size = queue_.size();
    if (size > 0) {
        std::uint32_t at = 0;
        for (;;) {
            std::uint32_t child = 2 * at + 1;
            if (child >= size) break;
            if (child + 1 < size && queuedBefore(queue_[child + 1], queue_[child])) ++child;
            if (!queuedBefore(queue_[child], last)) break;
            queue_[at] = queue_[child];
            at = child;
        }
        queue_[at] = last;
    }
    return top;
}

SpatialIndexNode* SpatialIndex::queuePopSmallest() {
    SpatialIndexNode* smallest = queueTake();
    // A node equal to one already queued is not queued again: the equal
    // ones that came in after it are dropped as it leaves.
    while (!queue_.isEmpty() && compareNodes(*queue_[0], *smallest) == 0) freeNode(queueTake());
    return smallest;
}

// ---- query helpers ------------------------------------------------------

bool SpatialIndex::nodePasses(const os::Rect& rect) const {
    if (mode_ == kNearest) return true;
    return context_ ? context_->isRectVisible(rect) : queryRect_.overlaps(rect);
}

std::int64_t SpatialIndex::nearestKey(const os::Rect& rect) const {
    // The point of the rectangle nearest to the query point, which is the query point itself when
    // it lies inside.
    const os::Point q = rect.clampPoint(point_);
    const std::int32_t c =
        os::fixedCos(static_cast<std::int32_t>((static_cast<std::int64_t>(point_.y) + q.y) / 2));
    return os::geom::squaredDistance(point_, q, static_cast<std::uint32_t>(c * c));
}

// With deepest_ at 13, level 15 becomes 13 and level 9 becomes 11. The lower bound is applied
// last, so the result is at least 11 even if deepest_ is smaller.
void SpatialIndex::setTargetLevel(int level) {
    int t = std::min(level, deepest_);
    targetLevel_ = t < 11 ? 11 : t;
}

// The key is a squared distance, so the radius is its root turned into metres: a key of 10000
// means 100 units.
void SpatialIndex::setRunningKey(std::int64_t key) {
    runningKey_ = key;
    radius_ = static_cast<float>(std::sqrt(static_cast<double>(key))) * os::geo::metresPerUnit;
}

void SpatialIndex::emptyWanted() {
    // Size 0 means no group filter; the storage stays for the next query.
    if (!wanted_.isNull()) wanted_.resize(0);
}

// Gives the nodes of the last query back for reuse. The range 0 to 0 counts as finished, so
// nodeDone is true until a node is selected.
void SpatialIndex::resetQuery() {
    freeList(pending_);
    freeList(delivered_);
    clearQueue();
    setRange(0, 0);
}

void SpatialIndex::startQuery() {
    resetQuery();
    loadTopCells();
    startBudget();
    for (SpatialIndexNode* cell : topCells_) {
        if (mode_ == kNearest) {
            // A top cell without a wanted group is left out before it costs a node. The low 14
            // bits of a list entry are the group number; the top two say something else and must
            // be masked off.
            bool holds = wanted_.size() == 0;
            for (std::uint32_t i = 0; !holds && i < cell->groupList.size(); ++i)
                holds = wanted_.test(cell->groupList[i] & 0x3FFF);
            if (!holds) continue;
            SpatialIndexNode* n = takeNode();
            n->assignFrom(*cell);
            n->key = nearestKey(n->rect);
            queueInsert(n);
        } else if (nodePasses(cell->rect)) {
            // The query works on a node of its own filled from the cell, so the cell stays in
            // topCells_ for the next query while this one is consumed and recycled.
            SpatialIndexNode* n = takeNode();
            n->assignFrom(*cell);
            pending_.pushBack(n);
        }
    }
}

void SpatialIndex::recordRange(std::uint32_t first, std::uint32_t count, std::uint64_t& begin,
                               std::uint64_t& end) const {
    // Counts come from neighbouring first indexes of the file: never let a
    // damaged one reach past the records area.
    const std::uint64_t total = recordCount();
    // With 30 records, first 28 and count 5 give 28 to 30. The sum is taken in 64 bits, so a huge
    // count cannot wrap round to a small end.
    begin = std::min<std::uint64_t>(first, total);
    end = std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + count, total);
    if (end < begin) end = begin;
}

// Makes nodes for the children that pass and puts them at the front of the list, so they are
// walked before what was already there, the last child first. A node's record count is not known
// when it is read, but only once the next child's first index is.
void SpatialIndex::expandChildren(const SpatialIndexNode& node, NodeList& list) {
    SpatialIndexNode* previous = nullptr;
    const bool groupsApply = (mode_ == kNearest && wanted_.size() != 0) || mode_ == kVisible;
    for (int k = 0; k < 4; ++k) {
        const SpatialIndexNode::Child& child = node.children[k];
        if (child.position <= 0) continue;
        bool passes = nodePasses(child.rect);
        SpatialIndexNode* made = nullptr;
        std::int64_t firstWanted = -1;
        if (passes && groupsApply) {
            made = takeNode();
            made->reset();
            for (std::uint32_t i = 0; i < node.groupList.size(); ++i) {
                // The child's bits are places in the parent's group list, not group numbers: with
                // a parent list of 4, 9, 12 and bits 0 and 2 set, the child gets 4 and 12.
                if (!child.groups.isNull() && i < child.groups.size() && child.groups.test(i)) {
                    const std::uint16_t g = node.groupList[i];
                    if (!made->groupList.pushBack(static_cast<std::uint16_t>(g & 0x3FFF))) {
                        freeNode(made);
                        throw std::bad_alloc();
                    }
                    if (firstWanted < 0 && wanted_.test(g & 0x3FFF)) firstWanted = i;
                }
            }
            // The child holds no wanted group and gets no node. It can be skipped outright only if
            // no sibling waits for its count; otherwise the code goes on below just to read the
            // child's first index.
            if (firstWanted < 0) {
                freeNode(made);
                made = nullptr;
                if (!previous) continue;
                passes = false;
            }
        }
        if (passes) {
            if (!made) {
                made = takeNode();
                made->reset();
            }
            made->level = static_cast<std::uint8_t>(node.level + 1);
            made->rect = child.rect;
            if (mode_ == kNearest) {
                made->key = nearestKey(child.rect);
            } else if (mode_ == kVisible) {
                // The group number rules the key, then come deeper levels and the child named by
                // the entry's top two bits. Group 5 at level 13 gives 5 * 64 - 13 + 31 = 338 for
                // that child and 339 for the others. The part after the group stays below 64, so
                // groups do not mix.
                const std::uint32_t g = node.groupList[static_cast<std::uint32_t>(firstWanted)];
                const std::int32_t key = static_cast<std::int32_t>(
                    (g & 0x3FFF) * 64 + (static_cast<std::uint32_t>(k) != (g >> 14) ? 1 : 0) - made->level +
                    31);
                made->key = key;
            }
            try {
                readNodeAt(child.position, *made);
            } catch (...) {
                freeNode(made);
                throw;
            }
            list.pushFront(made);
        }
        // Children's records lie one after another, so a child ends where the next begins. If a
        // parent has first 100 and count 50 and its children start at 100, 120 and 135, their
        // counts are 20, 15 and, by the last step after the loop, 15.
        if (previous) {
            const std::uint32_t first = made ? made->first : readFirstIndexAt(child.position);
            previous->count = first - previous->first;
        }
        previous = made;
    }
    if (previous) previous->count = node.first + node.count - previous->first;
}

void SpatialIndex::setRange(std::uint64_t begin, std::uint64_t end) {
    // Only with the mutex held: the one writer that may meet nextRecord's
    // reads is a release clearing an ended range, and a reader finds no
    // record there whichever of the two stores it sees.
    end_.store(end, std::memory_order_relaxed);
    current_.store(begin, std::memory_order_relaxed);
}

bool SpatialIndex::nodeDone() const {
    return current_.load(std::memory_order_relaxed) >= end_.load(std::memory_order_relaxed);
}

void SpatialIndex::selectNode(const SpatialIndexNode& node) {
    std::uint64_t begin, end;
    recordRange(node.first, node.count, begin, end);
    setRange(begin, end);
    // Below the target level of a visible query currentRect_ keeps the rectangle of the
    // target-level node that nextNodeLocked set on the way down.
    if (!(mode_ == kVisible && node.level > targetLevel_)) currentRect_ = node.rect;
    currentLevel_ = node.level;
    if (mode_ == kNearest) setRunningKey(node.key);
}

// The node is kept in delivered_ after its records are read, because queryRect can put it back
// into pending_ when it refines.
void SpatialIndex::deliver(SpatialIndexNode* n) {
    selectNode(*n);
    delivered_.pushBack(n);
}

// ---- starting queries ---------------------------------------------------

void SpatialIndex::queryRect(const os::Rect& rect, int level, const os::BitSet* filter) {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    if (!stream_) return;
    // The nodes at hand can serve the new query only if its rectangle lies within the old one,
    // since whatever lay outside the old one has already been dropped. Queries that leave
    // queryRect_ empty are never refined.
    const bool refine =
        mode_ == kRect && !queryRect_.isEmpty() && level >= targetLevel_ && queryRect_.containsRect(rect);
    if (refine) {
        queryRect_ = rect;
        filter_ = filter;
        for (SpatialIndexNode* n = pending_.head; n;) {
            SpatialIndexNode* next = n->next;
            if (!rect.overlaps(n->rect)) {
                pending_.unlink(n);
                freeNode(n);
            }
            n = next;
        }
        // Taking from the tail and pushing to the front keeps the order of delivery. These nodes
        // are pending again as a whole, so their records are read once more from the first.
        while (SpatialIndexNode* n = delivered_.tail) {
            delivered_.unlink(n);
            if (rect.overlaps(n->rect))
                pending_.pushFront(n);
            else
                freeNode(n);
        }
        clearQueue();
        setRange(0, 0);
        startBudget();
        return;
    }
    mode_ = kRect;
    queryRect_ = rect;
    filter_ = filter;
    context_ = nullptr;
    setTargetLevel(level);
    hitsRatio_ = 0;
    emptyWanted();
    startQuery();
}

void SpatialIndex::queryVisible(MapRenderContextSeam& context, int level, const os::BitSet* filter,
                                ObjectTypeSet* typeSet) {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    if (!stream_) return;
    // Without groups there is nothing to order by, so the query runs as a rectangle query in which
    // nodePasses asks the context instead of queryRect_.
    mode_ = hasGroups_ ? kVisible : kRect;
    queryRect_ = os::Rect();
    context_ = &context;
    setTargetLevel(level);
    filter_ = filter;
    emptyWanted();
    if (hasGroups_) {
        wanted_.resize(groupCount_ + 1u);
        wantedGroups(typeSet, wanted_);
    }
    startQuery();
}

void SpatialIndex::queryNearest(const os::Point& point, const os::BitSet* filter, ObjectTypeSet* typeSet) {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    if (!stream_) return;
    mode_ = kNearest;
    point_ = point;
    setRunningKey(0);
    context_ = nullptr;
    queryRect_ = os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    filter_ = filter;
    if (!filter) {
        hitsRatio_ = 1;
    } else {
        // Roughly how many records must be read for one that passes. A filter of 100 with 4 bits
        // set gives 25, so nextNodeLocked delivers nodes of up to 8 * 25 = 200 records. An empty
        // filter gives size + 1, which avoids dividing by zero.
        const std::uint32_t set = filter->count();
        hitsRatio_ = set ? filter->size() / set : filter->size() + 1;
    }
    emptyWanted();
    if (hasGroups_ && typeSet) {
        wanted_.resize(groupCount_ + 1u);
        wantedGroups(typeSet, wanted_);
    }
    startQuery();
}

// ---- consuming queries --------------------------------------------------

bool SpatialIndex::nextNode() {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    return nextNodeLocked();
}

// Must run under the holder's mutex, which nextNode and nextRecord take first. Each mode opens
// nodes until one is fit to deliver; a node that is opened is freed, a delivered one passes to
// delivered_.
bool SpatialIndex::nextNodeLocked() {
    if (!stream_) return false;
    if (mode_ == kRect) {
        while (SpatialIndexNode* n = pending_.popFront()) {
            if (n->level >= targetLevel_) {
                deliver(n);
                return true;
            }
            try {
                expandChildren(*n, pending_);
            } catch (...) {
                freeNode(n);
                throw;
            }
            freeNode(n);
        }
        return false;
    }
    if (mode_ == kVisible) {
        for (;;) {
            // The queue is emptied before the next pending node is opened, so one target-level
            // area is finished, in group order, before another begins.
            SpatialIndexNode* n = !queue_.isEmpty() ? queuePopSmallest() : pending_.popFront();
            if (!n) return false;
            // A node with a single group left needs no further splitting, as there is no order
            // among groups to find below it.
            if (n->level >= deepest_ || n->groupList.size() == 1) {
                deliver(n);
                return true;
            }
            if (n->level == targetLevel_) currentRect_ = n->rect;
            NodeList children;
            try {
                // Above the target level children go back to the plain list; from there on they go
                // through the queue to be sorted by key.
                expandChildren(*n, n->level < targetLevel_ ? pending_ : children);
            } catch (...) {
                freeList(children);
                freeNode(n);
                throw;
            }
            freeNode(n);
            while (SpatialIndexNode* c = children.popFront()) queueInsert(c);
        }
    }
    // A queue that was empty at the start returns here, so the step at the end is taken once, by
    // the call that drains it, and not again by later calls.
    if (queue_.isEmpty()) return false;
    while (!queue_.isEmpty()) {
        SpatialIndexNode* n = queuePopSmallest();
        if (n->key > runningKey_) setRunningKey(n->key);
        if (n->level >= deepest_ || n->count <= 8ull * hitsRatio_) {
            deliver(n);
            return true;
        }
        NodeList children;
        try {
            expandChildren(*n, children);
        } catch (...) {
            freeList(children);
            freeNode(n);
            throw;
        }
        freeNode(n);
        while (SpatialIndexNode* c = children.popFront()) queueInsert(c);
    }
    // Squared distances stop at the largest key, so a damaged index can
    // leave the running key there: the step stops there too.
    constexpr std::int64_t kLargestKey = std::numeric_limits<std::int64_t>::max();
    setRunningKey(runningKey_ > kLargestKey - kDryKeyStep ? kLargestKey : runningKey_ + kDryKeyStep);
    return false;
}

// Reads from at, where the bit reader must already stand, up to the first record that passes the
// filter. Ids past the filter's end do not pass. recordReaderAt_ follows every read, so nextRecord
// can tell whether it may go on without a new start.
bool SpatialIndex::readRun(std::uint32_t& id, std::uint64_t at, std::uint64_t end) {
    while (at < end) {
        id = recordBits_.read(recordIdWidth_);
        ++at;
        recordReaderAt_ = at;
        if (!filter_ || (id < filter_->size() && filter_->test(id))) {
            current_.store(at, std::memory_order_relaxed);
            return true;
        }
    }
    current_.store(at, std::memory_order_relaxed);
    return false;
}

bool SpatialIndex::nextRecord(std::uint32_t& id, bool stayInNode) {
    // The rest of the selected node's records, where the reader already
    // stands, are read without the holder's mutex, which cost more than the
    // record itself.  They touch nothing a release frees or writes: the
    // reader and its window belong to the index, the range is only changed
    // by this thread's calls, and a release clears it only once it has
    // ended, after the run's last store.
    const std::uint64_t at = current_.load(std::memory_order_relaxed);
    const std::uint64_t end = end_.load(std::memory_order_relaxed);
    const bool inRun = at < end && at == recordReaderAt_;
    if (inRun && readRun(id, at, end)) return true;
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    // A node that ran out within this call ends it as in the loop below.
    if (inRun && (stayInNode || (pending_.count == 0 && queue_.isEmpty()))) return false;
    if (!stream_) return false;
    for (;;) {
        // With stayInNode a visible query still moves on while its queue holds nodes: those belong
        // to the same target-level area, which counts as one node to the caller.
        if (nodeDone() && (!stayInNode || (mode_ == kVisible && !queue_.isEmpty()))) nextNodeLocked();
        const std::uint64_t from = current_.load(std::memory_order_relaxed);
        const std::uint64_t to = end_.load(std::memory_order_relaxed);
        if (from >= to) return false;
        // A new start is needed only if the reader stands elsewhere. The position is in bits: with
        // ids 5 bits wide, record 30 begins 150 bits after the start of the records.
        if (recordReaderAt_ != from)
            recordBits_.start(*recordsStream_, recordsPosition_ * 8ull + from * recordIdWidth_);
        if (readRun(id, from, to)) return true;
        if (stayInNode || (pending_.count == 0 && queue_.isEmpty())) return false;
    }
}

// Returns the number of records not yet read, before any filter: at 55 in a range of 40 to 100
// that is 45. In a visible query the queued nodes belong to the same area and go too, but they are
// not counted.
std::uint32_t SpatialIndex::skipNode() {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    const std::uint64_t at = current_.load(std::memory_order_relaxed);
    const std::uint64_t end = end_.load(std::memory_order_relaxed);
    const std::uint32_t skipped = static_cast<std::uint32_t>(end - at);
    current_.store(end, std::memory_order_relaxed);
    if (mode_ == kVisible) clearQueue();
    return skipped;
}

void SpatialIndex::finish() {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    resetQuery();
    // The nodes have just been given back, so the rectangle must be emptied as well, or queryRect
    // could refine a query that has nothing left to refine.
    queryRect_ = os::Rect();
}

bool SpatialIndex::isFinished() {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    return pending_.count == 0 && queue_.isEmpty() && nodeDone();
}

// ---- enumeration over the node cache ------------------------------------

SpatialIndexNode* SpatialIndex::cacheNode() {
    SpatialIndexNode* n;
    // Only idle nodes are reused, from the front, where the one released longest ago stands. Nodes
    // in use may still be on the stack or be the parent being expanded, so when none is idle the
    // cache grows past kCacheNodes.
    if (idle_.count + inUse_.count >= kCacheNodes && idle_.head) {
        n = idle_.popFront();
        n->cacheList = SpatialIndexNode::kNone;
        if (n->owner) n->owner->cached = nullptr;
        // Its cached children stay in the cache on their own: they must not
        // write into the child entries of whatever this node becomes.
        for (SpatialIndexNode::Child& c : n->children)
            if (c.cached) c.cached->owner = nullptr;
    } else {
        n = takeNode();
        n->cacheList = SpatialIndexNode::kNone;
    }
    prepareNode(*n);
    n->reset();
    n->cacheList = SpatialIndexNode::kInUse;
    inUse_.pushBack(n);
    return n;
}

void SpatialIndex::releaseCached(SpatialIndexNode* n) {
    if (n->cacheList != SpatialIndexNode::kInUse) return;  // a top cell
    inUse_.unlink(n);
    n->cacheList = SpatialIndexNode::kIdle;
    idle_.pushBack(n);
}

void SpatialIndex::readRecordIds(SpatialIndexNode& n) {
    // A cached node keeps its ids, so later walks read nothing here.
    if (n.idsRead) return;
    std::uint64_t begin, end;
    recordRange(n.first, n.count, begin, end);
    if (!n.recordIds.resizeNoInit(static_cast<std::uint32_t>(end - begin))) throw std::bad_alloc();
    if (end > begin) {
        recordBits_.start(*recordsStream_, recordsPosition_ * 8ull + begin * recordIdWidth_);
        for (std::uint32_t i = 0; i < n.recordIds.size(); ++i)
            n.recordIds[i] = recordBits_.read(recordIdWidth_);
        // The bit reader was moved away from nextRecord's position. No real index equals this
        // value, so the next run is forced to start afresh.
        recordReaderAt_ = ~0ull;
    }
    n.idsRead = true;
}

// Like expandChildren, but the nodes stay in the cache, tied to the child entry they came from. A
// node carries all its groups, not just those wanted now, because a later walk with another type
// set may find it.
void SpatialIndex::expandCached(SpatialIndexNode& node) {
    SpatialIndexNode* previous = nullptr;
    for (int k = 0; k < 4; ++k) {
        SpatialIndexNode::Child& child = node.children[k];
        if (child.position <= 0) continue;
        SpatialIndexNode* made = nullptr;
        if (child.rect.overlaps(queryRect_)) {
            SpatialIndexNode* taken = child.cached;
            if (!taken) {
                made = cacheNode();
                child.cached = made;
                made->owner = &child;
                try {
                    for (std::uint32_t i = 0; i < node.groupList.size(); ++i)
                        if (!child.groups.isNull() && i < child.groups.size() && child.groups.test(i) &&
                            !made->groupList.pushBack(node.groupList[i]))
                            throw std::bad_alloc();
                    if (hasGroups_) {
                        made->groupSet.clear();
                        made->groupSet.resize(groupCount_ + 1u);
                        for (std::uint32_t i = 0; i < made->groupList.size(); ++i)
                            made->groupSet.set(made->groupList[i] & 0x3FFF, true);
                    }
                    made->rect = child.rect;
                    made->level = static_cast<std::uint8_t>(node.level + 1);
                    readNodeAt(child.position, *made);
                } catch (...) {
                    // Never leave a half-read node where the next walk finds it.
                    child.cached = nullptr;
                    made->owner = nullptr;
                    throw;
                }
                taken = made;
            } else if (taken->cacheList == SpatialIndexNode::kIdle) {
                idle_.unlink(taken);
                taken->cacheList = SpatialIndexNode::kInUse;
                inUse_.pushBack(taken);
            } else {
                // Already on the way: a damaged tree reaches it twice.
                throwDamaged(u"spatial index");
            }
            if (!stack_.pushBack(taken)) throw std::bad_alloc();
        }
        if (previous) {
            const std::uint32_t first = made ? made->first : readFirstIndexAt(child.position);
            previous->count = first - previous->first;
        }
        previous = made;
    }
    if (previous) previous->count = node.first + node.count - previous->first;
}

// Returns the smallest squared distance from the rectangle to a top cell that passes the groups: 0
// if one touches it, all bits set if there is no stream or no cell passes.
std::uint64_t SpatialIndex::forEachRecord(const os::Rect& rect, int level, ObjectTypeSet* typeSet,
                                          os::BitSet& groupSetCache, const os::BitSet* filter,
                                          std::int32_t value, std::uint8_t flags, void* context,
                                          SearchCallback& callback) {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    std::uint64_t nearest = ~0ull;
    if (!stream_) return nearest;
    mode_ = kRect;
    queryRect_ = rect;
    context_ = nullptr;
    filter_ = filter;
    setTargetLevel(level);
    emptyWanted();
    resetQuery();

    const os::BitSet* groups = nullptr;
    if (typeSet && hasGroups_) {
        // Filled only while empty, so repeated calls can share the work. A caller must keep one
        // set for each typeSet, as a filled one is used as it is.
        if (groupSetCache.size() == 0) {
            groupSetCache.resize(groupCount_ + 1u);
            wantedGroups(typeSet, groupSetCache);
        }
        groups = &groupSetCache;
    }
    loadTopCells();
    // A walk that threw may have left node pointers here.
    stack_.resizeNoInit(0);
    for (SpatialIndexNode* cell : topCells_) {
        if (groups && !cell->groupSet.intersects(*groups)) continue;
        const std::uint64_t d = static_cast<std::uint64_t>(os::geom::rectSquaredDistance(rect, cell->rect));
        if (d == 0 && !stack_.pushBack(cell)) throw std::bad_alloc();
        nearest = std::min(nearest, d);
    }
    startBudget();
    std::uint64_t visits = readBudget_ + kCacheNodes;

    // Nodes taken off the stack go back to the idle list whatever happens.
    try {
        while (!stack_.isEmpty()) {
            SpatialIndexNode* node = stack_.back();
            stack_.resizeNoInit(stack_.size() - 1);
            // Bounds the walk even if a damaged tree keeps leading to further nodes.
            if (visits-- == 0) throwDamaged(u"spatial index");
            if (node->level >= level) {
                readRecordIds(*node);
                for (std::uint32_t i = 0; i < node->recordIds.size(); ++i) {
                    const std::uint32_t id = node->recordIds[i];
                    if (!filter || (id < filter->size() && filter->test(id)))
                        callback.onRecord(id, value, context, flags);
                }
            } else if (!groups || node->groupSet.intersects(*groups)) {
                expandCached(*node);
            }
            releaseCached(node);
        }
    } catch (...) {
        while (SpatialIndexNode* n = inUse_.popFront()) {
            n->cacheList = SpatialIndexNode::kIdle;
            idle_.pushBack(n);
        }
        throw;
    }
    return nearest;
}

// ---- memory -------------------------------------------------------------

std::uint64_t SpatialIndex::cacheBytes() const {
    std::uint64_t bytes = 0;
    for (const SpatialIndexNode* n = idle_.head; n; n = n->next) bytes += n->footprint();
    for (const SpatialIndexNode* n = inUse_.head; n; n = n->next) bytes += n->footprint();
    return bytes;
}

// Frees in steps, the least costly to lose first, and stops after the first step that reaches the
// amount. Even an amount of 0 clears the spare list.
std::uint32_t SpatialIndex::releaseMemory(std::uint32_t amount) {
    os::CacheWork work(*os::MemoryPressure::holderOf(holder_));
    std::uint64_t freed = 0;
    auto done = [&] { return freed >= amount; };
    auto result = [&] { return static_cast<std::uint32_t>(std::min<std::uint64_t>(freed, 0xFFFFFFFFu)); };

    freed += destroyList(spare_);
    if (done()) return result();
    const bool finished = pending_.count == 0 && queue_.isEmpty() && nodeDone();
    // A rectangle query does not use the queue, so it can go even in the middle of one; in the
    // other modes it holds nodes still to come.
    if (finished || mode_ == kRect) {
        freed += destroyQueue();
        if (done()) return result();
    }
    if (finished) {
        // Moves the pending and delivered nodes to the spare list, which is why that list is
        // destroyed a second time.
        resetQuery();
        queryRect_ = os::Rect();
        freed += destroyList(spare_);
        if (done()) return result();
    }
    // The cache goes before the top cells: cached nodes hang from their
    // child entries.
    freed += destroyList(idle_);
    for (SpatialIndexNode* n : topCells_) {
        freed += n->footprint();
        deleteNode(n);
    }
    topCells_.clearAndFree();
    return result();
}

}  // namespace map
