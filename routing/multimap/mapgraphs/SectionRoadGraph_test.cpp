// The road graph of a real routing map, written by the demo atlas tool for a
// region of four towns, as the multi-map searches read it, and the atlas's
// routing over those maps joined into an atlas at their border nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/geometry/MapUnits.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "map/atlas/Atlas.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/MapGraphSection.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"
#include "routing/multimap/mapgraphs/SectionRoadGraph.h"
#include "routing/testing/RegionAtlas.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

constexpr std::uint32_t kSectionRegionSeed = 7;
constexpr std::uint32_t kSectionRegionSize = 2;

app::RouteOptions sectionCarOptions() {
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    return options;
}

// The region, its towns' routing maps, and the atlas made of them.
class SectionRoadGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        region_ = testing::writeRegionMaps(kSectionRegionSeed, kSectionRegionSize).release();
    }
    static void TearDownTestSuite() {
        delete region_;
        region_ = nullptr;
    }

    // Town t's routing map, opened as the program opens it.
    std::unique_ptr<map::Map> openTown(std::uint32_t t) {
        return map::testing::openRoutingMap(maps_->at(t), map::RoutingVectorMap::kGraphTables);
    }

    // The atlas of all towns; number[t] is town t's map number.
    std::unique_ptr<map::Atlas> makeAtlas(std::vector<std::uint32_t>& number) {
        return testing::makeRegionAtlas(*region_, root_, number);
    }

    static testing::RegionMaps* region_;
    const map::demo::Model* model_ = &region_->model;
    const map::demo::RoadGraph* roads_ = &region_->roads;
    const std::vector<std::vector<std::uint8_t>>* maps_ = &region_->maps;
    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    testing::EngineRoutingInstalled engine_;
};

testing::RegionMaps* SectionRoadGraphTest::region_ = nullptr;

std::unique_ptr<SectionRoadGraph> sectionGraphOf(map::Map& map) {
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(&map);
    if (routing == nullptr) return nullptr;
    const app::RouteOptions options = sectionCarOptions();
    std::unique_ptr<map::MapGraphSection> section(routing->createRoutingSection(&options));
    if (!section) return nullptr;
    return std::make_unique<SectionRoadGraph>(std::move(section));
}

