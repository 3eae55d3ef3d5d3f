// Paths of the search over all maps cut into per-map legs, on a row of two
// small maps joined at one junction: where the legs are cut, which seed
// positions they hold, what they list and what they cost, and the paths
// that cannot be cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/building/SearchGraphSet.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/testing/LegAtlas.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeAtlas;
using routing::testing::LegTestAtlas;

// Two maps of two roads each along y = 0, 1000 units a node: map 0 nodes at
// x = 0, 1000, 2000 with roads of cost 100 and 200; map 1 nodes at 2000,
// 3000, 4000, the same costs.  Node 2 of map 0 and node 0 of map 1 are
// junction 0.
std::unique_ptr<LegTestAtlas> pathTestRow() { return LegTestAtlas::row(2, {100, 200}, 1000); }

// Both ends seeded, and the global graph over the maps.
struct PathTestSearch {
    PathTestSearch(LegTestAtlas& a, std::int32_t startMap, os::Point from, std::int32_t endMap, os::Point to)
        : atlas(a), request(&a.state(), false), set(a.state().routing(), request.options) {
        request.startMap = startMap;
        request.endMap = endMap;
        request.from = app::RoutePlanPoint(from);
        request.to = app::RoutePlanPoint(to);
        EXPECT_EQ(RouteBuilder::seedEnd(a.state(), set, request, true, nullptr, startSeed, startPositions,
                                        startOffset),
                  1);
        EXPECT_EQ(RouteBuilder::seedEnd(a.state(), set, request, false, nullptr, endSeed, endPositions,
                                        endOffset),
                  1);
        GlobalSearchGraphParams params;
        params.junctions = a.state().routing().junctionTable();
        params.graphs = &set;
        params.startMap = startMap;
        params.endMap = endMap;
        params.options = &request.options;
        graph = std::make_unique<GlobalSearchGraph>(std::move(params), GlobalSearchGraph::Form::kGlobal);
        startId = RoutingGraph::makeElementId(startMap, startSeed);
        endId = RoutingGraph::makeElementId(endMap, endSeed);
    }

    // Virtual edge n of a seed node: its position n / 2, toward the end
    // node when n is even.
    std::uint32_t startEdge(std::uint32_t n) const {
        return RoutingGraph::makeElementId(request.startMap, startOffset + n);
    }
    std::uint32_t endEdge(std::uint32_t n) const {
        return RoutingGraph::makeElementId(request.endMap, endOffset + n);
    }
    // The link from junction 0 to its member in map 1.
    std::uint32_t junctionLink() {
        return graph->junctionId(FakeAtlas::junctionId(0), atlas.node(1, 0)).edgeId();
    }

    std::int32_t process(const PathList& path, RouteLegList& legs) {
        return RouteBuilder::processPath(atlas.state(), set, startPositions, startOffset, endPositions,
                                         endOffset, *graph, startId, endId, path, legs);
    }

    LegTestAtlas& atlas;
    RouteBuildRequest request;
    SearchGraphSet set;
    std::unique_ptr<GlobalSearchGraph> graph;
    std::uint32_t startSeed = 0;
    std::uint32_t startOffset = 0;
    std::vector<EdgePosition> startPositions;
    std::uint32_t endSeed = 0;
    std::uint32_t endOffset = 0;
    std::vector<EdgePosition> endPositions;
    std::uint32_t startId = 0;
    std::uint32_t endId = 0;
};

std::vector<LegElement> pathTestElements(const RouteLeg& leg) {
    return std::vector<LegElement>(leg.elements.begin(), leg.elements.end());
}

LegElement pathTestAlong(LegTestAtlas& a, std::uint32_t map, std::uint32_t road) {
    return LegElement{1, a.localRoad(map, road)};
}

const RouteLeg& pathTestLeg(RouteLegList& legs, std::uint32_t i) { return *std::next(legs.begin(), i); }

