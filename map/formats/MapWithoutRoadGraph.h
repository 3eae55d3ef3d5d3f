// The road graph answers of a map that carries no road network: no route,
// no roads to match or snap to, no graph elements (level 31, no next
// element, the point (0, 0), edge bytes 0).  The raster texture map and the
// test maps answer so; a vector map asks its header and graph instead.
#pragma once

#include <cstdint>
#include <vector>

#include "map/formats/Map.h"

namespace map {

class MapWithoutRoadGraph : public Map {
public:
    using Map::Map;

    std::unique_ptr<app::RouteObject> readRoutePart(os::InputStream& stream) override;
    // The result stays empty.
    app::RouteResult& buildRoute(app::RouteResult& result, const app::RouteOptions* options) override;
    bool hasRoutingGraph() override;
    std::int32_t matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) override;
    std::int32_t snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) override;
    std::int32_t findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) override;
    std::int32_t findRoadsNear(const os::Point& point, std::int32_t radius, std::vector<RoadMatch*>& out,
                               std::int32_t limit) override;
    std::int32_t getElementIdBits() override;
    std::int32_t countGraphElements(std::int32_t a, std::int32_t b) override;
    // (0, 0).
    void getElementPoint(std::int32_t localId, os::Point& out) override;
    std::int32_t describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                              std::int32_t value) override;
    // -1.
    std::int32_t nextGraphElement(std::int32_t element, std::int32_t& out) override;
    // 31.
    std::int32_t getGraphLevel() override;
    bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                          std::int32_t value) override;
    bool elementHeaderFlag(std::int32_t localId) override;
    std::int32_t getElementValue(std::int32_t localId) override;
    // Both bytes 0.
    std::int32_t getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1, std::uint8_t& out2,
                             std::int32_t value) override;
    std::int32_t connectElements(std::int32_t a, std::int32_t b, std::int32_t c) override;
};

}  // namespace map
