// A region's overview as its atlas carries it: the junction table that atlas
// creation links from the border nodes, the overview nodes and the overview
// tiles the routing engine's readers take from the index, all against the
// nodes the model's towns share.
#include "tools/demoatlas/OverviewOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/testing/TempFolder.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/RoutingTileWriter.h"
#include "routing/multimap/data/OverviewGraphData.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/RegionRoutes.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

// The towns whose roads use each node that roads of two or more towns use.
std::map<std::uint32_t, std::set<std::uint32_t>> sharedNodesOf(const Model& model) {
    std::map<std::uint32_t, std::set<std::uint32_t>> towns;
    for (const Road& r : model.roads)
        for (const std::uint32_t n : r.nodes) towns[n].insert(r.town);
    std::erase_if(towns, [](const auto& entry) { return entry.second.size() < 2; });
    return towns;
}

std::multiset<std::set<std::int32_t>> mapsOfJunctions(
    const std::vector<std::vector<std::uint32_t>>& junctions) {
    std::multiset<std::set<std::int32_t>> out;
    for (const std::vector<std::uint32_t>& j : junctions) {
        std::set<std::int32_t> maps;
        for (const std::uint32_t id : j) maps.insert(app::RoutingGraph::mapOfElementId(id));
        EXPECT_EQ(maps.size(), j.size()) << "a junction with two members in one map";
        out.insert(maps);
    }
    return out;
}

TEST(OverviewOutputTest, ARegionReadsBackItsJunctionsAndOverviewAsItsTownsShareNodes) {
    const Model model = generateRegion(3, 2);
    const std::map<std::uint32_t, std::set<std::uint32_t>> shared = sharedNodesOf(model);
    ASSERT_GT(shared.size(), 4u);
    os::testing::TempFolder folder("overview-output");
    const std::string out = folder.hostOf("region");
    const AtlasReadBack r = makeDemoAtlas(model, demoAtlasMaps(model, 3), {}, out);
    ASSERT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.towns.size(), 4u);

    // Per shared node one junction, its members in the routing maps of the
    // towns that share it.
    std::multiset<std::set<std::int32_t>> expected;
    std::map<std::uint32_t, std::uint32_t> borderNodesOfTown;
    for (const auto& [node, towns] : shared) {
        std::set<std::int32_t> maps;
        for (const std::uint32_t t : towns) {
            maps.insert(r.towns[t].routingMapNumber);
            ++borderNodesOfTown[t];
        }
        expected.insert(maps);
    }
    EXPECT_EQ(mapsOfJunctions(r.junctions), expected);
    // The overview nodes are the junctions, and every town's tile finds
    // each of its border nodes.
    std::vector<std::vector<std::uint32_t>> nodes = r.overviewNodes;
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, r.junctions);
    ASSERT_EQ(r.tileBorderNodes.size(), 4u);
    for (std::uint32_t t = 0; t < 4; ++t)
        EXPECT_EQ(r.tileBorderNodes[t], borderNodesOfTown[t]) << "town " << t;

    // The read-back check's route runs from town 0's centre to town 3's.
    EXPECT_TRUE(r.route.found);
    EXPECT_EQ(r.route.to[0], model.towns[3].centre.x);
    EXPECT_EQ(r.route.to[1], model.towns[3].centre.y);
    EXPECT_EQ(r.overviewPlacement.formatVersion, 78);
    EXPECT_GT(r.overviewPlacement.nodePosition, r.overviewPlacement.directoryPosition);
    EXPECT_EQ(r.overviewPlacement.directoryPosition % 4, 0u);
}

