// Keeping the backward tree of a finished search over several maps.  Only the
// chains that lead to the meetings with the largest plateaus are kept: they
// are the stretches that the best routes toward this destination run along,
// so a later search from a moved start is likely to meet them.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/MemoryPressure.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteResultCache.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"

namespace routing::multimap {

namespace {

// The meetings whose backward chains are kept.
constexpr std::size_t kStoredPlateaus = 100;
// What a stored record keeps of a label's marks: the two codes and the
// restriction bit (plateau groups and path marks belong to one search).
constexpr std::uint32_t kStoredMarks = 0x1FFu << SearchLabel::kEntryCodeShift;

struct StoredPlateau {
    std::uint32_t value;
    std::uint32_t candidate;
    std::uint32_t group;
};

// Smaller plateau first; of equal ones the later candidate first, so that
// the heap's top is the one an equal newcomer replaces and the earlier
// candidates of equal value are kept.
bool storedPlateauBefore(const StoredPlateau& a, const StoredPlateau& b) {
    if (a.value != b.value) return a.value < b.value;
    return a.candidate > b.candidate;
}

// The group a candidate's plateau value belongs to: the plateau group both
// its labels carry, else a group of its own (its number, index + 1, which
// is the group its own plateau walk gives).
std::uint32_t storedPlateauGroup(BidirectionalSearch& search, std::uint32_t c) {
    const Candidate& candidate = search.candidates()[c];
    constexpr std::uint32_t kGroupMask = 0xFFFFFu;
    const std::uint32_t f =
        search.side(BidirectionalSearch::kForward).record(candidate.forward)[SearchLabel::kMarks] &
        kGroupMask;
    const std::uint32_t b =
        search.side(BidirectionalSearch::kBackward).record(candidate.backward)[SearchLabel::kMarks] &
        kGroupMask;
    return f != 0 && f == b ? f : c + 1;
}

// The candidates with the largest plateau values, one per group, smallest
// value first.
std::vector<StoredPlateau> largestPlateaus(BidirectionalSearch& search) {
    // A min-heap: its front is the smallest value held.
    const auto later = [](const StoredPlateau& a, const StoredPlateau& b) {
        return storedPlateauBefore(b, a);
    };
    std::vector<StoredPlateau> held;
    held.reserve(kStoredPlateaus);
    std::unordered_set<std::uint32_t> groups;
    const std::uint32_t n = search.candidates().count();
    for (std::uint32_t c = 0; c < n; ++c) {
        const std::uint32_t value = search.plateau(c);
        const std::uint32_t group = storedPlateauGroup(search, c);
        if (groups.count(group) != 0) continue;
        if (held.size() == kStoredPlateaus) {
            if (value < held.front().value) continue;
            std::pop_heap(held.begin(), held.end(), later);
            groups.erase(held.back().group);
            held.pop_back();
        }
        held.push_back(StoredPlateau{value, c, group});
        std::push_heap(held.begin(), held.end(), later);
        groups.insert(group);
    }
    std::sort(held.begin(), held.end(), storedPlateauBefore);
    return held;
}

// Appends the backward chain of label, the label first and the root last;
// the root's record has marker 0, which closes the chain.  False when out
// of memory.
bool storeBackwardChain(RouteResultCacheEntry& entry, const SearchLabelQueue& side, std::uint32_t label) {
    for (std::uint32_t guard = side.count(); label != 0 && guard > 0; --guard) {
        const std::uint32_t* r = side.record(label);
        const std::uint32_t parent = r[SearchLabel::kParent];
        const PathRecord record{r[SearchLabel::kElement], parent, r[SearchLabel::kMarks] & kStoredMarks,
                                r[SearchLabel::kTarget], r[SearchLabel::kCost]};
        if (!entry.appendRecord(record)) return false;
        const std::int32_t map = app::RoutingGraph::mapOfElementId(record.element);
        if (map >= 0 && static_cast<std::uint32_t>(map) < RouteResultCacheEntry::kMapBits &&
            !entry.maps.isNull())
            entry.maps.set(static_cast<std::uint32_t>(map), true);
        label = parent;
    }
    return true;
}

}  // namespace

bool RouteResultCache::store(const RouteBuildRequest& request, BidirectionalSearch& search,
                             GlobalSearchGraph& graph) {
    // A search inside one map is repeated cheaply; and a search that found
    // nothing has no tree worth keeping.
    if (request.startMap == request.endMap) return false;
    if (search.bestCost() == BidirectionalSearch::kNoCost || search.candidates().count() == 0) return false;
    os::CacheBase* guard = holder();
    if (guard == nullptr) return false;
    const os::CacheWork work(*guard);
    if (find(request) != nullptr) return false;

    auto entry = std::make_unique<RouteResultCacheEntry>();
    if (entry->maps.isNull()) return false;
    entry->options = request.options;
    entry->mapNumber = request.startMap;
    entry->from = request.from;
    entry->to = request.to;
    exportPairs(graph, entry->pairs);

    const SearchLabelQueue& backward = search.side(BidirectionalSearch::kBackward);
    for (const StoredPlateau& chosen : largestPlateaus(search)) {
        // Out of memory: no entry rather than one whose last chain lacks its
        // root.
        if (!storeBackwardChain(*entry, backward, search.candidates()[chosen.candidate].backward))
            return false;
    }
    return insert(std::move(entry));
}

}  // namespace routing::multimap
