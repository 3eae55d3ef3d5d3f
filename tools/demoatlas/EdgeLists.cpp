/*
 * Turns the towns' road graphs into one list of directed edges a car may drive and one list of the
 * turns between them, then writes these as text. edgeLists does the computing and each public
 * writer calls it afresh, formats rows of numbers and hands them to writeFile. A directed edge's
 * number is its index in the edge list, which is also its line in the written file, so the order
 * of that list ties the files together.
 */
#include "tools/demoatlas/EdgeLists.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/demoatlas/RoutingMapOutput.h"

namespace map::demo {

namespace {

// The end of its edge by which a directed edge leaves its first node, and
// the one by which it reaches its last.
EdgeEnd leavingEnd(const DirectedEdge& d) { return {d.edge, d.backward}; }
// An edge driven forward leaves by its end false and arrives by its end true; driven backward the
// two swap.
EdgeEnd arrivingEnd(const DirectedEdge& d) { return {d.edge, !d.backward}; }

// The position found here is the slot number that the node's turn codes are looked up by. Both
// ends of a turn must come from the town that owns the table.
std::size_t slotOf(const NodeTurns& turns, const EdgeEnd& end) {
    for (std::size_t s = 0; s < turns.ends.size(); ++s)
        if (turns.ends[s] == end) return s;
    throw std::logic_error("demo edge lists: an edge end missing from its node");
}

// Written beside the target and then moved over it, so that a reader never
// sees half a list.
template <typename Line>
void writeFile(const std::string& path, const std::string& header, const std::string& comment,
               const std::vector<Line>& lines) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + path);
        out << header << '\n' << comment << '\n';
        for (const auto& line : lines) {
            for (std::size_t i = 0; i < line.size(); ++i) out << (i == 0 ? "" : " ") << line[i];
            out << '\n';
        }
        // Pushes buffered output out now, so that a late failure such as a full disk shows in the
        // stream's state before the rename. The destructor would drop it silently.
        out.flush();
        if (!out) {
            // Closed first, since some platforms refuse to remove an open file.
            out.close();
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    std::error_code error;
    // The stream has gone out of scope and is closed by now. The overload with an error code does
    // not throw, which leaves room to remove the temporary file before reporting.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path + ": " + error.message());
    }
}

}  // namespace

std::uint32_t carTime(RoadKind kind, std::uint32_t length) {
    // Metres at km/h in sixteenths of a second: 3.6 x 16 = 576 / 10.
    const std::uint64_t time =
        std::uint64_t{length} * 576 / (10 * static_cast<std::uint64_t>(kCarSpeeds[static_cast<int>(kind)]));
    // The division rounds down: 100 m at 50 km/h give 57600 / 500 = 115. Very short lengths would
    // come to 0, so they are raised to 1.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(time, 1));
}

// Edges are collected first and turns second, because a turn names both its edges by their final
// index.
EdgeLists edgeLists(const Model& model, const RoadGraph& graph, ListedRoute route) {
    const bool fastest = route == ListedRoute::Fastest;
    EdgeLists lists;
    lists.nodeCount = graph.atlasNodeCount;
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        const TownGraph& town = graph.towns[t];
        for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
            const GraphEdge& edge = town.edges[e];
            const RoadKind kind = model.roads[edge.road].kind;
            // Skipping leaves e counting, so the edge number kept is still the index into
            // town.edges.
            if (!carsMayUse(kind)) continue;
            const std::uint32_t a = town.atlasNodes[edge.from];
            const std::uint32_t b = town.atlasNodes[edge.to];
            const std::uint32_t cost = fastest ? carTime(kind, edge.length) : edge.length;
            // A two-way road gives two neighbouring entries with the same town and edge, a one-way
            // road just one.
            if (edge.forward) lists.edges.push_back({a, b, edge.length, cost, t, e, false});
            if (edge.backward) lists.edges.push_back({b, a, edge.length, cost, t, e, true});
        }
    }

    // Grouped by atlas node over all towns, so an edge arriving at a border node also finds those
    // leaving it in the other town.
    std::vector<std::vector<std::uint32_t>> leaving(graph.atlasNodeCount);
    for (std::uint32_t d = 0; d < lists.edges.size(); ++d) leaving[lists.edges[d].from].push_back(d);
    const std::vector<std::int32_t> costs =
        fastest ? routingProfiles()[kFastestRoute + 4 * kCar].turnCosts : shortestRouteProfile().turnCosts;
    for (std::uint32_t d = 0; d < lists.edges.size(); ++d) {
        const DirectedEdge& in = lists.edges[d];
        const TownGraph& town = graph.towns[in.town];
        const GraphEdge& edge = town.edges[in.edge];
        // The node where the directed edge ends, in the town's own numbering: driven backward,
        // that is the stored edge's first node.
        const NodeTurns& turns = town.turns[in.backward ? edge.from : edge.to];
        const std::size_t arrive = slotOf(turns, arrivingEnd(in));
        for (std::uint32_t next : leaving[in.to]) {
            const DirectedEdge& out = lists.edges[next];
            std::int32_t cost = 0;
            // Edge numbers restart in each town, so an edge of another town must not be looked up
            // in this node's table.
            if (out.town == in.town) {
                const TurnCode code = turns.code(arrive, slotOf(turns, leavingEnd(out)));
                // A code beyond the cost table is free. A negative cost marks a forbidden turn and
                // has to be dropped before the cast to unsigned below.
                cost = code < costs.size() ? costs[code] : 0;
                if (cost < 0) continue;
            }
            // The weight leaves out the incoming edge, so a route costs its first edge plus its
            // turn weights: edges of 100, 40 and 60 with turns of 0 and 5 give 100 + 40 + 65 =
            // 205.
            lists.turns.push_back({d, next, out.cost + static_cast<std::uint32_t>(cost)});
        }
    }
    return lists;
}

