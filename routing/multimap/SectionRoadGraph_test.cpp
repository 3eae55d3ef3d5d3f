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
#include "app/route/RouteManager.h"
#include "app/route/RouteOptions.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasCreation.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/MapGraphSection.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "routing/multimap/AtlasRouting.h"
#include "routing/multimap/SearchEdge.h"
#include "routing/multimap/SectionRoadGraph.h"
#include "routing/route/MapRouteHook.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

// Checks that routing maps written from a generated region read back as the model they came from,
// first one map at a time and then joined in an atlas. The model, its road graph and the map bytes
// are built once and shared by the tests, while each test opens its own maps. The model is the
// reference throughout: records, shapes and turn tables are compared with it directly, and
// shortest lengths over the map's graph with those along the model's roads. The stored edges run
// opposite to the model's, which decides most of the expected values.
constexpr std::uint32_t kSectionRegionSeed = 7;
constexpr std::uint32_t kSectionRegionSize = 2;

// The section is created for this vehicle and optimization, so the tests expect roads closed to
// cars to be impassable both ways.
app::RouteOptions sectionCarOptions() {
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    return options;
}

// Reads bytes 12 to 15 as a little-endian number: 78 56 34 12 gives 0x12345678. A map too short
// for it makes at() throw.
std::uint32_t sectionMapStamp(const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(bytes.at(12)) | std::uint32_t{bytes.at(13)} << 8 |
           std::uint32_t{bytes.at(14)} << 16 | std::uint32_t{bytes.at(15)} << 24;
}

// The region, its towns' routing maps, and the atlas made of them.
class SectionRoadGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order matters: the road graph is built from the model, and the maps are written from
        // both.
        model_ = new map::demo::Model(map::demo::generateRegion(kSectionRegionSeed, kSectionRegionSize));
        roads_ = new map::demo::RoadGraph(map::demo::buildRoadGraph(*model_));
        maps_ = new std::vector<std::vector<std::uint8_t>>();
        for (std::uint32_t t = 0; t < model_->towns.size(); ++t)
            maps_->push_back(map::demo::writeTownRoutingMap(*model_, *roads_, t, true));
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of their making.
        delete maps_;
        delete roads_;
        delete model_;
    }

    // Town t's routing map, opened as the program opens it.
    std::unique_ptr<map::Map> openTown(std::uint32_t t) {
        return map::testing::openRoutingMap(maps_->at(t), map::RoutingVectorMap::kGraphTables);
    }

    // The atlas of all towns; number[t] is town t's map number.
    std::unique_ptr<map::Atlas> makeAtlas(std::vector<std::uint32_t>& number) {
        for (std::uint32_t t = 0; t < maps_->size(); ++t) {
            // Town 0 becomes roads10.ym2, town 1 roads11.ym2 and so on.
            std::string name = "Region/roads" + std::to_string(10 + t) + ".ym2";
            map::testing::putFile(root_, name, std::string(maps_->at(t).begin(), maps_->at(t).end()));
        }
        const map::AtlasLocation location(u"\\Region", true);
        const map::AtlasContent content(location);
        os::Progress progress(u"", u"", 0, 100);
        // Failure to create or open the atlas comes back as null, which the caller has to assert
        // on before using the numbers.
        if (map::CreateAtlas(content, progress) <= 0) return nullptr;
        map::MapFileLocation at;
        at.path = location.indexPath;
        at.streamSource = new os::FileStreamSource(at.path);
        std::unique_ptr<map::Atlas> atlas(static_cast<map::Atlas*>(map::Atlas::create(at)));
        if (!atlas->open(0)) return nullptr;
        // All ones stays in place for a town whose map the atlas does not list.
        number.assign(maps_->size(), 0xFFFFFFFFu);
        for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) {
            const map::AtlasIndexEntry* entry = atlas->mapEntry(n);
            for (std::uint32_t t = 0; entry != nullptr && t < maps_->size(); ++t)
                if (sectionMapStamp(maps_->at(t)) == entry->stamp) number[t] = n;
        }
        return atlas;
    }

    // Suite-wide data held by plain pointers, valid only between SetUpTestSuite and
    // TearDownTestSuite. The two members after them are made anew for each test.
    static map::demo::Model* model_;
    static map::demo::RoadGraph* roads_;
    static std::vector<std::vector<std::uint8_t>>* maps_;
    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
};

map::demo::Model* SectionRoadGraphTest::model_ = nullptr;
map::demo::RoadGraph* SectionRoadGraphTest::roads_ = nullptr;
std::vector<std::vector<std::uint8_t>>* SectionRoadGraphTest::maps_ = nullptr;