TEST(PathProcessingTest, APathInsideOneMapIsOneLegHoldingBothSeedPositions) {
    std::unique_ptr<LegTestAtlas> a = pathTestRow();
    // Start halfway along road 0, destination halfway along road 1: the
    // start's edge toward road 0's end, then the destination's edge from
    // road 1's start node.
    PathTestSearch s(*a, 0, {500, 0}, 0, {1500, 0});
    ASSERT_EQ(s.startPositions.size(), 1u);
    ASSERT_EQ(s.endPositions.size(), 1u);
    RouteLegList legs;
    ASSERT_EQ(s.process({{0, s.startEdge(0)}, {0, s.endEdge(1)}}, legs), 1);
    ASSERT_EQ(legs.count(), 1u);
    const RouteLeg& leg = legs.front();
    EXPECT_EQ(leg.map, 0);
    EXPECT_EQ(pathTestElements(leg),
              (std::vector<LegElement>{pathTestAlong(*a, 0, 0), pathTestAlong(*a, 0, 1)}));
    EXPECT_EQ(leg.start.point, (os::Point{500, 0}));
    EXPECT_EQ(leg.start.record.id(), a->localRoad(0, 0));
    EXPECT_EQ(leg.end.point, (os::Point{1500, 0}));
    EXPECT_EQ(leg.end.record.id(), a->localRoad(0, 1));
    EXPECT_EQ(leg.startElement.id(), a->localRoad(0, 0));
    EXPECT_EQ(leg.endElement.id(), a->localRoad(0, 1));
    // Half of road 0 and half of road 1.
    EXPECT_EQ(leg.cost, 50 + 100);
}

TEST(PathProcessingTest, LegsAreCutWhereTheMapChangesWithOrWithoutAJunctionElement) {
    for (const bool withJunction : {true, false}) {
        SCOPED_TRACE(withJunction ? "junction element" : "maps joined directly");
        std::unique_ptr<LegTestAtlas> a = pathTestRow();
        PathTestSearch s(*a, 0, {500, 0}, 1, {3500, 0});
        PathList path = {{0, s.startEdge(0)}, {0, a->road(0, 1)}};
        if (withJunction) path.push_back({0, s.junctionLink()});
        path.push_back({0, a->road(1, 0)});
        path.push_back({0, s.endEdge(1)});
        RouteLegList legs;
        ASSERT_EQ(s.process(path, legs), 1);
        ASSERT_EQ(legs.count(), 2u);

        const RouteLeg& first = pathTestLeg(legs, 0);
        EXPECT_EQ(first.map, 0);
        EXPECT_EQ(pathTestElements(first),
                  (std::vector<LegElement>{pathTestAlong(*a, 0, 0), pathTestAlong(*a, 0, 1)}));
        // Only the first leg holds the start position; it ends where its
        // last road ends.
        EXPECT_EQ(first.start.point, (os::Point{500, 0}));
        EXPECT_EQ(first.end.point, (os::Point{2000, 0}));
        EXPECT_EQ(first.end.offset, 200u);
        EXPECT_EQ(first.endElement.id(), a->localRoad(0, 1));
        EXPECT_EQ(first.cost, 50 + 200);

        const RouteLeg& second = pathTestLeg(legs, 1);
        EXPECT_EQ(second.map, 1);
        EXPECT_EQ(pathTestElements(second),
                  (std::vector<LegElement>{pathTestAlong(*a, 1, 0), pathTestAlong(*a, 1, 1)}));
        EXPECT_EQ(second.start.point, (os::Point{2000, 0}));
        EXPECT_EQ(second.start.offset, 0u);
        EXPECT_EQ(second.startElement.id(), a->localRoad(1, 0));
        EXPECT_EQ(second.end.point, (os::Point{3500, 0}));
        EXPECT_EQ(second.cost, 100 + 100);
    }
}

