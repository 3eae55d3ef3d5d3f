// Decoded graph data of the maps, shared by every search of one route build.
//
// RoutingGraphCache is what a map's search graph sees: lookups and inserts
// of six record caches under (map number, local id), which the cache turns
// into one routing element id.  CachedRoutingGraph keeps them in block
// caches of fixed sizes and gives their memory back under memory pressure
// (the routing caches' class of os::MemoryPressure).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/collections/BudgetedBlockCache.h"
#include "base/memory/MemoryPressure.h"
#include "base/memory/RefObject.h"
#include "routing/multimap/mapgraphs/BlockCaches.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"

namespace routing::multimap {

class AtlasRouting;

// The counted record of the shared word lists: a copy of a list of words
// and two bytes that come with it.
class SharedWordList : public os::RefObject {
public:
    SharedWordList(const std::uint32_t* words, std::uint32_t count, std::uint8_t first, std::uint8_t second)
        : words_(words, words + count), first_(first), second_(second) {}

    const std::vector<std::uint32_t>& words() const { return words_; }
    std::uint8_t first() const { return first_; }
    std::uint8_t second() const { return second_; }

private:
    std::vector<std::uint32_t> words_;
    std::uint8_t first_;
    std::uint8_t second_;
};

// An array held by a cache: its first element and its length; null when
// absent.
template <class T>
struct CachedArray {
    const T* data = nullptr;
    std::uint32_t count = 0;
};

// Record pointers stay valid until the next insert into the same cache, the
// next clear, or a memory release.
class RoutingGraphCache {
public:
    virtual ~RoutingGraphCache() = default;

    // A: graph edge records.
    virtual const EdgeRecord* lookupEdgeRecord(std::int32_t map, std::uint32_t local) = 0;
    virtual const EdgeRecord* insertEdgeRecord(std::int32_t map, std::uint32_t local,
                                               const EdgeRecord& record) = 0;
    // B: class records.
    virtual const ClassRecord* lookupClassRecord(std::int32_t map, std::uint32_t local) = 0;
    virtual const ClassRecord* insertClassRecord(std::int32_t map, std::uint32_t local,
                                                 const ClassRecord& record) = 0;
    // C: node records.
    virtual const NodeRecord* lookupNodeRecord(std::int32_t map, std::uint32_t local) = 0;
    virtual const NodeRecord* insertNodeRecord(std::int32_t map, std::uint32_t local,
                                               const NodeRecord& record) = 0;
    // D: word arrays under a byte budget.
    virtual CachedArray<std::uint32_t> lookupWords(std::int32_t map, std::uint32_t local) = 0;
    virtual const std::uint32_t* insertWords(std::int32_t map, std::uint32_t local,
                                             const std::uint32_t* words, std::uint32_t count) = 0;
    // E: a node's adjacency items under a byte budget; null when even an
    // empty cache could not hold them.
    virtual CachedArray<AdjacencyItem> lookupItems(std::int32_t map, std::uint32_t local) = 0;
    virtual const AdjacencyItem* insertItems(std::int32_t map, std::uint32_t local,
                                             const AdjacencyItem* items, std::uint32_t count) = 0;
    // F: counted word lists; lookup gives null when absent.
    virtual SharedWordList* lookupShared(std::int32_t map, std::uint32_t local) = 0;
    virtual SharedWordList* insertShared(std::int32_t map, std::uint32_t local, const std::uint32_t* words,
                                         std::uint32_t count, std::uint8_t first, std::uint8_t second) = 0;
    // Empties A.
    virtual void clearEdgeRecords() = 0;

    // Beside A, B and C: copies of a map's records by local id, which a
    // cache may keep for small maps (of `count` edges, or nodes for node
    // records).  A search reads a record many times; a copy kept here is
    // found without the caches' key maps.  The flat reads give false, and
    // the keeps keep nothing, unless the cache does.
    virtual bool flatEdgeRecord(std::int32_t map, std::uint32_t local, EdgeRecord& out);
    virtual void keepFlatEdgeRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                    const EdgeRecord& record);
    virtual bool flatClassRecord(std::int32_t map, std::uint32_t local, ClassRecord& out);
    virtual void keepFlatClassRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                     const ClassRecord& record);
    virtual bool flatNodeRecord(std::int32_t map, std::uint32_t local, NodeRecord& out);
    virtual void keepFlatNodeRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                                    const NodeRecord& record);
    // The same beside E, for a node's adjacency items (count is the map's
    // node count); out holds the copy when there is one.
    virtual bool flatItems(std::int32_t map, std::uint32_t local, std::vector<AdjacencyItem>& out);
    virtual void keepFlatItems(std::int32_t map, std::uint32_t local, std::uint32_t count,
                               const AdjacencyItem* items, std::uint32_t itemCount);
    // The same beside D, for word arrays by id (count is the map's edge
    // count); out points into the copy while the reads are held and nothing
    // else is kept.
    virtual bool flatWords(std::int32_t map, std::uint32_t local, CachedArray<std::uint32_t>& out);
    virtual void keepFlatWords(std::int32_t map, std::uint32_t local, std::uint32_t count,
                               const std::uint32_t* words, std::uint32_t wordCount);

    // While a hold lasts the holder's thread reads and keeps without taking
    // the cache's lock on every record: a search holds the cache across one
    // node's listing, which reads a dozen records.  Holds nest; no memory
    // release runs on the cache meanwhile.
    virtual void holdReads() {}
    virtual void endReads() {}