// An edge between two border nodes is the best way between them inside
// the town: no edge is longer than a way through a third border node, none
// is shorter than the straight line between its ends, and none costs less
// than the best route between them over the whole region.
TEST(OverviewOutputTest, TileEdgesAreTheCheapestWaysBetweenBorderNodesInsideTheTown) {
    const Model model = generateRegion(3, 2);
    const RoadGraph graph = buildRoadGraph(model);
    const EdgeLists carLists = edgeLists(model, graph, ListedRoute::Fastest);
    const UnionStateGraph region(carLists);
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        SCOPED_TRACE(t);
        const map::writer::RoutingTileDescription tile = townOverviewTile(model, graph, carLists, t);
        const std::vector<std::uint32_t> border = townBorderNodes(graph.towns[t], 0).localIds;
        ASSERT_EQ(tile.nodes.size(), border.size());
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>> edges;
        for (std::uint32_t i = 0; i < tile.nodes.size(); ++i) {
            EXPECT_EQ(tile.nodes[i].key, border[i]);
            for (const map::writer::TileEdgeRecord& e : tile.nodes[i].edges) {
                ASSERT_LT(e.target, border.size());
                EXPECT_NE(e.target, i);
                const Node& a = model.nodes[graph.towns[t].modelNodes[border[i]]];
                const Node& b = model.nodes[graph.towns[t].modelNodes[border[e.target]]];
                EXPECT_GE(e.length, 0.9 * distanceMetres(a, b));
                EXPECT_GE(e.costValue, region.cost(graph.towns[t].atlasNodes[border[i]],
                                                   graph.towns[t].atlasNodes[border[e.target]]));
                EXPECT_GT(e.costValue, 0u);
                edges[{i, e.target}] = {e.length, e.costValue};
            }
        }
        // Roads cross the town from border to border.
        EXPECT_GE(edges.size(), border.size());
        for (const auto& [ab, cost] : edges)
            for (std::uint32_t via = 0; via < border.size(); ++via) {
                const auto first = edges.find({ab.first, via});
                const auto second = edges.find({via, ab.second});
                if (first == edges.end() || second == edges.end()) continue;
                EXPECT_LE(cost.first, first->second.first + second->second.first);
            }
    }
}

TEST(OverviewOutputTest, EveryCarRoadOfATownIsKeyedWithTheBorderNodesItReachesAndThatReachIt) {
    const Model model = generateRegion(3, 2);
    const RoadGraph graph = buildRoadGraph(model);
    const EdgeLists carLists = edgeLists(model, graph, ListedRoute::Fastest);
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        SCOPED_TRACE(t);
        const TownGraph& town = graph.towns[t];
        const map::writer::WrittenRoutingTile tile =
            map::writer::writeRoutingTile(townOverviewTile(model, graph, carLists, t));
        map::testing::BorrowedSource source(tile.bytes.data(), tile.bytes.size());
        routing::multimap::OverviewGraphData data(std::unique_ptr<os::StreamSource>(source.clone()), 0,
                                                  app::RouteOptions());
        const std::vector<std::uint32_t> border = townBorderNodes(town, 0).localIds;
        const UnionStateGraph inTown(townEdgeLists(carLists, t));
        // From each border node to every node; from the ends of every
        // eighth road to every node.
        std::vector<std::vector<std::uint32_t>> fromBorder;
        for (const std::uint32_t b : border) fromBorder.push_back(inTown.costsFrom(town.atlasNodes[b]));
        std::uint32_t listed = 0;
        for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
            const GraphEdge& edge = town.edges[e];
            std::vector<std::uint32_t> reached;
            std::vector<std::uint32_t> reaching;
            data.membersReached(e, true, reached);
            data.membersReached(e, false, reaching);
            if (!carsMayUse(model.roads[edge.road].kind)) {
                EXPECT_TRUE(reached.empty() && reaching.empty()) << e;
                continue;
            }
            listed += reached.empty() ? 0 : 1;
            // What a car's fastest way inside the town finds, turns paid, is
            // listed; the lists hold border nodes only.
            std::vector<std::vector<std::uint32_t>> fromEnds;
            if (e % 8 == 0) {
                fromEnds.push_back(inTown.costsFrom(town.atlasNodes[edge.from]));
                fromEnds.push_back(inTown.costsFrom(town.atlasNodes[edge.to]));
            }
            for (std::uint32_t i = 0; i < border.size(); ++i) {
                const auto has = [&](const std::vector<std::uint32_t>& list) {
                    return std::find(list.begin(), list.end(), border[i]) != list.end();
                };
                for (const std::vector<std::uint32_t>& costs : fromEnds) {
                    if (costs[town.atlasNodes[border[i]]] != UnionStateGraph::kNoRoute) {
                        EXPECT_TRUE(has(reached)) << e << " -> " << border[i];
                    }
                }
                if (fromBorder[i][town.atlasNodes[edge.from]] != UnionStateGraph::kNoRoute ||
                    fromBorder[i][town.atlasNodes[edge.to]] != UnionStateGraph::kNoRoute) {
                    EXPECT_TRUE(has(reaching)) << border[i] << " -> " << e;
                }
            }
            for (const std::uint32_t m : reached) EXPECT_TRUE(town.border.at(m)) << m;
            for (const std::uint32_t m : reaching) EXPECT_TRUE(town.border.at(m)) << m;
        }
        EXPECT_GT(listed, 0u);
        // Beyond the town's elements the keys find nothing.
        std::vector<std::uint32_t> none;
        data.membersReached(static_cast<std::uint32_t>(town.edges.size()), true, none);
        EXPECT_TRUE(none.empty());
    }
}

