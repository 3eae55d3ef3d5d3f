#include "routing/multimap/mapgraphs/NodePools.h"

namespace routing::multimap {

// The maps of the plain word layouts, compiled once here.
template class PooledHashMap<JunctionCandidateNode<>>;
template class PooledHashMap<OverviewTableNode<>>;
template class PooledHashMap<ElementEntryNode<>>;
template class PooledHashMap<LinkRecordNode<>>;
template class PooledHashMap<BufferRefNode<>>;
template class PooledHashMap<OverviewElementNode<>>;

}  // namespace routing::multimap
