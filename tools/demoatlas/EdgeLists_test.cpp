#include "tools/demoatlas/EdgeLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/testing/TempFolder.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

using Triple = std::array<std::uint32_t, 3>;

// Debian's networkx is installed for Debian's interpreter.
constexpr const char* kPython = "/usr/bin/python3";

// A town of streets on a grid of 76 m blocks: every other row one long
// street (every other of those one-way) that the crossings split, the other
// rows and the columns block by block (a fifth of the column blocks one-way,
// each with a kink), footway loops off the west side, and turn restrictions
// at a fifth of the crossings.  With towns 2 the columns from the middle on
// form a second town, and the long streets are cut there into one road per
// town.
Model gridTown(int columns, int rows, std::uint32_t seed, std::uint32_t towns = 1) {
    std::mt19937 random(seed);
    Model m;
    for (std::uint32_t t = 0; t < towns; ++t) m.towns.push_back({{u"Rasterstadt", u"Grid Town"}, {}, {}, {}});
    const auto node = [&m](std::int32_t x, std::int32_t y) {
        m.nodes.push_back({x * 128, y * 128});
        return static_cast<std::uint32_t>(m.nodes.size() - 1);
    };
    std::vector<std::uint32_t> at(static_cast<std::size_t>(columns * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            at[static_cast<std::size_t>(r * columns + c)] = node(c * 32, r * 32);
    const auto grid = [&](int c, int r) { return at[static_cast<std::size_t>(r * columns + c)]; };
    const int split = towns == 2 ? columns / 2 : columns;
    const auto townOf = [split](int column) { return column >= split ? 1u : 0u; };
    const auto addRoad = [&m](std::vector<std::uint32_t> nodes, RoadKind kind, bool oneWay,
                              std::uint32_t town) {
        Road road;
        road.nodes = std::move(nodes);
        road.kind = kind;
        road.oneWay = oneWay;
        road.town = town;
        road.name = {u"Straße " + std::u16string(1, static_cast<char16_t>(u'A' + m.roads.size() % 26)),
                     u"Street " + std::u16string(1, static_cast<char16_t>(u'A' + m.roads.size() % 26))};
        m.roads.push_back(road);
    };
    for (int r = 0; r < rows; ++r) {
        if (r % 2 == 0) {
            for (int c = 0; c + 1 < columns; ++c)
                addRoad({grid(c, r), grid(c + 1, r)}, RoadKind::Tertiary, false, townOf(c));
            continue;
        }
        // Every other long street is one-way, westwards.
        const bool oneWay = r % 4 == 1;
        std::vector<std::uint32_t> west, east;
        for (int c = 0; c < columns; ++c) {
            if (c <= split) west.push_back(grid(c, r));
            if (c >= split) east.push_back(grid(c, r));
        }
        if (oneWay) {
            std::reverse(west.begin(), west.end());
            std::reverse(east.begin(), east.end());
        }
        addRoad(west, RoadKind::Residential, oneWay, 0);
        if (east.size() >= 2) addRoad(east, RoadKind::Residential, oneWay, 1);
    }
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r + 1 < rows; ++r) {
            const bool oneWay = random() % 5 == 0;
            const bool up = random() % 2 == 0;
            const std::uint32_t kink = node(c * 32 + 2, r * 32 + 16);
            std::vector<std::uint32_t> nodes{grid(c, r), kink, grid(c, r + 1)};
            if (!up) std::reverse(nodes.begin(), nodes.end());
            addRoad(nodes, RoadKind::Residential, oneWay, townOf(c));
        }
    }
    for (int r = 0; r + 1 < rows; r += 3) {
        addRoad({grid(0, r), node(-8, r * 32), node(-8, r * 32 + 32), grid(0, r + 1)}, RoadKind::Footway,
                false, 0);
    }
    for (int r = 1; r + 1 < rows; ++r) {
        for (int c = 1; c + 1 < columns; ++c) {
            if (random() % 5 != 0) continue;
            std::vector<std::uint32_t> here;
            for (std::uint32_t i = 0; i < m.roads.size(); ++i) {
                const Road& road = m.roads[i];
                if (std::find(road.nodes.begin(), road.nodes.end(), grid(c, r)) != road.nodes.end())
                    here.push_back(i);
            }
            const std::uint32_t from = here[random() % here.size()];
            const std::uint32_t to = here[random() % here.size()];
            m.restrictions.push_back(
                {random() % 4 == 0 ? Restriction::Kind::Only : Restriction::Kind::No, from, grid(c, r), to});
        }
    }
    return m;
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines of three numbers, after the header and comment lines.
std::vector<Triple> triples(const std::vector<std::string>& text) {
    std::vector<Triple> out;
    for (const std::string& line : text) {
        if (line.starts_with("#")) continue;
        std::istringstream in(line);
        Triple t{};
        in >> t[0] >> t[1] >> t[2];
        EXPECT_TRUE(in && in.eof()) << line;
        out.push_back(t);
    }
    return out;
}

// The lines of numbers, after the header and comment lines.
std::vector<std::vector<std::uint32_t>> rows(const std::vector<std::string>& text) {
    std::vector<std::vector<std::uint32_t>> out;
    for (const std::string& line : text) {
        if (line.starts_with("#")) continue;
        std::istringstream in(line);
        std::vector<std::uint32_t> row;
        for (std::uint32_t v = 0; in >> v;) row.push_back(v);
        EXPECT_TRUE(in.eof()) << line;
        out.push_back(row);
    }
    return out;
}

struct OpenedMap {
    std::unique_ptr<map::Map> map;
    map::RoutingVectorMap* routing = nullptr;

    OpenedMap(const Model& model, const RoadGraph& graph, std::uint32_t town,
              std::int32_t optimization = kShortestRoute)
        : map(map::testing::openRoutingMap(writeTownRoutingMap(model, graph, town), 0x13, kGerman)),
          routing(dynamic_cast<map::RoutingVectorMap*>(map.get())) {
        if (!routing) return;
        app::RouteOptions params;
        params.vehicleClass = kCar;
        params.optimization = optimization;
        routing->roadSection()->apply(&params);
    }

    map::DirectedEdgeView& view() { return *routing->directedView(); }
    map::RoadGraphSection& section() { return *routing->roadSection(); }

    std::vector<map::EdgeRecord> leaving(std::uint32_t node) {
        map::NodeRecord record;
        std::vector<map::EdgeRecord> out;
        view().outgoingEdges(view().readNode(node, record), out);
        std::erase_if(out, [](const map::EdgeRecord& e) { return e.cost < 0; });
        return out;
    }
};

std::uint32_t arrivalSlot(const map::EdgeRecord& e) { return e.slots[e.edgeId % 2 == 0 ? 1 : 0]; }
std::uint32_t departureSlot(const map::EdgeRecord& e) { return e.slots[e.edgeId % 2 == 0 ? 0 : 1]; }

// The lists written for a region against its maps read through the
// directed view for a car on the shortest route.
void expectListsAgreeWithTheMaps(const Model& model) {
    const RoadGraph graph = buildRoadGraph(model);
    ASSERT_GE(graph.towns.size(), 2u);
    os::testing::TempFolder folder("demo-edges");
    writeEdgeLists(model, graph, folder.hostOf("roads.edges"), folder.hostOf("turns.edges"));
    const std::vector<std::string> roadsText = lines(folder.hostOf("roads.edges"));
    const std::vector<std::string> turnsText = lines(folder.hostOf("turns.edges"));
    const std::vector<Triple> roads = triples(roadsText);
    const std::vector<Triple> turns = triples(turnsText);
    ASSERT_FALSE(roadsText.empty());
    ASSERT_FALSE(turnsText.empty());
    EXPECT_EQ(roadsText[0],
              "# nodes " + std::to_string(graph.atlasNodeCount) + " edges " + std::to_string(roads.size()));
    EXPECT_EQ(turnsText[0],
              "# nodes " + std::to_string(roads.size()) + " edges " + std::to_string(turns.size()));

    // The directed edges a car may drive on the shortest route, map by map
    // in the order of their ids, with atlas node numbers.
    std::vector<std::unique_ptr<OpenedMap>> maps;
    std::vector<Triple> expectedRoads;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> lineOf;  // (town, directed id)
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        maps.push_back(std::make_unique<OpenedMap>(model, graph, t));
        OpenedMap& m = *maps.back();
        ASSERT_TRUE(m.routing);
        const std::vector<std::uint32_t>& atlas = graph.towns[t].atlasNodes;
        for (std::uint32_t id = 0; id < m.view().edgeCount(); ++id) {
            map::EdgeRecord e;
            m.view().readEdge(id, e);
            if (e.cost < 0 || (e.flags & map::EdgeRecord::kForward) == 0) continue;
            lineOf[{t, id}] = static_cast<std::uint32_t>(expectedRoads.size());
            expectedRoads.push_back(
                {atlas[m.view().edgeStartNode(e)], atlas[e.nodeB], static_cast<std::uint32_t>(e.cost)});
        }
    }
    EXPECT_EQ(roads, expectedRoads);

    // Per atlas node, the maps' directed edges that leave it.
    std::vector<std::vector<std::pair<std::uint32_t, map::EdgeRecord>>> leaving(graph.atlasNodeCount);
    for (std::uint32_t t = 0; t < maps.size(); ++t)
        for (std::uint32_t node = 0; node < graph.towns[t].atlasNodes.size(); ++node)
            for (const map::EdgeRecord& e : maps[t]->leaving(node))
                leaving[graph.towns[t].atlasNodes[node]].push_back({t, e});
    std::vector<Triple> expectedTurns;
    int crossings = 0, forbidden = 0;
    for (const auto& [key, line] : lineOf) {
        const auto [t, id] = key;
        OpenedMap& m = *maps[t];
        map::EdgeRecord in;
        m.view().readEdge(id, in);
        map::NodeRecord node;
        m.view().readNode(in.nodeB, node);
        for (const auto& [outTown, out] : leaving[graph.towns[t].atlasNodes[in.nodeB]]) {
            std::int32_t cost = 0;
            if (outTown == t) {
                os::Point3 turn;
                m.section().turnCost(node.dictionaryValue, arrivalSlot(in), departureSlot(out), turn);
                if (turn.z == map::MapGraphSection::kForbidden) {
                    ++forbidden;
                    continue;
                }
                cost = turn.z;
            } else {
                ++crossings;
            }
            expectedTurns.push_back(
                {line, lineOf.at({outTown, out.edgeId}), static_cast<std::uint32_t>(out.cost + cost)});
        }
    }
    std::sort(expectedTurns.begin(), expectedTurns.end());
    std::vector<Triple> sortedTurns = turns;
    std::sort(sortedTurns.begin(), sortedTurns.end());
    EXPECT_EQ(sortedTurns, expectedTurns);
    // The region has turns across its border, and forbidden turns left out.
    EXPECT_GT(crossings, 0);
    EXPECT_GT(forbidden, 0);
}

