/*
 * Draws node pairs in different towns and prices routes between them with a search over states
 * instead of plain nodes, so that a turn's cost can depend on the edge arrived by. The graph is
 * built once from the edge lists, and its const queries share one search that keeps its working
 * arrays local. Two further functions derive smaller inputs: the edge lists of one town, and a
 * region whose towns are merged by quarter. Both renumber what they keep, so edge or town indices
 * of the source don't carry over.
 */
#include "tools/demoatlas/RegionRoutes.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <random>
#include <utility>

#include "tools/demoatlas/RoutingMapOutput.h"

namespace map::demo {

namespace {

// A node a route may start and end at: its town, local and model node.
struct RouteEndNode {
    std::uint32_t atlasNode = 0;
    std::uint32_t modelNode = 0;
};

// The result stays indexed by town: a town without a usable node keeps an empty list. A node
// qualifies when car edges both leave and reach it, so the closed end of a one-way road drops out.
std::vector<std::vector<RouteEndNode>> routeEndNodesByTown(const Model& model, const RoadGraph& graph) {
    std::vector<std::vector<RouteEndNode>> out(graph.towns.size());
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        const TownGraph& g = graph.towns[t];
        std::vector<bool> leaves(g.modelNodes.size(), false), reached(g.modelNodes.size(), false);
        for (const GraphEdge& e : g.edges) {
            if (!carsMayUse(model.roads[e.road].kind)) continue;
            if (e.forward) leaves[e.from] = reached[e.to] = true;
            if (e.backward) leaves[e.to] = reached[e.from] = true;
        }
        for (std::uint32_t n = 0; n < g.modelNodes.size(); ++n)
            if (!g.border[n] && leaves[n] && reached[n]) out[t].push_back({g.atlasNodes[n], g.modelNodes[n]});
    }
    return out;
}

}  // namespace

std::vector<NodePair> nodePairsAcrossTowns(const Model& model, const RoadGraph& graph, std::uint32_t count,
                                           std::uint32_t seed) {
    const std::vector<std::vector<RouteEndNode>> ends = routeEndNodesByTown(model, graph);
    std::vector<std::uint32_t> towns;
    for (std::uint32_t t = 0; t < ends.size(); ++t)
        if (!ends[t].empty()) towns.push_back(t);
    std::vector<NodePair> out;
    // With fewer than two towns the loop below would draw a == b forever.
    if (towns.size() < 2) return out;
    // The generator's sequence is fixed by the standard, so a seed repeats its pairs as long as
    // the draws below keep their order. A rejected town pair uses up two numbers as well.
    std::mt19937 random(seed);
    while (out.size() < count) {
        const std::uint32_t a = towns[random() % towns.size()];
        const std::uint32_t b = towns[random() % towns.size()];
        if (a == b) continue;
        const RouteEndNode& s = ends[a][random() % ends[a].size()];
        const RouteEndNode& t = ends[b][random() % ends[b].size()];
        out.push_back({s.atlasNode, t.atlasNode, s.modelNode, t.modelNode, a, b});
    }
    return out;
}

// Edge states come first, then node states: with 3 edges and 2 nodes there are 5 states, and node
// 1 is state 4.
UnionStateGraph::UnionStateGraph(const EdgeLists& lists)
    : edgeCount_(static_cast<std::uint32_t>(lists.edges.size())) {
    const std::uint32_t states = edgeCount_ + lists.nodeCount;
    at_.resize(states);
    for (std::uint32_t i = 0; i < edgeCount_; ++i) at_[i] = lists.edges[i].to;
    for (std::uint32_t n = 0; n < lists.nodeCount; ++n) at_[edgeCount_ + n] = n;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> out(states);
    for (std::uint32_t i = 0; i < edgeCount_; ++i)
        out[edgeCount_ + lists.edges[i].from].push_back({i, lists.edges[i].cost});
    // The search pays only this weight for moving from edge to edge; the cost of the edge turned
    // into is not added here.
    for (const Turn& turn : lists.turns) out[turn.from].push_back({turn.to, turn.weight});
    // The leading 0 gives first_ one entry more than there are states, so first_[s + 1] exists for
    // the last state too. A state without moves has two equal bounds.
    first_.push_back(0);
    for (const auto& moves : out) {
        moves_.insert(moves_.end(), moves.begin(), moves.end());
        first_.push_back(static_cast<std::uint32_t>(moves_.size()));
    }
}

// Equal ends are answered here because the search doesn't count its start as an arrival and would
// price a loop back to the node.
std::uint32_t UnionStateGraph::cost(std::uint32_t from, std::uint32_t to) const {
    return from == to ? 0 : search(from, to, nullptr);
}

std::vector<std::uint32_t> UnionStateGraph::costsFrom(std::uint32_t from) const {
    std::vector<std::uint32_t> out(stateCount() - edgeCount_, kNoRoute);
    search(from, kNoRoute, &out);
    // Replaces the cost of a loop back to the start, or kNoRoute where there is none.
    out[from] = 0;
    return out;
}

