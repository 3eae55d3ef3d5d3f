/*
 * Keeps decoded edge, class and node records, word arrays, adjacency items and shared word lists
 * in six caches keyed by (map, local), with flat copies beside the first five for a few small
 * maps. A flat copy is indexed directly by local id, is filled only by a keep call, and is dropped
 * when the cache beside it takes an insert for the same entry, so an older copy cannot answer for
 * newer data. Lookups, inserts and flat calls run under a Work guard, which does nothing on a
 * thread that already holds the reads. A memory release takes the same mutex, frees the flat
 * copies first and then asks each cache in turn.
 */
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"

#include <algorithm>
#include <new>

#include "app/modules/RoutingGraph.h"

namespace routing::multimap {

// Map and local id are folded into one 32-bit key, so the six caches share a key scheme but not
// their entries: the same pair may be present in one cache and absent from another.
std::uint32_t cacheKey(std::int32_t map, std::uint32_t local) {
    return app::RoutingGraph::makeElementId(map, local);
}

// For the record caches and the shared lists one constant serves as both bucket count and entry
// limit. The word and item caches take a bucket count and a budget instead, so there the size of
// the arrays decides how many fit.
CachedRoutingGraph::CachedRoutingGraph(AtlasRouting* atlas)
    : atlas_(atlas),
      edgeRecords_(static_cast<std::uint32_t>(kEdgeRecordLimit), kEdgeRecordLimit),
      classRecords_(static_cast<std::uint32_t>(kClassRecordLimit), kClassRecordLimit),
      nodeRecords_(static_cast<std::uint32_t>(kNodeRecordLimit), kNodeRecordLimit),
      words_(kWordBuckets, kWordBudget),
      items_(kItemBuckets, kItemBudget),
      shared_(static_cast<std::uint32_t>(kSharedLimit), kSharedLimit) {
    registration_ = os::MemoryPressure::instance().add(this, &CachedRoutingGraph::release, kMemoryClass);
    // Work, the read holds, release and the estimates all lock this one holder's mutex, which is
    // what keeps them apart.
    holder_ = os::MemoryPressure::holderOf(registration_);
}

CachedRoutingGraph::~CachedRoutingGraph() {
    // First, so that no release reaches caches that are going away; the
    // registry waits for a release that is running.
    os::MemoryPressure::instance().remove(registration_);
}

// Whether to lock is decided once, here, and remembered as a null or set holder_, so the
// destructor undoes exactly what was done. The mutex is recursive and would not by itself keep out
// a release started on this same thread, for instance by an allocation; the busy count covers that
// case.
CachedRoutingGraph::Work::Work(CachedRoutingGraph& graph)
    : holder_(graph.heldHere() ? nullptr : graph.holder_) {
    if (holder_ == nullptr) return;
    holder_->mutex().lock();
    holder_->raiseBusy();
}

CachedRoutingGraph::Work::~Work() {
    if (holder_ == nullptr) return;
    // Reverse order of the constructor: the count is lowered while the mutex is still held.
    holder_->lowerBusy();
    holder_->mutex().unlock();
}

// Each call needs one endReads on the same thread. Two nested holds take the depth 0, 1, 2 and
// back 1, 0, with one lock at the start and one unlock at the end.
void CachedRoutingGraph::holdReads() {
    // A nested hold has the lock and the busy count already.
    if (heldHere()) {
        ++holdDepth_;
        return;
    }
    holder_->mutex().lock();
    holder_->raiseBusy();
    // The owner is stored only with the lock held. Relaxed order is enough because heldHere
    // compares with the calling thread's own id, which no other thread stores.
    if (holdDepth_++ == 0) holdOwner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CachedRoutingGraph::endReads() {
    if (--holdDepth_ != 0) return;
    // The owner is cleared before the unlock. Done afterwards, it could wipe out the id of a
    // thread that had just taken the hold.
    holdOwner_.store(std::thread::id(), std::memory_order_relaxed);
    holder_->lowerBusy();
    holder_->mutex().unlock();
}

const EdgeRecord* CachedRoutingGraph::lookupEdgeRecord(std::int32_t map, std::uint32_t local) {
    Work work(*this);
    // The guard ends with the return, so the pointer outlives the lock. A caller that goes on
    // using it needs a read hold or a busy holder around the call and the use.
    return edgeRecords_.lookup(cacheKey(map, local));
}

const EdgeRecord* CachedRoutingGraph::insertEdgeRecord(std::int32_t map, std::uint32_t local,
                                                       const EdgeRecord& record) {
    Work work(*this);
    // The flat copy goes before the insert, so even an insert that stores nothing leaves no older
    // copy behind. dropFlat opens a second Work inside this one, which works because the mutex is
    // recursive.
    dropFlat(&FlatMap::edges, map, local);
    return edgeRecords_.insert(cacheKey(map, local), record);
}

const ClassRecord* CachedRoutingGraph::lookupClassRecord(std::int32_t map, std::uint32_t local) {
    Work work(*this);
    return classRecords_.lookup(cacheKey(map, local));
}

const ClassRecord* CachedRoutingGraph::insertClassRecord(std::int32_t map, std::uint32_t local,
                                                         const ClassRecord& record) {
    Work work(*this);
    dropFlat(&FlatMap::classes, map, local);
    return classRecords_.insert(cacheKey(map, local), record);
}

const NodeRecord* CachedRoutingGraph::lookupNodeRecord(std::int32_t map, std::uint32_t local) {
    Work work(*this);
    return nodeRecords_.lookup(cacheKey(map, local));
}

const NodeRecord* CachedRoutingGraph::insertNodeRecord(std::int32_t map, std::uint32_t local,
                                                       const NodeRecord& record) {
    Work work(*this);
    dropFlat(&FlatMap::nodes, map, local);
    return nodeRecords_.insert(cacheKey(map, local), record);
}

CachedArray<std::uint32_t> CachedRoutingGraph::lookupWords(std::int32_t map, std::uint32_t local) {
    Work work(*this);
    const WordCache::Block* found = words_.lookup(cacheKey(map, local));
    // Absent gives null data and count 0. An entry may also have count 0, so the count alone does
    // not tell the two apart.
    if (found == nullptr) return {};
    return {found->block, found->count};
}

const std::uint32_t* CachedRoutingGraph::insertWords(std::int32_t map, std::uint32_t local,
                                                     const std::uint32_t* words, std::uint32_t count) {
    Work work(*this);
    // Only the span is reset. The old words stay in the flat store and go on counting against its
    // limit until a release frees the map's copies.
    if (FlatMap* flat = flatMapOf(map, false); flat != nullptr && local < flat->wordSpans.size())
        flat->wordSpans[local] = ItemSpan{};
    return words_.insert(cacheKey(map, local), words, count);
}

CachedArray<AdjacencyItem> CachedRoutingGraph::lookupItems(std::int32_t map, std::uint32_t local) {
    Work work(*this);
    const ItemCache::Block* found = items_.lookup(cacheKey(map, local));
    if (found == nullptr) return {};
    return {found->block, found->count};
}

const AdjacencyItem* CachedRoutingGraph::insertItems(std::int32_t map, std::uint32_t local,
                                                     const AdjacencyItem* items, std::uint32_t count) {
    Work work(*this);
    if (FlatMap* flat = flatMapOf(map, false); flat != nullptr && local < flat->itemSpans.size())
        flat->itemSpans[local] = ItemSpan{};
    return items_.insert(cacheKey(map, local), items, count);
}

SharedWordList* CachedRoutingGraph::lookupShared(std::int32_t map, std::uint32_t local) {
    Work work(*this);
    return shared_.lookupReference(cacheKey(map, local));
}

// The returned pointer carries no reference for the caller. Eviction, replacement or a release may
// end the list's life, so a caller that needs it longer must take its own reference.
SharedWordList* CachedRoutingGraph::insertShared(std::int32_t map, std::uint32_t local,
                                                 const std::uint32_t* words, std::uint32_t count,
                                                 std::uint8_t first, std::uint8_t second) {
    Work work(*this);
    // The cache holds the only reference once the creator's goes.
    os::RefPtr<SharedWordList> made =
        os::RefPtr<SharedWordList>::adopt(new SharedWordList(words, count, first, second));
    return shared_.insertReference(cacheKey(map, local), made.get());
}

// These defaults let a cache without flat copies serve the same callers. A read that gives false
// leaves its output untouched, so the result must be tested before the output is used.
bool RoutingGraphCache::flatEdgeRecord(std::int32_t, std::uint32_t, EdgeRecord&) { return false; }
void RoutingGraphCache::keepFlatEdgeRecord(std::int32_t, std::uint32_t, std::uint32_t, const EdgeRecord&) {}
bool RoutingGraphCache::flatClassRecord(std::int32_t, std::uint32_t, ClassRecord&) { return false; }
void RoutingGraphCache::keepFlatClassRecord(std::int32_t, std::uint32_t, std::uint32_t, const ClassRecord&) {}
bool RoutingGraphCache::flatNodeRecord(std::int32_t, std::uint32_t, NodeRecord&) { return false; }
void RoutingGraphCache::keepFlatNodeRecord(std::int32_t, std::uint32_t, std::uint32_t, const NodeRecord&) {}
bool RoutingGraphCache::flatItems(std::int32_t, std::uint32_t, std::vector<AdjacencyItem>&) { return false; }
void RoutingGraphCache::keepFlatItems(std::int32_t, std::uint32_t, std::uint32_t, const AdjacencyItem*,
                                      std::uint32_t) {}
bool RoutingGraphCache::flatWords(std::int32_t, std::uint32_t, CachedArray<std::uint32_t>&) { return false; }
void RoutingGraphCache::keepFlatWords(std::int32_t, std::uint32_t, std::uint32_t, const std::uint32_t*,
                                      std::uint32_t) {}

// A linear scan is enough for at most kFlatMaps entries. Once four maps are kept, a fifth gets
// null, and no single map is pushed out to make room; places open again only when a release
// empties the list. Adding a map may move the others, so a FlatMap pointer must not be kept across
// a call that can make one.
CachedRoutingGraph::FlatMap* CachedRoutingGraph::findFlatMap(std::int32_t map, bool make) {
    for (std::size_t i = 0; i < flat_.size(); ++i) {
        if (flat_[i].map != map) continue;
        lastFlat_ = i;
        return &flat_[i];
    }
    if (!make || flat_.size() >= kFlatMaps) return nullptr;
    flat_.emplace_back();
    flat_.back().map = map;
    lastFlat_ = flat_.size() - 1;
    return &flat_.back();
}

// One body serves edges, classes and nodes; the pointer to member picks the array.
template <class Record>
bool CachedRoutingGraph::readFlat(FlatArray<Record> FlatMap::*array, std::int32_t map, std::uint32_t local,
                                  Record& out) {
    Work work(*this);
    FlatMap* flat = flatMapOf(map, false);
    if (flat == nullptr) return false;
    const FlatArray<Record>& a = flat->*array;
    // The kept list guards the records: both get the same size and kept is filled last, so an
    // index within kept is also within records. A slot that is in range but was not kept holds
    // only a default record.
    if (local >= a.kept.size() || a.kept[local] == 0) return false;
    out = a.records[local];
    return true;
}

template <class Record>
void CachedRoutingGraph::keepFlat(FlatArray<Record> FlatMap::*array, std::int32_t map, std::uint32_t local,
                                  std::uint32_t count, const Record& record) {
    // Tested before locking, so large maps cost no lock. A count of 8192 is accepted and 8193
    // refused; a count of 0 refuses any local id.
    if (count > kFlatLimit || local >= count) return;
    Work work(*this);
    try {
        FlatMap* flat = flatMapOf(map, true);
        if (flat == nullptr) return;
        FlatArray<Record>& a = flat->*array;
        // Sized once, for the whole map: a copy never moves the others.
        if (a.kept.empty()) {
            a.records.resize(count);
            a.kept.assign(count, 0);
        }
        // The first keep fixes the size. If it came with count 100, a later call with count 200
        // and local 150 ends here and keeps nothing, rather than growing the arrays.
        if (local >= a.kept.size()) return;
        a.records[local] = record;
        a.kept[local] = 1;
    } catch (const std::bad_alloc&) {
        // An empty kept list keeps nothing, whatever the records hold.
    }
}

bool CachedRoutingGraph::flatItems(std::int32_t map, std::uint32_t local, std::vector<AdjacencyItem>& out) {
    // The copy is made with the graph busy: no release can drop the store
    // while out grows.
    Work work(*this);
    FlatMap* flat = flatMapOf(map, false);
    if (flat == nullptr || local >= flat->itemSpans.size()) return false;
    const ItemSpan span = flat->itemSpans[local];
    // A kept span of zero items passes this test and gives true with an empty list, which is a
    // different answer from nothing kept.
    if (span.count == ItemSpan::kNoItems) return false;
    const AdjacencyItem* first = flat->items.data() + span.first;
    out.assign(first, first + span.count);
    return true;
}

void CachedRoutingGraph::keepFlatItems(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                       const AdjacencyItem* items, std::uint32_t itemCount) {
    if (count > kFlatLimit || local >= count) return;
    Work work(*this);
    try {
        FlatMap* flat = flatMapOf(map, true);
        if (flat == nullptr) return;
        if (flat->itemSpans.empty()) flat->itemSpans.resize(count);
        // The store never grows past kFlatItemLimit, so the subtraction cannot wrap. With 65530 of
        // 65536 items used, 6 more fit and 7 are refused. The limit also keeps an item count from
        // ever equalling the kNoItems mark.
        if (local >= flat->itemSpans.size() || itemCount > kFlatItemLimit - flat->items.size()) return;
        // The span stores an offset rather than a pointer, so it stays right when the insert below
        // reallocates the store.
        const auto first = static_cast<std::uint32_t>(flat->items.size());
        flat->items.insert(flat->items.end(), items, items + itemCount);
        flat->itemSpans[local] = ItemSpan{first, itemCount};
    } catch (const std::bad_alloc&) {
        // The span is set only once its items are in.
    }
}

bool CachedRoutingGraph::flatWords(std::int32_t map, std::uint32_t local, CachedArray<std::uint32_t>& out) {
    Work work(*this);
    FlatMap* flat = flatMapOf(map, false);
    if (flat == nullptr || local >= flat->wordSpans.size()) return false;
    const ItemSpan span = flat->wordSpans[local];
    if (span.count == ItemSpan::kNoItems) return false;
    // Unlike flatItems this hands out a pointer into the store, not a copy. A later keep for the
    // same map may reallocate the words and leave it dangling.
    out = {flat->words.data() + span.first, span.count};
    return true;
}

void CachedRoutingGraph::keepFlatWords(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                       const std::uint32_t* words, std::uint32_t wordCount) {
    if (count > kFlatLimit || local >= count) return;
    Work work(*this);
    try {
        FlatMap* flat = flatMapOf(map, true);
        if (flat == nullptr) return;
        if (flat->wordSpans.empty()) flat->wordSpans.resize(count);
        if (local >= flat->wordSpans.size() || wordCount > kFlatWordLimit - flat->words.size()) return;
        const auto first = static_cast<std::uint32_t>(flat->words.size());
        flat->words.insert(flat->words.end(), words, words + wordCount);
        flat->wordSpans[local] = ItemSpan{first, wordCount};
    } catch (const std::bad_alloc&) {
        // The span is set only once its words are in.
    }
}

template <class Record>
void CachedRoutingGraph::dropFlat(FlatArray<Record> FlatMap::*array, std::int32_t map, std::uint32_t local) {
    Work work(*this);
    FlatMap* flat = flatMapOf(map, false);
    if (flat == nullptr) return;
    FlatArray<Record>& a = flat->*array;
    // Clearing the flag is enough: the stale record stays in its slot unread until the next keep
    // overwrites it.
    if (local < a.kept.size()) a.kept[local] = 0;
}

bool CachedRoutingGraph::flatEdgeRecord(std::int32_t map, std::uint32_t local, EdgeRecord& out) {
    return readFlat(&FlatMap::edges, map, local, out);
}

void CachedRoutingGraph::keepFlatEdgeRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                            const EdgeRecord& record) {
    keepFlat(&FlatMap::edges, map, local, count, record);
}

bool CachedRoutingGraph::flatClassRecord(std::int32_t map, std::uint32_t local, ClassRecord& out) {
    return readFlat(&FlatMap::classes, map, local, out);
}

void CachedRoutingGraph::keepFlatClassRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                             const ClassRecord& record) {
    keepFlat(&FlatMap::classes, map, local, count, record);
}

