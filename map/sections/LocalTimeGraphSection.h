// A road graph section for routing over the atlas's routing graph: besides
// the map's road graph it holds the local time at which timed conditions
// are evaluated, the atlas's routing graph (not owned: the atlas keeps it
// until it releases it) and a copy of the starting routing profile, so that
// a section needs nothing of the request once it is set up.
#pragma once

#include "base/datetime/DateTime.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoutingProfile.h"

namespace map {

class TGraph;

class LocalTimeGraphSection : public MapGraphSection {
public:
    // routingGraph may be null: an atlas without a graph.
    LocalTimeGraphSection(RoadGraphData& data, GraphStreamSet& streams, MapSectionContext& context,
                          TGraph* routingGraph = nullptr);
    ~LocalTimeGraphSection() override;

    TGraph* routingGraph() const { return routingGraph_; }
    // Starts as default routing profile 0.
    const RoutingProfile& profile() const { return profile_; }
    RoutingProfile& profile() { return profile_; }
    // The cleared value until it is set.
    const os::DateTime& localTime() const { return localTime_; }
    void setLocalTime(const os::DateTime& when) { localTime_ = when; }

private:
    TGraph* routingGraph_;
    RoutingProfile profile_;
    os::DateTime localTime_;
};

}  // namespace map
