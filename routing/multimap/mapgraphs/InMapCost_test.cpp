#include "routing/multimap/mapgraphs/InMapCost.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;
using routing::testing::FakeRoadNode;

// Map units of one kilometre along the equator.
constexpr std::int32_t kInMapKm = 53583;

// X (0 km) <- B (1 km) <-> M (2 km): the road from B to X is one-way toward
// X, each road costs 1000.
FakeMapRoadGraph inMapLine() {
    FakeRoadGraphDescription d;
    for (const std::int32_t km : {0, 1, 2}) {
        FakeRoadNode node;
        node.point = os::Point{km * kInMapKm, 0};
        d.nodes.push_back(node);
    }
    FakeRoadEdge oneWay;
    oneWay.from = 1;
    oneWay.to = 0;
    oneWay.cost = 1000;
    oneWay.length = 1000;
    oneWay.against = false;
    FakeRoadEdge both;
    both.from = 1;
    both.to = 2;
    both.cost = 1000;
    both.length = 1000;
    d.edges = {oneWay, both};
    return FakeMapRoadGraph(d);
}

TEST(InMapCost, TheWayBetweenAnEndsPlaceAndANodeAsTheMapsOwnCostQueryAnswersIt) {
    FakeMapRoadGraph roads = inMapLine();
    const std::uint32_t oneWay = roads.edgeIndex(0);
    const os::Point x{0, 0};
    const os::Point b{kInMapKm, 0};
    const os::Point halfway{kInMapKm / 2, 0};
    const MapCostEntry forward{MapCostEntry::kForward, kNoElement, -1, 0};
    const MapCostEntry forwardWith250{MapCostEntry::kForward, kNoElement, -1, 250};
    const MapCostEntry backward{MapCostEntry::kBackward, kNoElement, -1, -1};
    const MapCostEntry toM{MapCostEntry::kNode, 2, 7, -1};
    struct Case {
        const char* what;
        MapCostEntry from;
        MapCostEntry to;
        MapEndPlace place;
        std::int32_t cost;
    };
    const Case cases[] = {
        // A point on B starts at B although its road may not be travelled
        // toward B.
        {"from B", forward, toM, {oneWay, b}, 1000},
        {"cost in added", forwardWith250, toM, {oneWay, b}, 1250},
        // Halfway along the one-way road only X can be reached, which
        // leads nowhere.
        {"halfway, forward", forward, toM, {oneWay, halfway}, -1},
        {"halfway, backward", backward, toM, {oneWay, halfway}, 1500},
        {"at X, backward", backward, toM, {oneWay, x}, 2000},
        {"not a node entry", forward, forward, {oneWay, b}, -1},
        {"not a search entry", toM, toM, {oneWay, b}, -1},
        {"no such node", forward, MapCostEntry{MapCostEntry::kNode, 3, -1, -1}, {oneWay, b}, -1},
        {"no place", forward, toM, {kNoElement, b}, -1},
    };
    for (const Case& c : cases) {
        const std::int32_t cost = inMapEntryCost(roads, 0, c.from, c.to, c.place, nullptr);
        if (c.cost < 0) {
            EXPECT_EQ(cost, -1) << c.what;
        } else {
            EXPECT_NEAR(cost, c.cost, 1) << c.what;
        }
    }
}

}  // namespace
}  // namespace routing::multimap
