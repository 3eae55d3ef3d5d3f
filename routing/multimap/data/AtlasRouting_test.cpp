#include "routing/multimap/data/AtlasRouting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "app/route/RouteOptions.h"
#include "base/geometry/FixedTrig.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/text/Encoding.h"
#include "map/formats/RoadPoint.h"
#include "routing/testing/FakeAtlas.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using testing::FakeAtlas;
using testing::FakeAtlasDescription;
using testing::FakeAtlasEdge;
using testing::FakeAtlasMap;
using testing::FakeJunction;

// Coordinates are multiples of 32, which precision 26 stores exactly.
constexpr std::int32_t kStep = 32 * 1024;

os::Point at(std::int32_t x, std::int32_t y) { return os::Point{x * kStep, y * kStep}; }

// A map with one edge from node 0 (a border node) to node 1.
FakeAtlasMap borderMap(std::uint32_t priority) {
    FakeAtlasMap m;
    m.nodes = {at(0, 0), at(1, 0)};
    m.edges = {FakeAtlasEdge{}};
    m.edges[0].from = 0;
    m.edges[0].to = 1;
    m.borderNodes = {0};
    m.priority = priority;
    return m;
}

// Two such maps whose node 0 is one junction at point.
FakeAtlasDescription joinedPair(std::uint32_t firstPriority, std::uint32_t secondPriority, os::Point point) {
    FakeAtlasDescription d;
    d.maps = {borderMap(firstPriority), borderMap(secondPriority)};
    d.junctions = {
        FakeJunction{{RoutingGraph::makeElementId(0, 0), RoutingGraph::makeElementId(1, 0)}, point}};
    return d;
}

// The maps whose records an adjacency answer holds (edge ids name them).
std::multiset<std::int32_t> mapsOf(const std::vector<AdjacentEdgeRecord>& records) {
    std::multiset<std::int32_t> maps;
    for (const AdjacentEdgeRecord& r : records) maps.insert(RoutingGraph::mapOfElementId(r.edge));
    return maps;
}

// --- the junction merge -----------------------------------------------------------------

TEST(AtlasRoutingJunctionTest, AtAJunctionTheMapOfTheHighestPriorityWinsAsTheFirstFlagAllows) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> priorities;  // of maps 0, 1, ...
        std::vector<std::uint32_t> memberOrder;
        bool fromMap0;  // arriving on map 0's edge, else from = -1
        std::multiset<std::int32_t> kept;
    } cases[] = {
        // The arrival map's records come first; a lower map keeps the first
        // flag, so the higher map after it still replaces everything.
        {"5 then 3 then 7", {5, 3, 7}, {0, 1, 2}, true, {2}},
        // Once a higher map replaced the rest, a lower one is dropped.
        {"5 then 7 then 3", {5, 3, 7}, {0, 2, 1}, true, {2}},
        // Lower maps while the first flag holds all stay.
        {"5 then 3 then 4", {5, 3, 4}, {0, 1, 2}, true, {0, 1, 2}},
        // After a replacement, equal priorities join.
        {"5 then 7 then 7 then 3", {5, 7, 7, 3}, {0, 1, 2, 3}, true, {1, 2}},
        // Without an arriving edge every member counts, map 0 too, from
        // best = 0.
        {"no arrival: 5 then 3", {5, 3}, {0, 1}, false, {0}},
        {"no arrival: 5 then 5 then 3", {5, 5, 3}, {0, 1, 2}, false, {0, 1}},
        {"no arrival: 3 then 7 then 5", {3, 7, 5}, {0, 1, 2}, false, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAtlasDescription d;
        FakeJunction j;
        j.point = at(0, 5);
        for (std::uint32_t p : c.priorities) d.maps.push_back(borderMap(p));
        for (std::uint32_t m : c.memberOrder)
            j.members.push_back(RoutingGraph::makeElementId(std::int32_t(m), 0));
        d.junctions = {j};
        FakeAtlas atlas(d);
        AtlasRouting routing(atlas);

        const std::uint32_t from = c.fromMap0 ? atlas.edgeId(0, 0) : kNoElement;
        AdjacencyHead head;
        std::vector<AdjacentEdgeRecord> records(3);  // replaced, not appended to
        const std::uint32_t n = routing.adjacentEdges(from, FakeAtlas::junctionId(0), head, records, 0);
        EXPECT_EQ(n, records.size());
        EXPECT_EQ(mapsOf(records), c.kept);
        // The head stays the junction's, whichever members answered.
        EXPECT_TRUE(head.junction);
        EXPECT_EQ(head.node, kNoElement);
        EXPECT_EQ(head.point, at(0, 5));
        // Each member map was asked with the arriving edge as it came.
        for (std::uint32_t m = 0; m < c.priorities.size(); ++m) EXPECT_EQ(atlas.map(m).lastFrom(), from) << m;
    }
}