void writeEdgeLists(const Model& model, const RoadGraph& graph, const std::string& roadsPath,
                    const std::string& turnsPath) {
    const EdgeLists lists = edgeLists(model, graph);
    std::vector<std::array<std::uint32_t, 3>> lines;
    for (const DirectedEdge& d : lists.edges) lines.push_back({d.from, d.to, d.cost});
    writeFile(roadsPath,
              "# nodes " + std::to_string(lists.nodeCount) + " edges " + std::to_string(lists.edges.size()),
              "# u v length: a directed edge a car may drive, length in metres (the shortest route's cost)",
              lines);
    lines.clear();
    for (const Turn& t : lists.turns) lines.push_back({t.from, t.to, t.weight});
    writeFile(turnsPath,
              "# nodes " + std::to_string(lists.edges.size()) + " edges " +
                  std::to_string(lists.turns.size()),
              "# i j weight: a turn from directed edge i into j, numbered by line in roads.edges from 0; "
              "the weight is j's length plus the turn's cost",
              lines);
}

void writeCarEdgeLists(const Model& model, const RoadGraph& graph, const std::string& roadsPath,
                       const std::string& turnsPath) {
    const EdgeLists lists = edgeLists(model, graph, ListedRoute::Fastest);
    std::vector<std::array<std::uint32_t, 7>> roads;
    for (const DirectedEdge& d : lists.edges)
        roads.push_back({d.from, d.to, d.cost, d.town, d.edge, d.backward ? 1u : 0u, d.length});
    writeFile(
        roadsPath,
        "# nodes " + std::to_string(lists.nodeCount) + " edges " + std::to_string(lists.edges.size()),
        "# u v cost town edge backward length: a directed edge a car may drive, its cost the car's time "
        "in 1/16 s, the stored edge of the town's map it runs along (backward 1: against it), length "
        "in metres",
        roads);
    std::vector<std::array<std::uint32_t, 3>> turns;
    for (const Turn& t : lists.turns) turns.push_back({t.from, t.to, t.weight});
    writeFile(turnsPath,
              "# nodes " + std::to_string(lists.edges.size()) + " edges " +
                  std::to_string(lists.turns.size()),
              "# i j weight: a turn from directed edge i into j, numbered by line in car_roads.edges from 0; "
              "the weight is j's cost plus the turn's cost on the fastest route",
              turns);
}

void writeCarEdgeShapes(const Model& model, const RoadGraph& graph, const std::string& path) {
    // The same route and inputs as in writeCarEdgeLists, which gives the same edges in the same
    // order.
    const EdgeLists lists = edgeLists(model, graph, ListedRoute::Fastest);
    std::vector<std::vector<std::int64_t>> lines;
    for (const DirectedEdge& d : lists.edges) {
        const std::vector<std::uint32_t>& points = graph.towns[d.town].edges[d.edge].points;
        // Signed and wide, as node numbers and coordinates share one row.
        std::vector<std::int64_t> line{d.from, d.to, static_cast<std::int64_t>(points.size())};
        // A line against its stored edge runs along the shape backwards.
        for (std::size_t i = 0; i < points.size(); ++i) {
            // With three points driven backward, i = 0, 1, 2 reads points 2, 1, 0.
            const Node& node = model.nodes[points[d.backward ? points.size() - 1 - i : i]];
            line.push_back(node.x);
            line.push_back(node.y);
        }
        lines.push_back(std::move(line));
    }
    writeFile(path,
              "# nodes " + std::to_string(lists.nodeCount) + " edges " + std::to_string(lists.edges.size()),
              "# u v n x1 y1 ... xn yn: the shape of the directed edge of the same line of car_roads.edges, "
              "its n points from u to v in map units (x east, y north)",
              lines);
}

}  // namespace map::demo