TEST_F(SectionRoadGraphTest, EdgesAndNodesReadBackAsTheModelHasThemTurnedRound) {
    for (std::uint32_t t = 0; t < maps_->size(); ++t) {
        SCOPED_TRACE("town " + std::to_string(t));
        const map::demo::TownGraph& town = roads_->towns[t];
        std::unique_ptr<map::Map> map = openTown(t);
        ASSERT_NE(map, nullptr);
        std::unique_ptr<SectionRoadGraph> graph = sectionGraphOf(*map);
        ASSERT_NE(graph, nullptr);
        ASSERT_EQ(graph->nodeCount(), town.modelNodes.size());
        ASSERT_EQ(graph->edgeCount(), town.edges.size());

        for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
            SCOPED_TRACE("edge " + std::to_string(e));
            const map::demo::GraphEdge& model = town.edges[e];
            EdgeRecord record;
            ASSERT_TRUE(graph->edgeRecord(e, nullptr, record));
            EXPECT_EQ(record.id(), e);
            // Turned round: the graph's start node is the road's end.
            EXPECT_EQ(record.startNode(), model.to);
            EXPECT_EQ(record.endNode(), model.from);
            EXPECT_EQ(record.length(), model.length);
            EXPECT_EQ(record.passage() & 0x3FFFFFFu, model.length);
            // From the start node here to the end node is the road
            // backwards; roads closed to cars are closed both ways.
            const bool cars = map::demo::carsMayUse(model_->roads[model.road].kind);
            const bool forward = cars && model.forward;
            const bool backward = cars && model.backward;
            EXPECT_EQ((record.passage() >> 27) & 1u, backward ? 1u : 0u);
            EXPECT_EQ((record.passage() >> 26) & 1u, forward ? 1u : 0u);
            EXPECT_EQ(record.slotAtEnd(), model.slots[0]);
            EXPECT_EQ(record.slotAtStart(), model.slots[1]);
            ClassRecord classes;
            ASSERT_TRUE(graph->classRecord(e, classes));
            EXPECT_EQ(classes.passable(1), backward);
            EXPECT_EQ(classes.passable(0), forward);
            std::vector<os::Point3> shape;
            graph->polyline(e, shape);
            ASSERT_EQ(shape.size(), model.points.size());
            for (std::size_t i = 0; i < shape.size(); ++i) {
                const map::demo::Node& p = model_->nodes[model.points[model.points.size() - 1 - i]];
                EXPECT_EQ(shape[i].xy(), (os::Point{p.x, p.y}));
            }
        }
        EdgeRecord beyond;
        EXPECT_FALSE(graph->edgeRecord(graph->edgeCount(), nullptr, beyond));

        for (std::uint32_t n = 0; n < town.modelNodes.size(); ++n) {
            SCOPED_TRACE("node " + std::to_string(n));
            const map::demo::Node& p = model_->nodes[town.modelNodes[n]];
            EXPECT_EQ(graph->nodePoint(n), (os::Point{p.x, p.y}));
            NodeRecord record;
            ASSERT_TRUE(graph->nodeRecord(n, nullptr, record));
            std::vector<std::uint32_t> extra;
            graph->extraEdges(n, record, extra);
            std::vector<AdjacencyItem> items;
            graph->adjacencyItems(record, extra, items);
            // The own run ends at the node, the extra edges start there, and
            // together they are every edge the model has at the node.
            std::multiset<std::uint32_t> listed;
            std::multiset<std::uint32_t> expected;
            for (const AdjacencyItem& item : items) {
                EdgeRecord e;
                ASSERT_TRUE(graph->edgeRecord(item.edge, nullptr, e));
                EXPECT_EQ(item.direction == 0 ? e.endNode() : e.startNode(), n);
                listed.insert(item.edge);
            }
            for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
                if (town.edges[e].from == n) expected.insert(e);
                if (town.edges[e].to == n) expected.insert(e);
            }
            EXPECT_EQ(listed, expected);

            // The node's turn table is the model's, slot by slot.
            const map::demo::NodeTurns& turns = town.turns[n];
            if (turns.ends.empty()) continue;
            map::TurnTable table;
            ASSERT_TRUE(graph->turnTable(record.turnTableId(), nullptr, table));
            ASSERT_EQ(table.rows, turns.ends.size());
            ASSERT_EQ(table.columns, turns.ends.size());
            for (std::size_t a = 0; a < turns.ends.size(); ++a) {
                for (std::size_t b = 0; b < turns.ends.size(); ++b) {
                    EXPECT_EQ(table.turnCode(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)),
                              turns.code(a, b));
                    if (turns.code(a, b) == map::demo::kTurnForbidden) {
                        EXPECT_EQ(graph->turnEntryCost(
                                      table.cells[static_cast<std::uint32_t>(a * turns.ends.size() + b)]),
                                  0xFFFFFFFFu);
                    }
                }
            }
        }
    }
}

// Lengths from node 0 to every node, once walking the graph as the searches
// expand it (own edges reached backwards, extra edges forwards, passable on
// the forward side) and once along the model's roads.
// A town's section whose one edge names a node beyond the graph at one of
// its ends, as a damaged file may: the records are read from the map, the
// damage is laid over the edge as it is read.
class SectionGraphFarNodeSection final : public map::MapGraphSection {
public:
    SectionGraphFarNodeSection(std::unique_ptr<map::MapGraphSection> read, std::uint32_t edge, bool atStart,
                               std::uint32_t node)
        : map::MapGraphSection(read->data(), read->streams(), read->context()),
          read_(std::move(read)),
          edge_(edge),
          atStart_(atStart),
          node_(node) {}

