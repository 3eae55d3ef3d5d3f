// Routes on one routing map's own road graph: the start and target tied to
// the graph (the plan points' nodes, the road the vehicle is on, else the
// nearest road), one search, and the found paths turned into routes: the
// main route, or a route list with its alternatives, or the route that
// follows a reference path.  A target that lies nearer to the start than
// both are to the roads gives a straight route.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "routing/search/SeedNodes.h"

namespace app {
class JamSource;
class RouteObject;
class RouteOptions;
struct RoutePlanPoint;
}  // namespace app

namespace guidance {
class Route;
}

namespace map {
class RoadGraphSection;
}

namespace os {
class ProgressBase;
}

namespace routing {

// Turns a found path into a route.
class RouteMaker {
public:
    virtual ~RouteMaker() = default;
    // options: those the path was searched with; ends: the route's start
    // and target candidates and nodes as the search resolved them.  Null
    // when no route can be made of the path.
    virtual std::unique_ptr<guidance::Route> makeRoute(const app::RouteOptions& options,
                                                       const PositionRoute& ends,
                                                       const std::vector<PathItem>& path) = 0;
};

// The map's road elements near a position.
class RoadElementsNear {
public:
    virtual ~RoadElementsNear() = default;
    // Appends the elements with a point within radius metres of position.
    virtual void elementsNear(const os::Point& position, float radius, std::vector<std::uint32_t>& out) = 0;
};

class MapRouteCalculation {
public:
    // Progress through a calculation.
    static constexpr std::int32_t kStartTied = 5;
    static constexpr std::int32_t kStartFound = 10;
    static constexpr std::int32_t kSearchStart = 15;
    static constexpr std::int32_t kSearchEnd = 60;
    static constexpr std::int32_t kDone = 100;
    // The direction factor of travel against the road the vehicle is on.
    static constexpr std::uint16_t kAgainstCurrentRoad = 5000;
    // The nearest road is looked for within 1 km, then in rings twice as
    // wide up to 50 km.
    static constexpr float kFirstRadius = 1000.0f;
    static constexpr float kLastRadius = 50000.0f;

    // Nothing is owned; everything outlives the calculation.
    MapRouteCalculation(map::RoadGraphSection& section, const RoutingGraphParams& params,
                        RoadElementsNear& near, RouteMaker& maker);

    // Null when no route was found or the progress was cancelled; else a
    // guidance::Route or, with alternatives asked for, a RouteList.
    std::unique_ptr<app::RouteObject> buildRoute(const app::RoutePlanPoint& from,
                                                 const app::RoutePlanPoint& to,
                                                 const app::RouteOptions* options, app::JamSource* jams,
                                                 os::ProgressBase* progress);

    // The candidates of a graph node: its elements projected at its
    // position.
    static void addNodeCandidates(RouteSearcher& searcher, std::uint32_t node, bool leaving,
                                  std::vector<SeedCandidate>& out);
    // The element nearest to position among those near it; false when none
    // is within the last radius.
    bool findNearestElement(RouteSearcher& searcher, const os::Point& position, SeedCandidate& out);

private:
    map::RoadGraphSection& section_;
    const RoutingGraphParams& params_;
    RoadElementsNear& near_;
    RouteMaker& maker_;
};

}  // namespace routing
