/*
 * Runs the choice of maps and the end search against a fake atlas of one-road maps that share the
 * same bounds. Since coverage is then equal, precision, the road's distance and the map order
 * decide which map answers. The tests go from the choice between maps, through calls that find
 * nothing, to the change from local to global ids, including a node that belongs to a junction.
 */
#include "routing/multimap/building/RouteEndCandidates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteRecords.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/testing/FakeAtlas.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeAtlas;
using routing::testing::FakeAtlasDescription;
using routing::testing::FakeAtlasEdge;
using routing::testing::FakeAtlasMap;
using routing::testing::FakeJunction;

// A map with one road from (x0, y) to (x0 + 1000, y), its bounds a square
// around the origin region.
FakeAtlasMap endCandidateMap(std::int32_t x0, std::int32_t y, std::uint8_t precision) {
    FakeAtlasMap map;
    map.nodes = {os::Point{x0, y}, os::Point{x0 + 1000, y}};
    FakeAtlasEdge road;
    road.from = 0;
    road.to = 1;
    map.edges = {road};
    map.precision = precision;
    map.explicitBounds = true;
    // Each map holds the points around the origin however far its road lies from them, so coverage
    // and radius can be tested apart.
    map.bounds = os::Rect{-5000, -5000, 5000, 5000};
    return map;
}

app::RoutePlanPoint endCandidatePoint(std::int32_t x, std::int32_t y) {
    return app::RoutePlanPoint(os::Point{x, y});
}

TEST(RouteEndCandidates, TheFinestCoveringMapsAnswerAndOfEqualDistancesTheLaterOne) {
    struct Case {
        const char* name;
        std::vector<FakeAtlasMap> maps;
        std::int32_t expectedMap;
        // What endCandidateMaps must return, in atlas order; expectedMap is the one of these whose
        // answer is kept.
        std::vector<std::int32_t> asked;
    };
    // The point is (500, 0), level with the middle of each road, so the distance is the road's y:
    // in "nearer" 10 beats 40, and in "tie" 20 meets 20 and the >= comparison lets map 1 replace
    // map 0.
    const std::vector<Case> cases = {
        // The precision-26 map answers alone, though the 24 one is nearer.
        {"finer wins", {endCandidateMap(0, 0, 24), endCandidateMap(0, 50, 26)}, 1, {1}},
        {"finer wins listed first", {endCandidateMap(0, 50, 26), endCandidateMap(0, 0, 24)}, 0, {0}},
        // Equal precision: the nearer road, and on a tie the later map.
        {"nearer", {endCandidateMap(0, 10, 26), endCandidateMap(0, 40, 26)}, 0, {0, 1}},
        {"tie", {endCandidateMap(0, 20, 26), endCandidateMap(0, 20, 26)}, 1, {0, 1}},
        // 23 is no detailed routing map.
        {"coarse", {endCandidateMap(0, 0, 23), endCandidateMap(0, 90, 24)}, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAtlasDescription description;
        description.maps = c.maps;
        FakeAtlas atlas(description);
        AtlasRouting routing(atlas);
        const app::RoutePlanPoint point = endCandidatePoint(500, 0);
        EXPECT_EQ(endCandidateMaps(routing, point), c.asked);
        EndCandidates result;
        // The radius of 1000 exceeds the largest y used, 90, so it rejects no road here. A failed
        // assertion ends the whole test, leaving later cases unrun.
        ASSERT_EQ(routeEndCandidates(routing, point, true, 0, nullptr, result, 1000), 1);
        EXPECT_EQ(RoutingGraph::mapOfElementId(result.element), c.expectedMap);
        ASSERT_FALSE(result.candidates.empty());
        for (const EndCandidate& candidate : result.candidates)
            EXPECT_EQ(RoutingGraph::mapOfElementId(candidate.element), c.expectedMap);
    }
}

TEST(RouteEndCandidates, APointOutsideEveryMapOrBeyondTheRadiusFindsNothing) {
    FakeAtlasDescription description;
    description.maps = {endCandidateMap(0, 0, 26)};
    FakeAtlas atlas(description);
    AtlasRouting routing(atlas);
    EndCandidates result;
    // A marker to show that neither failed call writes to result.
    result.element = 77;
    // The radius of 100000 would reach the road, about 12000 away, so it is the missing coverage
    // that gives 0.
    EXPECT_EQ(routeEndCandidates(routing, endCandidatePoint(9000, 9000), true, 0, nullptr, result, 100000),
              0);
    EXPECT_TRUE(endCandidateMaps(routing, endCandidatePoint(9000, 9000)).empty());
    // Inside the coverage, but the road lies beyond the radius.
    EXPECT_EQ(routeEndCandidates(routing, endCandidatePoint(500, 3000), true, 0, nullptr, result, 100), 0);
    EXPECT_EQ(result.element, 77u);
}

TEST(RouteEndCandidates, IdsBecomeGlobalAndBorderNodesTheirJunctions) {
    FakeAtlasDescription description;
    description.maps = {endCandidateMap(0, 0, 26), endCandidateMap(0, 300, 26)};
    description.maps[1].borderNodes = {1};
    FakeJunction junction;
    // Node 1 of map 1 and node 1 of map 0 form one junction, so both must come out as
    // junctionId(0).
    junction.members = {RoutingGraph::makeElementId(1, 1), RoutingGraph::makeElementId(0, 1)};
    description.junctions = {junction};
    FakeAtlas atlas(description);
    AtlasRouting routing(atlas);

    EndCandidates result;
    // The point lies 10 from the road of map 1 and 290 from that of map 0, so map 1 wins.
    ASSERT_EQ(routeEndCandidates(routing, endCandidatePoint(200, 290), false, 0, nullptr, result, 1000), 1);
    EXPECT_EQ(result.element, RoutingGraph::makeElementId(1, 0));
    ASSERT_EQ(result.candidates.size(), 1u);
    const EndCandidate& c = result.candidates[0];
    EXPECT_EQ(c.element, RoutingGraph::makeElementId(1, 0));
    EXPECT_EQ(c.nodes[0], RoutingGraph::makeElementId(1, 0));
    EXPECT_EQ(c.nodes[1], RoutingGraph::junctionId(0));
    EXPECT_EQ(c.nodes[2], RoutingGraph::makeElementId(1, 0));

    // A plan point with its own element list is answered by the map of
    // those elements alone, with the ids made local for it.
    app::RoutePlanPoint onMap0 = endCandidatePoint(200, 290);
    ASSERT_TRUE(onMap0.elementIds.pushBack(static_cast<std::int32_t>(RoutingGraph::makeElementId(0, 0))));
    EXPECT_EQ(endCandidateMaps(routing, onMap0), (std::vector<std::int32_t>{0}));
    // Map 0 answers from 290 away although map 1 is nearer; result still holds map 1's answer and
    // must be replaced.
    ASSERT_EQ(routeEndCandidates(routing, onMap0, false, 0, nullptr, result, 1000), 1);
    EXPECT_EQ(result.element, RoutingGraph::makeElementId(0, 0));
    EXPECT_EQ(result.candidates[0].nodes[1], RoutingGraph::junctionId(0));
}

}  // namespace
}  // namespace routing::multimap
