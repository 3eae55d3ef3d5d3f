#include "tools/demoatlas/RoadGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

// A model on a grid of 1000 map units (about 19 m) a step, near the equator.
struct GridModel {
    Model model;

    GridModel(std::uint32_t towns = 1) { model.towns.resize(towns); }

    std::uint32_t node(std::int32_t column, std::int32_t row) {
        const Node n{column * 1024, row * 1024};
        for (std::uint32_t i = 0; i < model.nodes.size(); ++i)
            if (model.nodes[i].x == n.x && model.nodes[i].y == n.y) return i;
        model.nodes.push_back(n);
        return static_cast<std::uint32_t>(model.nodes.size() - 1);
    }

    // A road through the grid points given as (column, row) pairs.
    std::uint32_t road(std::initializer_list<std::pair<int, int>> points, bool oneWay = false,
                       std::uint32_t town = 0) {
        Road r;
        for (const auto& [c, row] : points) r.nodes.push_back(node(c, row));
        r.oneWay = oneWay;
        r.town = town;
        model.roads.push_back(r);
        return static_cast<std::uint32_t>(model.roads.size() - 1);
    }
};

// The edges as "road:from-to" with model nodes for ends, in stored order.
std::vector<std::string> edgeNames(const TownGraph& town) {
    std::vector<std::string> out;
    for (const GraphEdge& e : town.edges)
        out.push_back(std::to_string(e.road) + ":" + std::to_string(town.modelNodes[e.from]) + "-" +
                      std::to_string(town.modelNodes[e.to]));
    return out;
}