TEST(AtlasRoutingJunctionTest, EdgesAtANodeComeBackGlobalWithBorderNodesTurnedIntoTheirJunctions) {
    // Map 1, node 1 has edges to a border node in the table (0), a border
    // node the table does not know (2), a node the map marks as a junction
    // but the table does not know (3), and a plain node (4).
    FakeAtlasDescription d;
    d.maps.push_back(borderMap(1));
    FakeAtlasMap m;
    m.nodes = {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(4, 0)};
    for (std::uint32_t far : {0u, 2u, 3u, 4u}) {
        FakeAtlasEdge e;
        e.from = 1;
        e.to = far;
        e.against = false;
        e.third = far + 10;
        m.edges.push_back(e);
    }
    m.edges[3].third = kNoElement;
    m.borderNodes = {0, 2};
    m.junctionNodes = {3};
    d.maps.push_back(m);
    d.junctions = {
        FakeJunction{{RoutingGraph::makeElementId(0, 0), RoutingGraph::makeElementId(1, 0)}, at(0, 0)}};
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);

    AdjacencyHead head;
    std::vector<AdjacentEdgeRecord> records;
    ASSERT_EQ(routing.adjacentEdges(kNoElement, atlas.nodeId(1, 1), head, records, 0), 4u);
    EXPECT_FALSE(head.junction);
    EXPECT_EQ(head.node, atlas.nodeId(1, 1));

    const struct {
        std::uint32_t farNode;
        std::uint32_t kind;
        std::uint32_t third;
    } expected[] = {
        {FakeAtlas::junctionId(0), AdjacentEdgeRecord::kJunction, atlas.nodeId(1, 10)},
        {atlas.nodeId(1, 2), AdjacentEdgeRecord::kPlainNode, atlas.nodeId(1, 12)},
        {atlas.nodeId(1, 3), AdjacentEdgeRecord::kPlainNode, atlas.nodeId(1, 13)},
        {atlas.nodeId(1, 4), AdjacentEdgeRecord::kPlainNode, kNoElement},
    };
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].edge, atlas.edgeId(1, i));
        EXPECT_EQ(records[i].farNode, expected[i].farNode);
        EXPECT_EQ(records[i].nodeKind(), expected[i].kind);
        EXPECT_EQ(records[i].third, expected[i].third);
    }
}

TEST(AtlasRoutingJunctionTest, MissingMapsAndNoNodeAnswerNothing) {
    FakeAtlasDescription d = joinedPair(1, 2, at(0, 0));
    FakeAtlas atlas(d);
    atlas.setMissing(1, true);
    AtlasRouting routing(atlas);
    AdjacencyHead head;
    std::vector<AdjacentEdgeRecord> records;
    EXPECT_EQ(routing.adjacentEdges(kNoElement, kNoElement, head, records, 0), 0u);
    EXPECT_EQ(routing.adjacentEdges(kNoElement, atlas.nodeId(1, 1), head, records, 0), 0u);
    // The junction still lists the member whose map opens.
    EXPECT_EQ(routing.adjacentEdges(kNoElement, FakeAtlas::junctionId(0), head, records, 0), 1u);
    EXPECT_EQ(mapsOf(records), std::multiset<std::int32_t>{0});
    // A map that cannot route is no routing map.
    FakeAtlasDescription off;
    off.maps = {borderMap(1)};
    off.maps[0].routable = false;
    FakeAtlas offAtlas(off);
    AtlasRouting offRouting(offAtlas);
    EXPECT_EQ(offRouting.adjacentEdges(kNoElement, offAtlas.nodeId(0, 1), head, records, 0), 0u);
    EXPECT_EQ(offRouting.getRoutingMap(0, false), nullptr);
    EXPECT_EQ(offRouting.getRoutingMap(158, false), nullptr);
}

