// The lane search's questions answered by the atlas: the shape of a
// directed element in its driving direction from its map, and the junction
// records at its end node: the links the road queries find there, each
// kept with the lanes its map stores for the turn into it (the maps carry
// lanes at the turns of their roads, with the lane counts of both roads).
// An element none of whose turns carries lanes reads as one without lane
// data, and the search shows nothing there.
#pragma once

#include <cstdint>

#include "guidance/guide/LanesAhead.h"

namespace routing::multimap {

class AtlasRoadQueries;

class AtlasLaneQueries final : public guidance::LaneAtlas {
public:
    // Over the road queries, which must outlive these.
    explicit AtlasLaneQueries(AtlasRoadQueries& roads) : roads_(roads) {}

    // The element and the links its lanes lead into, with each link's turn
    // measured over 50 m of the linked road; an element with no lanes, or
    // whose shape or links cannot be read, gives the record with no lane
    // count and no links.
    guidance::JunctionLanes readJunction(std::int32_t element) override;
    // False for -1, an element no map has, or a map that fails to read it.
    bool elementShape(std::int32_t element, os::Vector<os::Point>& out) override;

private:
    AtlasRoadQueries& roads_;
};

}  // namespace routing::multimap