// The car lists of a region against its maps read through the directed
// view for a car on the fastest route: edge costs, the stored edges and
// lengths they name, and turns at the fastest route's costs.
void expectCarListsAgreeWithTheMaps(const Model& model) {
    const RoadGraph graph = buildRoadGraph(model);
    os::testing::TempFolder folder("demo-car-edges");
    writeCarEdgeLists(model, graph, folder.hostOf("car_roads.edges"), folder.hostOf("car_turns.edges"));
    const std::vector<std::vector<std::uint32_t>> roads = rows(lines(folder.hostOf("car_roads.edges")));
    const std::vector<Triple> turns = triples(lines(folder.hostOf("car_turns.edges")));

    std::vector<std::unique_ptr<OpenedMap>> maps;
    std::vector<std::vector<std::uint32_t>> expectedRoads;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> lineOf;  // (town, directed id)
    std::vector<std::vector<std::pair<std::uint32_t, map::EdgeRecord>>> leaving(graph.atlasNodeCount);
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        maps.push_back(std::make_unique<OpenedMap>(model, graph, t, kFastestRoute));
        OpenedMap& m = *maps.back();
        ASSERT_TRUE(m.routing);
        const std::vector<std::uint32_t>& atlas = graph.towns[t].atlasNodes;
        for (std::uint32_t id = 0; id < m.view().edgeCount(); ++id) {
            map::EdgeRecord e;
            m.view().readEdge(id, e);
            if (e.cost < 0 || (e.flags & map::EdgeRecord::kForward) == 0) continue;
            lineOf[{t, id}] = static_cast<std::uint32_t>(expectedRoads.size());
            expectedRoads.push_back({atlas[m.view().edgeStartNode(e)], atlas[e.nodeB],
                                     static_cast<std::uint32_t>(e.cost), t, id / 2, id % 2,
                                     graph.towns[t].edges[id / 2].length});
        }
        for (std::uint32_t node = 0; node < atlas.size(); ++node)
            for (const map::EdgeRecord& e : m.leaving(node)) leaving[atlas[node]].push_back({t, e});
    }
    EXPECT_EQ(roads, expectedRoads);

    std::vector<Triple> expectedTurns;
    int priced = 0;
    for (const auto& [key, line] : lineOf) {
        const auto [t, id] = key;
        OpenedMap& m = *maps[t];
        map::EdgeRecord in;
        m.view().readEdge(id, in);
        map::NodeRecord node;
        m.view().readNode(in.nodeB, node);
        for (const auto& [outTown, out] : leaving[graph.towns[t].atlasNodes[in.nodeB]]) {
            std::int32_t cost = 0;
            if (outTown == t) {
                os::Point3 turn;
                m.section().turnCost(node.dictionaryValue, arrivalSlot(in), departureSlot(out), turn);
                if (turn.z == map::MapGraphSection::kForbidden) continue;
                cost = turn.z;
                if (cost > 0) ++priced;
            }
            expectedTurns.push_back(
                {line, lineOf.at({outTown, out.edgeId}), static_cast<std::uint32_t>(out.cost + cost)});
        }
    }
    std::sort(expectedTurns.begin(), expectedTurns.end());
    std::vector<Triple> sortedTurns = turns;
    std::sort(sortedTurns.begin(), sortedTurns.end());
    EXPECT_EQ(sortedTurns, expectedTurns);
    // On the fastest route turns cost something.
    EXPECT_GT(priced, 0);
}

