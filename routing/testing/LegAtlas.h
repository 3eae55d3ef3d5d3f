// A small atlas of routing maps for the tests of legs and of the builds over
// several maps: each map is given once, as nodes and roads, and becomes both
// the fake atlas's map (adjacency, its own route operation, route parts) and
// the road graph its search graph reads, with the same element ids in both.
// Border nodes of different maps are joined by junctions.  Each road has a
// turn slot of its own at both its nodes; there are no turn tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"
#include "routing/testing/UnionGraphReference.h"

namespace routing::multimap {
class AtlasRouteState;
}

namespace routing::testing {

struct LegTestRoad {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t cost = 1;
    // Metres; 0: the cost.
    std::uint32_t length = 0;
    bool along = true;
    bool against = true;
};

struct LegTestMap {
    std::vector<os::Point> nodes;
    std::vector<LegTestRoad> roads;
    std::vector<std::uint32_t> borderNodes;
    os::String filePath;
    std::uint32_t priority = 1;
    // The view record's routing flag.
    bool routing = true;
    // How many alternatives the map's own route operation gives at most.
    std::uint32_t alternatives = 0;
};

// Two nodes of different maps that are one junction: {map, node} pairs.
struct LegTestJunction {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> members;
};

struct LegTestRow {
    std::vector<LegTestMap> maps;
    std::vector<LegTestJunction> junctions;
};

class LegTestAtlas {
public:
    LegTestAtlas(std::vector<LegTestMap> maps, std::vector<LegTestJunction> junctions,
                 std::vector<multimap::AtlasMapDescription> descriptions = {});
    // The maps of a union atlas (their turn tables and forbidden turns
    // included) under their own numbers; the numbers between are maps
    // without routing.
    explicit LegTestAtlas(const UnionAtlas& atlas);
    ~LegTestAtlas();
    LegTestAtlas(const LegTestAtlas&) = delete;
    LegTestAtlas& operator=(const LegTestAtlas&) = delete;

    FakeAtlas& fake() { return *fake_; }
    multimap::AtlasRouteState& state() { return *state_; }
    FakeMapRoadGraph& road(std::uint32_t map) { return *roads_[map]; }
    // The local / global id of road i of map.
    std::uint32_t localRoad(std::uint32_t map, std::uint32_t i) const { return roads_[map]->edgeIndex(i); }
    std::uint32_t road(std::uint32_t map, std::uint32_t i) const;
    std::uint32_t node(std::uint32_t map, std::uint32_t i) const;

    // A row of maps along y = 0: map k has nodes at x = (k * n + i) * spacing
    // for i in 0..n, roads i -> i + 1 with the costs given (both ways), and
    // its last node joined to the next map's first.
    static LegTestRow rowMaps(std::uint32_t maps, const std::vector<std::uint32_t>& costs,
                              std::int32_t spacing);
    static std::unique_ptr<LegTestAtlas> row(std::uint32_t maps, const std::vector<std::uint32_t>& costs,
                                             std::int32_t spacing);

private:
    std::vector<std::unique_ptr<FakeMapRoadGraph>> roads_;
    std::vector<std::unique_ptr<ForbiddingRoadGraph>> forbidding_;
    std::unique_ptr<FakeAtlas> fake_;
    std::unique_ptr<multimap::AtlasRouteState> state_;
};

}  // namespace routing::testing
