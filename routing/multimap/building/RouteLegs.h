// The records that carry a route between the stages of a multi-map build:
// the path a search found (global element ids), the legs it is cut into
// (one stretch inside one map each, with where it starts and ends and what
// it costs), the legs of an overview build (a map and two plan points), and
// the holders of the per-map routes the legs give before they are joined
// into one composite route.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteRecords.h"
#include "base/collections/List.h"
#include "base/memory/RefObject.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace guidance {
class Route;
}

namespace routing::multimap {

class RoutingMapOperations;

// A path from the start to the destination in travel order: per element
// its global id and its direction flag (0 when it is travelled along its
// own direction, 1 against it: the search's flag), the seed nodes' virtual
// edges at both ends.
using PathList = std::vector<PathStep>;

// One element of a leg: its direction flag (1 when it is travelled along
// its own direction, from its start node to its end node; 0 against it) and
// its id in the leg's map.
struct LegElement {
    std::uint8_t direction = 0;
    std::uint32_t elementId = 0;

    friend bool operator==(const LegElement& a, const LegElement& b) {
        return a.direction == b.direction && a.elementId == b.elementId;
    }
};
using LegElementList = os::List<LegElement>;

// The stretch of a path inside one map.
struct RouteLeg {
    RouteLeg() = default;
    // The copy rebuilds the element list in a list of its own.
    RouteLeg(const RouteLeg& other) = default;
    RouteLeg& operator=(const RouteLeg&) = delete;

    std::int32_t map = -1;
    LegElementList elements;
    // Where the leg begins and ends on its first and last element.
    EdgePosition start;
    // The map graph's records of the leg's first and last element.
    EdgeRecord startElement;
    EdgeRecord endElement;
    EdgePosition end;
    // The leg's edge costs and turn costs.
    std::int32_t cost = 0;
};
using RouteLegList = os::List<RouteLeg>;

// One leg of an overview build: the map that builds it between two plan
// points.
struct OverviewLeg {
    std::int32_t map = -1;
    // The map's routing operations; not owned.
    RoutingMapOperations* mapObject = nullptr;
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    // The junction member the leg ends at; -1 for the last leg.
    std::uint32_t member = app::RoutingGraph::kNoElement;
};
using OverviewLegList = os::List<OverviewLeg>;

// A counted holder of the route one map built for one leg, until the
// assembly joins it into a composite route.
class LegHolder : public os::RefObject {
public:
    explicit LegHolder(std::unique_ptr<guidance::Route> route);
    ~LegHolder() override;
    LegHolder(const LegHolder&) = delete;
    LegHolder& operator=(const LegHolder&) = delete;

    // Null once taken (or when none was given).
    guidance::Route* route() const { return route_.get(); }
    std::unique_ptr<guidance::Route> takeRoute();

private:
    std::unique_ptr<guidance::Route> route_;
};
using LegHolders = std::vector<os::RefPtr<LegHolder>>;
// The map number of each leg holder, at the same index.
using LegMaps = std::vector<std::int32_t>;

}  // namespace routing::multimap
