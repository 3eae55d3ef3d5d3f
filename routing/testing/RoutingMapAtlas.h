// A routing map's bytes as the route calculation service's atlas: the
// application's instance, and a new one opened for the worker as the
// program's atlas is, for tests that calculate routes on a written map.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "guidance/calc/RouteCalcService.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/testing/RoutingMaps.h"

namespace routing::testing {

class RoutingMapAtlas final : public guidance::RoutingAtlasAccess {
public:
    explicit RoutingMapAtlas(std::vector<std::uint8_t> bytes)
        : bytes_(std::move(bytes)), shown_(map::testing::openRoutingMap(bytes_, 0x13)) {}
    map::Map* applicationAtlas() override { return shown_.get(); }
    std::unique_ptr<map::Map> open(const map::MapFileLocation&, std::uint16_t) override {
        return map::testing::openRoutingMap(bytes_, 0x13);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<map::Map> shown_;
};

}  // namespace routing::testing
