// What the build over all maps' search graphs does besides the search
// itself and that a caller may want on its own: the listing through which
// the search seeds its sides, and leaving out the maps of the regions the
// request avoids.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "routing/multimap/globalsearch/SearchEdgeBuffer.h"
#include "routing/multimap/globalsearch/WorkLists.h"

namespace routing::multimap {

class AtlasRouteState;
class GlobalSearchGraph;

// Lists a seed's edges through the route builder's global adjacency, in a
// buffer of its own (the search's buffer is being filled meanwhile).
class GlobalAdjacencyListing final : public GlobalEdgeListing {
public:
    explicit GlobalAdjacencyListing(GlobalSearchGraph& graph) : buffer_(graph) {}

    std::uint32_t listEdges(GlobalSearchGraph& graph, std::uint32_t element, std::uint32_t side,
                            std::uint32_t flags, std::vector<SearchEdgeRef>& out) override;

private:
    SearchEdgeBuffer buffer_;
};

// Excludes from graph every routing map that lies in the file of a map
// description whose name occurs in avoided, except startMap and endMap.
// The atlas's routing maps lead its map list; their files are listed once,
// on the first name that matches.
void excludeAvoidedRegions(AtlasRouteState& atlas, GlobalSearchGraph& graph, const os::String& avoided,
                           std::int32_t startMap, std::int32_t endMap);

}  // namespace routing::multimap
