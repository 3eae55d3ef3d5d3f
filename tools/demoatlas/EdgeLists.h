// The road graph as plain edge lists for outside routers, as a car sees it
// on the shortest route: roads.edges, one line "u v length" per directed
// edge a car may drive (u and v atlas node numbers, see RoadGraph.h; the
// length in metres, which is the shortest route's cost of the edge), and
// turns.edges, one line "i j weight" per turn a car may take from directed
// edge i into directed edge j, where directed edges are numbered by their
// line in roads.edges from 0 and the weight is j's length plus the turn's
// cost in the shortest-route profile.  Forbidden turns are left out; at a
// border node the turns between two maps' edges are free, as no turn table
// spans two maps.  Each file starts with "# nodes N edges M" (for
// turns.edges the nodes are the directed edges), then a comment line saying
// what the lines hold.
//
// Directed edges come town by town, each town's stored edges in map order,
// an edge's own direction before the opposite one; one the car may not
// drive is left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

struct DirectedEdge {
    std::uint32_t from = 0;  // atlas node numbers
    std::uint32_t to = 0;
    std::uint32_t length = 0;
    std::uint32_t town = 0;
    // The stored edge of the town's map, and whether against its direction.
    std::uint32_t edge = 0;
    bool backward = false;
};

struct Turn {
    std::uint32_t from = 0;  // directed edge numbers
    std::uint32_t to = 0;
    std::uint32_t weight = 0;
};

struct EdgeLists {
    std::uint32_t nodeCount = 0;
    std::vector<DirectedEdge> edges;
    std::vector<Turn> turns;
};

EdgeLists edgeLists(const Model& model, const RoadGraph& graph);

// Throws std::runtime_error naming the file when it cannot be written.
void writeEdgeLists(const Model& model, const RoadGraph& graph, const std::string& roadsPath,
                    const std::string& turnsPath);

}  // namespace map::demo