// Gives null when the map is not a routing map or yields no section for the car options. The graph
// takes over the section; callers declare the map before the graph, so the graph is destroyed
// first.
std::unique_ptr<SectionRoadGraph> sectionGraphOf(map::Map& map) {
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(&map);
    if (routing == nullptr) return nullptr;
    const app::RouteOptions options = sectionCarOptions();
    std::unique_ptr<map::MapGraphSection> section(routing->createRoutingSection(&options));
    if (!section) return nullptr;
    return std::make_unique<SectionRoadGraph>(std::move(section));
}

// Goes through every town, comparing each edge and then each node with the model. Edge and node
// numbers are the same on both sides, so an index serves for both; only the direction of the edges
// differs.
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
            // The passage word packs the length into its low 26 bits, with the two direction bits
            // right above.
            EXPECT_EQ(record.passage() & 0x3FFFFFFu, model.length);
            // From the start node here to the end node is the road
            // backwards; roads closed to cars are closed both ways.
            const bool cars = map::demo::carsMayUse(model_->roads[model.road].kind);
            const bool forward = cars && model.forward;
            const bool backward = cars && model.backward;
            // Bit 27 stands for travel from the graph's start node to its end node, which is the
            // model's backward way. A car road open only forwards therefore has bit 27 clear and
            // bit 26 set.
            EXPECT_EQ((record.passage() >> 27) & 1u, backward ? 1u : 0u);
            EXPECT_EQ((record.passage() >> 26) & 1u, forward ? 1u : 0u);
            // The slots change ends along with the nodes: the graph's end is the model's from
            // node, whose slot is slots[0].
            EXPECT_EQ(record.slotAtEnd(), model.slots[0]);
            EXPECT_EQ(record.slotAtStart(), model.slots[1]);
            ClassRecord classes;
            ASSERT_TRUE(graph->classRecord(e, classes));
            // The class record has to agree with the passage bits: passable(1) goes with bit 27
            // and passable(0) with bit 26.
            EXPECT_EQ(classes.passable(1), backward);
            EXPECT_EQ(classes.passable(0), forward);
            std::vector<os::Point3> shape;
            graph->polyline(e, shape);
            ASSERT_EQ(shape.size(), model.points.size());
            for (std::size_t i = 0; i < shape.size(); ++i) {
                // The shape runs backwards too: with 4 points, shape point 0 is model point 3.
                const map::demo::Node& p = model_->nodes[model.points[model.points.size() - 1 - i]];
                EXPECT_EQ(shape[i].xy(), (os::Point{p.x, p.y}));
            }
        }
        EdgeRecord beyond;
        // The first number past the last edge has to be refused, not read.
        EXPECT_FALSE(graph->edgeRecord(graph->edgeCount(), nullptr, beyond));

        for (std::uint32_t n = 0; n < town.modelNodes.size(); ++n) {
            SCOPED_TRACE("node " + std::to_string(n));
            const map::demo::Node& p = model_->nodes[town.modelNodes[n]];
            EXPECT_EQ(graph->nodePoint(n), (os::Point{p.x, p.y}));
            NodeRecord record;
            ASSERT_TRUE(graph->nodeRecord(n, nullptr, record));
            std::vector<std::uint32_t> extra;
            // A node's edges come in two parts, the run its record describes and these extra ones;
            // adjacencyItems needs both to give the full list.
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
                // Direction 0 marks an edge of the node's own run, which ends here; any other
                // value marks one that starts here.
                EXPECT_EQ(item.direction == 0 ? e.endNode() : e.startNode(), n);
                listed.insert(item.edge);
            }
            for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
                // Two separate tests, so an edge that leaves and enters the same node is expected
                // twice, once for each end.
                if (town.edges[e].from == n) expected.insert(e);
                if (town.edges[e].to == n) expected.insert(e);
            }
            EXPECT_EQ(listed, expected);

            // The node's turn table is the model's, slot by slot.
            const map::demo::NodeTurns& turns = town.turns[n];
            // A node without turn ends has nothing to compare, so its table is not asked for.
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
                        // The cell is picked row by row: with 3 ends, the turn from end 1 to end 2
                        // is cell 5. A forbidden turn has to cost all ones, the closed value.
                        EXPECT_EQ(graph->turnEntryCost(table.cells[static_cast<std::uint32_t>(a * turns.ends.size() + b)]),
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
TEST_F(SectionRoadGraphTest, ASearchOverTheGraphWalksTheRoadsTheWayTheModelAllows) {
    // Marks nodes no road leads to. Only nodes already reached are expanded, so a length is never
    // added to it.
    constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();
    const std::uint32_t t = 1;
    const map::demo::TownGraph& town = roads_->towns[t];
    std::unique_ptr<map::Map> map = openTown(t);
    ASSERT_NE(map, nullptr);
    std::unique_ptr<SectionRoadGraph> graph = sectionGraphOf(*map);
    ASSERT_NE(graph, nullptr);
    const std::size_t n = town.modelNodes.size();
    using Entry = std::pair<std::uint64_t, std::uint32_t>;
    // One search serves both walks, and only the way a node's neighbours are listed differs. A
    // difference in the results then comes from the graph and not from the search.
    auto dijkstra = [&](auto&& neighbours) {
        std::vector<std::uint64_t> d(n, kUnreached);
        // The pair holds the length first and std::greater puts the smallest on top, so the
        // nearest node is taken next.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        d[0] = 0;
        queue.push({0, 0});
        while (!queue.empty()) {
            const std::uint64_t c = queue.top().first;
            const std::uint32_t v = queue.top().second;
            queue.pop();
            // A node is queued again whenever a shorter way to it turns up. If it went in at 500
            // and later at 300, the 500 entry comes out last and is skipped here.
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
        // A node that cannot be read offers no neighbours, so the failure can only show in the
        // final comparison.
        if (!graph->nodeRecord(v, nullptr, record)) return;
        std::vector<std::uint32_t> extra;
        graph->extraEdges(v, record, extra);
        std::vector<AdjacencyItem> items;
        graph->adjacencyItems(record, extra, items);
        for (const AdjacencyItem& item : items) {
            EdgeRecord r;
            ClassRecord classes;
            if (!graph->edgeRecord(item.edge, nullptr, r) || !graph->classRecord(item.edge, classes)) continue;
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
            // The reference walk uses the model's own directions, with no turning round: forward
            // goes from from to to, and backward the other way.
            if (e.from == v && e.forward) relax(e.to, e.length);
            if (e.to == v && e.backward) relax(e.from, e.length);
        }
    });
    // Every node is compared, including unreached ones, which must be unreached in both walks.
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
    // Both loops stop as soon as border is set, so the first border node that another town also
    // has is used.
    for (std::uint32_t node = 0; node < first.border.size() && border == 0xFFFFFFFFu; ++node) {
        if (!first.border[node]) continue;
        for (std::uint32_t t = 1; t < roads_->towns.size() && border == 0xFFFFFFFFu; ++t) {
            const auto& atlasNodes = roads_->towns[t].atlasNodes;
            // The same atlas node number in two towns means the same place. Its position in the
            // other town's list is that town's own number for the node, kept as twin.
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
        // The edge must be open forwards, or a forward expansion from its from node would not lead
        // to the border node.
        if (e.to == border && e.forward) neighbour = e.from;
    }
    ASSERT_NE(neighbour, 0xFFFFFFFFu);
    AdjacencyHead head;
    std::vector<AdjacentEdgeRecord> local;
    // The expansion starts at the neighbour with no edge to arrive by, and the border node must
    // appear among the far nodes.
    ASSERT_GT(map0->adjacentEdges(kNoElement, neighbour, head, local, 0), 0u);
    const auto toBorder = std::find_if(local.begin(), local.end(),
                                       [&](const AdjacentEdgeRecord& r) { return r.farNode == border; });
    ASSERT_NE(toBorder, local.end());
    EXPECT_EQ(toBorder->nodeKind(), AdjacentEdgeRecord::kBorderNode);

    // Each map has its own local number for the shared node, and both have to lead to one junction
    // id, or a route could not pass from one map to the other.
    const std::uint32_t junction = routing.globalNodeId(static_cast<std::int32_t>(number[0]), border);
    ASSERT_TRUE(RoutingGraph::isJunctionId(junction));
    EXPECT_EQ(routing.globalNodeId(static_cast<std::int32_t>(number[otherTown]), twin), junction);

    AdjacencyHead merged;
    std::vector<AdjacentEdgeRecord> records;
    ASSERT_GT(routing.adjacentEdges(kNoElement, junction, merged, records, 0), 0u);
    EXPECT_TRUE(merged.junction);
    std::set<std::int32_t> mapsSeen;
    for (const AdjacentEdgeRecord& r : records) {
        // Records that carry no edge have no map number to decode.
        if (r.edge == kNoElement) continue;
        std::int32_t mapNumber = -1;
        RoutingGraph::decodeElementId(r.edge, mapNumber);
        mapsSeen.insert(mapNumber);
    }
    // The junction's edges must include some from each of the two maps; other maps may meet there
    // as well.
    EXPECT_TRUE(mapsSeen.count(static_cast<std::int32_t>(number[0])) != 0);
    EXPECT_TRUE(mapsSeen.count(static_cast<std::int32_t>(number[otherTown])) != 0);

    // Every map has its road graph for the request now.
    for (std::uint32_t t = 0; t < number.size(); ++t) {
        SCOPED_TRACE(t);
        MapRoadGraph* graph = routing.routingGraphOf(number[t], nullptr);
        ASSERT_NE(graph, nullptr);
        // An equal node count also helps to show that number[t] leads to town t's own map.
        EXPECT_EQ(graph->nodeCount(), roads_->towns[t].modelNodes.size());
    }
}

}  // namespace
}  // namespace routing::multimap
