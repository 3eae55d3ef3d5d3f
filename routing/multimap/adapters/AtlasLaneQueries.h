// The lane search's questions answered by the atlas: the shape of a
// directed element in its driving direction from its map, and the junction
// records at its end node.  The road graphs the maps carry hold no lane
// counts or lane connections for their elements, so every junction reads
// as one without lane data and no lane gauge is shown; the shapes serve
// the search's approach to the junction all the same.
#pragma once

#include <cstdint>

#include "guidance/guide/LanesAhead.h"

namespace routing::multimap {

class AtlasRouting;

class AtlasLaneQueries final : public guidance::LaneAtlas {
public:
    // Over the routing of the road queries, which must outlive these.
    explicit AtlasLaneQueries(AtlasRouting& routing) : routing_(routing) {}

    // The element alone, with no lane count and no links.
    guidance::JunctionLanes readJunction(std::int32_t element) override;
    // False for -1, an element no map has, or a map that fails to read it.
    bool elementShape(std::int32_t element, os::Vector<os::Point>& out) override;

private:
    AtlasRouting& routing_;
};

}  // namespace routing::multimap