TEST(EdgeListsTest, TheListsAgreeWithTheRoutingMapsEdgeByEdge) {
    expectListsAgreeWithTheMaps(gridTown(8, 7, 5, 2));
    expectListsAgreeWithTheMaps(generateRegion(3, 2));
    expectCarListsAgreeWithTheMaps(gridTown(8, 7, 5, 2));
    expectCarListsAgreeWithTheMaps(generateRegion(3, 2));
}

// A driver outside the program follows the shapes on the ground: each runs
// from its line's first node to its last along the road (a column's kink
// among its points, never a junction in between), and the two directions of
// one stored edge are each other's reverse.
TEST(EdgeListsTest, TheCarShapesRunAlongEachListedEdgeFromItsFirstNodeToItsLast) {
    const Model model = gridTown(8, 7, 5, 2);
    const RoadGraph graph = buildRoadGraph(model);
    os::testing::TempFolder folder("demo-car-shapes");
    writeCarEdgeLists(model, graph, folder.hostOf("car_roads.edges"), folder.hostOf("car_turns.edges"));
    writeCarEdgeShapes(model, graph, folder.hostOf("car_shapes.edges"));
    const std::vector<std::vector<std::uint32_t>> roads = rows(lines(folder.hostOf("car_roads.edges")));
    std::vector<std::vector<std::int64_t>> shapes;
    for (const std::string& line : lines(folder.hostOf("car_shapes.edges"))) {
        if (line.starts_with("#")) continue;
        std::istringstream in(line);
        std::vector<std::int64_t> row;
        for (std::int64_t v = 0; in >> v;) row.push_back(v);
        EXPECT_TRUE(in.eof()) << line;
        shapes.push_back(row);
    }
    ASSERT_EQ(shapes.size(), roads.size());

    std::map<std::uint32_t, std::array<std::int64_t, 2>> at;  // atlas node to position
    for (const TownGraph& town : graph.towns)
        for (std::size_t i = 0; i < town.atlasNodes.size(); ++i) {
            const Node& node = model.nodes[town.modelNodes[i]];
            at[town.atlasNodes[i]] = {node.x, node.y};
        }
    std::set<std::array<std::int64_t, 2>> junctions;
    for (const auto& [number, position] : at) junctions.insert(position);

    std::map<std::array<std::uint32_t, 3>, std::vector<std::array<std::int64_t, 2>>> byStoredEdge;
    int kinked = 0;
    for (std::size_t line = 0; line < shapes.size(); ++line) {
        const std::vector<std::int64_t>& shape = shapes[line];
        ASSERT_GE(shape.size(), 3u);
        ASSERT_EQ(shape[0], roads[line][0]);
        ASSERT_EQ(shape[1], roads[line][1]);
        ASSERT_EQ(shape.size(), 3 + 2 * static_cast<std::size_t>(shape[2])) << line;
        ASSERT_GE(shape[2], 2);
        std::vector<std::array<std::int64_t, 2>> points;
        for (std::size_t i = 3; i < shape.size(); i += 2) points.push_back({shape[i], shape[i + 1]});
        EXPECT_EQ(points.front(), at.at(roads[line][0])) << line;
        EXPECT_EQ(points.back(), at.at(roads[line][1])) << line;
        for (std::size_t i = 1; i + 1 < points.size(); ++i)
            EXPECT_FALSE(junctions.contains(points[i])) << line;
        if (points.size() == 3) ++kinked;
        // town, stored edge, backward
        byStoredEdge[{roads[line][3], roads[line][4], roads[line][5]}] = points;
    }
    EXPECT_GT(kinked, 0);
    int twoWay = 0;
    for (const auto& [key, points] : byStoredEdge) {
        if (key[2] != 0) continue;
        const auto back = byStoredEdge.find({key[0], key[1], 1});
        if (back == byStoredEdge.end()) continue;
        ++twoWay;
        EXPECT_TRUE(std::equal(points.begin(), points.end(), back->second.rbegin(), back->second.rend()));
    }
    EXPECT_GT(twoWay, 0);
}