    map::EdgeRecord& readEdge(std::uint32_t edge, map::EdgeRecord& out,
                              const map::EdgeLocation* hint) override {
        read_->readEdge(edge, out, hint);
        if (edge == edge_) (atStart_ ? out.nodeA : out.nodeB) = node_;
        return out;
    }
    std::uint32_t edgeStartNode(const map::EdgeRecord& edge) override { return edge.nodeA; }

private:
    std::unique_ptr<map::MapGraphSection> read_;
    std::uint32_t edge_;
    bool atStart_;
    std::uint32_t node_;
};

TEST_F(SectionRoadGraphTest, AnEdgeToANodeBeyondTheGraphIsRefused) {
    std::unique_ptr<map::Map> map = openTown(0);
    ASSERT_NE(map, nullptr);
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(map.get());
    ASSERT_NE(routing, nullptr);
    const app::RouteOptions options = sectionCarOptions();
    const std::uint32_t nodes = static_cast<std::uint32_t>(roads_->towns[0].modelNodes.size());
    const std::uint32_t damaged = 1;
    struct Case {
        bool atStart;
        std::uint32_t node;
    };
    // nodeCount is the first seed node the searches add.
    for (const Case c :
         {Case{true, nodes}, Case{false, nodes}, Case{false, nodes + 1}, Case{true, 0x3FFFFFFu}}) {
        SCOPED_TRACE(::testing::Message() << c.atStart << " " << c.node);
        std::unique_ptr<map::MapGraphSection> read(routing->createRoutingSection(&options));
        ASSERT_NE(read, nullptr);
        SectionRoadGraph graph(
            std::make_unique<SectionGraphFarNodeSection>(std::move(read), damaged, c.atStart, c.node));
        MapRoadGraph& g = graph;
        ASSERT_EQ(g.nodeCount(), nodes);
        EdgeRecord record;
        EXPECT_FALSE(g.edgeRecord(damaged, nullptr, record));
        // The undamaged edges read as before.
        EXPECT_TRUE(g.edgeRecord(damaged - 1, nullptr, record));
        EXPECT_TRUE(g.edgeRecord(damaged + 1, nullptr, record));
    }
}

TEST_F(SectionRoadGraphTest, ASearchOverTheGraphWalksTheRoadsTheWayTheModelAllows) {
    constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();
    const std::uint32_t t = 1;
    const map::demo::TownGraph& town = roads_->towns[t];
    std::unique_ptr<map::Map> map = openTown(t);
    ASSERT_NE(map, nullptr);
    std::unique_ptr<SectionRoadGraph> graph = sectionGraphOf(*map);
    ASSERT_NE(graph, nullptr);
    const std::size_t n = town.modelNodes.size();
    using Entry = std::pair<std::uint64_t, std::uint32_t>;
    auto dijkstra = [&](auto&& neighbours) {
        std::vector<std::uint64_t> d(n, kUnreached);
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        d[0] = 0;
        queue.push({0, 0});
        while (!queue.empty()) {
            const std::uint64_t c = queue.top().first;
            const std::uint32_t v = queue.top().second;
            queue.pop();
            if (c != d[v]) continue;
            neighbours(v, [&](std::uint32_t w, std::uint32_t length) {
                if (c + length < d[w]) {
                    d[w] = c + length;
                    queue.push({d[w], w});
                }
            });
        }
        return d;
    };
    const std::vector<std::uint64_t> bySearch = dijkstra([&](std::uint32_t v, auto&& relax) {
        NodeRecord record;
        if (!graph->nodeRecord(v, nullptr, record)) return;
        std::vector<std::uint32_t> extra;
        graph->extraEdges(v, record, extra);
        std::vector<AdjacencyItem> items;
        graph->adjacencyItems(record, extra, items);
        for (const AdjacencyItem& item : items) {
            EdgeRecord r;
            ClassRecord classes;
            if (!graph->edgeRecord(item.edge, nullptr, r) || !graph->classRecord(item.edge, classes))
                continue;
            SearchEdge e;
            SearchEdge::fromGraphEdge(e, r, item.direction, 0);
            // The forward side: d of the search graph's admission.
            if (!e.passableOn(0) || !classes.passable(item.direction != 0 ? 1 : 0)) continue;
            relax(e.reachedNode(), e.length());
        }
    });
    const std::vector<std::uint64_t> byModel = dijkstra([&](std::uint32_t v, auto&& relax) {
        for (const map::demo::GraphEdge& e : town.edges) {
            if (!map::demo::carsMayUse(model_->roads[e.road].kind)) continue;
            if (e.from == v && e.forward) relax(e.to, e.length);
            if (e.to == v && e.backward) relax(e.from, e.length);
        }
    });
    EXPECT_EQ(bySearch, byModel);
    // The town has one-way roads, or the test would not tell the ways apart.
    EXPECT_TRUE(std::any_of(town.edges.begin(), town.edges.end(),
                            [](const map::demo::GraphEdge& e) { return e.forward != e.backward; }));
}

