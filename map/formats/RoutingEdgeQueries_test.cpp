#include "map/formats/RoutingEdgeQueries.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/modules/RoutingParams.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoutingRules.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/WrittenMapTexts.h"
#include "tools/mapwriter/RoutingMapWriter.h"

namespace map {
namespace edgequeries {

namespace w = writer;

constexpr std::uint32_t kShift = 31 - 24;

os::Point mapPoint(std::int32_t x, std::int32_t y) {
    return os::Point{static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << kShift),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << kShift)};
}

// Speed class 2 + 8 (class values A 2 and D 1), category 10, open to all.
constexpr std::uint32_t kMarkedRoad = 4;

// Nodes 0 (100, 200), 1 (300, 200), 2 (300, 400), 3 (500, 200), 4 (500, 400):
//   e0 0->1 both ways, "Main Street", attribute 5, restriction kind 9,
//      junction values 3 and 17;
//   e1 1->2 one-way, slow road over (310, 300), "River Road";
//   e2 1->3 both ways, category 22, which cars may not take;
//   e3 2->4 passable only against its stored direction, a marked road;
//   e4 3->4 a composite edge of e2 and e3.
w::RoadNetwork edgeNetwork(std::uint32_t version) {
    w::RoadNetwork n;
    n.graph = testing::routingGraph(version);
    w::RoadClassRecord marked = n.graph.classes[testing::kPlainRoad];
    marked.classValueA = 2;
    marked.classValueD = 1;
    marked.category = 10;
    n.graph.classes.push_back(marked);
    n.graph.classIndexWidth = 3;
    n.graph.junctions = true;
    n.graph.restrictionKinds = std::vector<std::uint32_t>{};
    n.textIdWidth = 1;
    n.nodes = {{100, 200, 5}, {300, 200, 7}, {300, 400, 9}, {500, 200, 0}, {500, 400, 2}};

    w::RoadNetworkEdge e0;
    e0.from = 0;
    e0.to = 1;
    e0.length = 120;
    e0.nameA = 0;
    e0.attribute = 5;
    e0.restrictionKind = 9;
    e0.junctionValues = {3, 17};
    w::RoadNetworkEdge e1;
    e1.from = 1;
    e1.to = 2;
    e1.roadClass = testing::kSlowRoad;
    e1.backward = false;
    e1.length = 90;
    e1.shape = {{310, 300}};
    e1.nameA = 1;
    w::RoadNetworkEdge e2;
    e2.from = 1;
    e2.to = 3;
    e2.roadClass = testing::kCategory22Road;
    e2.length = 110;
    w::RoadNetworkEdge e3;
    e3.from = 2;
    e3.to = 4;
    e3.roadClass = kMarkedRoad;
    e3.forward = false;
    e3.length = 70;
    w::RoadNetworkEdge e4;
    e4.from = 3;
    e4.to = 4;
    e4.parts = {2, 3};
    n.edges = {e0, e1, e2, e3, e4};
    return n;
}

// Maps alive at the same time need stamps of their own, or they share one
// road graph.
w::RoutingMapDescription edgeMap(const w::RoadNetwork& network, std::uint32_t stamp = 0x0ED6E500) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = stamp;
    d.network = network;
    return d;
}

struct OpenedMap {
    explicit OpenedMap(const w::RoutingMapDescription& d)
        : map(testing::openRoutingMap(w::writeRoutingMap(d).bytes, RoutingVectorMap::kGraphTables)),
          routing(dynamic_cast<RoutingVectorMap*>(map.get())) {}

    std::unique_ptr<Map> map;
    RoutingVectorMap* routing;
};

// 10 March 2026, a Tuesday.
app::RoutingParams carAt(int hour, int minute) {
    app::RoutingParams p;
    p.dateTime = os::DateTime::fromFields(2026, 3, 10, hour, minute, 0, 0, false);
    return p;
}