// The view's own search over states (node, arrival slot), as the routing
// engine walks the map: an edge costs what the request's evaluation gives,
// a turn what its turn cost gives; forbidden turns are never taken.
std::vector<std::int64_t> viewCosts(OpenedMap& m, std::uint32_t source) {
    constexpr std::uint32_t kSlots = 256;
    const std::uint32_t nodes = m.view().nodeCount();
    std::vector<std::int64_t> best(std::size_t{nodes} * kSlots, -1);
    using Item = std::tuple<std::int64_t, std::uint32_t, std::uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    queue.push({0, source, 0});
    while (!queue.empty()) {
        const auto [cost, node, slot] = queue.top();
        queue.pop();
        std::int64_t& known = best[std::size_t{node} * kSlots + slot];
        if (known != -1) continue;
        known = cost;
        map::NodeRecord record;
        m.view().readNode(node, record);
        for (const map::EdgeRecord& e : m.leaving(node)) {
            os::Point3 turn{0, 0, 0};
            if (slot != 0) m.section().turnCost(record.dictionaryValue, slot, departureSlot(e), turn);
            if (turn.z == map::MapGraphSection::kForbidden) continue;
            if (best[std::size_t{e.nodeB} * kSlots + arrivalSlot(e)] == -1)
                queue.push({cost + turn.z + e.cost, e.nodeB, arrivalSlot(e)});
        }
    }
    std::vector<std::int64_t> result(nodes, -1);
    for (std::uint32_t n = 0; n < nodes; ++n)
        for (std::uint32_t s = 0; s < kSlots; ++s) {
            const std::int64_t c = best[std::size_t{n} * kSlots + s];
            if (c != -1 && (result[n] == -1 || c < result[n])) result[n] = c;
        }
    return result;
}