// Through the atlas: a border node of one town's map is looked up in the
// junction table, which joins it to its twin in the next town's map, and
// the edges at the junction come from both maps.
TEST_F(SectionRoadGraphTest, TheJunctionTableJoinsABorderNodeToTheNextMap) {
    std::vector<std::uint32_t> number;
    std::unique_ptr<map::Atlas> atlas = makeAtlas(number);
    ASSERT_NE(atlas, nullptr);
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*atlas);
    ASSERT_NE(source, nullptr);
    AtlasRouting routing(*source);
    ASSERT_NE(routing.junctionTable(), nullptr);

    // A border node of town 0 and the town whose map shares it.
    const map::demo::TownGraph& first = roads_->towns[0];
    std::uint32_t border = 0xFFFFFFFFu;
    std::uint32_t otherTown = 0;
    std::uint32_t twin = 0;
    for (std::uint32_t node = 0; node < first.border.size() && border == 0xFFFFFFFFu; ++node) {
        if (!first.border[node]) continue;
        for (std::uint32_t t = 1; t < roads_->towns.size() && border == 0xFFFFFFFFu; ++t) {
            const auto& atlasNodes = roads_->towns[t].atlasNodes;
            const auto it = std::find(atlasNodes.begin(), atlasNodes.end(), first.atlasNodes[node]);
            if (it == atlasNodes.end()) continue;
            border = node;
            otherTown = t;
            twin = static_cast<std::uint32_t>(it - atlasNodes.begin());
        }
    }
    ASSERT_NE(border, 0xFFFFFFFFu);
    ASSERT_NE(number[0], 0xFFFFFFFFu);
    ASSERT_NE(number[otherTown], 0xFFFFFFFFu);

    // The map itself calls the node a border node at the far end of its edges.
    RoutingMapOperations* map0 = routing.getRoutingMap(number[0], false);
    ASSERT_NE(map0, nullptr);
    std::uint32_t neighbour = 0xFFFFFFFFu;
    for (const map::demo::GraphEdge& e : first.edges) {
        if (e.to == border && e.forward) neighbour = e.from;
    }
    ASSERT_NE(neighbour, 0xFFFFFFFFu);
    AdjacencyHead head;
    std::vector<AdjacentEdgeRecord> local;
    ASSERT_GT(map0->adjacentEdges(kNoElement, neighbour, head, local, 0, nullptr), 0u);
    const auto toBorder = std::find_if(local.begin(), local.end(),
                                       [&](const AdjacentEdgeRecord& r) { return r.farNode == border; });
    ASSERT_NE(toBorder, local.end());
    EXPECT_EQ(toBorder->nodeKind(), AdjacentEdgeRecord::kBorderNode);

    const std::uint32_t junction = routing.globalNodeId(static_cast<std::int32_t>(number[0]), border);
    ASSERT_TRUE(RoutingGraph::isJunctionId(junction));
    EXPECT_EQ(routing.globalNodeId(static_cast<std::int32_t>(number[otherTown]), twin), junction);

    AdjacencyHead merged;
    std::vector<AdjacentEdgeRecord> records;
    ASSERT_GT(routing.adjacentEdges(kNoElement, junction, merged, records, 0), 0u);
    EXPECT_TRUE(merged.junction);
    std::set<std::int32_t> mapsSeen;
    for (const AdjacentEdgeRecord& r : records) {
        if (r.edge == kNoElement) continue;
        std::int32_t mapNumber = -1;
        RoutingGraph::decodeElementId(r.edge, mapNumber);
        mapsSeen.insert(mapNumber);
    }
    EXPECT_TRUE(mapsSeen.count(static_cast<std::int32_t>(number[0])) != 0);
    EXPECT_TRUE(mapsSeen.count(static_cast<std::int32_t>(number[otherTown])) != 0);

    // Every map has its road graph for the request now.
    for (std::uint32_t t = 0; t < number.size(); ++t) {
        SCOPED_TRACE(t);
        MapRoadGraph* graph = routing.routingGraphOf(number[t], nullptr);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->nodeCount(), roads_->towns[t].modelNodes.size());
    }
    // Once the build gives the maps back they may close; the next request
    // gets road graphs over the maps as they are opened again.
    source->releaseOpenFlags(AtlasRoutingSource::kRoutingUse | AtlasRoutingSource::kRecordUse);
    for (std::uint32_t t = 0; t < number.size(); ++t) atlas->closeMap(number[t]);
    for (std::uint32_t t = 0; t < number.size(); ++t) {
        SCOPED_TRACE(t);
        MapRoadGraph* graph = routing.routingGraphOf(number[t], nullptr);
        ASSERT_NE(graph, nullptr);
        EdgeRecord record;
        EXPECT_TRUE(graph->edgeRecord(0, record));
        const map::demo::Node& p = model_->nodes[roads_->towns[t].modelNodes[0]];
        EXPECT_EQ(graph->nodePoint(0), (os::Point{p.x, p.y}));
    }
}

