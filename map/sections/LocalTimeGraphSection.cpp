#include "map/sections/LocalTimeGraphSection.h"

namespace map {

LocalTimeGraphSection::LocalTimeGraphSection(RoadGraphData& data, GraphStreamSet& streams,
                                             MapSectionContext& context, TGraph* routingGraph)
    : MapGraphSection(data, streams, context), routingGraph_(routingGraph) {
    // Default profile 0 is a profile of kind 0.
    profile_.initForKind(0);
}

LocalTimeGraphSection::~LocalTimeGraphSection() = default;

}  // namespace map