// networkx on the turn list of a one-town model, asked for the costs
// between 50 pairs of nodes (fixed seed), against the search through the
// written map's directed view and, where no node has more than four roads
// (the most it takes), the plain search over the network as written; the
// caller says whether the model is such, and learns for how many pairs the
// turns changed the plain search's cost.
void expectNetworkxFindsTheMapsCosts(const Model& model, bool plainSearchFits, int& turnsMatter) {
    const RoadGraph graph = buildRoadGraph(model);
    ASSERT_EQ(graph.towns.size(), 1u);
    os::testing::TempFolder folder("demo-networkx");
    writeEdgeLists(model, graph, folder.hostOf("roads.edges"), folder.hostOf("turns.edges"));

    // The network as a car sees it on the shortest route: footways closed,
    // turns at that profile's costs.
    map::writer::RoadNetwork network = townRoadNetwork(model, graph, 0);
    network.graph.profile0 = shortestRouteProfile();
    bool plainFits = true;
    for (std::uint32_t e = 0; e < network.edges.size(); ++e) {
        plainFits = plainFits && std::max(network.edges[e].slots[0], network.edges[e].slots[1]) <= 4;
        if (carsMayUse(model.roads[graph.towns[0].edges[e].road].kind)) continue;
        network.edges[e].forward = false;
        network.edges[e].backward = false;
    }
    if (plainSearchFits) {
        ASSERT_TRUE(plainFits);
    }
    OpenedMap opened(model, graph, 0);
    ASSERT_TRUE(opened.routing);

    std::mt19937 random(51);
    const auto count = static_cast<std::uint32_t>(graph.towns[0].modelNodes.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::ofstream queries(folder.hostOf("queries"));
    for (int i = 0; i < 50; ++i) {
        pairs.push_back({random() % count, random() % count});
        queries << pairs.back().first << ' ' << pairs.back().second << '\n';
    }
    queries.close();
    const std::string command = std::string(kPython) + " " + ORVALIS_DEMOATLAS_SOURCE "/turn_costs.py " +
                                folder.hostOf("roads.edges") + " " + folder.hostOf("turns.edges") + " " +
                                folder.hostOf("queries") + " " + folder.hostOf("answers") + " 2> " +
                                folder.hostOf("errors");
    ASSERT_EQ(std::system(command.c_str()), 0)
        << command << "\n"
        << (lines(folder.hostOf("errors")).empty() ? std::string() : lines(folder.hostOf("errors")).front());
    std::vector<std::int64_t> answers;
    for (const std::string& line : lines(folder.hostOf("answers"))) answers.push_back(std::stoll(line));
    ASSERT_EQ(answers.size(), pairs.size());

    turnsMatter = 0;
    int reached = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [s, t] = pairs[i];
        // One town: map node numbers are the atlas's.
        EXPECT_EQ(answers[i], viewCosts(opened, s)[t]) << s << " -> " << t;
        if (plainFits) {
            const std::int64_t plain = map::testing::plainShortestCosts(network, s)[t];
            EXPECT_EQ(answers[i], plain) << s << " -> " << t;
            if (map::testing::plainShortestCosts(network, s, false)[t] != plain) ++turnsMatter;
        }
        if (answers[i] > 0) ++reached;
    }
    EXPECT_GT(reached, 40);
}

TEST(EdgeListsTest, NetworkxOnTheTurnListFindsTheCostsOfTheMapsShortestRoutes) {
    int turnsMatter = 0;
    expectNetworkxFindsTheMapsCosts(gridTown(10, 9, 11), true, turnsMatter);
    // The turns decide: without them some costs would be others.
    EXPECT_GT(turnsMatter, 0);
    expectNetworkxFindsTheMapsCosts(generateTown(1), false, turnsMatter);
}

}  // namespace
}  // namespace map::demo
