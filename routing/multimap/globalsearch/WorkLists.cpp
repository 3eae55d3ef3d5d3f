/*
 * Small helpers for the work lists of the search: they grow edge reference vectors with none()
 * entries, trim, sort and deduplicate lists, test path entries and initialise a pool block.
 */
#include "routing/multimap/globalsearch/WorkLists.h"

namespace routing::multimap {

GlobalEdgeListing::~GlobalEdgeListing() = default;

TGraphEdgeRef freshTGraphEdgeRef() { return TGraphEdgeRef::none(); }

bool resizeFresh(os::Vector<TGraphEdgeRef>& v, std::uint32_t n) {
    const std::uint32_t old = v.size();
    if (!v.resize(n)) return false;
    // Only slots past the old size are filled; existing entries stay, and shrinking skips the
    // loop.
    for (std::uint32_t i = old; i < n; ++i) v[i] = TGraphEdgeRef::none();
    return true;
}

bool pushFresh(os::Vector<TGraphEdgeRef>& v) { return v.pushBack(TGraphEdgeRef::none()); }

void removeLastEdge(os::Vector<SearchEdge>& edges) {
    if (!edges.isEmpty()) edges.resize(edges.size() - 1);
}

void sortPairs(os::Vector<WordPair>& pairs) { pairs.sort(); }

void uniquePairs(os::Vector<WordPair>& pairs) { pairs.unique(); }

bool isUsablePathEntry(const PathEntry& entry, std::uint32_t side) {
    if (entry.id == -1) return false;
    // An entry with order 5 and owner id 3 passes for either side; without such an owner only side
    // 0 accepts it.
    if (entry.owner != nullptr && entry.order > static_cast<std::uint32_t>(entry.owner->id)) return true;
    return side == 0;
}

void initInlinePool(InlinePoolBlock& block) {
    for (auto& e : block.entries) e[0] = e[1] = e[2] = e[3] = 0;
    // Points at this very block, so a bytewise copy would still refer to the first one.
    block.self = &block;
}

}  // namespace routing::multimap
