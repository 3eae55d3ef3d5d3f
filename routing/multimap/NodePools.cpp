/*
 * Records which component each map belongs to and tells whether two maps share one, and compiles
 * the pooled hash maps of the plain node layouts.
 */
#include "routing/multimap/NodePools.h"

namespace routing::multimap {

bool RoutingComponents::set(std::uint32_t map, std::uint32_t component) {
    return table_.insert(map, component) != nullptr;
}

// A map is connected to itself even when it has no component; otherwise a map without one is
// connected to nothing.
bool RoutingComponents::connected(std::uint32_t a, std::uint32_t b) const {
    if (a == b) return true;
    const std::uint32_t* ca = table_.find(a);
    const std::uint32_t* cb = table_.find(b);
    return ca != nullptr && cb != nullptr && *ca == *cb;
}

}  // namespace routing::multimap

namespace routing::multimap {

// The maps of the plain word layouts, compiled once here.
template class PooledHashMap<JunctionCandidateNode<>>;
template class PooledHashMap<OverviewTableNode<>>;
template class PooledHashMap<ElementEntryNode<>>;
template class PooledHashMap<LinkRecordNode<>>;
template class PooledHashMap<BufferRefNode<>>;
template class PooledHashMap<OverviewElementNode<>>;

}  // namespace routing::multimap