std::uint32_t UnionStateGraph::search(std::uint32_t from, std::uint32_t stopAt,
                                      std::vector<std::uint32_t>* toNodes) const {
    std::vector<std::uint32_t> best(stateCount(), kNoRoute);
    using Entry = std::pair<std::uint32_t, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[nodeState(from)] = 0;
    open.push({0, nodeState(from)});
    while (!open.empty()) {
        const auto [c, state] = open.top();
        open.pop();
        // Entries are not removed when a state gets cheaper: one pushed at 9 and again at 7 is
        // settled at 7, and the 9 is skipped here.
        if (c != best[state]) continue;
        if (state < edgeCount_) {
            // States leave the queue in order of cost, so the first edge ending at stopAt is the
            // cheapest of them.
            if (at_[state] == stopAt) return c;
            if (toNodes) (*toNodes)[at_[state]] = std::min((*toNodes)[at_[state]], c);
        }
        for (std::uint32_t m = first_[state]; m < first_[state + 1]; ++m) {
            const auto [next, weight] = moves_[m];
            const std::uint32_t reached = c + weight;
            if (reached >= best[next]) continue;
            best[next] = reached;
            open.push({reached, next});
        }
    }
    return kNoRoute;
}

// Node numbers are kept while edges are renumbered: for edges of towns 0, 1, 0 and town 0, edges 0
// and 2 become 0 and 1. Turns with either edge outside the town are dropped.
EdgeLists townEdgeLists(const EdgeLists& lists, std::uint32_t town) {
    EdgeLists out;
    out.nodeCount = lists.nodeCount;
    std::vector<std::uint32_t> renumbered(lists.edges.size(), UnionStateGraph::kNoRoute);
    for (std::uint32_t i = 0; i < lists.edges.size(); ++i) {
        if (lists.edges[i].town != town) continue;
        renumbered[i] = static_cast<std::uint32_t>(out.edges.size());
        out.edges.push_back(lists.edges[i]);
    }
    for (const Turn& t : lists.turns)
        if (renumbered[t.from] != UnionStateGraph::kNoRoute && renumbered[t.to] != UnionStateGraph::kNoRoute)
            out.turns.push_back({renumbered[t.from], renumbered[t.to], t.weight});
    return out;
}

Model regionInQuarters(const Model& model) {
    Model out;
    out.coordinateBits = model.coordinateBits;
    out.nodes = model.nodes;
    out.restrictions = model.restrictions;
    out.country = model.country;
    out.region = model.region;
    if (model.towns.empty()) return out;
    std::int64_t x0 = model.towns[0].min.x, y0 = model.towns[0].min.y;
    std::int64_t x1 = model.towns[0].max.x, y1 = model.towns[0].max.y;
    for (const Town& t : model.towns) {
        x0 = std::min<std::int64_t>(x0, t.min.x);
        y0 = std::min<std::int64_t>(y0, t.min.y);
        x1 = std::max<std::int64_t>(x1, t.max.x);
        y1 = std::max<std::int64_t>(y1, t.max.y);
    }
    const std::int64_t midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    // Quarter q of each town, and the quarters' towns in the order of their
    // first town.
    std::vector<std::int32_t> quarterTown(4, -1);
    std::vector<std::uint32_t> townOf(model.towns.size());
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        const Town& town = model.towns[t];
        // A centre exactly on the middle line goes to the lower side. With bounds from 0 to 300
        // and centres at 50, 150 and 250, the first two share a side.
        const int q = (town.centre.x > midX ? 1 : 0) + (town.centre.y > midY ? 2 : 0);
        if (quarterTown[q] < 0) {
            quarterTown[q] = static_cast<std::int32_t>(out.towns.size());
            // The first town of a quarter is copied whole, so whatever is not joined below stays
            // as that town had it.
            out.towns.push_back(town);
        }
        // Taken after the push_back, which may move the elements of out.towns.
        Town& joined = out.towns[static_cast<std::size_t>(quarterTown[q])];
        joined.min.x = std::min(joined.min.x, town.min.x);
        joined.min.y = std::min(joined.min.y, town.min.y);
        joined.max.x = std::max(joined.max.x, town.max.x);
        joined.max.y = std::max(joined.max.y, town.max.y);
        townOf[t] = static_cast<std::uint32_t>(quarterTown[q]);
    }
    // Centres are recomputed once all bounds are joined; the choice of quarter used the source
    // towns' own centres.
    for (Town& town : out.towns)
        town.centre = {static_cast<std::int32_t>((std::int64_t{town.min.x} + town.max.x) / 2),
                       static_cast<std::int32_t>((std::int64_t{town.min.y} + town.max.y) / 2)};
    out.roads = model.roads;
    for (Road& road : out.roads) road.town = townOf[road.town];
    return out;
}

}  // namespace map::demo