TEST(AtlasRoutingJunctionTest, JunctionIdsPointsAndMembersThroughTheTableAndWithoutOne) {
    FakeAtlasDescription d = joinedPair(1, 2, at(7, 7));
    d.junctionTableFlags = 0x55;
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    EXPECT_EQ(routing.toJunctionId(atlas.nodeId(1, 0)), 0xFE000000u);
    EXPECT_EQ(routing.toJunctionId(atlas.nodeId(1, 1)), kNoElement);
    EXPECT_EQ(routing.toJunctionId(kNoElement), kNoElement);
    EXPECT_EQ(routing.globalNodeId(0, 0), 0xFE000000u);
    EXPECT_EQ(routing.globalNodeId(0, 1), atlas.nodeId(0, 1));
    EXPECT_EQ(routing.globalNodeId(0, kNoElement), kNoElement);
    EXPECT_EQ(routing.junctionPoint(FakeAtlas::junctionId(0)), at(7, 7));
    EXPECT_EQ(routing.junctionMembers(FakeAtlas::junctionId(0)).size(), 2u);
    // A node's point: the junction's from the table, a plain node's from its
    // map; nothing written for no node.
    os::Point p{1, 1};
    routing.nodePoint(FakeAtlas::junctionId(0), p);
    EXPECT_EQ(p, at(7, 7));
    routing.nodePoint(atlas.nodeId(1, 1), p);
    EXPECT_EQ(p, at(1, 0));
    p = os::Point{1, 1};
    routing.nodePoint(kNoElement, p);
    EXPECT_EQ(p, (os::Point{1, 1}));

    JunctionTableView& view = routing.ensureJunctionView();
    EXPECT_EQ(&view, &routing.ensureJunctionView());
    EXPECT_EQ(view.junctionOf(1, 0), 0xFE000000u);
    EXPECT_EQ(view.junctionOf(1, 1), kNoElement);
    std::vector<std::uint32_t> members{42};
    EXPECT_TRUE(view.membersOf(FakeAtlas::junctionId(0), members));
    EXPECT_EQ(members, (std::vector<std::uint32_t>{atlas.nodeId(0, 0), atlas.nodeId(1, 0)}));
    EXPECT_FALSE(view.membersOf(atlas.nodeId(0, 0), members));
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(view.flags(), 0x55u);

    d.hasJunctionTable = false;
    FakeAtlas bare(d);
    AtlasRouting none(bare);
    EXPECT_EQ(none.junctionTable(), nullptr);
    EXPECT_EQ(none.toJunctionId(bare.nodeId(1, 0)), kNoElement);
    EXPECT_EQ(none.globalNodeId(1, 0), bare.nodeId(1, 0));
    EXPECT_EQ(none.junctionPoint(FakeAtlas::junctionId(0)), (os::Point{0, 0}));
    EXPECT_TRUE(none.junctionMembers(FakeAtlas::junctionId(0)).empty());
    JunctionTableView& bareView = none.ensureJunctionView();
    EXPECT_EQ(bareView.junctionOf(1, 0), kNoElement);
    EXPECT_FALSE(bareView.membersOf(FakeAtlas::junctionId(0), members));
    EXPECT_EQ(bareView.flags(), 0u);
    // Without a table a junction has no members to list.
    AdjacencyHead head;
    std::vector<AdjacentEdgeRecord> records;
    EXPECT_EQ(none.adjacentEdges(kNoElement, FakeAtlas::junctionId(0), head, records, 0), 0u);
    EXPECT_TRUE(head.junction);
}

// --- merges over the maps --------------------------------------------------------------

// A map that covers the square (0, 0)-(10, 10) with one node in it.
FakeAtlasMap squareMap(std::uint8_t precision, bool routing = true) {
    FakeAtlasMap m;
    m.nodes = {at(5, 5)};
    m.precision = precision;
    m.routing = routing;
    m.explicitBounds = true;
    m.bounds = os::Rect{0, 0, 10 * kStep, 10 * kStep};
    return m;
}

TEST(AtlasRoutingMapsTest, TheFeatureMaskMergesTheFineRoutingMapsOnly) {
    FakeAtlasDescription d;
    d.maps = {squareMap(26), squareMap(27), squareMap(25), squareMap(26, false)};
    d.maps[0].featureValue = 0xC5;  // bits 0, 2, 6, 7
    d.maps[1].featureValue = 0xA0;  // bits 5, 7
    d.maps[2].featureValue = 0xFFFFFFFF;
    d.maps[3].featureValue = 0xFFFFFFFF;
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    const app::RouteOptions options;
    // AND 0x80; bits 0x24 from the OR (0xE5); bit 0x10 always.
    EXPECT_EQ(routing.routingFeatureMask(options), 0xB4u);

    FakeAtlasDescription coarse;
    coarse.maps = {squareMap(25), squareMap(26, false)};
    FakeAtlas coarseAtlas(coarse);
    EXPECT_EQ(AtlasRouting(coarseAtlas).routingFeatureMask(options), 0u);
    FakeAtlas empty{FakeAtlasDescription{}};
    EXPECT_EQ(AtlasRouting(empty).routingFeatureMask(options), 0u);
}

