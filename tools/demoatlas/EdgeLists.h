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
//
// The same graph on the fastest route, for routes between positions on the
// roads: car_roads.edges, one line "u v cost town edge backward length" per
// directed edge (the cost the car's time in sixteenths of a second, as the
// routing map's fastest-route profile prices it: length x 576 / (10 x speed),
// at least 1; the stored edge of the town's map, whether the line runs
// against it (0 or 1), and its length in metres, by which a position's share
// of the cost is taken), and car_turns.edges, "i j weight" with the weight
// j's cost plus the turn's cost in the fastest-route profile.  The lines come
// in the same order as in roads.edges.
//
// For outside drivers that follow a route on the ground, car_shapes.edges
// gives each line of car_roads.edges, in the same order, with the shape a
// car drives along it: "u v n x1 y1 ... xn yn", the n points from u's
// position to v's in map units (x east, y north; see TownModel.h).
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
    // The cost of the route the lists are made for: the length on the
    // shortest route, the car's time on the fastest.
    std::uint32_t cost = 0;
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

// The route the lists price: the shortest (metres, turns free but the
// forbidden ones) or the car's fastest (time, turns at their costs).
enum class ListedRoute { Shortest, Fastest };

// A car's time along length metres of a road of the kind, in sixteenths of
// a second.
std::uint32_t carTime(RoadKind kind, std::uint32_t length);

EdgeLists edgeLists(const Model& model, const RoadGraph& graph, ListedRoute route = ListedRoute::Shortest);

// Throws std::runtime_error naming the file when it cannot be written.
void writeEdgeLists(const Model& model, const RoadGraph& graph, const std::string& roadsPath,
                    const std::string& turnsPath);
void writeCarEdgeLists(const Model& model, const RoadGraph& graph, const std::string& roadsPath,
                       const std::string& turnsPath);
void writeCarEdgeShapes(const Model& model, const RoadGraph& graph, const std::string& path);

}  // namespace map::demo
