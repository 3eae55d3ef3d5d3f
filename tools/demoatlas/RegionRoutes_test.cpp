// Routes across a region's routing maps: the pairs the checks draw, the
// union state graph the bench's reference searches, against networkx on the
// car edge lists the tool writes, and the region cut into quarters.
#include "tools/demoatlas/RegionRoutes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

// Debian's networkx is installed for Debian's interpreter.
constexpr const char* kRegionPython = "/usr/bin/python3";

std::vector<std::string> regionLinesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// node_costs.py's answers for the pairs, over the car edge lists of the
// model written into folder.
std::vector<std::int64_t> networkxNodeCosts(const Model& model, const RoadGraph& graph,
                                            const std::vector<NodePair>& pairs, os::testing::TempFolder& folder) {
    writeCarEdgeLists(model, graph, folder.hostOf("car_roads.edges"), folder.hostOf("car_turns.edges"));
    {
        std::ofstream queries(folder.hostOf("queries"));
        for (const NodePair& p : pairs) queries << p.from << ' ' << p.to << '\n';
    }
    const std::string command = std::string(kRegionPython) + " " + ORVALIS_DEMOATLAS_SOURCE "/node_costs.py " +
                                folder.hostOf("car_roads.edges") + " " + folder.hostOf("car_turns.edges") + " " +
                                folder.hostOf("queries") + " " + folder.hostOf("answers") + " 2> " +
                                folder.hostOf("errors");
    const int status = std::system(command.c_str());
    const std::vector<std::string> errors = regionLinesOf(folder.hostOf("errors"));
    EXPECT_EQ(status, 0) << command << "\n" << (errors.empty() ? std::string() : errors.back());
    std::vector<std::int64_t> out;
    for (const std::string& line : regionLinesOf(folder.hostOf("answers"))) out.push_back(std::stoll(line));
    return out;
}

TEST(RegionRoutesTest, PairsJoinNodesOfTwoTownsOffTheBorders) {
    const Model model = generateRegion(5, 2);
    const RoadGraph graph = buildRoadGraph(model);
    const std::vector<NodePair> pairs = nodePairsAcrossTowns(model, graph, 200, 11);
    ASSERT_EQ(pairs.size(), 200u);
    std::set<std::pair<std::uint32_t, std::uint32_t>> townPairs;
    for (const NodePair& p : pairs) {
        EXPECT_NE(p.fromTown, p.toTown);
        townPairs.insert({p.fromTown, p.toTown});
        for (const auto& [atlasNode, town, modelNode] :
             {std::tuple{p.from, p.fromTown, p.fromModelNode}, std::tuple{p.to, p.toTown, p.toModelNode}}) {
            const TownGraph& g = graph.towns[town];
            std::size_t local = 0;
            while (local < g.atlasNodes.size() && g.atlasNodes[local] != atlasNode) ++local;
            ASSERT_LT(local, g.atlasNodes.size()) << "node " << atlasNode << " is not town " << town << "'s";
            EXPECT_FALSE(g.border[local]);
            EXPECT_EQ(g.modelNodes[local], modelNode);
        }
    }
    // Every ordered pair of the four towns comes up.
    EXPECT_EQ(townPairs.size(), 12u);
    EXPECT_EQ(nodePairsAcrossTowns(model, graph, 200, 11).front().from, pairs.front().from);
    EXPECT_TRUE(nodePairsAcrossTowns(generateTown(5), buildRoadGraph(generateTown(5)), 10, 11).empty());
}

// The union state graph, the bench's reference, prices routes across the
// maps as networkx does on the edge lists: one judge checked by the other.
TEST(RegionRoutesTest, TheUnionStateGraphCostsWhatNetworkxFindsOnTheCarEdgeLists) {
    const Model model = generateRegion(5, 2);
    const RoadGraph graph = buildRoadGraph(model);
    std::vector<NodePair> pairs = nodePairsAcrossTowns(model, graph, 100, 23);
    // A route from a node to itself, and one back again.
    pairs.push_back({pairs[0].from, pairs[0].from, 0, 0, 0, 0});
    pairs.push_back({pairs[0].to, pairs[0].from, 0, 0, 0, 0});
    os::testing::TempFolder folder("region-routes");
    const std::vector<std::int64_t> expected = networkxNodeCosts(model, graph, pairs, folder);
    ASSERT_EQ(expected.size(), pairs.size());
    const UnionStateGraph states(edgeLists(model, graph, ListedRoute::Fastest));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::uint32_t cost = states.cost(pairs[i].from, pairs[i].to);
        EXPECT_EQ(cost == UnionStateGraph::kNoRoute ? -1 : std::int64_t{cost}, expected[i])
            << "pair " << i << ": " << pairs[i].from << " to " << pairs[i].to;
        if (i < 100) EXPECT_GT(expected[i], 0) << "the region is one network";
    }
    EXPECT_EQ(expected[100], 0);
}

TEST(RegionRoutesTest, QuartersTakeTheRoadsOfTheirTowns) {
    struct Case {
        std::uint32_t size;
        std::size_t quarters;
    };
    for (const Case c : {Case{4, 4}, Case{3, 4}, Case{1, 1}}) {
        SCOPED_TRACE(c.size);
        const Model region = generateRegion(2, c.size);
        const Model quarters = regionInQuarters(region);
        ASSERT_EQ(quarters.towns.size(), c.quarters);
        ASSERT_EQ(quarters.roads.size(), region.roads.size());
        // Towns of one quarter keep together: no two towns of the region
        // that go to different quarters share a quarter's road set, and
        // each quarter holds the centres of its towns.
        std::vector<std::set<std::uint32_t>> townsOfQuarter(c.quarters);
        for (std::size_t r = 0; r < region.roads.size(); ++r) {
            EXPECT_EQ(quarters.roads[r].nodes, region.roads[r].nodes);
            townsOfQuarter[quarters.roads[r].town].insert(region.roads[r].town);
        }
        std::set<std::uint32_t> seen;
        for (std::size_t q = 0; q < c.quarters; ++q) {
            const Town& quarter = quarters.towns[q];
            for (const std::uint32_t t : townsOfQuarter[q]) {
                EXPECT_TRUE(seen.insert(t).second) << "town " << t << " in two quarters";
                const Town& town = region.towns[t];
                EXPECT_TRUE(quarter.min.x <= town.min.x && quarter.max.x >= town.max.x &&
                            quarter.min.y <= town.min.y && quarter.max.y >= town.max.y);
            }
        }
        EXPECT_EQ(seen.size(), region.towns.size());
        // The quarters' border nodes are shared by roads of two quarters.
        const RoadGraph graph = buildRoadGraph(quarters);
        std::size_t border = 0;
        for (const TownGraph& g : graph.towns)
            for (const bool b : g.border) border += b ? 1 : 0;
        EXPECT_EQ(border > 0, c.quarters > 1);
    }
}

}  // namespace
}  // namespace map::demo
