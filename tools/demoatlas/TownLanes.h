// The lanes of a town's roads as its routing map stores them: at every
// junction, for each road a car arrives by that has lanes, which of its
// lanes lead into each road a car may leave by, with the lane counts of
// both roads.
//
// Lanes per direction by road kind: two on the motorway, the main roads
// (primary and secondary: the ring road and the town's two main streets),
// one on the motorway's ramps, none given on the others.  Lane 0 is the
// leftmost in the direction of travel.  At a junction the ways out are
// taken in the order of their turn, from the left: where one goes on
// straight (within 45 degrees), the ways left of it take the leftmost
// lane, those right of it the rightmost, and the straight one every lane
// (the middle ones only, when there are three lanes or more and a lane
// turns off on that side); where none goes straight, the ways to the left
// share the left half of the lanes and those to the right the right half.
// Every way takes every lane of a one-lane road, and reaches every lane of
// the road it leads into.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// Lanes in each direction of travel; 0 for a kind without lane data.
std::uint8_t laneCount(RoadKind kind);

// One turn with lanes: from an edge of the town's graph into another at the
// node between them.  `along` is travelling the edge from its `from` node
// to its `to` node.
struct TurnLaneRecord {
    std::uint32_t fromEdge = 0;
    bool fromAlong = true;
    std::uint32_t toEdge = 0;
    bool toAlong = true;
    // Bit i: lane i of the first road leads into the second, and lane i of
    // the second is reached.
    std::uint8_t fromLanes = 0;
    std::uint8_t toLanes = 0;
    std::uint8_t fromCount = 0;
    std::uint8_t toCount = 0;
    // Degrees, positive to the right.
    double angle = 0.0;
};

// The turns with lanes of town t, ordered by node, arriving end and turn.
std::vector<TurnLaneRecord> townTurnLanes(const Model& model, const RoadGraph& graph, std::uint32_t town);

}  // namespace map::demo