TEST(RoadGraphTest, RoadsAreSplitAtJunctionsEndsViasAndWhereTheyWouldCloseOnThemselves) {
    GridModel g;
    // 0: west-east through (1,0); 1: north from (1,0); 2: a loop that leaves
    // (3,0) and comes back to it; 3: a long road split only by a via node.
    g.road({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    g.road({{1, 0}, {1, 1}, {1, 2}});
    g.road({{3, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 0}});
    g.road({{0, 5}, {1, 5}, {2, 5}, {3, 5}});
    const std::uint32_t via = g.node(2, 5);
    g.model.restrictions.push_back({Restriction::Kind::No, 3, via, 3});

    const RoadGraph graph = buildRoadGraph(g.model);
    ASSERT_EQ(graph.towns.size(), 1u);
    const TownGraph& town = graph.towns[0];
    // Model nodes: (0,0)=0 (1,0)=1 (2,0)=2 (3,0)=3 (1,1)=4 (1,2)=5 (4,0)=6
    // (4,1)=7 (3,1)=8 (0,5)=9 (1,5)=10 (2,5)=11 (3,5)=12; the loop is split
    // at its middle node 7.
    EXPECT_EQ(town.modelNodes, (std::vector<std::uint32_t>{0, 1, 3, 5, 7, 9, 11, 12}));
    EXPECT_EQ(edgeNames(town),
              (std::vector<std::string>{"0:0-1", "0:1-3", "1:1-5", "2:3-7", "2:7-3", "3:9-11", "3:11-12"}));
    for (const GraphEdge& e : town.edges) {
        EXPECT_EQ(town.modelNodes[e.from], e.points.front());
        EXPECT_EQ(town.modelNodes[e.to], e.points.back());
    }
    EXPECT_EQ(town.edges[3].points, (std::vector<std::uint32_t>{3, 6, 7}));
    EXPECT_EQ(town.edges[4].points, (std::vector<std::uint32_t>{7, 8, 3}));
    // One grid step is 1024 units of 40075016.686 / 2^31 m.
    EXPECT_EQ(town.edges[1].length, 38u);
    EXPECT_EQ(town.edges[5].length, 38u);
    EXPECT_TRUE(graph.dropped.empty());
}

TEST(RoadGraphTest, LengthsAreMetresWithTheScaleOfTheLatitude) {
    const struct {
        Node a, b;
        double metres;
    } cases[] = {
        {{0, 0}, {0, static_cast<std::int32_t>(kUnitsPerDegree)}, 111319.5},
        {{0, 0}, {static_cast<std::int32_t>(kUnitsPerDegree), 0}, 111319.5},
        // At 60 degrees north a degree east is half as long.
        {{0, static_cast<std::int32_t>(60 * kUnitsPerDegree)},
         {static_cast<std::int32_t>(kUnitsPerDegree), static_cast<std::int32_t>(60 * kUnitsPerDegree)},
         55659.7},
        {{0, 0}, {3000, 4000}, 5000 * 40075016.686 / 2147483648.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(distanceMetres(c.a, c.b), c.metres, 0.1) << c.metres;

    GridModel g;
    g.road({{0, 0}, {1, 0}, {1, 1}});
    // Two steps along the shape, not the diagonal (27 m) between the ends.
    EXPECT_EQ(buildRoadGraph(g.model).towns[0].edges[0].length, 38u);
}

TEST(RoadGraphTest, TownsNumberTheirOwnNodesAndTheAtlasJoinsBorderNodes) {
    GridModel g(2);
    g.road({{0, 0}, {1, 0}, {2, 0}}, false, 0);
    g.road({{1, 0}, {1, 1}}, false, 0);
    g.road({{2, 0}, {3, 0}, {4, 0}}, false, 1);
    g.road({{4, 0}, {4, 1}}, true, 1);
    const RoadGraph graph = buildRoadGraph(g.model);
    ASSERT_EQ(graph.towns.size(), 2u);
    const TownGraph& a = graph.towns[0];
    const TownGraph& b = graph.towns[1];
    // (2,0), model node 2, is the border node, first in both towns.
    EXPECT_EQ(a.modelNodes, (std::vector<std::uint32_t>{2, 0, 1, 3}));
    EXPECT_EQ(a.atlasNodes, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(a.border, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(b.modelNodes, (std::vector<std::uint32_t>{2, 5, 6}));
    EXPECT_EQ(b.atlasNodes, (std::vector<std::uint32_t>{0, 4, 5}));
    EXPECT_EQ(b.border, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(graph.atlasNodeCount, 6u);
    // The one-way road is passable only in its own direction.
    EXPECT_TRUE(b.edges.back().forward);
    EXPECT_FALSE(b.edges.back().backward);
    EXPECT_TRUE(b.edges.front().backward);
}

// The code of the turn from road `from` into road `to` at the node, each
// taken by its end at the node.
TurnCode turnAt(const TownGraph& town, std::uint32_t node, std::uint32_t from, std::uint32_t to) {
    const NodeTurns& turns = town.turns[node];
    std::size_t arrive = turns.ends.size();
    std::size_t leave = turns.ends.size();
    for (std::size_t i = 0; i < turns.ends.size(); ++i) {
        if (town.edges[turns.ends[i].edge].road == from) arrive = i;
        if (town.edges[turns.ends[i].edge].road == to) leave = i;
    }
    EXPECT_LT(arrive, turns.ends.size());
    EXPECT_LT(leave, turns.ends.size());
    return turns.code(arrive, leave);
}

TEST(RoadGraphTest, TurnCodesFollowTheAngleBetweenTheWayInAndTheWayOut) {
    GridModel g;
    // Roads out of the centre (2,2): the arrival is along road 0 from the
    // south, heading north.
    const std::uint32_t south = g.road({{2, 0}, {2, 2}});
    const std::uint32_t north = g.road({{2, 2}, {2, 4}});
    const std::uint32_t east = g.road({{2, 2}, {4, 2}});
    const std::uint32_t west = g.road({{2, 2}, {0, 2}});
    const std::uint32_t northEast = g.road({{2, 2}, {3, 4}});
    const std::uint32_t northWest = g.road({{2, 2}, {1, 4}});
    const std::uint32_t southEast = g.road({{2, 2}, {4, 1}});
    const std::uint32_t southSouthWest = g.road({{2, 2}, {1, -2}});
    const RoadGraph graph = buildRoadGraph(g.model);
    const TownGraph& town = graph.towns[0];
    // The centre is model node 1 and so map node 1.
    ASSERT_EQ(town.modelNodes[1], g.node(2, 2));
    const struct {
        std::uint32_t to;
        TurnCode code;
    } cases[] = {
        {north, kTurnStraight},         // 0 degrees
        {northEast, kTurnSlightRight},  // 27 degrees right
        {northWest, kTurnSlightLeft},   // 27 degrees left
        {east, kTurnRight},             // 90
        {west, kTurnLeft},              // 90
        {southEast, kTurnRight},        // 117, sharp
        {southSouthWest, kTurnBack},    // 166
        {south, kTurnBack},             // back the way one came
    };
    for (const auto& c : cases) EXPECT_EQ(turnAt(town, 1, south, c.to), c.code) << c.to;
    // The slots count round the node from north, clockwise.
    const NodeTurns& node = town.turns[1];
    ASSERT_EQ(node.ends.size(), 8u);
    std::vector<std::uint32_t> roads;
    for (const EdgeEnd& end : node.ends) roads.push_back(town.edges[end.edge].road);
    EXPECT_EQ(roads, (std::vector<std::uint32_t>{north, northEast, east, southEast, south, southSouthWest,
                                                 west, northWest}));
    for (std::size_t s = 0; s < node.ends.size(); ++s) {
        const GraphEdge& e = town.edges[node.ends[s].edge];
        EXPECT_EQ(e.slots[node.ends[s].atTo ? 1 : 0], s + 1);
    }
}

TEST(RoadGraphTest, RestrictionsForbidTheirTurnsOrAreDroppedWithTheReason) {
    // A crossing at (2,2): road 0 from the west through it to the east (so
    // that it has two ends there), road 1 from the south ending there, road
    // 2 north from it to (2,4), where road 3 of another town goes on; road 4
    // runs one-way off road 0's east end.
    const auto make = [] {
        GridModel g(2);
        g.road({{0, 2}, {2, 2}, {4, 2}});
        g.road({{2, 0}, {2, 2}});
        g.road({{2, 2}, {2, 4}});
        g.road({{2, 4}, {3, 5}}, false, 1);
        g.road({{4, 2}, {4, 3}}, true);
        return g;
    };
    const std::uint32_t centre = make().node(2, 2);
    const std::uint32_t top = make().node(2, 4);
    using K = Restriction::Kind;
    const struct {
        const char* name;
        Restriction restriction;
        const char* dropped;
        // Forbidden (arrive road, leave road) at the centre, for every end
        // of those roads there.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> forbidden;
    } cases[] = {
        {"no turn from the middle of a road", {K::No, 0, centre, 2}, nullptr, {{0, 2}}},
        {"only turn", {K::Only, 1, centre, 2}, nullptr, {{1, 0}, {1, 1}}},
        {"no turning round", {K::No, 1, centre, 1}, nullptr, {{1, 1}}},
        {"via not on the to road", {K::No, 0, centre, 4}, "the via node is not on the to road", {}},
        {"via not on the from road", {K::No, 4, centre, 0}, "the via node is not on the from road", {}},
        {"across maps", {K::No, 2, top, 3}, "the from and to roads lie in different maps", {}},
        {"no such road", {K::No, 9, centre, 0}, "names a road the model does not have", {}},
        {"no such node", {K::No, 0, 999, 1}, "names a via node the model does not have", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel g = make();
        g.model.restrictions = {c.restriction};
        const RoadGraph graph = buildRoadGraph(g.model);
        if (c.dropped) {
            ASSERT_EQ(graph.dropped.size(), 1u);
            EXPECT_EQ(graph.dropped[0].restriction, 0u);
            EXPECT_EQ(graph.dropped[0].reason, c.dropped);
        } else {
            EXPECT_TRUE(graph.dropped.empty());
        }
        const TownGraph& town = graph.towns[0];
        const std::uint32_t node = static_cast<std::uint32_t>(
            std::find(town.modelNodes.begin(), town.modelNodes.end(), centre) - town.modelNodes.begin());
        const NodeTurns& turns = town.turns[node];
        for (std::size_t a = 0; a < turns.ends.size(); ++a) {
            for (std::size_t b = 0; b < turns.ends.size(); ++b) {
                const GraphEdge& in = town.edges[turns.ends[a].edge];
                const GraphEdge& out = town.edges[turns.ends[b].edge];
                const bool listed = std::find(c.forbidden.begin(), c.forbidden.end(),
                                              std::pair<std::uint32_t, std::uint32_t>{in.road, out.road}) !=
                                    c.forbidden.end();
                EXPECT_EQ(turns.code(a, b) == kTurnForbidden, listed) << in.road << " -> " << out.road;
            }
        }
    }
}

TEST(RoadGraphTest, ARestrictionTheRoadsCannotBeDrivenIntoOrOutOfIsDropped) {
    GridModel g;
    const std::uint32_t in = g.road({{0, 0}, {1, 0}}, true);
    const std::uint32_t out = g.road({{1, 0}, {2, 0}}, true);
    const std::uint32_t free = g.road({{1, 0}, {1, 1}});
    const std::uint32_t via = g.node(1, 0);
    using K = Restriction::Kind;
    g.model.restrictions = {{K::No, out, via, free},
                            {K::No, free, via, in},
                            {K::No, in, via, in},
                            {K::Only, in, via, free}};
    const RoadGraph graph = buildRoadGraph(g.model);
    ASSERT_EQ(graph.dropped.size(), 3u);
    EXPECT_EQ(graph.dropped[0].reason, "the from road cannot be driven into the via node");
    EXPECT_EQ(graph.dropped[1].reason, "the to road cannot be driven out of the via node");
    EXPECT_EQ(graph.dropped[2].reason, "the road cannot be turned round on at the via node");
    // The fourth holds: from `in` only into `free`.
    const TownGraph& town = graph.towns[0];
    EXPECT_EQ(turnAt(town, 1, in, out), kTurnForbidden);
    EXPECT_EQ(turnAt(town, 1, in, in), kTurnForbidden);
    EXPECT_NE(turnAt(town, 1, in, free), kTurnForbidden);
    EXPECT_NE(turnAt(town, 1, free, out), kTurnForbidden);
}

TEST(RoadGraphTest, TheGeneratedRegionFitsTheGraph) {
    const Model model = generateRegion(2, 2);
    const RoadGraph graph = buildRoadGraph(model);
    // Every restriction of the generator names a real turn at a junction.
    for (const DroppedRestriction& d : graph.dropped) ADD_FAILURE() << d.restriction << ": " << d.reason;
    std::size_t forbidden = 0, nodes = 0, borders = 0;
    for (const TownGraph& town : graph.towns) {
        nodes += town.modelNodes.size();
        for (const NodeTurns& turns : town.turns)
            forbidden +=
                static_cast<std::size_t>(std::count(turns.codes.begin(), turns.codes.end(), kTurnForbidden));
        borders += static_cast<std::size_t>(std::count(town.border.begin(), town.border.end(), true));
        // Border nodes come first.
        EXPECT_TRUE(std::is_partitioned(town.border.begin(), town.border.end(), [](bool b) { return b; }));
    }
    EXPECT_GE(forbidden, model.restrictions.size());
    // Each border node is counted by two towns (or more at a corner) and
    // numbered once.
    EXPECT_GT(borders, 0u);
    EXPECT_LT(graph.atlasNodeCount, nodes);
    EXPECT_GE(graph.atlasNodeCount, nodes - borders / 2);
}

TEST(RoadGraphTest, BrokenModelsAreRefusedWithTheFault) {
    const struct {
        const char* fault;
        std::vector<std::uint32_t> nodes;
        std::uint32_t town;
    } cases[] = {
        {"road 0 has fewer than two nodes", {0}, 0},
        {"road 0 names a node the model does not have", {0, 7}, 0},
        {"road 0 repeats a node at once", {0, 1, 1}, 0},
        {"road 0 lies in no town of the model", {0, 1}, 3},
    };
    for (const auto& c : cases) {
        Model model;
        model.towns.resize(1);
        model.nodes = {{0, 0}, {1024, 0}};
        model.roads.resize(1);
        model.roads[0].nodes = c.nodes;
        model.roads[0].town = c.town;
        try {
            buildRoadGraph(model);
            ADD_FAILURE() << c.fault;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("demo model: ") + c.fault);
        }
    }
}

}  // namespace
}  // namespace map::demo