TEST(PathProcessingTest, TheSeedIndexIsHalfTheVirtualEdgeAndEvenEdgesLeaveTowardTheEndNode) {
    // The start on node 1 of map 0 touches road 0 at its end and road 1 at
    // its start: positions 0 and 1.  Of the four virtual edges, two travel
    // a whole road and two nothing; a road of which nothing is travelled is
    // left out and the leg starts at the next road's start.
    struct Case {
        std::uint32_t n;
        bool holdsPosition;
        LegElement firstElement;
    };
    std::unique_ptr<LegTestAtlas> a = pathTestRow();
    const Case cases[] = {
        {0, false, pathTestAlong(*a, 0, 1)},
        {1, true, LegElement{0, a->localRoad(0, 0)}},
        {2, true, pathTestAlong(*a, 0, 1)},
        {3, false, pathTestAlong(*a, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        PathTestSearch s(*a, 0, {1000, 0}, 1, {3500, 0});
        ASSERT_EQ(s.startPositions.size(), 2u);
        ASSERT_EQ(s.startPositions[0].record.id(), a->localRoad(0, 0));
        PathList path = {{0, s.startEdge(c.n)}};
        if (c.n != 2) path.push_back({0, a->road(0, 1)});
        path.push_back({0, s.junctionLink()});
        path.push_back({0, a->road(1, 0)});
        path.push_back({0, s.endEdge(1)});
        RouteLegList legs;
        ASSERT_EQ(s.process(path, legs), 1);
        ASSERT_EQ(legs.count(), 2u);
        const RouteLeg& first = legs.front();
        EXPECT_EQ(*first.elements.begin(), c.firstElement);
        if (c.holdsPosition) {
            EXPECT_EQ(first.start.record.id(), s.startPositions[c.n / 2].record.id());
            EXPECT_EQ(first.start.offset, s.startPositions[c.n / 2].offset);
        } else {
            // The start of road 1: the same place as the position.
            EXPECT_EQ(first.start.record.id(), a->localRoad(0, 1));
            EXPECT_EQ(first.start.offset, 0u);
        }
        EXPECT_EQ(first.start.point, (os::Point{1000, 0}));
    }
}

TEST(PathProcessingTest, TheDestinationSeedInTheNextMapMakesALegOfItsOwn) {
    std::unique_ptr<LegTestAtlas> a = pathTestRow();
    // The destination halfway along road 0 of map 1, reached from its start
    // node, the junction: the path's last map change comes with the
    // destination's own virtual edge.
    PathTestSearch s(*a, 0, {500, 0}, 1, {2500, 0});
    RouteLegList legs;
    ASSERT_EQ(s.process({{0, s.startEdge(0)}, {0, a->road(0, 1)}, {0, s.endEdge(1)}}, legs), 1);
    ASSERT_EQ(legs.count(), 2u);
    EXPECT_EQ(pathTestLeg(legs, 0).map, 0);
    EXPECT_EQ(pathTestLeg(legs, 0).cost, 50 + 200);
    const RouteLeg& last = pathTestLeg(legs, 1);
    EXPECT_EQ(last.map, 1);
    EXPECT_EQ(pathTestElements(last), std::vector<LegElement>{pathTestAlong(*a, 1, 0)});
    EXPECT_EQ(last.start.point, (os::Point{2000, 0}));
    EXPECT_EQ(last.end.point, (os::Point{2500, 0}));
    EXPECT_EQ(last.cost, 50);
}

TEST(PathProcessingTest, PathsThatNameNoSeedOrAreTooShortFail) {
    std::unique_ptr<LegTestAtlas> a = pathTestRow();
    PathTestSearch s(*a, 0, {500, 0}, 1, {3500, 0});
    const PathList cases[] = {
        {},
        {{0, s.startEdge(0)}},
        // Not leaving the start's seed node, not reaching the destination's.
        {{0, a->road(0, 0)}, {0, a->road(0, 1)}, {0, s.endEdge(1)}},
        {{0, s.startEdge(0)}, {0, a->road(0, 1)}, {0, a->road(1, 0)}},
        // Virtual edges beyond the seed positions.
        {{0, s.startEdge(2)}, {0, a->road(0, 1)}, {0, a->road(1, 0)}, {0, s.endEdge(1)}},
        {{0, s.startEdge(0)}, {0, a->road(0, 1)}, {0, a->road(1, 0)}, {0, s.endEdge(5)}},
    };
    for (const PathList& path : cases) {
        SCOPED_TRACE(path.size());
        RouteLegList legs;
        EXPECT_EQ(s.process(path, legs), 0);
    }
}

}  // namespace
}  // namespace routing::multimap