// The data goes behind the index on a word boundary and the header's two
// words place it; the rest of the header stays as it was.
TEST(OverviewOutputTest, TheHeaderPlacesTheDataAppendedToTheIndex) {
    os::testing::TempFolder folder("overview-placement");
    const std::string index = folder.hostOf("index");
    const std::string before(150, 'h');
    std::ofstream(index, std::ios::binary) << before;
    AtlasOverviewData data;
    data.mapCount = 2;
    data.tileOffsets = {0, 40};
    data.groups = {{1, 2}, {3}};
    const OverviewPlacement placed = appendOverviewData(data, 78, index);
    EXPECT_EQ(placed.formatVersion, 78);
    EXPECT_EQ(placed.directoryPosition, 152u);
    EXPECT_EQ(placed.nodePosition, 152u + 4 + 2 * 8 + 2 * 4);
    std::ifstream in(index, std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(after.size(), placed.nodePosition + 4 + 8 + 4 + 4 + 4);
    const auto word = [&after](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<std::uint8_t>(after[at + static_cast<std::size_t>(i)]);
        return v;
    };
    EXPECT_EQ(word(kOverviewDirectoryWord), placed.directoryPosition);
    EXPECT_EQ(word(kOverviewNodesWord), placed.nodePosition);
    EXPECT_EQ(after.substr(0, 64), before.substr(0, 64));
    EXPECT_EQ(after.substr(72, 78), before.substr(72));
    // Map 0 has no tile: its word is all ones; map 1's places its tile.
    EXPECT_EQ(word(152 + 4 + 16), 0xFFFFFFFFu);
    EXPECT_EQ(word(152 + 4 + 16 + 4), 40u);
    // Groups: 2 ids, 1 id, the end.
    EXPECT_EQ(word(placed.nodePosition), 2u);
    EXPECT_EQ(word(placed.nodePosition + 12), 1u);
    EXPECT_EQ(word(placed.nodePosition + 20), 0u);

    // An index shorter than the header's words is refused untouched.
    const std::string shortIndex = folder.hostOf("short");
    std::ofstream(shortIndex, std::ios::binary) << "short";
    EXPECT_THROW(appendOverviewData(data, 78, shortIndex), std::runtime_error);
    EXPECT_EQ(std::filesystem::file_size(shortIndex), 5u);
    EXPECT_THROW(appendOverviewData(data, 78, folder.hostOf("absent")), std::runtime_error);
}

}  // namespace
}  // namespace map::demo