TEST(AtlasRoutingMapsTest, TheNearestRoadPrefersFinerMapsAndTheLaterOfEqualOnes) {
    const os::Point point = at(5, 5);
    const auto answering = [](std::uint8_t precision, float distance, std::uint32_t element) {
        FakeAtlasMap m = squareMap(precision);
        m.nearestFound = true;
        m.nearest.element = element;
        m.nearest.second = element + 1;
        m.nearest.distance = distance;
        m.nearestExtra = element * 100;
        return m;
    };
    FakeAtlasDescription d;
    d.maps = {
        answering(23, 0.5f, 1),  // not a detailed routing map
        answering(24, 1.0f, 2),  // held first
        answering(26, 5.0f, 3),  // finer: wins although farther
        answering(26, 5.0f, 4),  // equal and as near: the later wins
        answering(25, 0.1f, 5),  // coarser than the best: skipped
        answering(26, 9.0f, 6),  // farther
        answering(26, 0.1f, 7),  // nearer, but its coverage misses the point
        squareMap(26),           // finds nothing
    };
    d.maps[6].bounds = os::Rect{20 * kStep, 20 * kStep, 30 * kStep, 30 * kStep};
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    NearestRoadRecord out;
    ASSERT_EQ(routing.nearestRoad(point, nullptr, out), 1);
    EXPECT_EQ(out.element, RoutingGraph::makeElementId(3, 4));
    EXPECT_EQ(out.second, RoutingGraph::makeElementId(3, 5));
    EXPECT_EQ(out.distance, 5.0f);

    // Only a coarse map answers: the plain search has none, the extended
    // one (no precision bound) takes it with its extra word.
    FakeAtlasDescription coarse;
    coarse.maps = {answering(23, 2.0f, 9), squareMap(26)};
    coarse.maps[0].nearest.second = kNoElement;
    FakeAtlas coarseAtlas(coarse);
    AtlasRouting coarseRouting(coarseAtlas);
    EXPECT_EQ(coarseRouting.nearestRoad(point, nullptr, out), 0);
    std::uint32_t extra = 0;
    ASSERT_EQ(coarseRouting.nearestRoadEx(extra, point, 0, 0, out), 1);
    EXPECT_EQ(out.element, RoutingGraph::makeElementId(0, 9));
    EXPECT_EQ(out.second, kNoElement);
    EXPECT_EQ(extra, 900u);
}

TEST(AtlasRoutingMapsTest, RoadsNearKeepTheHighestPriorityAndJoinEqualOnes) {
    const auto nearby = [](std::uint32_t priority, std::uint32_t element) {
        FakeAtlasMap m = squareMap(26);
        m.priority = priority;
        NearbyRoadRecord r;
        r.element = element;
        r.second = element + 1;
        m.nearby = {r};
        return m;
    };
    const struct {
        const char* name;
        std::vector<std::uint32_t> priorities;
        std::vector<std::uint32_t> kept;  // the maps behind the held record
    } cases[] = {
        {"lower skipped, equal joins", {5, 3, 5}, {0, 2}},
        {"higher replaces", {5, 3, 5, 7}, {3}},
        {"higher after lower", {3, 5}, {1}},
        {"lower after higher", {7, 5, 7}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAtlasDescription d;
        for (std::uint32_t i = 0; i < c.priorities.size(); ++i) d.maps.push_back(nearby(c.priorities[i], i));
        FakeAtlas atlas(d);
        AtlasRouting routing(atlas);
        std::vector<NearbyRoadRecord> out(1);
        out[0].element = 12345;  // held on entry: stays
        EXPECT_TRUE(routing.roadsNear(at(5, 5), 100.0f, out, 0));
        ASSERT_EQ(out.size(), c.kept.size() + 1);
        EXPECT_EQ(out[0].element, 12345u);
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            const auto m = static_cast<std::int32_t>(c.kept[i]);
            EXPECT_EQ(out[i + 1].element, RoutingGraph::makeElementId(m, c.kept[i]));
            EXPECT_EQ(out[i + 1].second, RoutingGraph::makeElementId(m, c.kept[i] + 1));
        }
    }
}

TEST(AtlasRoutingMapsTest, RoadsNearTakeOnlyMapsWithinTheRadiusAndClearFlaggedSecondIds) {
    FakeAtlasMap m = squareMap(26);
    NearbyRoadRecord plain, flagged, none;
    plain.element = 1;
    plain.second = 2;
    flagged.element = 3;
    flagged.second = 4;
    flagged.flag = 1;
    none.element = 5;
    none.second = kNoElement;
    m.nearby = {plain, flagged, none};
    FakeAtlasDescription d;
    d.maps = {m, squareMap(23), squareMap(26, false)};
    d.maps[1].nearby = {plain};
    d.maps[2].nearby = {plain};
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    std::vector<NearbyRoadRecord> out;
    // Radius 0 takes no map: 0 <= d < 0 never holds.
    EXPECT_FALSE(routing.roadsNear(at(5, 5), 0.0f, out, 0));
    EXPECT_TRUE(out.empty());
    // A point one step east of the bounds, the coverage some 611 m away: a
    // radius of 500 m leaves the map out, 700 m takes it.
    const os::Point outside{10 * kStep + kStep, 5 * kStep};
    EXPECT_FALSE(routing.roadsNear(outside, 500.0f, out, 0));
    ASSERT_TRUE(routing.roadsNear(outside, 700.0f, out, 0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].second, RoutingGraph::makeElementId(0, 2));
    EXPECT_EQ(out[1].element, RoutingGraph::makeElementId(0, 3));
    EXPECT_EQ(out[1].second, kNoElement);
    EXPECT_EQ(out[2].second, kNoElement);
}

