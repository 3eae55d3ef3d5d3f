/*
 * Turns the backward side of a finished search into flat record lists and back again. preload
 * looks up an entry with find, reads its records from last to first so that each chain's root
 * precedes the labels that hang from it, seeds the search with them and then loads the junction
 * links. For a start in another map the chains are first cut by filterForStartMap. Entries lie
 * oldest first, and both insert and releaseMemory rely on that when they drop index 0. preload and
 * releaseMemory take the lock themselves, while find and insert expect a caller that holds the
 * cache.
 */
#include "routing/multimap/building/RouteResultCache.h"

#include <utility>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"

namespace routing::multimap {

RouteResultCacheEntry::RouteResultCacheEntry() = default;
RouteResultCacheEntry::~RouteResultCacheEntry() = default;

const PathRecord* RouteResultCacheEntry::recordFromEnd(std::uint32_t n) const {
    const std::uint32_t count = records.count();
    if (n >= count) return nullptr;
    // The check above also covers an empty store, so the unsigned subtraction cannot wrap. With
    // 205 records, n = 0 reads index 204 and n = 204 reads index 0.
    return &records[count - 1 - n];
}

bool RouteResultCacheEntry::appendRecord(const PathRecord& record) {
    if (!records.add()) return false;
    records[records.count() - 1] = record;
    return true;
}

RouteResultCache::RouteResultCache() {
    registration_ = os::MemoryPressure::instance().add(this, &RouteResultCache::releaseMemory,
                                                       CachedRoutingGraph::kMemoryClass);
}

RouteResultCache::~RouteResultCache() { destroyEntries(); }

os::CacheBase* RouteResultCache::holder() const {
    return registration_ != nullptr ? os::MemoryPressure::holderOf(registration_) : nullptr;
}

RouteResultCacheEntry* RouteResultCache::find(const RouteBuildRequest& request) {
    for (std::uint32_t i = 0; i < entries_.count(); ++i) {
        RouteResultCacheEntry* entry = entries_[i];
        if (!equalIgnoringHeading(entry->options, request.options)) continue;
        if (entry->to.x != request.to.x || entry->to.y != request.to.y || entry->to.flags != request.to.flags)
            continue;
        // The sign is tested before the cast, since -1 would become a huge unsigned number. Start
        // maps 0 to 158 can match; others must not reach the bit test.
        if (request.startMap < 0 ||
            static_cast<std::uint32_t>(request.startMap) >= RouteResultCacheEntry::kMapBits)
            continue;
        if (entry->maps.test(static_cast<std::uint32_t>(request.startMap)) == 0) continue;
        return entry;
    }
    return nullptr;
}

void RouteResultCache::filterForStartMap(const RouteResultCacheEntry& entry, std::int32_t startMap,
                                         std::vector<PathRecord>& out) {
    out.clear();
    // Tells whether the chain being read has already reached startMap. It belongs to one chain, so
    // each root resets it.
    bool inStartMap = false;
    for (std::uint32_t n = 0; n < entry.recordCount(); ++n) {
        const PathRecord& record = *entry.recordFromEnd(n);
        // Read backwards, a record with marker 0 opens a chain. It is kept even when it lies in
        // startMap itself.
        if (record.marker == 0) {
            inStartMap = false;
            out.push_back(record);
            continue;
        }
        // The flag is set before the push, so the record that enters startMap is dropped too. Read
        // as maps 2, 2, 3, 1 with startMap 3, a chain keeps its first two records.
        if (app::RoutingGraph::mapOfElementId(record.element) == startMap) inStartMap = true;
        if (!inStartMap) out.push_back(record);
    }
}

bool RouteResultCache::preload(const RouteBuildRequest& request, BidirectionalSearch& search,
                               GlobalSearchGraph& graph) {
    if (request.startMap == request.endMap) return false;
    os::CacheBase* guard = holder();
    if (guard == nullptr) return false;
    // Held until the return: entry points into the cache, and a release in between could delete it
    // while its records and pairs are being read.
    os::CacheWork work(*guard);
    RouteResultCacheEntry* entry = find(request);
    if (entry == nullptr) return false;

    std::vector<PathRecord> records;
    if (request.startMap == entry->mapNumber) {
        records.reserve(entry->recordCount());
        for (std::uint32_t n = 0; n < entry->recordCount(); ++n) records.push_back(*entry->recordFromEnd(n));
    } else {
        filterForStartMap(*entry, request.startMap, records);
    }
    // Seeding comes before the links, so a refused seed leaves the graph's junction links as they
    // were.
    if (!search.seedFromPath(BidirectionalSearch::kBackward, records.data(),
                             static_cast<std::uint32_t>(records.size())))
        return false;
    importPairs(entry->pairs, graph);
    return true;
}

std::uint32_t RouteResultCache::releaseMemory(std::uint32_t bytes) {
    os::CacheBase* guard = holder();
    if (guard != nullptr) guard->mutex().lock();
    std::uint32_t released = 0;
    // Whole entries go, so the count may overshoot: with entries of 3 and 1 pages, a request for 1
    // byte deletes the first and returns 12240. The pages are counted before removeAt, which
    // deletes the entry.
    while (released < bytes && entries_.count() > 0) {
        released += entries_[0]->pageCount() * kPageBytes;
        entries_.removeAt(0);
    }
    if (guard != nullptr) guard->mutex().unlock();
    return released;
}

void RouteResultCache::destroyEntries() {
    // The registration goes first, so that no release is sent to a cache being emptied. The null
    // check lets the destructor run this again after an explicit call.
    if (registration_ != nullptr) {
        os::MemoryPressure::instance().remove(registration_);
        registration_ = nullptr;
    }
    entries_.clear();
}

bool RouteResultCache::insert(std::unique_ptr<RouteResultCacheEntry> entry) {
    if (entries_.count() >= kCapacity) entries_.removeAt(0);
    // The array gets the bare pointer, and the unique_ptr lets go after the append has succeeded;
    // on failure it still owns the entry and deletes it.
    if (!entries_.append(entry.get())) return false;
    entry.release();
    return true;
}

void RouteResultCache::exportPairs(GlobalSearchGraph& graph, std::vector<std::uint32_t>& out) {
    auto& links = graph.junctionLinkIds();
    out.reserve(out.size() + 4 * links.count());
    os::HashMap<os::PairKey, std::uint32_t>::Iterator walk(links);
    while (const std::uint32_t* value = walk.next()) {
        out.push_back(walk.key().k0);
        out.push_back(walk.key().k1);
        out.push_back(*value);
        // The filler keeps four words a link, the stride importPairs steps by.
        out.push_back(0);
    }
}

void RouteResultCache::importPairs(const std::vector<std::uint32_t>& pairs, GlobalSearchGraph& graph) {
    auto& links = graph.junctionLinkIds();
    links.clear(false);
    // Rounds down to whole links, so an incomplete tail is ignored: 10 words give 8, that is two
    // links.
    const std::size_t whole = pairs.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        if (links.insert(os::PairKey{pairs[i], pairs[i + 1]}, pairs[i + 2]) == nullptr)
            throw std::bad_alloc();
    }
    // Two items a pair.
    graph.setJunctionLinkCount(static_cast<std::uint32_t>(whole / 4));
}

}  // namespace routing::multimap