bool CachedRoutingGraph::flatNodeRecord(std::int32_t map, std::uint32_t local, NodeRecord& out) {
    return readFlat(&FlatMap::nodes, map, local, out);
}

void CachedRoutingGraph::keepFlatNodeRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                            const NodeRecord& record) {
    keepFlat(&FlatMap::nodes, map, local, count, record);
}

// Capacity is counted, not size, since that is the memory a release gives back. The lock is taken
// again when release or memoryEstimate calls this.
std::size_t CachedRoutingGraph::flatBytes() {
    os::MutexLock lock(holder_->mutex());
    std::size_t bytes = flat_.capacity() * sizeof(FlatMap);
    for (const FlatMap& flat : flat_) bytes += flat.bytes();
    return bytes;
}

void CachedRoutingGraph::clearEdgeRecords() {
    Work work(*this);
    // Fresh arrays free the memory and leave kept empty, so the next keep sizes them anew. Copies
    // of other kinds stay.
    for (FlatMap& flat : flat_) flat.edges = FlatArray<EdgeRecord>();
    edgeRecords_.clear();
}

// A direct call does not look at the busy count, so it must not be made while record or word
// pointers are still in use.
std::uint32_t CachedRoutingGraph::release(std::uint32_t bytes) {
    // The registry calls this with the holder's mutex held; a direct call
    // takes it here (the mutex is recursive).
    os::MutexLock lock(holder_->mutex());
    std::uint64_t freed = 0;
    if (bytes != 0) {
        freed += flatBytes();
        // The swap gives the memory back, where clear would keep the capacity. lastFlat_ may now
        // be past the end; flatMapOf checks it against the size before use.
        std::vector<FlatMap>().swap(flat_);
    }
    // Every cache is asked for the full amount, whatever the earlier ones freed, so the total can
    // exceed the request.
    freed += edgeRecords_.release(bytes);
    freed += classRecords_.release(bytes);
    freed += nodeRecords_.release(bytes);
    freed += words_.releaseMemory(bytes);
    freed += items_.release(bytes);
    freed += shared_.release(bytes);
    // Summed in 64 bits and capped, so a very large total reads as the 32-bit maximum instead of
    // wrapping to a small number.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(freed, 0xFFFFFFFFu));
}

std::size_t CachedRoutingGraph::memoryEstimate() {
    // One lock spans the whole sum, so no insert or release falls between its parts.
    os::MutexLock lock(holder_->mutex());
    return edgeRecords_.memoryEstimate() + classRecords_.memoryEstimate() + nodeRecords_.memoryEstimate() +
           words_.memoryUsage() + items_.memoryEstimate() + shared_.memoryEstimate() + flatBytes();
}

}  // namespace routing::multimap