// --- per-element operations ---------------------------------------------------------------

TEST(AtlasRoutingElementsTest, TurnsAnswerOnlyWithinOneMap) {
    FakeAtlasDescription d;
    d.maps = {borderMap(1), borderMap(1)};
    d.maps[0].edges.push_back(d.maps[0].edges[0]);
    d.maps[0].turns[{0, 1}] = testing::FakeTurn{3, 7, 8, 2, TurnLanes{0x01, 0x03, 2, 2}};
    d.maps[1].turns[{0, 0}] = testing::FakeTurn{3, 7, 8, 2, TurnLanes{0x01, 0x03, 2, 2}};
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    std::uint8_t a = 9, b = 9;
    EXPECT_EQ(routing.turnRule(atlas.edgeId(0, 0), atlas.edgeId(0, 1), a, b, 0), 3);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(routing.turnNames(atlas.edgeId(0, 0), atlas.edgeId(0, 1), 0), 2);
    TurnLanes lanes;
    ASSERT_TRUE(routing.turnLanes(atlas.edgeId(0, 0), atlas.edgeId(0, 1), lanes));
    EXPECT_EQ(lanes.fromLanes, 0x01);
    EXPECT_EQ(lanes.toLanes, 0x03);
    EXPECT_EQ(lanes.fromCount, 2);
    EXPECT_EQ(lanes.toCount, 2);

    const struct {
        const char* name;
        std::uint32_t from;
        std::uint32_t to;
    } none[] = {
        {"two maps", atlas.edgeId(0, 0), atlas.edgeId(1, 0)},
        {"no from", kNoElement, atlas.edgeId(0, 1)},
        {"no to", atlas.edgeId(0, 0), kNoElement},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.name);
        a = b = 9;
        EXPECT_EQ(routing.turnRule(c.from, c.to, a, b, 0), 0);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(routing.turnNames(c.from, c.to, 0), 0);
        lanes = TurnLanes{9, 9, 9, 9};
        EXPECT_FALSE(routing.turnLanes(c.from, c.to, lanes));
        EXPECT_EQ(lanes.fromCount, 0);
    }
    // A map that throws while opening counts as missing.
    atlas.setOpenThrows(1, true);
    a = b = 9;
    EXPECT_EQ(routing.turnRule(atlas.edgeId(1, 0), atlas.edgeId(1, 0), a, b, 0), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(routing.turnNames(atlas.edgeId(1, 0), atlas.edgeId(1, 0), 0), 0);
    EXPECT_FALSE(routing.turnLanes(atlas.edgeId(1, 0), atlas.edgeId(1, 0), lanes));
}

TEST(AtlasRoutingElementsTest, AttributesComeFromAnyMapAndOnlyTheDirectionClassSwallowsOpeningErrors) {
    FakeAtlasDescription d;
    d.maps = {borderMap(1), borderMap(1)};
    d.maps[0].edges[0].attribute = 17;
    d.maps[0].edges[0].directionClass = 4;
    d.maps[0].edges[0].pointTest = 1;
    d.maps[0].routing = false;  // the attributes open maps of any kind
    d.maps[1].edges[0].pointTest = 1;
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    EXPECT_EQ(routing.elementAttribute(atlas.edgeId(0, 0)), 17);
    EXPECT_EQ(routing.directionClass(atlas.edgeId(0, 0)), 4);
    EXPECT_EQ(routing.elementAttribute(kNoElement), 0);
    EXPECT_EQ(routing.directionClass(kNoElement), 0);
    // The point test opens routing maps only.
    EXPECT_EQ(routing.pointEdgeTest(at(0, 0), atlas.edgeId(0, 0), 0), 0);
    EXPECT_EQ(routing.pointEdgeTest(at(0, 0), atlas.edgeId(1, 0), 0), 1);
    EXPECT_EQ(routing.pointEdgeTest(at(0, 0), kNoElement, 0), 0);
    atlas.setOpenThrows(0, true);
    EXPECT_EQ(routing.directionClass(atlas.edgeId(0, 0)), 0);
    EXPECT_THROW(routing.elementAttribute(atlas.edgeId(0, 0)), os::Exception);
    atlas.setMissing(1, true);
    EXPECT_EQ(routing.pointEdgeTest(at(0, 0), atlas.edgeId(1, 0), 0), 0);
}

