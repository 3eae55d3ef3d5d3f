// Where a route over several maps starts and ends on one map's road graph:
// the point of a plan point is projected onto the roads around it, looked
// for in a square that doubles until it holds a road, and the nearest
// positions (by distance grown by the seed cost model's penalties) become
// the seed positions.  The state also answers what seeding a search asks:
// the ids the map's search graph gives the positions' virtual edges and the
// cost of leaving a position toward either end of its element.
#pragma once

#include <cstdint>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

class CostModel;
class MapSearchGraph;

class SeedState final : public PathSearch {
public:
    // Half the side of the first square, and the largest half side.
    static constexpr float kFirstHalfSideMetres = 100.0f;
    static constexpr float kLastHalfSideMetres = 50000.0f;
    // Positions whose grown distance lies this far (map units) behind the
    // nearest one still count as equally near: a point on a node touches
    // every road of the node.
    static constexpr float kTieUnits = 1.0f;

    // The graph outlives the state.
    explicit SeedState(MapSearchGraph& graph);

    // The cost model that penalises and closes seed roads (not owned; may
    // be null), the plan point, and whether it is the route's start (only
    // the start pays for leaving against the vehicle's heading).
    void setModel(CostModel* model, const app::RoutePlanPoint& point, bool isStart);

    // Replaces positions with the nearest positions on the roads around the
    // plan point, nearest first, and elements with their element ids.
    // False when no usable road lies within the largest square.
    bool findPositions(std::vector<EdgePosition>& positions, std::vector<std::uint32_t>& elements);

    // The projection of point onto the element's polyline; false when the
    // element has no record or no points.  distance gets the map units from
    // the point to the projection (latitude-scaled).
    bool projectOnElement(std::uint32_t element, const os::Point& point, EdgePosition& out, float& distance);

    MapRoadGraph& seedGraph() override;
    // The search graph's edge count: the virtual edges of the next seed node
    // are numbered from there.
    std::uint32_t seedBaseId(const std::vector<EdgePosition>& positions) override;
    // The share of the element's cost for the part between the position and
    // the end that direction leads to (1: the end node), through the cost
    // model; -1 when closed or not passable.  The start travels from the
    // position toward that end, the destination from that end toward the
    // position.
    std::uint32_t leaveCost(const EdgePosition& position, std::uint32_t direction) override;

private:
    MapSearchGraph& graph_;
    CostModel* model_ = nullptr;
    app::RoutePlanPoint point_;
    bool isStart_ = true;
};

}  // namespace routing::multimap