TEST(RoutingEdgeQueries, OddIdsDriveTheEdgeAgainstItsStoredDirection) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    const app::RoutingParams car = carAt(12, 0);
    struct Case {
        std::uint32_t id;
        std::uint32_t start, end;
        std::uint32_t passability, blockReason;
    };
    const Case cases[] = {
        {0, 0, 1, RoadPoint::kPassable, RoadPoint::kNotBlocked},
        {1, 1, 0, RoadPoint::kPassable, RoadPoint::kNotBlocked},
        // One-way: closed against its direction in the graph itself.
        {2, 1, 2, RoadPoint::kPassable, RoadPoint::kNotBlocked},
        {3, 2, 1, RoadPoint::kClosed, RoadPoint::kClosedInGraph},
        // Open in the graph both ways, closed to cars by the profile.
        {4, 1, 3, RoadPoint::kClosed, RoadPoint::kClosedByProfile},
        {5, 3, 1, RoadPoint::kClosed, RoadPoint::kClosedByProfile},
        // Passable only against its stored direction.
        {6, 2, 4, RoadPoint::kClosed, RoadPoint::kClosedInGraph},
        {7, 4, 2, RoadPoint::kPassable, RoadPoint::kNotBlocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RoadPoint p;
        p.blockReason = 99;
        ASSERT_TRUE(m.routing->edgeAttributes(c.id, p, RoadPoint::kSummary | RoadPoint::kBlockReason, &car));
        EXPECT_EQ(p.startNode, c.start);
        EXPECT_EQ(p.endNode, c.end);
        EXPECT_EQ(p.passability, c.passability);
        EXPECT_EQ(p.blockReason, c.blockReason);
    }
    // The raw reading of the last case leaves the section evaluating.
    RoadPoint again;
    ASSERT_TRUE(m.routing->edgeAttributes(4, again, RoadPoint::kSummary, nullptr));
    EXPECT_EQ(again.passability, RoadPoint::kClosed);
    EXPECT_FALSE(m.routing->roadSection()->isRawMode());
}

TEST(RoutingEdgeQueries, TheSummaryComesFromTheEdgeAndItsClassWord) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    const app::RoutingParams car = carAt(12, 0);
    const auto& speeds = defaultRoutingProfile().speeds;

    RoadPoint main;
    ASSERT_TRUE(m.routing->edgeAttributes(1, main, RoadPoint::kSummary, &car));
    EXPECT_EQ(main.roadCategory, 4u);
    // The graph's profiles weigh speed class 0 by length alone.
    EXPECT_EQ(main.cost, 120u);
    EXPECT_EQ(main.length, 120u);
    EXPECT_EQ(main.classSpeed, speeds[0]);
    EXPECT_EQ(main.drawFlags.second, 0u);

    RoadPoint marked;
    marked.drawFlags.second = 0x8000;
    ASSERT_TRUE(m.routing->edgeAttributes(7, marked, RoadPoint::kSummary, &car));
    EXPECT_EQ(marked.roadCategory, 10u);
    EXPECT_EQ(marked.length, 70u);
    EXPECT_EQ(marked.classSpeed, speeds[10]);
    EXPECT_EQ(marked.drawFlags.first & 7u, 2u);
    EXPECT_EQ(marked.drawFlags.second, 0x8002u);
    // Nothing else was asked for.
    EXPECT_EQ(marked.polyline, nullptr);
    EXPECT_EQ(marked.pointCount, 0u);
    EXPECT_EQ(marked.names.size(), 0u);
}

TEST(RoutingEdgeQueries, DrawFlagsMarkRoadCategories1And10And66) {
    struct Case {
        std::uint32_t category;
        std::uint16_t marks;
    };
    for (const Case& c : {Case{1, 1}, Case{10, 2}, Case{66, 2}, Case{2, 0}, Case{0, 0}, Case{11, 0}}) {
        DrawFlags flags{0, 0xFFFF};
        DrawFlags::assign(flags, c.category << 16 | 0x1234u | 0x80000000u);
        EXPECT_EQ(flags.first, 0x1234u) << c.category;
        EXPECT_EQ(flags.second, 0xFFFCu | c.marks) << c.category;
    }
}