TEST(AtlasRoutingElementsTest, LoadedPartsNameTheirNodesGloballyAndBorderNodesByTheirJunction) {
    FakeAtlasDescription d = joinedPair(1, 1, at(0, 0));
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    map::RoadPoint parts;
    ASSERT_TRUE(routing.loadElementParts(atlas.edgeId(1, 0), parts, map::RoadPoint::kSummary, nullptr));
    EXPECT_EQ(parts.startNode, FakeAtlas::junctionId(0));
    EXPECT_EQ(parts.endNode, atlas.nodeId(1, 1));
    // Without part bit 0 the node words stay as the map left them.
    map::RoadPoint untouched;
    untouched.startNode = 77;
    ASSERT_TRUE(routing.loadElementParts(atlas.edgeId(1, 0), untouched, map::RoadPoint::kPolyline, nullptr));
    EXPECT_EQ(untouched.startNode, 77u);
    EXPECT_FALSE(routing.loadElementParts(atlas.edgeId(1, 5), parts, 1, nullptr));
    EXPECT_FALSE(routing.loadElementParts(kNoElement, parts, 1, nullptr));
    EXPECT_FALSE(routing.loadElementParts(FakeAtlas::junctionId(0), parts, 1, nullptr));
    atlas.setMissing(1, true);
    EXPECT_FALSE(routing.loadElementParts(atlas.edgeId(1, 0), parts, 1, nullptr));
}

TEST(AtlasRoutingElementsTest, MapsAreOpenedForRoutingAsTheOperationAsks) {
    FakeAtlasDescription d;
    d.maps = {borderMap(1)};
    d.routingFlags = 0x2;
    d.routingValue = 99;
    FakeAtlas atlas(d);
    int graphStandIn = 0;
    auto* graph = reinterpret_cast<MapRoadGraph*>(&graphStandIn);
    atlas.setRoadGraph(0, graph);
    AtlasRouting routing(atlas);
    EXPECT_TRUE(routing.isRoutable());
    EXPECT_EQ(routing.routingParameter(), 99u);
    EXPECT_EQ(routing.routingPriority(), 31u);
    EXPECT_EQ(routing.routingGraph(nullptr), nullptr);
    EXPECT_EQ(routing.routingGraphOf(0, nullptr), graph);
    EXPECT_EQ(routing.routingGraphOf(1, nullptr), nullptr);
    EXPECT_EQ(routing.routingGraphOf(158, nullptr), nullptr);

    const auto last = [&] { return atlas.openCalls().back(); };
    routing.getRoutingMap(0, true);
    EXPECT_EQ(last().flags, 2u);
    EXPECT_EQ(last().kind, 0u);
    EXPECT_EQ(last().loadMode, 1u);
    routing.getRoutingMap(0, false);
    EXPECT_EQ(last().loadMode, 3u);
    map::RoadPoint parts;
    routing.loadElementParts(atlas.edgeId(0, 0), parts, 1, nullptr);
    EXPECT_EQ(last().flags, 1u);
    EXPECT_EQ(last().kind, 0u);
    EXPECT_EQ(last().loadMode, 3u);
    routing.elementAttribute(atlas.edgeId(0, 0));
    EXPECT_EQ(last().flags, 1u);
    EXPECT_EQ(last().kind, 2u);
    EXPECT_EQ(last().loadMode, 0xFFFFu);

    d.routingFlags = 0x4;
    FakeAtlas cannot(d);
    EXPECT_FALSE(AtlasRouting(cannot).isRoutable());
}

// --- coverage --------------------------------------------------------------------------------

// Bounds (0, 0)-(20, 20) covered by two squares: (2, 2)-(6, 6) and
// (10, 10)-(16, 16).
FakeAtlasMap twoSquaresMap() {
    FakeAtlasMap m;
    m.explicitBounds = true;
    m.bounds = os::Rect{0, 0, 20 * kStep, 20 * kStep};
    m.coverage = {{at(2, 2), at(6, 2), at(6, 6), at(2, 6)}, {at(10, 10), at(16, 10), at(16, 16), at(10, 16)}};
    return m;
}