// The shortest way by length along the town's car roads between two map
// nodes, as (edge, travelled the stored way) pairs; empty when none.
std::vector<std::pair<std::uint32_t, bool>> sectionModelPath(const map::demo::Model& model,
                                                             const map::demo::TownGraph& town,
                                                             std::uint32_t from, std::uint32_t to) {
    const std::size_t n = town.modelNodes.size();
    std::vector<std::uint64_t> d(n, std::numeric_limits<std::uint64_t>::max());
    std::vector<std::pair<std::uint32_t, bool>> in(n, {0xFFFFFFFFu, true});
    using Entry = std::pair<std::uint64_t, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    d[from] = 0;
    queue.push({0, from});
    while (!queue.empty()) {
        const std::uint64_t c = queue.top().first;
        const std::uint32_t v = queue.top().second;
        queue.pop();
        if (c != d[v]) continue;
        for (std::uint32_t i = 0; i < town.edges.size(); ++i) {
            const map::demo::GraphEdge& e = town.edges[i];
            if (!map::demo::carsMayUse(model.roads[e.road].kind)) continue;
            const bool out = e.from == v && e.forward;
            const bool back = e.to == v && e.backward;
            for (const bool forward : {true, false}) {
                if (!(forward ? out : back)) continue;
                const std::uint32_t w = forward ? e.to : e.from;
                if (c + e.length < d[w]) {
                    d[w] = c + e.length;
                    in[w] = {i, forward};
                    queue.push({d[w], w});
                }
            }
        }
    }
    std::vector<std::pair<std::uint32_t, bool>> path;
    if (d[to] == std::numeric_limits<std::uint64_t>::max()) return path;
    for (std::uint32_t v = to; v != from;) {
        path.push_back(in[v]);
        const map::demo::GraphEdge& e = town.edges[in[v].first];
        v = in[v].second ? e.from : e.to;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<std::int32_t> sectionRouteElements(guidance::Route& route) {
    std::vector<std::int32_t> out;
    for (guidance::RouteIteratorHolder it = route.createElementIterator(0); it.isValid(); it->next())
        out.push_back(it->currentConst().elementId);
    return out;
}

// A position at one end of an element as the searches over the turned
// graph make it: at the graph's start node (the road's end) offset 0 and
// segment 0, at its end node (the road's start) the full length on the
// last segment.
EdgePosition sectionEndPosition(SectionRoadGraph& graph, std::uint32_t edge, bool atRoadStart) {
    EdgePosition p;
    MapRoadGraph& g = graph;
    g.edgeRecord(edge, p.record);
    std::vector<os::Point3> shape;
    graph.polyline(edge, shape);
    const os::Point3 at = atRoadStart ? shape.back() : shape.front();
    p.point = at.xy();
    p.pointWithHeight = at;
    p.segment = atRoadStart ? static_cast<std::int32_t>(shape.size()) - 1 : 0;
    p.offset = atRoadStart ? p.record.length() : 0;
    return p;
}

TEST_F(SectionRoadGraphTest, ARoutingMapBuildsReadsAndCutsItsOwnRoutes) {
    std::vector<std::uint32_t> number;
    std::unique_ptr<map::Atlas> atlas = makeAtlas(number);
    ASSERT_NE(atlas, nullptr);
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*atlas);
    AtlasRouting routing(*source);
    const std::uint32_t t = 0;
    const map::demo::TownGraph& town = roads_->towns[t];
    RoutingMapOperations* map = routing.getRoutingMap(number[t], false);
    ASSERT_NE(map, nullptr);
    const app::RouteOptions options = sectionCarOptions();

    // Two nodes a few roads apart.
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::vector<std::pair<std::uint32_t, bool>> path;
    for (std::uint32_t b = 1; b < town.modelNodes.size() && path.size() < 3; ++b) {
        path = sectionModelPath(*model_, town, 0, b);
        to = b;
    }
    ASSERT_GE(path.size(), 3u);
    const auto pointOf = [&](std::uint32_t node) {
        const map::demo::Node& p = model_->nodes[town.modelNodes[node]];
        return os::Point{p.x, p.y};
    };

    // The map's own route, and its stream read back.
    std::unique_ptr<guidance::Route> route =
        map->buildRoute(app::RoutePlanPoint(pointOf(from)), app::RoutePlanPoint(pointOf(to)), &options,
                        nullptr, nullptr, nullptr);
    ASSERT_NE(route, nullptr);
    const std::vector<std::int32_t> built = sectionRouteElements(*route);
    ASSERT_FALSE(built.empty());
    os::CBufferOutputStream written(1024);
    route->save(written);
    const std::vector<std::uint8_t> bytes(written.bytes().begin(), written.bytes().end());
    {
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        std::unique_ptr<guidance::Route> read = map->readRoute(in);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(sectionRouteElements(*read), built);
    }
    {
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size() / 2));
        EXPECT_THROW(map->readRoute(in), os::FormatException);
    }

    // The route part of a leg over the model's path, given in the turned
    // graph's directions as the searches find them.
    auto* graph = dynamic_cast<SectionRoadGraph*>(map->routingGraph(&options));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(map->routingGraph(&options), graph);
    std::vector<RoutePartElement> leg;
    std::vector<std::int32_t> expected;
    std::uint32_t length = 0;
    for (const auto& [edge, forward] : path) {
        leg.push_back(RoutePartElement{static_cast<std::uint8_t>(forward ? 0 : 1), edge});
        // The engine's routes list directed ids: 2e, plus 1 against.
        expected.push_back(static_cast<std::int32_t>(edge * 2 + (forward ? 0 : 1)));
        length += town.edges[edge].length;
    }
    const EdgePosition start = sectionEndPosition(*graph, path.front().first, path.front().second);
    const EdgePosition end = sectionEndPosition(*graph, path.back().first, !path.back().second);
    const std::uint8_t attribute = map->routingAttributeByte(true);
    std::unique_ptr<guidance::Route> part = map->routePart(graph, &options, start, end, leg, attribute, true);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(sectionRouteElements(*part), expected);
    EXPECT_NEAR(part->length(), static_cast<std::int32_t>(length), 2);
    EXPECT_GT(part->pathCost(), 0);

    // The part reports the search's cost of the leg when it is given one;
    // without one it adds up what the searches add: over the map's own
    // route, from node to node, it costs what that route costs.
    std::unique_ptr<guidance::Route> given =
        map->routePart(graph, &options, start, end, leg, attribute, true, 4321);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->pathCost(), 4321);
    std::vector<RoutePartElement> ownLeg;
    for (const std::int32_t directed : built) {
        ownLeg.push_back(RoutePartElement{static_cast<std::uint8_t>(directed % 2 == 0 ? 0 : 1),
                                          static_cast<std::uint32_t>(directed / 2)});
    }
    const auto& firstOwn = town.edges.at(ownLeg.front().element);
    const auto& lastOwn = town.edges.at(ownLeg.back().element);
    ASSERT_TRUE(firstOwn.from == from || firstOwn.to == from);
    ASSERT_TRUE(lastOwn.from == to || lastOwn.to == to);
    const EdgePosition ownStart = sectionEndPosition(*graph, ownLeg.front().element, firstOwn.from == from);
    const EdgePosition ownEnd = sectionEndPosition(*graph, ownLeg.back().element, lastOwn.from == to);
    std::unique_ptr<guidance::Route> again =
        map->routePart(graph, &options, ownStart, ownEnd, ownLeg, attribute, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(sectionRouteElements(*again), built);
    EXPECT_EQ(again->pathCost(), route->pathCost());

    // A leg whose elements do not join, or that travels a road the wrong
    // way, gives no route part.
    std::vector<RoutePartElement> gap = {leg.front(), leg.back()};
    EXPECT_EQ(map->routePart(graph, &options, start, end, gap, attribute, true), nullptr);
    std::vector<RoutePartElement> reversed = {leg.front()};
    reversed.front().direction ^= 1;
    reversed.push_back(leg[1]);
    EXPECT_EQ(map->routePart(graph, &options, start, end, reversed, attribute, true), nullptr);

    // Route end candidates and positions at the start node.
    const map::demo::GraphEdge& first = town.edges[path.front().first];
    os::Point position;
    ASSERT_TRUE(map->elementPosition(path.front().first, position));
    EXPECT_EQ(position, pointOf(first.from));
    EXPECT_FALSE(map->elementPosition(static_cast<std::uint32_t>(town.edges.size()), position));
    EndCandidates ends;
    const std::int32_t radius = os::geo::metresToUnits(40.0f);
    ASSERT_EQ(map->routeEndCandidates(app::RoutePlanPoint(pointOf(from)), true, 0, &options, ends, radius),
              1);
    EXPECT_FLOAT_EQ(ends.distance, 0.0f);
    ASSERT_FALSE(ends.candidates.empty());
    for (const EndCandidate& c : ends.candidates) {
        const map::demo::GraphEdge& e = town.edges.at(c.element);
        EXPECT_EQ(c.nodes[0], e.from);
        EXPECT_EQ(c.nodes[1], e.to);
    }
    const auto touches = [&](const EndCandidate& c) { return c.nodes[2] == from; };
    EXPECT_TRUE(std::any_of(ends.candidates.begin(), ends.candidates.end(), touches));
    app::RoutePlanPoint own(pointOf(from));
    own.elementIds.pushBack(static_cast<std::int32_t>(path.front().first));
    ASSERT_EQ(map->routeEndCandidates(own, false, 0, &options, ends, radius), 1);
    ASSERT_EQ(ends.candidates.size(), 1u);
    EXPECT_EQ(ends.element, path.front().first);

    // The nearest road to a point beside the first road's middle is that road.
    const os::Point a = pointOf(first.from);
    const os::Point b = pointOf(first.to);
    NearestRoadRecord nearest;
    if (first.points.size() == 2) {
        ASSERT_EQ(map->nearestRoad(os::Point{(a.x + b.x) / 2, (a.y + b.y) / 2}, &options, nearest), 1);
        EXPECT_EQ(nearest.element, path.front().first);
        EXPECT_LT(nearest.distance, 1.0f);
    }
    std::vector<NearbyRoadRecord> nearby;
    ASSERT_EQ(map->roadsNear(a, 40.0f, nearby, 0, nullptr), 1);
    EXPECT_TRUE(std::any_of(nearby.begin(), nearby.end(),
                            [&](const NearbyRoadRecord& r) { return r.element == path.front().first; }));
}