TEST(RoutingEdgeQueries, PolylinesRunInTheDirectionOfTravel) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    const std::vector<os::Point> stored{mapPoint(300, 200), mapPoint(310, 300), mapPoint(300, 400)};
    std::vector<std::int32_t> heights[2];
    for (const std::uint32_t id : {2u, 3u}) {
        SCOPED_TRACE(id);
        std::vector<os::Point> expected = stored;
        if (id == 3) std::reverse(expected.begin(), expected.end());
        RoadPoint p;
        ASSERT_TRUE(m.routing->edgeAttributes(id, p, RoadPoint::kPolyline | RoadPoint::kPolyline3D, nullptr));
        ASSERT_EQ(p.pointCount, 3u);
        ASSERT_NE(p.polyline, nullptr);
        ASSERT_NE(p.polyline3D, nullptr);
        EXPECT_EQ(std::vector<os::Point>(p.polyline.get(), p.polyline.get() + 3), expected);
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(p.polyline3D[i].xy(), expected[i]);
            heights[id - 2].push_back(p.polyline3D[i].z);
        }
    }
    // Node 1 lies lower than node 2.
    EXPECT_LT(heights[0].front(), heights[0].back());
    EXPECT_EQ(heights[1], std::vector<std::int32_t>(heights[0].rbegin(), heights[0].rend()));
    // A new load replaces the arrays of the last one.
    RoadPoint p;
    ASSERT_TRUE(m.routing->edgeAttributes(2, p, RoadPoint::kPolyline, nullptr));
    ASSERT_TRUE(m.routing->edgeAttributes(0, p, RoadPoint::kPolyline, nullptr));
    EXPECT_EQ(p.pointCount, 2u);
    EXPECT_EQ(p.polyline[1], mapPoint(300, 200));
}

TEST(RoutingEdgeQueries, InformationPartsGiveNamesTextAndValueBytes) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    RoadPoint p;
    p.startNode = 77;
    p.names.add(1049, u"stale");
    ASSERT_TRUE(m.routing->edgeAttributes(
        1, p, RoadPoint::kNames | RoadPoint::kText | RoadPoint::kValueA | RoadPoint::kValueC, nullptr));
    EXPECT_EQ(testing::ascii(p.names.get(1049)), "Main Street");
    EXPECT_EQ(p.names.size(), 1u);
    EXPECT_EQ(testing::ascii(p.text), "Main Street");
    EXPECT_EQ(p.valueA, 5u);
    EXPECT_EQ(p.valueC, 9u);
    EXPECT_EQ(p.startNode, 77u);

    RoadPoint river;
    ASSERT_TRUE(m.routing->edgeAttributes(2, river, RoadPoint::kText, nullptr));
    EXPECT_EQ(testing::ascii(river.text), "River Road");
    EXPECT_EQ(river.valueA, 0u);
}

TEST(RoutingEdgeQueries, IdsBeyondTheEdgesAndUnaskedCompositeEdgesAreRefused) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    RoadPoint p;
    p.startNode = 77;
    EXPECT_FALSE(m.routing->edgeAttributes(10, p, RoadPoint::kSummary, nullptr));
    EXPECT_FALSE(m.routing->edgeAttributes(0xFFFFFFFFu, p, RoadPoint::kSummary, nullptr));
    // e4 is a composite edge of the newer layout.
    EXPECT_FALSE(m.routing->edgeAttributes(8, p, RoadPoint::kSummary, nullptr));
    EXPECT_FALSE(m.routing->edgeAttributes(9, p, RoadPoint::kSummary | RoadPoint::kOlderComposite, nullptr));
    EXPECT_EQ(p.startNode, 77u);
    EXPECT_TRUE(m.routing->edgeAttributes(8, p, RoadPoint::kSummary | RoadPoint::kNewerComposite, nullptr));
    EXPECT_EQ(p.startNode, 3u);
    EXPECT_EQ(p.endNode, 4u);
}