TEST(AtlasRoutingCoverageTest, PolygonsFromTheBitStreamDecideCoverageAndDistance) {
    FakeAtlasDescription d;
    d.maps = {twoSquaresMap(), squareMap(26), twoSquaresMap()};
    d.maps[2].routing = false;
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    const MapViewRecord squares = atlas.viewRecord(0);
    ASSERT_TRUE(squares.coverage.present());

    std::uint32_t polygon = 99;
    std::uint64_t crossing = 0;
    EXPECT_TRUE(routing.coverageHasPoint(squares, at(12, 12), &polygon, &crossing));
    EXPECT_EQ(polygon, 1u);
    // The crossings seen: of the first square none (it lies east and south),
    // of the second the west edge 2 units away, scaled by the cosine.
    const std::int32_t cosine = os::fixedCos(at(12, 12).y);
    EXPECT_EQ(crossing, static_cast<std::uint64_t>(2.0 * kStep * cosine / 32768.0));
    EXPECT_TRUE(routing.coverageHasPoint(squares, at(3, 3), &polygon, nullptr));
    EXPECT_EQ(polygon, 0u);
    // Inside the bounds but between the squares; outside the bounds.
    EXPECT_FALSE(routing.coverageHasPoint(squares, at(8, 8), nullptr, nullptr));
    EXPECT_FALSE(routing.coverageHasPoint(squares, at(30, 3), nullptr, nullptr));
    // Without polygons the bounds cover; without the routing flag nothing.
    EXPECT_TRUE(routing.coverageHasPoint(atlas.viewRecord(1), at(1, 1), nullptr, nullptr));
    EXPECT_FALSE(routing.coverageHasPoint(atlas.viewRecord(2), at(3, 3), nullptr, nullptr));

    EXPECT_EQ(routing.coverageDistance(squares, at(3, 3), 10.0f), 0.0f);
    // Between the squares: the nearest outline point is a corner of one.
    const os::Point between = at(8, 7);
    const float expected = os::geo::distanceWithCos(between, at(6, 6), os::fixedCos(between.y));
    EXPECT_FLOAT_EQ(routing.coverageDistance(squares, between, 10.0f), expected);
    // Without polygons: to the bounds.
    const os::Point east{10 * kStep + kStep, 5 * kStep};
    EXPECT_FLOAT_EQ(routing.coverageDistance(atlas.viewRecord(1), east, 1000.0f),
                    os::geo::distance(east, atlas.viewRecord(1).bounds));
    // Beyond the radius around the bounds, and without the routing flag.
    EXPECT_EQ(routing.coverageDistance(atlas.viewRecord(1), at(400, 5), 10.0f), -1.0f);
    EXPECT_EQ(routing.coverageDistance(atlas.viewRecord(2), at(3, 3), 10.0f), -1.0f);
}

TEST(AtlasRoutingCoverageTest, TheCrossingIsTheNearestEdgeBehindThePointScaledByTheCosine) {
    const std::vector<os::Point> square = {at(2, 2), at(6, 2), at(6, 6), at(2, 6)};
    const std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* name;
        os::Point point;
        std::int32_t cosine;
        std::uint64_t crossing;
    } cases[] = {
        {"inside: the west edge", at(3, 4), 32768, std::uint64_t{kStep}},
        {"east of it: the east edge", at(9, 4), 32768, std::uint64_t{3 * kStep}},
        {"half the cosine", at(9, 4), 16384, std::uint64_t{3 * kStep / 2}},
        // A cosine below 0 comes only from latitudes no map has.
        {"negative cosine", at(9, 4), -16384, std::uint64_t{3 * kStep / 2}},
        {"west of it", at(1, 4), 32768, none},
        {"beside it", at(3, 8), 32768, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AtlasRouting::coverageCrossing(square, c.point, c.cosine), c.crossing);
    }
    EXPECT_EQ(AtlasRouting::coverageCrossing({}, at(3, 4), 32768), none);
}

TEST(AtlasRoutingCoverageTest, CoordinatesShiftByThePrecisionAndVanishBeyondIt) {
    EXPECT_EQ(CoveragePolygonReader::coordinate(1, 2, 31), 3);
    EXPECT_EQ(CoveragePolygonReader::coordinate(1, 2, 26), 3 << 5);
    EXPECT_EQ(CoveragePolygonReader::coordinate(1, 0, 0), std::int32_t(0x80000000u));
    // A precision above 31 leaves a shift of 32 or more: 0.
    EXPECT_EQ(CoveragePolygonReader::coordinate(1, 2, 32), 0);
    EXPECT_EQ(CoveragePolygonReader::coordinate(1, 2, 200), 0);
}

