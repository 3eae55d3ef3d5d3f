/*
 * Checks written routing maps by reading them back: each test lays out a few roads by hand, builds
 * the road graph, writes a town's map and opens it with the map reader. What the reader reports is
 * then compared with the model, by way of the graph's tables from local node and edge numbers to
 * model nodes and roads. Edge costs and turn prices depend on the request applied to the opened
 * map, so a test sets the request before it reads them.
 */
#include "tools/demoatlas/RoutingMapOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "base/streams/MemoryStreams.h"
#include "base/threads/Progress.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/indexwriter/BorderNodeLinks.h"
#include "map/atlas/indexwriter/IndexSectionWriters.h"
#include "map/formats/MapOutlineReader.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/testing/RoutingMaps.h"

namespace map::demo {
namespace {

// Grid points 1024 map units (19 m) apart.
struct HandTown {
    // Open to the tests, which add restrictions and town bounds to it directly.
    Model model;

    // Needs at least one town, as the first is renamed. The bounds stay at zero, so a map's box is
    // the origin widened to the nodes of its graph.
    explicit HandTown(std::uint32_t towns = 1) {
        for (std::uint32_t t = 0; t < towns; ++t) model.towns.push_back({{u"Ort", u"Town"}, {}, {}, {}});
        model.towns[0].name = {u"Mitte", u"Centre"};
    }

    // Returns the node already at that point, if there is one. Roads that name the same point
    // therefore meet there, and a test can look up a node by its position; a new point would add a
    // node to the model.
    std::uint32_t node(int column, int row) {
        const Node n{column * 1024, row * 1024};
        for (std::uint32_t i = 0; i < model.nodes.size(); ++i)
            if (model.nodes[i].x == n.x && model.nodes[i].y == n.y) return i;
        model.nodes.push_back(n);
        return static_cast<std::uint32_t>(model.nodes.size() - 1);
    }

    // Joins just the points given, adding none between them, and returns the road's index, by
    // which restrictions and expectations name it. A one-way road runs in the order of its points.
    std::uint32_t road(std::initializer_list<std::pair<int, int>> points,
                       RoadKind kind = RoadKind::Residential, bool oneWay = false, demo::Names name = {},
                       std::uint32_t town = 0) {
        Road r;
        for (const auto& [c, row] : points) r.nodes.push_back(node(c, row));
        r.kind = kind;
        r.oneWay = oneWay;
        r.name = std::move(name);
        r.town = town;
        model.roads.push_back(r);
        return static_cast<std::uint32_t>(model.roads.size() - 1);
    }
};

// Writes a town's map and opens it. The map is owned here and `routing` points into it, so `map`
// must be declared first: the initialiser of `routing` reads it.
struct OpenedTown {
    std::unique_ptr<map::Map> map;
    // Null when the opened map is missing or of another type; tests assert it before they use the
    // methods below.
    map::RoutingVectorMap* routing = nullptr;

    OpenedTown(const Model& model, const RoadGraph& graph, std::uint32_t town,
               std::uint16_t language = kGerman)
        : map(map::testing::openRoutingMap(writeTownRoutingMap(model, graph, town), 0x13, language)),
          routing(dynamic_cast<map::RoutingVectorMap*>(map.get())) {}

    map::DirectedEdgeView& view() { return *routing->directedView(); }

    // Sets the vehicle and route type that later reads of costs and turns go by, until the next
    // call.
    void request(std::int32_t vehicle, std::int32_t routeType) {
        app::RouteOptions params;
        params.vehicleClass = vehicle;
        params.optimization = routeType;
        routing->roadSection()->apply(&params);
    }

