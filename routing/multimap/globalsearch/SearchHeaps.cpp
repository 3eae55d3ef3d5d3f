// The heaps are templates over the records they order; the stores they are
// bound to are known here, so the instances the searches use are compiled
// once.
#include "routing/multimap/globalsearch/SearchHeaps.h"

namespace routing::multimap {

template class PagedNodeHeap<OverviewLabelStore>;
template class PagedNodeHeap<SearchLabelStore>;
template class PagedNodeHeap<ExplorerLabelStore>;
template class PagedNodeHeap<PathNodeStore>;

}  // namespace routing::multimap