TEST(AtlasRoutingCoverageTest, DamagedPolygonDataEndsTheWalkWithinTheData) {
    // Word 0 is never a position; the polygons start at byte 4.
    std::vector<std::uint8_t> bytes(12, 0xFF);
    const auto reader = [&](CoveragePolygons c) {
        MapViewRecord record;
        record.routing = true;
        record.precision = 31;
        record.coverage = c;
        return record;
    };
    const struct {
        const char* name;
        CoveragePolygons coverage;
    } cases[] = {
        // 32-bit point counts of all ones: far more points than bits left.
        {"count beyond the data", {4, 1, 32, 1, 1, 0, 0}},
        // Widths of 0 still take a bit per point from the count's view.
        {"zero-width points", {4, 1, 32, 0, 0, 0, 0}},
        {"width above 32", {4, 1, 33, 1, 1, 0, 0}},
        {"position past the end", {64, 1, 4, 1, 1, 0, 0}},
        // The second polygon's count has no bits left.
        {"more polygons than data", {4, 1000, 1, 0, 0, 0, 0}},
        // Polygons whose count has no width: each still costs a bit.
        {"countless polygons", {4, 0xFFFFFFFFu, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        CoveragePolygonReader r(stream, reader(c.coverage));
        std::vector<os::Point> points;
        std::uint32_t read = 0;
        while (r.next(points)) ASSERT_LT(++read, 1000u);
        EXPECT_TRUE(r.damaged());
        EXPECT_LE(read, 64u);
    }
    // Point counts of 50 and points without width: the points of all
    // polygons together stay within the 64 bits of data.
    std::vector<std::uint8_t> fifties(12, 50);
    os::CMemoryInputStream stream(fifties.data(), static_cast<std::uint32_t>(fifties.size()));
    CoveragePolygonReader r(stream, reader(CoveragePolygons{4, 8, 8, 0, 0, 0, 0}));
    std::vector<os::Point> points;
    std::uint64_t total = 0;
    while (r.next(points)) total += points.size();
    EXPECT_LE(total, 64u);
    EXPECT_TRUE(r.damaged());

    // Polygons that do not read cover nothing, and are out of reach.
    FakeAtlasDescription d;
    d.maps = {squareMap(26)};
    FakeAtlas atlas(d);
    AtlasRouting routing(atlas);
    MapViewRecord broken = atlas.viewRecord(0);
    broken.coverage = CoveragePolygons{4, 1, 32, 8, 8, 0, 0};
    EXPECT_FALSE(routing.coverageHasPoint(broken, at(5, 5), nullptr, nullptr));
    EXPECT_GT(routing.coverageDistance(broken, at(5, 5), 10.0f), 10.0f);
}

// --- the merged cursor ---------------------------------------------------------------------------

std::vector<std::string> namesOf(NamedRecordCursor& cursor) {
    std::vector<std::string> names;
    for (const NamedRecord* r = cursor.current(); r != nullptr; r = cursor.next())
        names.push_back(os::toUtf8String(r->name));
    return names;
}

TEST(AtlasRoutingCursorTest, NamedRecordsOfTheFineMapsMergeByNameEachNameOnce) {
    const auto named = [](std::vector<os::String> names, std::uint8_t precision = 26) {
        FakeAtlasMap m = squareMap(precision);
        m.featureValue = 0x20;
        m.namedRecords = std::move(names);
        return m;
    };
    FakeAtlasDescription d;
    d.maps = {
        named({u"Cherry", u"Elder"}),
        named({u"Apple", u"Cherry", u"Date"}),
        named({u"Aardvark"}, 25),  // not a fine map
        named({u"Banana"}),        // throws while opening
        named({u"Abacus"}),        // without feature bit 0x20
        named({}),                 // no list
    };
    d.maps[4].featureValue = 0x04;
    FakeAtlas atlas(d);
    atlas.setOpenThrows(3, true);
    AtlasRouting routing(atlas);
    std::unique_ptr<NamedRecordCursor> cursor = routing.namedRecordCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(namesOf(*cursor), (std::vector<std::string>{"Apple", "Cherry", "Date", "Elder"}));
    EXPECT_EQ(cursor->next(), nullptr);

    FakeAtlasDescription none;
    none.maps = {named({}), named({u"Aardvark"}, 25)};
    FakeAtlas noneAtlas(none);
    EXPECT_EQ(AtlasRouting(noneAtlas).namedRecordCursor(), nullptr);
}

TEST(AtlasRoutingCursorTest, ExhaustedMembersSortLast) {
    // A member that starts exhausted must not hide the others.
    FakeAtlasMap a = squareMap(26);
    testing::FakeRoutingMap empty(a);
    a.namedRecords = {u"B"};
    testing::FakeRoutingMap b(a);
    a.namedRecords = {u"A", u"C"};
    testing::FakeRoutingMap c(a);
    std::vector<std::unique_ptr<NamedRecordCursor>> cursors;
    struct EmptyCursor final : NamedRecordCursor {
        const NamedRecord* current() override { return nullptr; }
        const NamedRecord* next() override { return nullptr; }
    };
    cursors.push_back(std::make_unique<EmptyCursor>());
    cursors.push_back(b.namedRecordCursor());
    cursors.push_back(c.namedRecordCursor());
    MergedRecordCursor merged(std::move(cursors));
    EXPECT_EQ(namesOf(merged), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(empty.namedRecordCursor(), nullptr);
}

}  // namespace
}  // namespace routing::multimap