protected:
    RoutingGraphCache() = default;
    RoutingGraphCache(const RoutingGraphCache&) = delete;
    RoutingGraphCache& operator=(const RoutingGraphCache&) = delete;
};

class CachedRoutingGraph final : public RoutingGraphCache {
public:
    // The routing caches' class bits in the memory-pressure registry.
    static constexpr std::int32_t kMemoryClass = 2;

    static constexpr std::int32_t kEdgeRecordLimit = 16384;
    static constexpr std::int32_t kClassRecordLimit = 32768;
    static constexpr std::int32_t kNodeRecordLimit = 8192;
    static constexpr std::uint32_t kWordBuckets = 8192;
    static constexpr std::uint32_t kWordBudget = 32768;
    static constexpr std::uint32_t kItemBuckets = 16384;
    static constexpr std::uint32_t kItemBudget = 262144;
    static constexpr std::int32_t kSharedLimit = 1024;

    using EdgeRecordCache = RecordBlockCache<EdgeRecord, 92>;
    using ClassRecordCache = RecordBlockCache<ClassRecord, 28>;
    using NodeRecordCache = RecordBlockCache<NodeRecord, 44>;
    using WordCache = os::BudgetedBlockCache<std::uint32_t>;
    using ItemCache = UnitArrayCache<AdjacencyItem>;
    using SharedCache = ReferenceCache<SharedWordList>;

    // Registers with the memory-pressure registry.  atlas may be null.
    explicit CachedRoutingGraph(AtlasRouting* atlas = nullptr);
    ~CachedRoutingGraph() override;

    AtlasRouting* atlas() const { return atlas_; }
    void setAtlas(AtlasRouting* atlas) { atlas_ = atlas; }

    const EdgeRecord* lookupEdgeRecord(std::int32_t map, std::uint32_t local) override;
    const EdgeRecord* insertEdgeRecord(std::int32_t map, std::uint32_t local,
                                       const EdgeRecord& record) override;
    const ClassRecord* lookupClassRecord(std::int32_t map, std::uint32_t local) override;
    const ClassRecord* insertClassRecord(std::int32_t map, std::uint32_t local,
                                         const ClassRecord& record) override;
    const NodeRecord* lookupNodeRecord(std::int32_t map, std::uint32_t local) override;
    const NodeRecord* insertNodeRecord(std::int32_t map, std::uint32_t local,
                                       const NodeRecord& record) override;
    CachedArray<std::uint32_t> lookupWords(std::int32_t map, std::uint32_t local) override;
    const std::uint32_t* insertWords(std::int32_t map, std::uint32_t local, const std::uint32_t* words,
                                     std::uint32_t count) override;
    CachedArray<AdjacencyItem> lookupItems(std::int32_t map, std::uint32_t local) override;
    const AdjacencyItem* insertItems(std::int32_t map, std::uint32_t local, const AdjacencyItem* items,
                                     std::uint32_t count) override;
    SharedWordList* lookupShared(std::int32_t map, std::uint32_t local) override;
    SharedWordList* insertShared(std::int32_t map, std::uint32_t local, const std::uint32_t* words,
                                 std::uint32_t count, std::uint8_t first, std::uint8_t second) override;
    void clearEdgeRecords() override;

