/*
 * Makes routing graphs and road networks, and computes reference path costs over them.
 * routingGraph joins the profile and the road classes; gridNetwork adds seeded random roads and
 * turn tables to it, while triangleNetwork takes a graph from its caller. plainShortestCosts works
 * directly on such a description, reading the same edge slots, turn tables and turn costs that the
 * builders fill in. The turn codes, the slot numbers and the order of the classes therefore have
 * to agree between these functions.
 */
#include "map/testing/RoutingNetworks.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <random>
#include <tuple>
#include <utility>

namespace map::testing {

namespace w = writer;

w::RoutingProfileRecord lengthTimedProfile() {
    w::RoutingProfileRecord p;
    p.tagged = true;
    p.recordVersion = 4;
    p.tableI = {1, 1, 1, 1, 1, 1, 1, 1};
    p.tableH = {1, 1, 1, 1, 1, 1, 1, 1};
    p.kindWord = 1;
    p.speeds = {576, 20, 40, 60};
    // Indexed by turn code. Code 4 gives -1, which plainShortestCosts takes as a turn that cannot
    // be made, and gridNetwork writes 4 for its forbidden turns, so the position of the -1
    // matters.
    p.turnCosts = {0, 80, 480, 960, -1, 128, 720};
    return p;
}

w::RoadClassRecord openClass(std::uint32_t speedClass, std::uint32_t category, std::uint32_t group) {
    w::RoadClassRecord c;
    c.classValueA = speedClass;
    c.category = category;
    c.classValueC = 3;
    c.flag25 = true;
    c.flag26 = true;
    c.flag30 = true;
    c.flag31 = true;
    c.value16 = group;
    return c;
}

namespace {

// Sides of a grid node, as turn table slots.
enum Side : std::uint32_t { kRight = 1, kUp = 2, kLeft = 3, kDown = 4 };

}  // namespace

w::RoadGraphDescription routingGraph(std::uint32_t version) {
    w::RoadGraphDescription d;
    d.version = version;
    d.viaTables = true;
    d.descriptorLevel = 2;
    d.profile0 = lengthTimedProfile();
    d.profileBlock2 = std::vector<w::RoutingProfileRecord>(32, lengthTimedProfile());
    // Same order as the RoadClass enum, whose values index this list: kCategory22Road is 2 and
    // picks openClass(0, 22, 0).
    d.classes = {openClass(0, 4, 0), openClass(3, 4, 0), openClass(0, 22, 0), openClass(0, 4, 1)};
    d.dictionary.slotValues = {0, 1, 2, 3, 4};
    return d;
}

w::RoadNetwork gridNetwork(std::uint32_t version, const GridOptions& o) {
    // Every random choice below draws from this one generator, so equal options give an equal
    // grid. Adding, removing or moving a draw changes all that follow it for the same seed.
    std::mt19937 random(o.seed);
    const auto chance = [&random](std::uint32_t percent) { return random() % 100 < percent; };
    w::RoadNetwork n;
    n.graph = routingGraph(version);
    const std::uint32_t count = o.rows * o.columns;
    for (std::uint32_t id = 0; id < count; ++id) {
        w::RoadNetworkNode node;
        node.x = static_cast<std::int32_t>(id % o.columns) * 100;
        node.y = static_cast<std::int32_t>(id / o.columns) * 100;
        // Each node pushes one table in this loop, so table number and node id stay equal as long
        // as routingGraph leaves the table list empty.
        node.turnTable = id;
        n.nodes.push_back(node);
        w::TurnTableContent table{4, 4, {}, {}};
        for (int cell = 0; cell < 16; ++cell) {
            static constexpr std::uint32_t kAllowed[] = {0, 1, 2, 3, 5, 6};
            // Code 4 is missing from kAllowed because it is the forbidden one; forbiddenPercent
            // alone then decides how many turns are closed.
            table.codes.push_back(chance(o.forbiddenPercent) ? 4u : kAllowed[random() % 6]);
        }
        n.graph.dictionary.tables.push_back(table);
    }
    struct Road {
        std::uint32_t a, b, sideA, sideB;
    };
    std::vector<Road> roads;
    for (std::uint32_t r = 0; r < o.rows; ++r) {
        for (std::uint32_t c = 0; c < o.columns; ++c) {
            const std::uint32_t id = r * o.columns + c;
            // Looking only right and up makes each road once: a grid of 2 by 2 gives 0-1, 0-2, 1-3
            // and 2-3. Each end keeps the side of its own node, so 0-1 leaves node 0 on the right
            // and reaches node 1 on its left.
            if (c + 1 < o.columns) roads.push_back({id, id + 1, kRight, kLeft});
            if (r + 1 < o.rows) roads.push_back({id, id + o.columns, kUp, kDown});
        }
    }
    for (Road& road : roads) {
        // Nodes and sides are swapped together, or the slots would belong to the wrong ends. The
        // braces build a new Road from the old values before it is assigned.
        if (random() % 2 != 0) road = {road.b, road.a, road.sideB, road.sideA};
    }
    // Has to follow the swapping, which changes a. Being stable, it leaves one possible order for
    // roads with equal a.
    std::stable_sort(roads.begin(), roads.end(), [](const Road& x, const Road& y) { return x.a < y.a; });
    for (const Road& road : roads) {
        w::RoadNetworkEdge e;
        e.from = road.a;
        e.to = road.b;
        e.roadClass = kPlainRoad;
        e.length = 1 + random() % 127;
        e.slots = {road.sideA, road.sideB};
        if (chance(o.oneWayPercent)) {
            const bool forward = random() % 2 != 0;
            e.forward = forward;
            e.backward = !forward;
        }
        n.edges.push_back(e);
    }
    return n;
}

// A Dijkstra search in which the arrival slot is part of the state, since a dearer arrival at a
// node may allow a cheaper turn out of it.
std::vector<std::int64_t> plainShortestCosts(const w::RoadNetwork& network, std::uint32_t source,
                                             bool withTurns) {
    const std::vector<std::int32_t>& turnCosts = network.graph.profile0.turnCosts;
    const std::size_t nodes = network.nodes.size();
    // Slot 0 means no slot, 1 to 4 the sides. A larger slot in an edge would run into the states
    // of the next node.
    constexpr std::uint32_t kSlots = 5;
    // Per node: (edge, leaving the stored way).
    std::vector<std::vector<std::pair<std::uint32_t, bool>>> leaving(nodes);
    for (std::uint32_t id = 0; id < network.edges.size(); ++id) {
        const w::RoadNetworkEdge& e = network.edges[id];
        if (e.forward) leaving[e.from].push_back({id, true});
        if (e.backward) leaving[e.to].push_back({id, false});
    }
    std::vector<std::int64_t> best(nodes * kSlots, -1);
    using Item = std::tuple<std::int64_t, std::uint32_t, std::uint32_t>;  // cost, node, slot
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    // Slot 0 at the source: no road was arrived by, so the first edge is charged no turn.
    queue.push({0, source, 0});
    while (!queue.empty()) {
        const auto [cost, node, slot] = queue.top();
        queue.pop();
        std::int64_t& known = best[node * kSlots + slot];
        // A state can be queued several times before it is settled. Costs added are not negative,
        // so the first one taken out is the cheapest and later ones are dropped.
        if (known != -1) continue;
        known = cost;
        for (const auto& [id, stored] : leaving[node]) {
            const w::RoadNetworkEdge& e = network.edges[id];
            const std::uint32_t out = stored ? e.slots[0] : e.slots[1];
            std::int64_t turn = 0;
            if (withTurns && slot != 0 && out != 0) {
                const w::TurnTableContent& table =
                    network.graph.dictionary.tables[network.nodes[node].turnTable];
                // Rows are arrival slots and columns leaving slots, both counted from 1: arriving
                // by 3 and leaving by 1 in a table of four columns reads cell (3 - 1) * 4 + 0 = 8.
                const std::uint32_t code = table.codes[(slot - 1) * table.columns + (out - 1)];
                turn = code < turnCosts.size() ? turnCosts[code] : 0;
                // Closes this exit for this arrival slot only; the node may still be left the same
                // way after arriving by another.
                if (turn == -1) continue;
            }
            const std::uint32_t next = stored ? e.to : e.from;
            const std::uint32_t in = stored ? e.slots[1] : e.slots[0];
            if (best[next * kSlots + in] == -1) queue.push({cost + turn + e.length, next, in});
        }
    }
    std::vector<std::int64_t> result(nodes, -1);
    for (std::size_t node = 0; node < nodes; ++node) {
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            const std::int64_t c = best[node * kSlots + slot];
            // The cheapest arrival counts: 300 by slot 1 and 250 by slot 3 give 250. A node with
            // no settled state stays at -1.
            if (c != -1 && (result[node] == -1 || c < result[node])) result[node] = c;
        }
    }
    return result;
}

w::RoadNetwork triangleNetwork(const w::RoadGraphDescription& graph, std::uint32_t lengthOfEdge0) {
    w::RoadNetwork net;
    // Changes below go to a copy, so the caller's graph can be used again.
    net.graph = graph;
    net.graph.coordinateBits = 24;
    net.graph.maskA = 0xFFFF0000u;
    net.nodes = {{0, 0, 1}, {1000, 0, 3}, {1000, 1000, 3}};
    w::RoadNetworkEdge e0;
    e0.from = 0;
    e0.to = 1;
    e0.length = lengthOfEdge0;
    e0.shape = {{250, 0}, {500, 0}};
    e0.slots = {1, 2};
    w::RoadNetworkEdge e1;
    e1.from = 1;
    e1.to = 2;
    e1.reversed = true;
    e1.length = 2400;
    e1.shape = {{1000, 600}};
    e1.slots = {2, 1};
    w::RoadNetworkEdge e2;
    e2.from = 2;
    e2.to = 0;
    e2.length = 3400;
    e2.slots = {1, 1};
    net.edges = {e0, e1, e2};
    return net;
}

}  // namespace map::testing
