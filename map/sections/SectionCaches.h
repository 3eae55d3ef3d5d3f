// The caches of decoded road graph records that a cached graph section keeps
// (nodes, edges, names, texts, polylines, adjacency, details, links, turn
// costs), their bounds, and the order in which they give memory back when
// the memory-pressure registry asks for it.
//
// Record caches are bounded by a number of entries, array caches by the
// bytes of their arrays; both drop the least recently used entry first.
// Nothing here locks: the owning section serialises every call, lookups
// included, with the release.
#pragma once

#include <cstdint>

#include "base/collections/BudgetedBlockCache.h"
#include "base/collections/HashMap.h"
#include "base/geometry/Geometry.h"
#include "base/memory/LruCache.h"
#include "base/text/String.h"
#include "map/sections/DecodedGraphRecords.h"
#include "map/sections/GraphRecords.h"

namespace map {

// The caches by number; the number is the column of the size table.
enum SectionCacheNumber : std::int32_t {
    kNodeCache = 0,
    kEdgeCache = 1,
    kEdgeInfoCache = 2,
    kTextCache = 3,
    kPolylineCache = 4,
    kPolyline3DCache = 5,
    kOutgoingCache = 6,
    kDetailIdsCache = 7,
    kDetailsCache = 8,
    kLinkCache = 9,
    kTurnCostCache = 10,
    kDetailExtrasCache = 11,
};
inline constexpr std::int32_t kSectionCacheCount = 12;

// The bound of a cache under a cache profile (0: a device short of memory,
// 1: the usual one).  Other profiles and numbers outside 0-11 get 16.
std::uint32_t sectionCacheSize(std::int32_t profile, std::int32_t cache);

// An entry-bounded least-recently-used cache.  A bound of 0 stands for the
// initial index size.
template <class K, class V>
class SectionRecordCache : public os::LruCache<K, V> {
    using Base = os::LruCache<K, V>;

public:
    SectionRecordCache(std::uint32_t initialIndexSize, std::uint32_t bound)
        : Base(initialIndexSize, static_cast<std::int32_t>(bound > 0x7FFFFFFFu ? 0x7FFFFFFFu : bound)) {}

    // The stored value, now the most recently used; null when absent.
    const V* find(const K& key) { return Base::lookup(key); }
    // 0 frees nothing.  Any other amount drops every entry and gives the
    // nodes back, and shrinks the index when that freed less than asked.
    // Returns the bytes freed.
    std::uint32_t trim(std::uint32_t bytes) { return Base::release(bytes); }
};

// The three words of an edge's names and classes; the texts are looked up
// again on every hit, in the language of the moment.
struct CachedEdgeInfo {
    std::uint8_t attribute = 0;
    std::uint8_t classValue = 0;
    std::uint16_t packed = 0;
    std::int32_t nameB = -1;
    std::int32_t nameA = -1;
};

// A text with the id and language it was read under.
struct CachedText {
    std::int32_t id = -1;
    std::uint32_t language = 0;
    os::String text;
};

// The fixed part of an edge's details, with what a hit needs to answer like
// a fresh read: the position after the details, the second attribute and
// class values, and whether the class words were filled in.
struct CachedDetails {
    std::array<std::uint32_t, 4> classWords{};
    std::uint16_t packed = 0;
    std::uint8_t attribute = 0;
    std::uint8_t classValue = 0;
    std::int32_t nameB = -1;
    std::int32_t nameA = -1;
    std::uint32_t flags = 0;
    std::uint64_t end = 0;
    std::uint8_t secondAttribute = 0;
    std::uint8_t secondClassValue = 0;
    bool classWordsRead = false;
};

using NodeRecordCache = SectionRecordCache<std::uint32_t, NodeRecord>;
using EdgeRecordCache = SectionRecordCache<std::uint32_t, EdgeRecord>;
using EdgeInfoCache = SectionRecordCache<std::uint32_t, CachedEdgeInfo>;
// Keyed by (text id, language).
using TextCache = SectionRecordCache<os::PairKey, CachedText>;
using DetailsCache = SectionRecordCache<std::uint32_t, CachedDetails>;

using PointBlockCache = os::BudgetedBlockCache<os::Point>;
using Point3BlockCache = os::BudgetedBlockCache<os::Point3>;
using IdBlockCache = os::BudgetedBlockCache<std::uint32_t>;

static_assert(PointBlockCache::kElementSize == 8 && Point3BlockCache::kElementSize == 12);

// The twelve caches of one section, sized for a cache profile.
struct SectionCaches {
    explicit SectionCaches(std::int32_t profile);

    // Gives memory back, cheapest to rebuild first, and stops as soon as
    // bytes are freed: nodes (the decoded ones too), edge names and texts;
    // then polylines and adjacency; then, unless the owner is pinned, edges
    // (the decoded ones too) and turn costs.
    // The details caches are emptied whenever the walk gets that far; the
    // link cache is never touched.  Returns the bytes freed.
    std::uint32_t release(std::uint32_t bytes, bool pinned);

    NodeRecordCache nodes;         // node id
    EdgeRecordCache edges;         // edge id × 2 + raw mode
    EdgeInfoCache edgeInfos;       // edge id
    TextCache texts;               // (text id, language)
    PointBlockCache polylines;     // edge id
    Point3BlockCache polylines3D;  // edge id
    IdBlockCache outgoing;         // node id
    IdBlockCache detailIds;        // details position
    DetailsCache details;          // details position
    IdBlockCache links;            // directed edge
    Point3BlockCache turnCosts;    // turn table key × 512 + n × 2 + column flag
    IdBlockCache detailExtras;     // details position
    // Nodes and plain edges as the search reads them, by id; what does not
    // fit goes to nodes and edges.
    DecodedGraphRecords decoded;
};

}  // namespace map
