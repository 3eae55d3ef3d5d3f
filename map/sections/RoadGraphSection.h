// The road graph section a routing map owns for its whole life: the cached
// section, with every edge and turn evaluated for the routing parameters
// last applied to the map.  A new request that changes the mask or the
// vehicle conditions drops the cached records whose values depend on it.
#pragma once

#include <cstdint>

#include "map/sections/CachedGraphSection.h"
#include "map/sections/RoutingProfileSection.h"

namespace map {

class RoadGraphSection final : public ProfileEvaluatingSection<CachedGraphSection> {
public:
    RoadGraphSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context)
        : ProfileEvaluatingSection<CachedGraphSection>(data, streams, context, false),
          capabilityMask_(data.header().optionalValue) {}

    // The request bits the map's graph serves.
    std::uint32_t capabilityMask() const { return capabilityMask_; }

    // Through readEdge, so the record is evaluated.
    const EdgeRecord& readEdgeVirtual(std::uint32_t edge, EdgeRecord& out,
                                      const EdgeLocation* hint) override {
        return MapGraphSection::readEdgeVirtual(edge, out, hint);
    }

private:
    std::uint32_t capabilityMask_;
};

}  // namespace map