    // Flat copies are kept for maps of at most kFlatLimit edges (nodes),
    // for at most kFlatMaps maps at once.  An insert into A, B, C or E
    // drops the copy of the same entry, clearEdgeRecords the edge copies,
    // and a memory release all of them first.  A copy that cannot be had
    // (out of memory) is not kept.
    static constexpr std::uint32_t kFlatLimit = 8192;
    static constexpr std::uint32_t kFlatMaps = 4;
    bool flatEdgeRecord(std::int32_t map, std::uint32_t local, EdgeRecord& out) override;
    void keepFlatEdgeRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                            const EdgeRecord& record) override;
    bool flatClassRecord(std::int32_t map, std::uint32_t local, ClassRecord& out) override;
    void keepFlatClassRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                             const ClassRecord& record) override;
    bool flatNodeRecord(std::int32_t map, std::uint32_t local, NodeRecord& out) override;
    void keepFlatNodeRecord(std::int32_t map, std::uint32_t local, std::uint32_t count,
                            const NodeRecord& record) override;
    // At most kFlatItemLimit items are kept for one map.
    static constexpr std::uint32_t kFlatItemLimit = 8 * kFlatLimit;
    bool flatItems(std::int32_t map, std::uint32_t local, std::vector<AdjacencyItem>& out) override;
    void keepFlatItems(std::int32_t map, std::uint32_t local, std::uint32_t count, const AdjacencyItem* items,
                       std::uint32_t itemCount) override;
    // At most kFlatWordLimit words are kept for one map.
    static constexpr std::uint32_t kFlatWordLimit = 8 * kFlatLimit;
    bool flatWords(std::int32_t map, std::uint32_t local, CachedArray<std::uint32_t>& out) override;
    void keepFlatWords(std::int32_t map, std::uint32_t local, std::uint32_t count, const std::uint32_t* words,
                       std::uint32_t wordCount) override;
    void holdReads() override;
    void endReads() override;
    // The bytes the flat copies take.
    std::size_t flatBytes();

    // What the registry asks for: the flat copies go, then every cache
    // gives back what it can, in the order A to F; returns the bytes freed.
    std::uint32_t release(std::uint32_t bytes);
    // Sum of the six caches' estimates and the flat copies' bytes.
    std::size_t memoryEstimate();

    // The registry's holder: a search that keeps record pointers across
    // calls holds it busy (os::CacheWork) so that no release runs meanwhile.
    os::CacheBase& memoryHolder() { return *holder_; }

    // For tests and statistics.
    EdgeRecordCache& edgeRecords() { return edgeRecords_; }
    ClassRecordCache& classRecords() { return classRecords_; }
    NodeRecordCache& nodeRecords() { return nodeRecords_; }
    WordCache& words() { return words_; }
    ItemCache& items() { return items_; }
    SharedCache& shared() { return shared_; }

private:
    // The holder's lock and busy count, unless this thread holds the reads.
    class Work {
    public:
        explicit Work(CachedRoutingGraph& graph);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        os::CacheBase* holder_;
    };

    bool heldHere() const { return holdOwner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // One kind of record of one map: the copies and which of them are kept.
    template <class Record>
    struct FlatArray {
        std::vector<Record> records;
        std::vector<std::uint8_t> kept;
        std::size_t bytes() const { return records.capacity() * sizeof(Record) + kept.capacity(); }
    };
    // A node's items in the map's item store; count kNoItems for none kept.
    struct ItemSpan {
        static constexpr std::uint32_t kNoItems = 0xFFFFFFFFu;
        std::uint32_t first = 0;
        std::uint32_t count = kNoItems;
    };
    struct FlatMap {
        std::int32_t map = -1;
        FlatArray<EdgeRecord> edges;
        FlatArray<ClassRecord> classes;
        FlatArray<NodeRecord> nodes;
        std::vector<ItemSpan> itemSpans;
        std::vector<AdjacencyItem> items;
        std::vector<ItemSpan> wordSpans;
        std::vector<std::uint32_t> words;
        std::size_t bytes() const {
            return edges.bytes() + classes.bytes() + nodes.bytes() + itemSpans.capacity() * sizeof(ItemSpan) +
                   items.capacity() * sizeof(AdjacencyItem) + wordSpans.capacity() * sizeof(ItemSpan) +
                   words.capacity() * sizeof(std::uint32_t);
        }
    };
    // The map read last first: a search reads one map for long runs.
    FlatMap* flatMapOf(std::int32_t map, bool make) {
        if (lastFlat_ < flat_.size() && flat_[lastFlat_].map == map) return &flat_[lastFlat_];
        return findFlatMap(map, make);
    }
    FlatMap* findFlatMap(std::int32_t map, bool make);
    template <class Record>
    bool readFlat(FlatArray<Record> FlatMap::*array, std::int32_t map, std::uint32_t local, Record& out);
    // A record cache takes in another record, or empties: no older copy
    // may answer for it.
    template <class Record>
    void dropFlat(FlatArray<Record> FlatMap::*array, std::int32_t map, std::uint32_t local);
    template <class Record>
    void keepFlat(FlatArray<Record> FlatMap::*array, std::int32_t map, std::uint32_t local,
                  std::uint32_t count, const Record& record);

    AtlasRouting* atlas_;
    // Declared in the order A to F: destroyed F first, A last.
    EdgeRecordCache edgeRecords_;
    ClassRecordCache classRecords_;
    NodeRecordCache nodeRecords_;
    WordCache words_;
    ItemCache items_;
    SharedCache shared_;
    std::vector<FlatMap> flat_;
    std::size_t lastFlat_ = 0;
    // The thread that holds the reads (none when nobody does) and how deep;
    // the depth is touched only by that thread, with the lock held.
    std::atomic<std::thread::id> holdOwner_{};
    std::uint32_t holdDepth_ = 0;
    os::MemoryPressure::Handle registration_ = nullptr;
    os::CacheBase* holder_ = nullptr;
};

// The cache key of (map, local): the routing element id.
std::uint32_t cacheKey(std::int32_t map, std::uint32_t local);

}  // namespace routing::multimap