TEST(RoutingEdgeQueries, ConditionalRulesSetTheValuesByDirectionVehicleAndTime) {
    // Version 31: the rules come from the class entry group of the edge's
    // class; e1 is stored against its direction of travel, so its even id
    // drives it reversed.
    w::RoadNetwork n = edgeNetwork(31);
    n.graph.newerClassEntryLayout = true;
    n.graph.storedBits85 = {true, false};
    n.graph.conditions = std::vector<w::TimeRuleRecord>{
        w::TimeRuleRecord{{0, 0, 8, 0}, {0, 0, 10, 0}, 127, false, false, true}};
    const auto rule = [](std::uint32_t type, std::uint32_t value, std::uint32_t vehicles,
                         std::uint32_t group) {
        return w::ClassEntryRecord{type, 0, value, 0, vehicles, group != 0, group};
    };
    n.graph.classEntryGroups = std::vector<std::vector<w::ClassEntryRecord>>{
        {},
        {rule(7, 40, 0xFF, 0), rule(8, 41, 0xFF, 0), rule(6, 600, 0xFF, 0), rule(9, 9000, 0xFF, 0),
         rule(11, 51, 0xFF, 0), rule(12, 52, 0xFF, 0), rule(8, 88, 0xFF, 1), rule(7, 77, 1u << 7, 0)}};
    n.edges[1].roadClass = testing::kRuledRoad;
    n.edges[1].reversed = true;
    n.edges[0].secondAttribute = 33;
    OpenedMap m(edgeMap(n));
    ASSERT_NE(m.routing, nullptr);

    const app::RoutingParams morning = carAt(9, 0);
    const app::RoutingParams noon = carAt(12, 30);
    struct Case {
        std::uint32_t id;
        const app::RoutingParams* params;
        std::uint8_t a, b;
    };
    // Null parameters keep the morning request applied before, but a rule
    // of a time group needs a time to be tested against.
    const Case cases[] = {
        {2, &noon, 51, 52},    {3, &noon, 40, 41},   {2, &morning, 51, 88},
        {3, &morning, 40, 88}, {2, nullptr, 51, 52}, {3, nullptr, 40, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::ascii(os::String::format(u"%u at %d", c.id, c.params ? c.params->dateTime.hour : -1)));
        RoadPoint p;
        ASSERT_TRUE(m.routing->edgeAttributes(c.id, p, RoadPoint::kRuleValuesA, c.params));
        EXPECT_EQ(p.valueA, c.a);
        EXPECT_EQ(p.valueB, c.b);
        EXPECT_EQ(p.ruleValue6, 600u);
        EXPECT_EQ(p.ruleValue9, 9000u);
    }

    // Without rules, a reversed edge takes the details' byte for its
    // direction.
    for (const std::uint32_t id : {0u, 1u}) {
        RoadPoint p;
        ASSERT_TRUE(m.routing->edgeAttributes(id, p, RoadPoint::kValueA, &noon));
        EXPECT_EQ(p.valueA, id == 0 ? 5u : 33u) << id;
        EXPECT_EQ(p.ruleValue6, 0u);
    }
    // Rule values are asked for by the three part bits only.
    RoadPoint summary;
    ASSERT_TRUE(m.routing->edgeAttributes(2, summary, RoadPoint::kSummary, &noon));
    EXPECT_EQ(summary.ruleValue6, 0u);
    EXPECT_EQ(summary.valueB, 0u);
}

TEST(RoutingEdgeQueries, TheSlotsAnswerForTheEdgeQueries) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    RoadPoint p;
    ASSERT_TRUE(m.map->loadElementParts(3, &p, RoadPoint::kSummary, 5));
    EXPECT_EQ(p.startNode, 2u);
    EXPECT_EQ(p.endNode, 1u);
    EXPECT_FALSE(m.map->loadElementParts(3, nullptr, RoadPoint::kSummary, 0));
    EXPECT_FALSE(m.map->loadElementParts(-1, &p, RoadPoint::kSummary, 0));
}

}  // namespace edgequeries
}  // namespace map
