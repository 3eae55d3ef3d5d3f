// Routes across the routing maps of a region, as the checks and the bench
// ask for them: pairs of road nodes in different towns, the car's cheapest
// cost between them on the union of the maps (the fastest route's turn
// graph of the car edge lists, EdgeLists.h), and a region cut into four
// routing maps.
//
// A route between nodes starts at its node without an arrival (no turn is
// paid there) and ends on its first arrival at the target node.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

struct NodePair {
    // Atlas node numbers, and the model nodes (their places).
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t fromModelNode = 0;
    std::uint32_t toModelNode = 0;
    std::uint32_t fromTown = 0;
    std::uint32_t toTown = 0;
};

// count pairs of nodes of two different towns, drawn by seed: nodes a car
// may leave and reach, none on a border (its town would be ambiguous) and
// none a one-way road passes only (so that a route to it is a route to its
// place).  Empty for a model of one town.
std::vector<NodePair> nodePairsAcrossTowns(const Model& model, const RoadGraph& graph, std::uint32_t count,
                                           std::uint32_t seed);

// The car's state graph over the edge lists: states are the directed edges
// (arrived at an edge's end along it) and each node before any arrival.
class UnionStateGraph {
public:
    static constexpr std::uint32_t kNoRoute = 0xFFFFFFFFu;

    explicit UnionStateGraph(const EdgeLists& lists);

    // The cheapest cost from node to node (atlas numbers); kNoRoute when
    // there is none.
    std::uint32_t cost(std::uint32_t from, std::uint32_t to) const;
    // The cheapest cost from the node to every node (0 to itself).
    std::vector<std::uint32_t> costsFrom(std::uint32_t from) const;

    std::uint32_t stateCount() const { return static_cast<std::uint32_t>(first_.size() - 1); }
    // State of node n before any arrival; state i < edge count: edge i.
    std::uint32_t nodeState(std::uint32_t node) const { return edgeCount_ + node; }
    // The node a state stands at.
    std::uint32_t nodeOf(std::uint32_t state) const { return at_[state]; }
    // The moves out of a state: (state reached, weight), first_[s] to first_[s + 1].
    const std::vector<std::uint32_t>& moveStarts() const { return first_; }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& moves() const { return moves_; }

private:
    // Dijkstra from the node's state; stops at the first arrival at stopAt
    // (kNoRoute: none) and gives it, else kNoRoute; toNodes gets the least
    // arrival per node when given.
    std::uint32_t search(std::uint32_t from, std::uint32_t stopAt, std::vector<std::uint32_t>* toNodes) const;

    std::uint32_t edgeCount_ = 0;
    std::vector<std::uint32_t> at_;
    std::vector<std::uint32_t> first_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moves_;
};

// The edge lists of one town's own edges and the turns between them.
EdgeLists townEdgeLists(const EdgeLists& lists, std::uint32_t town);

// The region's roads in four towns, one per quarter of the region (by the
// towns' centres against the middle of the region): the nodes, roads and
// turn restrictions come along, the towns' bounds joined.  A region of one
// row or column of towns gives fewer.
Model regionInQuarters(const Model& model);

}  // namespace map::demo
