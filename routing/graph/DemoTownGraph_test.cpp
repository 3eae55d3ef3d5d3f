// The demo town's routing graph image as the atlas tool writes it, appended
// to the index of the demo atlas folder, loaded by the atlas opened as the
// program opens it through the routing area's graph, and read back against
// the town's routing map: the slot of the map, the profiles and cost
// columns, every node's edges with their costs and directions, and the turn
// tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/testing/TempFolder.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/RoutingProfile.h"
#include "map/sections/TGraph.h"
#include "map/testing/RoutingMaps.h"
#include "tools/demoatlas/DemoAtlas.h"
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
    os::testing::TempFolder folder_{"demo-town-graph"};
};

TEST_F(DemoTownGraphTest, TheAtlasLoadsTheTownsGraphWhichAgreesWithItsRoutingMap) {
    const map::demo::Model model = map::demo::generateTown(1);
    const map::demo::RoadGraph roads = map::demo::buildRoadGraph(model);
    const std::vector<map::demo::AtlasFile> maps = map::demo::demoAtlasMaps(model, 1);
    const auto routingFile = std::find_if(maps.begin(), maps.end(), [](const map::demo::AtlasFile& f) {
        return f.name == map::demo::routingMapFileName(0, 1);
    });
    ASSERT_NE(routingFile, maps.end());
    const std::vector<std::uint8_t>& routingMap = routingFile->bytes;
    EXPECT_THROW(map::demo::writeRoutingGraphImage(model, roads, {}), std::invalid_argument);
    const std::string folder = folder_.hostOf("atlas");
    map::demo::writeDemoAtlas(maps, folder, map::demo::demoRoutingGraphImage(model, maps));

    map::demo::OpenedDemoAtlas demo(folder);
    map::Atlas& atlas = demo.atlas();
    // The routing map comes first in the atlas's order; the graph knows no
    // other map.
    ASSERT_NE(atlas.mapEntry(0), nullptr);
    EXPECT_EQ(atlas.mapEntry(0)->stamp, map::demo::mapFileStamp(routingMap));
    atlas.loadRoutingGraph();
    map::TGraph* graph = atlas.routingGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->isLoaded());
    EXPECT_EQ(graph->graphSlotOfMap(0), 0);
    for (std::int32_t m = 1; m < static_cast<std::int32_t>(atlas.mapCount()); ++m)
        EXPECT_EQ(graph->graphSlotOfMap(m), -1) << m;
    EXPECT_EQ(graph->mapOfGraphSlot(0), 0);
    EXPECT_EQ(graph->mapOfGraphSlot(1), -1);
    EXPECT_FALSE(graph->isSharedElement(0, 0));

    // The profiles by route type and vehicle kind, as the routing map has
    // them.  A search finds its cost column by its request's feature mask,
    // whatever roads it avoids: the car's time on every route type but the
    // shortest, the length otherwise.
    const std::vector<w::RoutingProfileRecord> profiles = map::demo::routingProfiles();
    for (const std::uint32_t profile : {0u, 1u, 8u, 9u, 10u, 31u}) {
        const auto routeType = static_cast<std::int32_t>(profile % 4);
        const auto vehicle = static_cast<std::int32_t>(profile / 4);
        const map::RoutingProfile* p = graph->profile(routeType, vehicle);
        ASSERT_NE(p, nullptr);
        for (std::size_t c = 0; c < p->turnCosts.size(); ++c)
            EXPECT_EQ(p->turnCosts[c], profiles[profile].turnCosts.at(c)) << profile << " " << c;
        const bool carTime = vehicle >= map::demo::kCar && routeType != map::demo::kShortestRoute;
        for (const bool avoids : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "profile " << profile << (avoids ? ", avoiding" : ""));
            const std::uint32_t mask =
                app::RouteOptions::featureMask(vehicle, routeType, avoids, 0, avoids, 0);
            const std::uint32_t position = graph->findProfileKey(&mask);
            // Position 0 is also what a key the image lacks gives.
            EXPECT_TRUE(position != 0 || (profile == 0 && !avoids)) << position;
            EXPECT_EQ(graph->costColumn(0, position), carTime ? 0u : 1u);
        }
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
