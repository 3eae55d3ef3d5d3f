/*
 * Answers the routing and road-graph calls of a map with fixed empty results. No method reads the
 * map's data or keeps state, so calls may come in any order.
 */
#include "map/formats/MapWithoutRoadGraph.h"

#include "app/route/RouteResult.h"

namespace map {

// The stream is left unread, so its position does not move.
std::unique_ptr<app::RouteObject> MapWithoutRoadGraph::readRoutePart(os::InputStream&) { return nullptr; }
// Hands back the caller's own object unchanged, so the reference lives only as long as that
// object.
app::RouteResult& MapWithoutRoadGraph::buildRoute(app::RouteResult& result, const app::RouteOptions*) {
    return result;
}
bool MapWithoutRoadGraph::hasRoutingGraph() { return false; }
std::int32_t MapWithoutRoadGraph::matchRoads(const os::Point*, std::uint32_t, RoadMatch*) { return 0; }
// The match is not written: after a 0 it still holds what the caller put there.
std::int32_t MapWithoutRoadGraph::snapToRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }
std::int32_t MapWithoutRoadGraph::findNearestRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }
std::int32_t MapWithoutRoadGraph::findRoadsNear(const os::Point&, std::int32_t, std::vector<RoadMatch*>&,
                                                std::int32_t) {
    return 0;
}
std::int32_t MapWithoutRoadGraph::getElementIdBits() { return 0; }
std::int32_t MapWithoutRoadGraph::countGraphElements(std::int32_t, std::int32_t) { return 0; }
// With no return value to signal failure, the point is set so that the caller never reads stale
// coordinates.
void MapWithoutRoadGraph::getElementPoint(std::int32_t, os::Point& out) { out = os::Point{0, 0}; }
std::int32_t MapWithoutRoadGraph::describeEdge(std::int32_t, std::int32_t, EdgeInfo&, std::int32_t) {
    return 0;
}
// Here 0 is not the empty answer; the reference argument keeps its value.
std::int32_t MapWithoutRoadGraph::nextGraphElement(std::int32_t, std::int32_t&) { return -1; }
std::int32_t MapWithoutRoadGraph::getGraphLevel() { return 31; }
bool MapWithoutRoadGraph::loadElementParts(std::int32_t, RoadPoint*, std::uint32_t, std::int32_t) {
    return false;
}
bool MapWithoutRoadGraph::elementHeaderFlag(std::int32_t) { return false; }
std::int32_t MapWithoutRoadGraph::getElementValue(std::int32_t) { return 0; }
std::int32_t MapWithoutRoadGraph::getEdgePair(std::int32_t, std::int32_t, std::uint8_t& out1,
                                              std::uint8_t& out2, std::int32_t) {
    out1 = 0;
    out2 = 0;
    return 0;
}
std::int32_t MapWithoutRoadGraph::connectElements(std::int32_t, std::int32_t, std::int32_t) { return 0; }

}  // namespace map
