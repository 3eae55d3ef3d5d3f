// The demo town's routing graph image as the atlas tool writes it, in its
// map file of format 76, loaded by the atlas through the routing area's
// graph and read back against the town's routing map: the slot of the map,
// the profiles and cost columns, every node's edges with their costs and
// directions, and the turn tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/RoutingProfile.h"
#include "map/sections/TGraph.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "routing/graph/TGraphFile.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingGraphOutput.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace routing {
namespace {

namespace w = map::writer;
// (stored edge, node at the other end, cost)
using EdgeKey = std::tuple<std::uint32_t, std::uint32_t, std::int64_t>;

class DemoTownGraphTest : public ::testing::Test {
protected:
    void SetUp() override { map::installTGraphFactory(&createTGraphFile); }
    void TearDown() override { map::installTGraphFactory(nullptr); }

    // An atlas of format 78 over the town's routing map (map 0) and the
    // graph's map file (map 1).
    std::unique_ptr<map::Atlas> openAtlas(const std::vector<std::uint8_t>& routingMap,
                                          const std::vector<std::uint8_t>& graphFile) {
        w::AtlasIndexDescription d;
        d.version = 78;
        d.tableA = {{1031}, {{{1031, u"Demo"}}}};
        d.languageTable = {{}, 1, {0xFFFF}, {{}}};
        const struct {
            const char* name;
            const std::vector<std::uint8_t>& bytes;
            std::uint8_t flags;
        } files[] = {{"roads.ym2", routingMap, map::AtlasIndexEntry::kRoutingMap},
                     {"graph.ym2", graphFile, 0}};
        for (const auto& f : files) {
            const std::uint32_t stamp = map::demo::mapFileStamp(f.bytes);
            map::testing::putFile(root_, std::string("demo/") + f.name, f.bytes);
            d.files.push_back(map::testing::datedFileRecord(f.name, f.bytes.size(), stamp));
            w::IndexMapEntry e = map::testing::datedMapEntry(f.name, stamp);
            e.year = map::demo::kReleaseYear;
            e.month = map::demo::kReleaseMonth;
            e.day = map::demo::kReleaseDay;
            e.entryFlags = f.flags;
            d.entries.push_back(e);
        }
        map::testing::putFile(root_, "demo/Index.yti", w::writeAtlasIndex(d).bytes);
        map::MapFileLocation location;
        location.path = map::testing::asciiText("\\demo\\Index.yti");
        location.streamSource = new os::FileStreamSource(location.path);
        std::unique_ptr<map::Atlas> atlas(static_cast<map::Atlas*>(map::Atlas::create(location)));
        EXPECT_TRUE(atlas->open(0));
        return atlas;
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(DemoTownGraphTest, TheAtlasLoadsTheTownsGraphWhichAgreesWithItsRoutingMap) {
    const map::demo::Model model = map::demo::generateTown(1);
    const map::demo::RoadGraph roads = map::demo::buildRoadGraph(model);
    const std::vector<std::uint8_t> routingMap = map::demo::writeTownRoutingMap(model, roads, 0, true);
    const std::uint32_t stamp = map::demo::mapFileStamp(routingMap);
    const std::vector<std::uint8_t> graphFile = map::demo::writeRoutingGraphMapFile(model, roads, {stamp});
    EXPECT_EQ(graphFile.at(4), 76);
    EXPECT_THROW(map::demo::writeRoutingGraphImage(model, roads, {}), std::invalid_argument);

    std::unique_ptr<map::Atlas> atlas = openAtlas(routingMap, graphFile);
    atlas->loadRoutingGraph();
    map::TGraph* graph = atlas->routingGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->isLoaded());
    EXPECT_EQ(graph->graphSlotOfMap(0), 0);
    EXPECT_EQ(graph->graphSlotOfMap(1), -1);
    EXPECT_EQ(graph->mapOfGraphSlot(0), 0);
    EXPECT_EQ(graph->mapOfGraphSlot(1), -1);
    EXPECT_FALSE(graph->isSharedElement(0, 0));

    // The profiles by route type and vehicle kind, as the routing map has
    // them; the car's time is the cost column of the fastest route.
    const std::vector<w::RoutingProfileRecord> profiles = map::demo::routingProfiles();
    for (const std::uint32_t key : {0u, 1u, 8u, 9u, 10u, 31u}) {
        const map::RoutingProfile* p = graph->profile(key % 4, key / 4);
        ASSERT_NE(p, nullptr);
        for (std::size_t c = 0; c < p->turnCosts.size(); ++c)
            EXPECT_EQ(p->turnCosts[c], profiles[key].turnCosts.at(c)) << key << " " << c;
        EXPECT_EQ(graph->findProfileKey(&key), key);
        const bool carTime = key / 4 >= map::demo::kCar && key % 4 != map::demo::kShortestRoute;
        EXPECT_EQ(graph->costColumn(0, key), carTime ? 0u : 1u) << key;
    }
    ASSERT_EQ(graph->costClassCount(), 1u);
    EXPECT_EQ(graph->conditionGroupCount(), 0u);

    // Node by node: the edges a car leaves by (forward search) and arrives
    // by (backward search), at the car's fastest-route cost, are the routing
    // map's; the lengths those of its graph; the turn codes its turn table's.
    std::unique_ptr<map::Map> opened = map::testing::openRoutingMap(routingMap, 0x13);
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
    ASSERT_NE(routing, nullptr);
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    routing->roadSection()->apply(&options);
    map::DirectedEdgeView& view = *routing->directedView();
    const map::demo::TownGraph& town = roads.towns[0];
    ASSERT_EQ(view.nodeCount(), town.turns.size());
    int turnsCompared = 0;
    for (std::uint32_t n = 0; n < view.nodeCount(); ++n) {
        map::NodeRecord record;
        view.readNode(n, record);
        std::vector<map::EdgeRecord> edges;
        std::set<EdgeKey> leaving, arriving;
        view.outgoingEdges(record, edges);
        for (const map::EdgeRecord& e : edges)
            if (e.cost >= 0) leaving.insert({e.edgeId / 2, e.nodeB, e.cost});
        edges.clear();
        view.incomingEdges(record, edges);
        for (const map::EdgeRecord& e : edges)
            if (e.cost >= 0) arriving.insert({e.edgeId / 2, view.edgeStartNode(e), e.cost});

        map::TGraphNode forward, backward;
        graph->readNode(0, 0, n, forward);
        graph->readNode(1, 0, n, backward);
        ASSERT_EQ(forward.edges.size(), town.turns[n].ends.size()) << n;
        ASSERT_EQ(backward.head, forward.head);
        ASSERT_EQ(forward.costClass(), 0u);
        const std::size_t count = forward.edges.size();
        ASSERT_EQ(forward.costs.size(), 2 * count);
        std::set<EdgeKey> graphLeaving, graphArriving;
        for (std::size_t i = 0; i < count; ++i) {
            const map::TGraphEdge& e = forward.edges[i];
            const std::uint32_t edge = e.w0 & 0x3FFFF;
            const EdgeKey key{edge, e.w1 & 0x7FFFF, forward.costs[i]};
            if ((e.w1 >> 20 & 1) != 0) graphLeaving.insert(key);
            if ((e.w1 >> 21 & 1) != 0) graphArriving.insert(key);
            EXPECT_EQ(forward.costs[count + i], town.edges.at(edge).length);
            EXPECT_EQ(e.w1 >> 23 & 0xF, i + 1) << "the edges stand in slot order";
        }
        EXPECT_EQ(graphLeaving, leaving) << "node " << n;
        EXPECT_EQ(graphArriving, arriving) << "node " << n;

        const map::TurnTable* table = graph->turnTable(graph->turnTableIndex(0, n));
        ASSERT_NE(table, nullptr);
        for (std::uint32_t a = 1; a <= count; ++a)
            for (std::uint32_t b = 1; b <= count; ++b) {
                os::Point3 turn;
                routing->roadSection()->turnCost(record.dictionaryValue, a, b, turn);
                EXPECT_EQ(table->turnCode(a - 1, b - 1), static_cast<std::uint32_t>(turn.x)) << n;
                ++turnsCompared;
            }
    }
    EXPECT_GT(turnsCompared, 1000);
}

}  // namespace
}  // namespace routing
