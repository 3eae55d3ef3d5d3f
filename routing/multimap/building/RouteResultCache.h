// The backward search trees of a few earlier builds over all maps.  When the
// destination stays and only the start moves (a recalculation while
// driving), a new search starts its backward side from a kept tree instead
// of from the destination alone.
//
// The cache is a memory holder of the routing caches' class: a release from
// any thread deletes entries from the oldest on, but never while a build
// holds the cache (its lock taken, its busy count raised).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/collections/BitSet.h"
#include "base/collections/PtrArray.h"
#include "base/memory/MemoryPressure.h"
#include "routing/multimap/globalsearch/SearchLabels.h"

namespace routing::multimap {

class BidirectionalSearch;
class GlobalSearchGraph;
struct RouteBuildRequest;

// One kept search: what it was made for and the labels of its backward tree.
class RouteResultCacheEntry {
public:
    // Map numbers 0 to 158.
    static constexpr std::uint32_t kMapBits = 159;

    RouteResultCacheEntry();
    ~RouteResultCacheEntry();
    RouteResultCacheEntry(const RouteResultCacheEntry&) = delete;
    RouteResultCacheEntry& operator=(const RouteResultCacheEntry&) = delete;

    // The n-th record counted back from the last one (0: the last); null
    // when n is out of range.
    const PathRecord* recordFromEnd(std::uint32_t n) const;
    // False when out of memory.
    bool appendRecord(const PathRecord& record);
    std::uint32_t recordCount() const { return records.count(); }
    std::uint32_t pageCount() const { return records.pageCount(); }

    app::RouteOptions options;
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    // The start map the entry was stored for.
    std::int32_t mapNumber = -1;
    // The maps the stored labels' elements lie in.
    os::BitSet maps = os::BitSet::create(kMapBits);
    PathRecordStore records;
    // The global graph's junction links: per link {key word 0, key word 1}
    // then {link id, 0}.
    std::vector<std::uint32_t> pairs;
};

class RouteResultCache {
public:
    static constexpr std::uint32_t kCapacity = 2;
    // What the release counts for every record page of a deleted entry.
    static constexpr std::uint32_t kPageBytes = 4080;

    // Empty, registered with the memory pressure.
    RouteResultCache();
    // destroyEntries.
    ~RouteResultCache();
    RouteResultCache(const RouteResultCache&) = delete;
    RouteResultCache& operator=(const RouteResultCache&) = delete;

    // The first entry whose options equal the request's but for the heading
    // (equalIgnoringHeading), whose destination has the request's x, y and
    // flags, and whose map set has the request's start map; null when none.
    // The caller holds the cache (os::CacheWork on holder()).
    RouteResultCacheEntry* find(const RouteBuildRequest& request);

    // Restores the search's backward side from a matching entry and loads
    // the entry's junction links into the graph.  False for a request inside
    // one map, without a matching entry, or out of memory.
    bool preload(const RouteBuildRequest& request, BidirectionalSearch& search, GlobalSearchGraph& graph);

    // Keeps the search's backward tree for later requests (defined with the
    // alternatives).  True when a new entry was made.
    bool store(const RouteBuildRequest& request, BidirectionalSearch& search, GlobalSearchGraph& graph);

    // The memory holder's release: deletes entries from the oldest on and
    // counts kPageBytes per record page of each, until the count reaches
    // bytes or nothing is left; returns the count.  Takes the cache's lock;
    // the registry leaves a busy cache alone.
    std::uint32_t releaseMemory(std::uint32_t bytes);
    // Withdraws the registration and deletes every entry.
    void destroyEntries();

    // Appends an entry, deleting the oldest at capacity; false (the entry
    // deleted) when out of memory.  The caller holds the cache.
    bool insert(std::unique_ptr<RouteResultCacheEntry> entry);
    std::uint32_t count() const { return entries_.count(); }
    RouteResultCacheEntry* entry(std::uint32_t i) const { return entries_[i]; }

    // The lock and busy count that guard the entries; null once destroyed.
    os::CacheBase* holder() const;

    // The graph's junction links as pairs of items (see the entry).
    static void exportPairs(GlobalSearchGraph& graph, std::vector<std::uint32_t>& out);
    // Replaces the graph's junction links by the pairs and sets its link
    // counter to their number.
    static void importPairs(const std::vector<std::uint32_t>& pairs, GlobalSearchGraph& graph);
    // The records of an entry stored for another start map, last first,
    // without those after which the stored path entered startMap.
    static void filterForStartMap(const RouteResultCacheEntry& entry, std::int32_t startMap,
                                  std::vector<PathRecord>& out);

private:
    os::PtrArray<RouteResultCacheEntry> entries_{true};
    os::MemoryPressure::Handle registration_ = nullptr;
};

}  // namespace routing::multimap
