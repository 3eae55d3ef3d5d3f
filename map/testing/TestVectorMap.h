// The least concrete vector map: the base's own behaviour with every
// operation of the map classes answering nothing, for the tests and the fuzz
// target of the base.  The table-30 answer follows the stored header word,
// as the map classes answer it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/route/RouteResult.h"
#include "map/formats/VectorMapBase.h"

namespace map::testing {

class TestVectorMap : public VectorMapBase {
public:
    explicit TestVectorMap(MapFileLocation& location) : VectorMapBase(location, 1) {}

    static Map* create(MapFileLocation& location) { return new TestVectorMap(location); }

    using VectorMapBase::mapStream;

    bool hasTable30Section() override { return table30Word() != 0 || table30Second() != 0; }
    bool decodeObjects(std::uint32_t, ObjectInfo&, const os::Point&, std::int32_t, std::uint32_t) override {
        return false;
    }
    void draw(MapRenderContextSeam&, std::int32_t) override {}
    std::unique_ptr<app::RouteObject> readRoutePart(os::InputStream&) override { return nullptr; }
    app::RouteResult& buildRoute(app::RouteResult& result, const app::RouteOptions*) override {
        return result;
    }
    std::int32_t matchRoads(const os::Point*, std::uint32_t, RoadMatch*) override { return 0; }
    std::int32_t snapToRoad(const os::Point&, std::int32_t, RoadMatch&) override { return 0; }
    std::int32_t findNearestRoad(const os::Point&, std::int32_t, RoadMatch&) override { return 0; }
    std::int32_t findRoadsNear(const os::Point&, std::int32_t, std::vector<RoadMatch*>&,
                               std::int32_t) override {
        return 0;
    }
    std::int32_t getElementIdBits() override { return 0; }
    std::int32_t countGraphElements(std::int32_t, std::int32_t) override { return 0; }
    void getElementPoint(std::int32_t, os::Point&) override {}
    std::int32_t describeEdge(std::int32_t, std::int32_t, EdgeInfo&, std::int32_t) override { return 0; }
    std::int32_t nextGraphElement(std::int32_t, std::int32_t&) override { return 0; }
    std::int32_t getGraphLevel() override { return 0; }
    bool loadElementParts(std::int32_t, RoadPoint*, std::uint32_t, std::int32_t) override { return false; }
    std::int32_t getElementValue(std::int32_t) override { return 0; }
    std::int32_t getEdgePair(std::int32_t, std::int32_t, std::uint8_t&, std::uint8_t&,
                             std::int32_t) override {
        return 0;
    }
    std::int32_t connectElements(std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    bool drawCoverage(MapRenderContextSeam&, std::uint32_t) override { return false; }
};

}  // namespace map::testing
