#include "map/formats/RoutingEdgeQueries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/streams/MemoryStreams.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/objects/FoundObject.h"
#include "map/sections/RoutingRules.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestRoadSpatialIndex.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/RoadObjectWriter.h"
#include "mapwriter/RoutingMapWriter.h"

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
    // Vehicle kind 7 pays a hundredfold on slow roads.
    n.graph.classes[testing::kSlowRoad].restrictions = 1u << 7;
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
app::RouteOptions carAt(int hour, int minute) {
    app::RouteOptions p;
    p.time = os::DateTime::fromFields(2026, 3, 10, hour, minute, 0, 0, false);
    return p;
}

TEST(RoutingEdgeQueries, OddIdsDriveTheEdgeAgainstItsStoredDirection) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    const app::RouteOptions car = carAt(12, 0);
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
    const app::RouteOptions car = carAt(12, 0);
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

// An edge's names hold its text in the language the map was opened in,
// then in each further language of the map, whichever of them is current.
TEST(RoutingEdgeQueries, EdgeNamesHoldTheCurrentLanguageAndEveryFurtherOne) {
    using Names = std::vector<std::pair<std::uint16_t, std::string>>;
    const struct {
        std::uint16_t opened;
        Names names;
    } cases[] = {
        {1049, {{1049, "Main Street"}, {1031, "Hauptstrasse"}, {1036, "Rue Principale"}}},
        {1031, {{1031, "Hauptstrasse"}, {1036, "Rue Principale"}}},
        {1036, {{1036, "Rue Principale"}, {1031, "Hauptstrasse"}}},
        // Not among the map's languages, and no US English: its own.
        {1040, {{1049, "Main Street"}, {1031, "Hauptstrasse"}, {1036, "Rue Principale"}}},
    };
    w::RoutingMapDescription d = edgeMap(edgeNetwork(27));
    d.furtherTexts.push_back({1031, {u"Hauptstrasse", u"Flussweg"}});
    d.furtherTexts.push_back({1036, {u"Rue Principale", u"Chemin du fleuve"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        std::unique_ptr<Map> map =
            testing::openRoutingMap(w::writeRoutingMap(d).bytes, RoutingVectorMap::kGraphTables, c.opened);
        auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
        ASSERT_NE(routing, nullptr);
        RoadPoint p;
        ASSERT_TRUE(routing->edgeAttributes(1, p, RoadPoint::kNames, nullptr));
        Names names;
        for (const os::LocalizedName& name : p.names)
            names.emplace_back(name.language, testing::ascii(name.name));
        EXPECT_EQ(names, c.names);

        RoadPoint river;
        ASSERT_TRUE(routing->edgeAttributes(2, river, RoadPoint::kNames, nullptr));
        EXPECT_EQ(river.names.size(), c.names.size());
        EXPECT_EQ(testing::ascii(river.names[0].name), c.opened == 1031   ? "Flussweg"
                                                       : c.opened == 1036 ? "Chemin du fleuve"
                                                                          : "River Road");
    }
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

    const app::RouteOptions morning = carAt(9, 0);
    const app::RouteOptions noon = carAt(12, 30);
    struct Case {
        std::uint32_t id;
        const app::RouteOptions* params;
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
            testing::ascii(os::String::format(u"%u at %d", c.id, c.params ? c.params->time.hour : -1)));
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

TEST(RoutingEdgeQueries, ANodeListsTheDirectedEdgesTheRequestMayTakeAsFarAsTheArrayReaches) {
    testing::ScopedTestRoadSpatialIndex index;
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    testing::TestRoadSpatialIndex* spatial = testing::testIndexOf(*m.routing);
    ASSERT_NE(spatial, nullptr);

    app::RouteOptions walker = carAt(12, 0);
    walker.vehicleClass = 0;
    app::RouteOptions unknown = carAt(12, 0);
    unknown.vehicleClass = 7;
    const app::RouteOptions car = carAt(12, 0);
    // At node 1: e0 leaves against its stored direction (id 1), e1 with it
    // (id 2); e2 (id 4) is closed to cars.  The slow road e1 costs its time
    // for the fastest route, its length for the shortest one that null
    // parameters stand for.
    struct Case {
        const app::RouteOptions* params;
        std::vector<std::uint32_t> edges;
        std::uint32_t costOfEdge2;
        std::int32_t costModel;
    };
    const Case cases[] = {
        {nullptr, {1, 2}, 90, 0},
        {&car, {1, 2}, 864, 0},
        // Vehicle kind 7 is asked as the default request.
        {&unknown, {1, 2}, 864, 0},
        {&walker, {1, 2, 4}, 90, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params ? c.params->vehicleClass : -1);
        spatial->modelHistory.clear();
        RouteEdgeEntry entries[4];
        for (RouteEdgeEntry& e : entries) {
            e.cost = 0x80000000u;
            e.flags = 0x7FEu;
            e.edge = 99;
        }
        RoutingNode node;
        node.reserved = 5;
        const std::uint32_t n = m.routing->readNodeWithEdges(1, node, entries, 4, c.params);
        ASSERT_EQ(n, c.edges.size());
        EXPECT_EQ(node.point, mapPoint(300, 200));
        EXPECT_EQ(node.reserved, 0u);
        for (std::uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(entries[i].edge, c.edges[i]);
            EXPECT_EQ(entries[i].edgeAgain, c.edges[i]);
            EXPECT_EQ(entries[i].node, 1u);
        }
        EXPECT_EQ(entries[n].edge, 99u);
        EXPECT_EQ(entries[0].endNode, 0u);
        EXPECT_EQ(entries[1].endNode, 2u);
        // Cost bit 31 and flag bits 1-8 are the caller's; e1's flags: 90
        // metres, passable its stored way only.
        EXPECT_EQ(entries[1].cost, 0x80000000u | c.costOfEdge2);
        EXPECT_EQ(entries[1].flags, 1u | 0x1FEu | ((90u | 1u << 26) & 0x1FFFFFu) << 11);
        // Speed classes 0 and 3.
        EXPECT_EQ(entries[0].drawFlags.first & 7u, 0u);
        EXPECT_EQ(entries[1].drawFlags.first & 7u, 3u);
        // The query context set the index's model for the call and took it
        // back at its end.
        EXPECT_EQ(spatial->modelHistory, (std::vector<std::int32_t>{c.costModel, 2}));
    }

    RouteEdgeEntry one[2];
    one[1].edge = 99;
    RoutingNode node;
    EXPECT_EQ(m.routing->readNodeWithEdges(1, node, one, 1, &car), 1u);
    EXPECT_EQ(one[0].edge, 1u);
    EXPECT_EQ(one[1].edge, 99u);

    // Without an array only the node is read, and no context is made.
    spatial->modelHistory.clear();
    RoutingNode border;
    EXPECT_EQ(m.routing->readNodeWithEdges(0, border, nullptr, 4, &car), 0u);
    EXPECT_EQ(border.point, mapPoint(100, 200));
    EXPECT_TRUE(spatial->modelHistory.empty());
    EXPECT_EQ(m.routing->readNodeWithEdges(5, border, one, 2, &car), 0u);
}

TEST(RoutingEdgeQueries, BorderNodesComeOutLastFirstUntilTheListIsRefilled) {
    w::RoadNetwork n = edgeNetwork(27);
    n.graph.borderNodes = {3, 0};
    OpenedMap m(edgeMap(n));
    ASSERT_NE(m.routing, nullptr);
    os::Point p{1, 1};
    EXPECT_EQ(m.routing->nextPendingNode(0, p), -1);
    EXPECT_EQ(m.routing->nextPendingNode(-1, p), 0);
    EXPECT_EQ(p, mapPoint(100, 200));
    EXPECT_EQ(m.routing->nextPendingNode(0, p), 3);
    EXPECT_EQ(p, mapPoint(500, 200));
    EXPECT_EQ(m.routing->nextPendingNode(0, p), -1);
    EXPECT_EQ(m.routing->nextPendingNode(-1, p), 0);
    // The slot hands out the same list.
    std::int32_t unused = 0;
    EXPECT_EQ(m.map->nextGraphElement(0, unused), 3);
    EXPECT_EQ(m.map->nextGraphElement(0, unused), -1);

    // Node 1 lies below the border node count, node 4 does not.
    RoutingNode node;
    m.routing->readNodeWithEdges(1, node, nullptr, 0, nullptr);
    EXPECT_EQ(node.border, 1u);
    m.routing->readNodeWithEdges(4, node, nullptr, 0, nullptr);
    EXPECT_EQ(node.border, 0u);
    EXPECT_EQ(node.point, mapPoint(500, 400));

    os::Point position{1, 1};
    m.routing->nodePosition(2, position);
    EXPECT_EQ(position, mapPoint(300, 400));
    m.map->getElementPoint(3, position);
    EXPECT_EQ(position, mapPoint(500, 200));
    m.routing->nodePosition(5, position);
    EXPECT_EQ(position, (os::Point{0, 0}));
}

TEST(RoutingEdgeQueries, TheDirectionValueIsTheJunctionFieldOfTheWayTheEdgeIsDriven) {
    // e0 is stored the way it is driven, e1 against it.
    w::RoadNetwork n = edgeNetwork(27);
    n.edges[1].reversed = true;
    n.edges[1].junctionValues = {5, 9};
    OpenedMap m(edgeMap(n));
    ASSERT_NE(m.routing, nullptr);
    EXPECT_EQ(m.routing->edgeDirectionValue(0), 3u);
    EXPECT_EQ(m.routing->edgeDirectionValue(1), 17u);
    EXPECT_EQ(m.routing->edgeDirectionValue(2), 9u);
    EXPECT_EQ(m.routing->edgeDirectionValue(3), 5u);
    EXPECT_EQ(m.routing->edgeDirectionValue(10), 0u);
    EXPECT_EQ(m.map->getElementValue(1), 17);
}

TEST(RoutingEdgeQueries, StreetNamesAreTheExtraNamesOfTheDetails) {
    w::RoadNetwork n = edgeNetwork(27);
    n.graph.extraEdgeLists = true;
    n.edges[0].extra = {1};
    n.edges[1].extra = {1, 0};
    OpenedMap m(edgeMap(n));
    ASSERT_NE(m.routing, nullptr);
    bool against = false;
    const auto offset =
        static_cast<std::uint32_t>(m.routing->roadSection()->edgeGeometryOffsetAndDirection(1, against));
    ASSERT_NE(offset, 0u);

    std::vector<os::LocalizedNames> names(1);
    m.routing->getStreetNames(offset, names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(testing::ascii(names[1].get(1049)), "River Road");
    EXPECT_EQ(testing::ascii(names[2].get(1049)), "Main Street");
    // Offset 0 stands for none; no details lie there.
    m.routing->getStreetNames(0, names);
    EXPECT_EQ(names.size(), 3u);
}

// Ids of `width` bits, then a marker byte.
std::vector<std::uint8_t> chainBits(const std::vector<std::uint32_t>& ids, int width) {
    w::BitSink bits;
    for (const std::uint32_t id : ids) bits.put(id, width);
    bits.put(0xA5, 8);
    std::vector<std::uint8_t> bytes = bits.bytes();
    bytes.resize(bytes.size() + 8);
    return bytes;
}

TEST(RoutingEdgeQueries, RoadChainsJoinTheirPiecesEndToEnd) {
    OpenedMap m(edgeMap(edgeNetwork(27)));
    ASSERT_NE(m.routing, nullptr);
    const os::Point n0 = mapPoint(100, 200), n1 = mapPoint(300, 200), n2 = mapPoint(300, 400),
                    n3 = mapPoint(500, 200), n4 = mapPoint(500, 400), bend = mapPoint(310, 300);
    struct Case {
        std::vector<std::uint32_t> ids;
        std::vector<os::Point> chain;
    };
    const Case cases[] = {
        {{0, 1, 3}, {n0, n1, bend, n2, n4}},
        // The second piece joins the first one's start: the chain runs from
        // the first piece's end through its start into the second; e3 then
        // touches neither end.
        {{1, 0, 3}, {n2, bend, n1, n0}},
        // Pieces that end where the chain ends are turned round.
        {{3, 1, 0}, {n4, n2, bend, n1, n0}},
        {{0, 2}, {n0, n1, n3}},
        // An edge beyond the graph, and a composite edge, end the chain.
        {{0, 7, 1}, {n0, n1}},
        {{0, 4, 1}, {n0, n1}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.size());
        const std::vector<std::uint8_t> bytes = chainBits(c.ids, 3);
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        os::BitReader reader(in, 0);
        std::vector<os::Point> out{mapPoint(1, 1)};
        m.routing->readRoadChain(static_cast<std::uint32_t>(c.ids.size()), 3, reader, out);
        std::vector<os::Point> expected{mapPoint(1, 1)};
        expected.insert(expected.end(), c.chain.begin(), c.chain.end());
        EXPECT_EQ(out, expected);
        // The reader stands behind every id, read or not.
        EXPECT_EQ(reader.read(8), 0xA5u);
    }

    // Ids of no bits are all edge 0; their count, which no data backs, is
    // followed only as far as the graph has edges.
    const std::vector<std::uint8_t> none = chainBits({}, 0);
    os::CMemoryInputStream empty(none.data(), static_cast<std::uint32_t>(none.size()));
    os::BitReader zeros(empty, 0);
    std::vector<os::Point> repeated;
    m.routing->readRoadChain(0xFFFFFFFFu, 0, zeros, repeated);
    EXPECT_EQ(repeated, (std::vector<os::Point>{n0, n1, n0, n1, n0, n1}));
    EXPECT_EQ(zeros.read(8), 0xA5u);

    // More ids than bits left is damage.
    const std::vector<std::uint8_t> few = chainBits({0}, 3);
    os::CMemoryInputStream in(few.data(), static_cast<std::uint32_t>(few.size()));
    os::BitReader reader(in, 0);
    std::vector<os::Point> out;
    EXPECT_THROW(m.routing->readRoadChain(1000, 3, reader, out), MapFormatException);
}

TEST(RoutingEdgeQueries, FoundObjectsGetTheirIdsAndOnRequestTheirPoints) {
    // The first layout: a point count of 3 bits, coordinates of 24 bits
    // from the map's corner (-1000, 500).
    const w::WrittenObjects objects = w::writeObjectPolylines(3, 24, {{{10, 20}, {30, 5}}, {}}, 5);
    w::RoutingMapDescription d = edgeMap(edgeNetwork(27));
    d.header.crossingCountWidth = 0xF3;
    d.sections[2].bytes = objects.bytes;
    const w::WrittenRoutingMap written = w::writeRoutingMap(d);
    OpenedMap m(d);
    ASSERT_NE(m.routing, nullptr);
    const std::uint32_t base = written.sectionPositions[2] * 8;
    const os::Point first{(10 << kShift) - 1000, (20 << kShift) + 500};
    const os::Point second{(30 << kShift) - 1000, (5 << kShift) + 500};

    FoundObject plain;
    plain.objectKey[0] = base + objects.bitOffsets[0];
    plain.objectKey[1] = 77;
    ASSERT_EQ(m.routing->completeFoundObject(plain, nullptr), 1);
    ASSERT_TRUE(plain.isResolved());
    EXPECT_EQ(FoundObject::info(plain).objectRef[2], plain.objectKey[0]);
    EXPECT_EQ(FoundObject::info(plain).objectRef[3], 77u);
    EXPECT_EQ(plain.handleObject(), nullptr);

    FoundObject shaped;
    shaped.objectKey[0] = base + objects.bitOffsets[0];
    shaped.setPartsMask(FoundObject::kWantNamedPoints);
    ASSERT_EQ(m.routing->completeFoundObject(shaped, nullptr), 1);
    ASSERT_NE(shaped.handleObject(), nullptr);
    const ObjectPoints* points = shaped.handleObject()->pointData();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->pointCount(), 2u);
    os::Point buffer[3] = {};
    std::vector<std::uint16_t> parts{9, 9};
    EXPECT_EQ(points->copyPoints(buffer, 3, &parts), 2u);
    EXPECT_EQ(buffer[0], first);
    EXPECT_EQ(buffer[1], second);
    EXPECT_EQ(parts, (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(points->copyPoints(buffer, 1, &parts), 1u);
    EXPECT_EQ(parts, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(points->copyPoints(nullptr, 3, nullptr), 0u);

    // From a stream of the caller's, where the second object has no points.
    const std::vector<std::uint8_t> own = objects.bytes;
    os::CMemoryInputStream in(own.data(), static_cast<std::uint32_t>(own.size()));
    FoundObject empty;
    empty.objectKey[0] = objects.bitOffsets[1];
    empty.setPartsMask(FoundObject::kWantNamedPoints);
    ASSERT_EQ(m.routing->completeFoundObject(empty, &in), 1);
    ASSERT_NE(empty.handleObject(), nullptr);
    EXPECT_EQ(empty.handleObject()->pointData()->pointCount(), 0u);

    FoundObject none;
    none.setPartsMask(FoundObject::kWantNamedPoints);
    EXPECT_EQ(m.routing->completeFoundObject(none, nullptr), 0);
    EXPECT_FALSE(none.isResolved());
    EXPECT_EQ(none.handleObject(), nullptr);
}

TEST(RoutingEdgeQueries, FoundObjectsOfTheTrafficLayoutFollowANodeChain) {
    // Node ids of 3 bits (five nodes), each followed by its continuation bit.
    const w::WrittenObjects chains = w::writeObjectNodeChains(3, {{2, 4, 0}, {3}}, 3);
    w::RoutingMapDescription d = edgeMap(edgeNetwork(27));
    d.header.version = 22;
    d.sections[2].bytes = chains.bytes;
    const w::WrittenRoutingMap written = w::writeRoutingMap(d);
    OpenedMap m(d);
    ASSERT_NE(dynamic_cast<RoutingVectorMapTmc*>(m.map.get()), nullptr);
    const std::uint32_t base = written.sectionPositions[2] * 8;
    struct Case {
        std::uint32_t object;
        os::Point position;
        std::vector<os::Point> points;
    };
    const Case cases[] = {
        {0, {0, 0}, {mapPoint(300, 400), mapPoint(500, 400), mapPoint(100, 200)}},
        // A position of its own comes first.
        {1, {123, 456}, {{123, 456}, mapPoint(500, 200)}},
    };
    for (const Case& c : cases) {
        FoundObject found;
        found.objectKey[0] = base + chains.bitOffsets[c.object];
        found.position = c.position;
        found.setPartsMask(FoundObject::kWantNamedPoints);
        ASSERT_EQ(m.routing->completeFoundObject(found, nullptr), 1);
        const ObjectPoints* points = found.handleObject()->pointData();
        std::vector<os::Point> got(points->pointCount());
        points->copyPoints(got.data(), static_cast<std::uint32_t>(got.size()), nullptr);
        EXPECT_EQ(got, c.points) << c.object;
    }

    // A node beyond the graph is damage.
    const w::WrittenObjects far = w::writeObjectNodeChains(3, {{1, 6}}, 8);
    os::CMemoryInputStream in(far.bytes.data(), static_cast<std::uint32_t>(far.bytes.size()));
    FoundObject found;
    found.objectKey[0] = far.bitOffsets[0];
    found.setPartsMask(FoundObject::kWantNamedPoints);
    EXPECT_THROW(m.routing->completeFoundObject(found, &in), MapFormatException);
}

TEST(RoutingEdgeQueries, AConditionIteratorWalksTheGraphsConditionRecords) {
    w::RoadNetwork n = edgeNetwork(29);
    n.graph.junctions = false;
    w::RoutingMapDescription d = edgeMap(n);
    d.tables = w::GraphTables{};
    d.tables->textIdWidth = 1;
    d.tables->conditionRecords =
        std::vector<w::ConditionListRecord>{{1u, std::nullopt, 40, 7}, {0u, 0u, 0, 255}};
    {
        // Records without condition rules are not walked.
        OpenedMap without(d);
        ASSERT_NE(without.routing, nullptr);
        EXPECT_EQ(without.routing->createConditionIterator(), nullptr);
    }
    d.network->graph.conditions = std::vector<w::TimeRuleRecord>{w::TimeRuleRecord{}};
    OpenedMap with(d);
    ASSERT_NE(with.routing, nullptr);
    const std::unique_ptr<ConditionIterator> it = with.routing->createConditionIterator();
    ASSERT_NE(it, nullptr);
    ASSERT_NE(it->current(), nullptr);
    EXPECT_EQ(testing::ascii(it->current()->text), "River Road");
    EXPECT_EQ(it->current()->further, 7u);
    const ConditionRecord* second = it->next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(testing::ascii(second->text), "Main Street");
    EXPECT_EQ(second->further, 255u);
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(it->index(), 2u);
    EXPECT_EQ(it->current(), nullptr);
}

}  // namespace edgequeries
}  // namespace map