    // The edges that may be driven away from the node under the current request. A closed edge is
    // reported with a negative cost and is taken out here.
    std::vector<map::EdgeRecord> leaving(std::uint32_t node) {
        map::NodeRecord record;
        std::vector<map::EdgeRecord> out;
        view().outgoingEdges(view().readNode(node, record), out);
        std::erase_if(out, [](const map::EdgeRecord& e) { return e.cost < 0; });
        return out;
    }
};

// The main street runs west to east through the centre (2,1). A one-way lane comes in from the
// south, a street goes on to the north, and a one-way road leads from the east end round to the
// top.
TEST(RoutingMapOutputTest, OneWaysAndTurnRestrictionsShowThroughTheDirectedView) {
    HandTown t;
    const std::uint32_t main = t.road({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
    const std::uint32_t lane = t.road({{2, 0}, {2, 1}}, RoadKind::Residential, true);
    const std::uint32_t north = t.road({{2, 1}, {2, 2}});
    const std::uint32_t back = t.road({{4, 1}, {4, 2}, {2, 2}}, RoadKind::Residential, true);
    const std::uint32_t centre = t.node(2, 1);
    // The first entry bans the turn from the main street to the north, from both sides; the second
    // leaves the lane no other way than north.
    t.model.restrictions = {{Restriction::Kind::No, main, centre, north},
                            {Restriction::Kind::Only, lane, centre, north}};
    const RoadGraph graph = buildRoadGraph(t.model);
    // Both restrictions must have found their place in the graph, or the turn checks below would
    // test nothing.
    ASSERT_TRUE(graph.dropped.empty());
    const TownGraph& g = graph.towns[0];
    OpenedTown opened(t.model, graph, 0);
    ASSERT_TRUE(opened.routing);
    opened.request(kCar, kFastestRoute);
    map::DirectedEdgeView& view = opened.view();

    // Every directed edge the view lets a car take, as (road, from, to) in
    // model nodes, and the turns at the centre by road.
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> driven;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> allowedTurns;
    std::set<std::pair<std::uint32_t, std::uint32_t>> forbiddenTurns;
    for (std::uint32_t node = 0; node < g.modelNodes.size(); ++node) {
        for (const map::EdgeRecord& out : opened.leaving(node)) {
            // A directed edge id is twice the stored edge's number, plus 1 when it runs against
            // the stored direction: ids 6 and 7 are both edge 3.
            const GraphEdge& e = g.edges[out.edgeId / 2];
            ASSERT_EQ(view.edgeStartNode(out), node);
            driven.insert({e.road, g.modelNodes[node], g.modelNodes[out.nodeB]});
        }
        // The edges driven are gathered at every node, the turns at the centre alone.
        if (g.modelNodes[node] != centre) continue;
        map::NodeRecord record;
        view.readNode(node, record);
        std::vector<map::EdgeRecord> in;
        view.incomingEdges(record, in);
        for (const map::EdgeRecord& arrive : in) {
            const bool stored = arrive.edgeId % 2 == 0;
            // slots[0] belongs to the stored edge's start and slots[1] to its end. An edge run as
            // stored arrives with its end, a reversed one with its start; for the leaving edge
            // below it is the other way round.
            const std::uint32_t arriveSlot = arrive.slots[stored ? 1 : 0];
            for (const map::EdgeRecord& leave : opened.leaving(node)) {
                const std::uint32_t leaveSlot = leave.slots[leave.edgeId % 2 == 0 ? 0 : 1];
                os::Point3 turn;
                // The price comes back in z, with kForbidden in its place for a banned turn.
                opened.routing->roadSection()->turnCost(record.dictionaryValue, arriveSlot, leaveSlot, turn);
                // Arrivals by road and the side they come from.
                const std::uint32_t from = g.modelNodes[view.edgeStartNode(arrive)];
                const std::uint32_t to = g.modelNodes[leave.nodeB];
                if (turn.z == map::MapGraphSection::kForbidden)
                    forbiddenTurns.insert({from, to});
                else
                    allowedTurns[{from, to}] = turn.z;
            }
        }
    }
    // All four points are in the model already, so these calls only look them up.
    const std::uint32_t west = t.node(0, 1), east = t.node(4, 1), south = t.node(2, 0), top = t.node(2, 2);
    // Nothing runs against the lane or the road back.
    EXPECT_EQ(driven.count({lane, south, centre}), 1u);
    EXPECT_EQ(driven.count({lane, centre, south}), 0u);
    EXPECT_EQ(driven.count({back, east, top}), 1u);
    EXPECT_EQ(driven.count({back, top, east}), 0u);
    EXPECT_EQ(driven.count({main, centre, west}), 1u);
    // Two pieces of the main street both ways, the lane once, the north street both ways and the
    // road back once make 8. With the size fixed, no further edge can slip in.
    EXPECT_EQ(driven.size(), 2u * 2 + 1 + 2 + 1);
    // From the main street (either side) not north; from the lane only north.
    const std::set<std::pair<std::uint32_t, std::uint32_t>> forbidden{{west, top},
                                                                      {east, top},
                                                                      {south, west},
                                                                      {south, east}};
    EXPECT_EQ(forbiddenTurns, forbidden);
    // The others, at the fastest route's prices of straight on, right,
    // left and turning back.
    const std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> allowed{
        {{west, east}, 0}, {{east, west}, 0},  {{west, west}, 960}, {{east, east}, 960},
        {{south, top}, 0}, {{top, west}, 480}, {{top, east}, 720},  {{top, top}, 960}};
    for (const auto& [turn, cost] : allowed) {
        // Must come before the lookup by operator[], which would add a missing turn at price 0 and
        // so pass for straight on.
        ASSERT_EQ(allowedTurns.count(turn), 1u) << turn.first << " -> " << turn.second;
        EXPECT_EQ(allowedTurns[turn], cost) << turn.first << " -> " << turn.second;
    }
    // Four arrivals times three ways out, the lane being no way out, make 12 turns; 4 are
    // forbidden.
    EXPECT_EQ(allowedTurns.size(), 8u);
}

// Three roads of equal span in a line, a street, a footway and a motorway, are priced for several
// vehicles and route types.
TEST(RoutingMapOutputTest, ClassesAndProfilesGiveEachVehicleItsRoadsAndCosts) {
    HandTown t;
    const std::uint32_t street = t.road({{0, 0}, {10, 0}});
    const std::uint32_t path = t.road({{10, 0}, {20, 0}}, RoadKind::Footway);
    const std::uint32_t motorway = t.road({{20, 0}, {30, 0}}, RoadKind::Motorway);
    const RoadGraph graph = buildRoadGraph(t.model);
    const TownGraph& g = graph.towns[0];
    OpenedTown opened(t.model, graph, 0);
    ASSERT_TRUE(opened.routing);
    // Each road here has no junction between its ends, so its first edge is the whole road.
    const auto edgeOf = [&g](std::uint32_t road) {
        for (std::uint32_t e = 0; e < g.edges.size(); ++e)
            if (g.edges[e].road == road) return e;
        return 0u;
    };
    const std::int32_t length = static_cast<std::int32_t>(g.edges[edgeOf(street)].length);
    // Pins the length that the prices below are worked out from. Metres * 16 * 3.6 / (km/h) is
    // length * 576 / (10 * km/h), so 191 m cost 366 at 30 km/h and 91 at 120 km/h, rounded down.
    ASSERT_EQ(length, 191);
    const std::int32_t closed = -1;
    // Kind 7 stands for the upper end of the driving kinds. Walking on the fastest route still
    // expects the length, since the first two kinds are never priced by time.
    const struct {
        std::int32_t vehicle;
        std::int32_t routeType;
        std::int32_t street, path, motorway;
    } cases[] = {
        // Sixteenths of a second at 30 and 120 km/h.
        {kCar, kFastestRoute, length * 576 / 300, closed, length * 576 / 1200},
        {kCar, kShortestRoute, length, closed, length},
        {7, kFastestRoute, length * 576 / 300, closed, length * 576 / 1200},
        {kPedestrian, kFastestRoute, length, length, closed},
        {kBicycle, kShortestRoute, length, length, closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vehicle) + " " + std::to_string(c.routeType));
        // The same opened map serves all cases, so this also shows that a new request replaces the
        // one before.
        opened.request(c.vehicle, c.routeType);
        const std::pair<std::uint32_t, std::int32_t> expected[] = {{street, c.street},
                                                                   {path, c.path},
                                                                   {motorway, c.motorway}};
        for (const auto& [road, cost] : expected) {
            // None of the roads is one-way, so both directions must cost the same.
            for (std::uint32_t direction = 0; direction < 2; ++direction) {
                map::EdgeRecord record;
                opened.view().readEdge(2 * edgeOf(road) + direction, record);
                EXPECT_EQ(record.cost, cost) << road << " " << direction;
            }
        }
    }
}

TEST(RoutingMapOutputTest, TheAtlasLinksEachBorderNodeWithItsTwinInTheNextMap) {
    // Two towns meeting at two nodes, (4,0) and (4,2).
    HandTown t(2);
    t.road({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, RoadKind::Residential, false, {}, 0);
    // Starts and ends on points that the first road passes through, so both points belong to roads
    // of both towns.
    t.road({{4, 0}, {8, 0}, {8, 2}, {4, 2}}, RoadKind::Residential, false, {}, 1);
    const RoadGraph graph = buildRoadGraph(t.model);
    OpenedTown first(t.model, graph, 0);
    OpenedTown second(t.model, graph, 1);
    ASSERT_TRUE(first.routing && second.routing);
    map::BorderNodeList nodes;
    // Both calls add to the same list, which has to hold the nodes of both maps before they are
    // linked.
    EXPECT_EQ(map::collectBorderLinks(*first.routing, 0, 8, nodes), 2u);
    EXPECT_EQ(map::collectBorderLinks(*second.routing, 1, 8, nodes), 2u);
    // The base progress counts as cancelled; linking runs to the end.
    struct Running : os::ProgressBase {
        Running() : os::ProgressBase(os::String(), 0, 1) {}
        bool isCancelled() const override { return false; }
    } progress;
    // Four entries, two from each map, all find a partner.
    EXPECT_EQ(map::BorderNodeLinker::link(nodes, progress), 4u);
    // Each ring holds one node of each map, the same model node.
    for (const map::BorderNode& node : nodes) {
        ASSERT_TRUE(node.inGroup());
        // `ring` is the index of the next node in the group. In a group of two, the twin's ring
        // must lead back to this node's own index, which the pointer difference gives.
        const map::BorderNode& twin = nodes[node.ring];
        EXPECT_EQ(twin.ring, static_cast<std::uint32_t>(&node - nodes.data()));
        const app::ElementId a(node.id);
        const app::ElementId b(twin.id);
        // A node linked to another of its own map would lead no search into the next town.
        ASSERT_NE(a.mapNumber(), b.mapNumber());
        // Local ids are numbered per town and may differ between twins, so the comparison goes
        // through the model node. The map numbers are the town numbers passed to
        // collectBorderLinks.
        EXPECT_EQ(graph.towns[static_cast<std::uint32_t>(a.mapNumber())].modelNodes[a.localId()],
                  graph.towns[static_cast<std::uint32_t>(b.mapNumber())].modelNodes[b.localId()]);
        // Edges leave it in both maps.
        EXPECT_EQ(node.flag, 1u);
    }
}

TEST(RoutingMapOutputTest, NamesInBothLanguagesBorderNodesAndTheHeaderWords) {
    HandTown t(2);
    const std::uint32_t main =
        t.road({{0, 0}, {5, 0}}, RoadKind::Residential, false, {u"Hauptstraße", u"Main Street"});
    // Without an English name, the German one stands in for it, so this road reads Nordweg in both
    // languages.
    t.road({{5, 0}, {5, 5}}, RoadKind::Residential, false, {u"Nordweg", u""});
    t.road({{5, 0}, {10, 0}}, RoadKind::Primary, false, {u"Landstraße", u"Country Road"}, 1);
    const RoadGraph graph = buildRoadGraph(t.model);
    const std::vector<std::uint8_t> bytes = writeTownRoutingMap(t.model, graph, 0);
    // Reads four bytes, lowest first. The top byte is made unsigned before the shift, since a byte
    // of 128 or more would otherwise reach the sign bit of an int.
    const auto word = [&bytes](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(word(36) & 0xFFFFu, t.model.coordinateBits);
    // Four bytes from 108 on take in both conflict words, 108 and 110.
    EXPECT_EQ(word(108), 0u);
    EXPECT_EQ(word(112), 0u);
    EXPECT_EQ(word(76) & 0xFFFFu, kGerman);
    EXPECT_NE(word(68) & (1u << 21), 0u);
    // One model gives one map.
    EXPECT_EQ(writeTownRoutingMap(t.model, graph, 0), bytes);

    // The outline is the box of the town's bounds and roads, and goes into
    // an atlas index as it is.
    t.model.towns[0].min = {-2048, -1024};
    t.model.towns[0].max = {2048, 1024};
    // Writes the map afresh, so it takes up the bounds just set; `bytes` above was written without
    // them.
    OpenedTown boxed(t.model, graph, 0);
    ASSERT_TRUE(boxed.routing);
    ASSERT_TRUE(boxed.routing->hasGraphTable());
    // The model's 24 bits are below what the atlas takes for a fine routing
    // map: the graph's points take 26, and stay where the model has them.
    EXPECT_EQ(boxed.routing->getGraphLevel(), 26);
    const std::unique_ptr<map::GraphTableReader> outline(boxed.routing->createGraphTableReader());
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->ringCount(), 1u);
    std::vector<os::Point> corners;
    for (os::Point p; outline->nextPoint(p);) corners.push_back(p);
    // The lower corner comes from the town's bounds and the upper one from the road's far node,
    // since 5 * 1024 lies beyond both 2048 and 1024. All four values are multiples of 32, the grid
    // step at 26 bits, so they come back exact.
    EXPECT_EQ(corners, (std::vector<os::Point>{
                           {-2048, -1024}, {5 * 1024, -1024}, {5 * 1024, 5 * 1024}, {-2048, 5 * 1024}}));
    // The loop above has read the first reader to its end, so the index block gets a new one.
    const std::unique_ptr<map::GraphTableReader> again(boxed.routing->createGraphTableReader());
    os::CBufferOutputStream index(256);
    map::AtlasIndexEntry entry;
    entry.precision = routingMapBits(t.model);
    map::writeOutlineBlock(index, *again, entry);
    EXPECT_EQ(entry.outlineRingCount, 1u);

    const std::pair<std::uint16_t, std::vector<std::u16string>> languages[] = {
        {kGerman, {u"Hauptstraße", u"Nordweg"}}, {kEnglish, {u"Main Street", u"Nordweg"}}};
    for (const auto& [language, names] : languages) {
        // The language given on opening decides which of the two text lists the names come from.
        OpenedTown opened(t.model, graph, 0, language);
        ASSERT_TRUE(opened.routing) << language;
        const TownGraph& g = graph.towns[0];
        for (std::uint32_t e = 0; e < g.edges.size(); ++e) {
            map::EdgeRecord record;
            map::EdgeInfo info;
            opened.view().edgeInfo(opened.view().readEdge(2 * e, record), info);
            // Town 0 has just these two roads, so an edge that is not of the main street is of the
            // Nordweg.
            EXPECT_EQ(std::u16string(info.nameAText.c_str()), names[g.edges[e].road == main ? 0 : 1]);
        }
    }

    // Both maps open at once, each with its own graph, and mark the node
    // they share as a border node.
    OpenedTown first(t.model, graph, 0);
    OpenedTown second(t.model, graph, 1);
    ASSERT_TRUE(first.routing);
    ASSERT_TRUE(second.routing);
    // The town's number goes into the hash, so two towns are stamped apart even where their graphs
    // are alike.
    EXPECT_NE(first.map->getStamp(), second.map->getStamp());
    const std::uint32_t shared = t.node(5, 0);
    for (std::uint32_t town = 0; town < 2; ++town) {
        OpenedTown& opened = town == 0 ? first : second;
        const TownGraph& g = graph.towns[town];
        // With equal counts, the loop below covers every node the map holds.
        ASSERT_EQ(opened.view().nodeCount(), g.modelNodes.size());
        for (std::uint32_t node = 0; node < g.modelNodes.size(); ++node) {
            map::NodeRecord record;
            opened.view().readNode(node, record);
            // Checked both ways: the shared node is marked in each map, and no other node is.
            EXPECT_EQ(record.isBorder(), g.modelNodes[node] == shared) << town << " " << node;
        }
    }
}

}  // namespace
}  // namespace map::demo
