// The model's roads as the routing maps store them: one graph per town,
// whose nodes are the junctions (a node two roads share or one road passes
// twice, a road's end, a turn restriction's via node) and whose edges run
// between them along the roads, with their shape, length, direction of
// passage and the turn codes at every node.
//
// Numbering.  A town's nodes are numbered from 0, its border nodes first
// (the format takes a map's first nodes for its border nodes), each group in
// the order of their model nodes; its edges are ordered by their first node (ties in road order), each
// stored in the direction of its road.  Across the atlas the towns' nodes
// follow one another in town order, and a border node (one the roads of two
// towns share) keeps the number its first town gave it.
//
// Lengths are whole metres, at least 1, measured along the shape on a sphere
// of the equator's circumference with the east-west scale of the latitude.
//
// Turn codes at a node: every edge end at the node has a slot (1, 2, ...),
// and the node's table gives the code of each turn from the end one arrives
// by to the end one leaves by.  Codes from the angle between the two
// directions: straight up to 25 degrees, slight up to 60, right or left up
// to 160 (sharp turns too), above that and back along the same edge a
// U-turn; a turn restriction makes it forbidden.
//
// Turn restrictions: the turn is from every end of the `from` road at the
// via node by which one may arrive, into every end of the `to` road by which
// one may leave; when `from` and `to` are one road the restriction is about
// turning round on it (the turn from an end back into the same end).  A
// restriction that does not fit the roads is dropped, and why is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// The codes a road graph's turn tables hold; the routing profiles price
// them by these numbers.
enum TurnCode : std::uint8_t {
    kTurnStraight = 0,
    kTurnSlightRight = 1,
    kTurnRight = 2,
    kTurnBack = 3,
    kTurnForbidden = 4,
    kTurnSlightLeft = 5,
    kTurnLeft = 6,
};

struct GraphEdge {
    std::uint32_t road = 0;
    // Map node numbers of the two ends, in the road's direction.
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // The model nodes along the edge, from `from` to `to` inclusive.
    std::vector<std::uint32_t> points;
    std::uint32_t length = 1;
    // Passable from `from` to `to`, and back.
    bool forward = true;
    bool backward = true;
    // The turn table slots at `from` and at `to`.
    std::array<std::uint8_t, 2> slots{};
};

// One end of an edge at a node: the edge, and whether it is the edge's `to`
// end.
struct EdgeEnd {
    std::uint32_t edge = 0;
    bool atTo = false;
    bool operator==(const EdgeEnd&) const = default;
};

struct NodeTurns {
    // The ends at the node in slot order: ends[s - 1] has slot s.
    std::vector<EdgeEnd> ends;
    // ends.size() squared codes: row the end one arrives by, column the end
    // one leaves by.
    std::vector<TurnCode> codes;

    TurnCode code(std::size_t arrive, std::size_t leave) const { return codes[arrive * ends.size() + leave]; }
};

struct TownGraph {
    // Map node number to model node, and to atlas node number.
    std::vector<std::uint32_t> modelNodes;
    std::vector<std::uint32_t> atlasNodes;
    // Per map node: whether roads of another town use it too.
    std::vector<bool> border;
    std::vector<GraphEdge> edges;
    // Per map node.
    std::vector<NodeTurns> turns;
};

struct DroppedRestriction {
    std::uint32_t restriction = 0;
    std::string reason;
};

struct RoadGraph {
    // One per model town, in town order.
    std::vector<TownGraph> towns;
    std::uint32_t atlasNodeCount = 0;
    std::vector<DroppedRestriction> dropped;
};

// Throws std::invalid_argument naming the fault when a road has fewer than
// two nodes, repeats a node at once, or names a node or town the model does
// not have.
RoadGraph buildRoadGraph(const Model& model);

// Metres from a to b, as edge lengths are measured.
double distanceMetres(const Node& a, const Node& b);

}  // namespace map::demo