// A leg that starts inside a road of several points, as the seeds place it
// (the segment named by the point that ends it in the turned graph's order):
// its route part runs from the position to the road's next point ahead and
// on, never back to the point behind.
TEST_F(SectionRoadGraphTest, ALegStartingInsideARoadRunsOnFromThePositionAhead) {
    std::vector<std::uint32_t> number;
    std::unique_ptr<map::Atlas> atlas = makeAtlas(number);
    ASSERT_NE(atlas, nullptr);
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*atlas);
    AtlasRouting routing(*source);
    const map::demo::TownGraph& town = roads_->towns[0];
    RoutingMapOperations* map = routing.getRoutingMap(number[0], false);
    ASSERT_NE(map, nullptr);
    const app::RouteOptions options = sectionCarOptions();
    auto* graph = dynamic_cast<SectionRoadGraph*>(map->routingGraph(&options));
    ASSERT_NE(graph, nullptr);

    // A car road of three points or more travelled its stored way, and a
    // road on from its end.
    const auto car = [&](const map::demo::GraphEdge& e) {
        return map::demo::carsMayUse(model_->roads[e.road].kind);
    };
    std::uint32_t road = 0xFFFFFFFFu;
    std::uint32_t next = 0xFFFFFFFFu;
    bool nextForward = true;
    for (std::uint32_t e = 0; e < town.edges.size() && next == 0xFFFFFFFFu; ++e) {
        const map::demo::GraphEdge& a = town.edges[e];
        if (!car(a) || !a.forward || a.points.size() < 3) continue;
        for (std::uint32_t f = 0; f < town.edges.size(); ++f) {
            const map::demo::GraphEdge& b = town.edges[f];
            if (f == e || !car(b)) continue;
            if ((b.from == a.to && b.forward) || (b.to == a.to && b.backward)) {
                road = e;
                next = f;
                nextForward = b.from == a.to && b.forward;
                break;
            }
        }
    }
    ASSERT_NE(next, 0xFFFFFFFFu);
    const map::demo::GraphEdge& a = town.edges[road];
    const auto pointAt = [&](std::size_t k) {
        const map::demo::Node& p = model_->nodes[a.points[k]];
        return os::Point{p.x, p.y};
    };
    const std::vector<RoutePartElement> leg{RoutePartElement{0, road},
                                            RoutePartElement{static_cast<std::uint8_t>(nextForward ? 0 : 1),
                                                             next}};
    const EdgePosition end = sectionEndPosition(*graph, next, !nextForward);
    const auto n = static_cast<std::int32_t>(a.points.size());
    for (std::int32_t i = 1; i < n; ++i) {
        SCOPED_TRACE(i);
        // Halfway along the road's segment from its point i - 1 to point i.
        EdgePosition start = sectionEndPosition(*graph, road, true);
        const os::Point behind = pointAt(static_cast<std::size_t>(i - 1));
        const os::Point ahead = pointAt(static_cast<std::size_t>(i));
        start.point = os::Point{(behind.x + ahead.x) / 2, (behind.y + ahead.y) / 2};
        start.pointWithHeight = os::Point3{start.point.x, start.point.y, 0};
        start.segment = n - i;
        start.offset = start.record.length() - start.record.length() * static_cast<std::uint32_t>(2 * i - 1) /
                                                   static_cast<std::uint32_t>(2 * (n - 1));
        std::unique_ptr<guidance::Route> part =
            map->routePart(graph, &options, start, end, leg, map->routingAttributeByte(true), true);
        ASSERT_NE(part, nullptr);
        std::vector<os::Point> shape;
        for (guidance::RouteIteratorHolder it = part->createShapeIterator(0); it.isValid(); it->next())
            shape.push_back(it->currentConst().position.xy());
        ASSERT_GE(shape.size(), 2u);
        EXPECT_EQ(shape[0], start.point);
        EXPECT_EQ(shape[1], ahead);
        EXPECT_TRUE(std::find(shape.begin(), shape.end(), behind) == shape.end());
    }
}

}  // namespace
}  // namespace routing::multimap
