#include "tools/demoatlas/EdgeLists.h"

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
EdgeEnd arrivingEnd(const DirectedEdge& d) { return {d.edge, !d.backward}; }

std::size_t slotOf(const NodeTurns& turns, const EdgeEnd& end) {
    for (std::size_t s = 0; s < turns.ends.size(); ++s)
        if (turns.ends[s] == end) return s;
    throw std::logic_error("demo edge lists: an edge end missing from its node");
}

// Written beside the target and then moved over it, so that a reader never
// sees half a list.
void writeFile(const std::string& path, const std::string& header, const std::string& comment,
               const std::vector<std::array<std::uint32_t, 3>>& lines) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + path);
        out << header << '\n' << comment << '\n';
        for (const auto& [a, b, c] : lines) out << a << ' ' << b << ' ' << c << '\n';
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path + ": " + error.message());
    }
}

}  // namespace

EdgeLists edgeLists(const Model& model, const RoadGraph& graph) {
    EdgeLists lists;
    lists.nodeCount = graph.atlasNodeCount;
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        const TownGraph& town = graph.towns[t];
        for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
            const GraphEdge& edge = town.edges[e];
            if (!carsMayUse(model.roads[edge.road].kind)) continue;
            const std::uint32_t a = town.atlasNodes[edge.from];
            const std::uint32_t b = town.atlasNodes[edge.to];
            if (edge.forward) lists.edges.push_back({a, b, edge.length, t, e, false});
            if (edge.backward) lists.edges.push_back({b, a, edge.length, t, e, true});
        }
    }

    std::vector<std::vector<std::uint32_t>> leaving(graph.atlasNodeCount);
    for (std::uint32_t d = 0; d < lists.edges.size(); ++d) leaving[lists.edges[d].from].push_back(d);
    const std::vector<std::int32_t> costs = shortestRouteProfile().turnCosts;
    for (std::uint32_t d = 0; d < lists.edges.size(); ++d) {
        const DirectedEdge& in = lists.edges[d];
        const TownGraph& town = graph.towns[in.town];
        const GraphEdge& edge = town.edges[in.edge];
        const NodeTurns& turns = town.turns[in.backward ? edge.from : edge.to];
        const std::size_t arrive = slotOf(turns, arrivingEnd(in));
        for (std::uint32_t next : leaving[in.to]) {
            const DirectedEdge& out = lists.edges[next];
            std::int32_t cost = 0;
            if (out.town == in.town) {
                const TurnCode code = turns.code(arrive, slotOf(turns, leavingEnd(out)));
                cost = code < costs.size() ? costs[code] : 0;
                if (cost < 0) continue;
            }
            lists.turns.push_back({d, next, out.length + static_cast<std::uint32_t>(cost)});
        }
    }
    return lists;
}

void writeEdgeLists(const Model& model, const RoadGraph& graph, const std::string& roadsPath,
                    const std::string& turnsPath) {
    const EdgeLists lists = edgeLists(model, graph);
    std::vector<std::array<std::uint32_t, 3>> lines;
    for (const DirectedEdge& d : lists.edges) lines.push_back({d.from, d.to, d.length});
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

}  // namespace map::demo
