// Road networks for the tests of the evaluating sections, the directed view
// and searches through it: a graph description whose profiles all weigh an
// edge of speed class 0 by its length, road classes open to every request,
// and random grids with one-way roads and turn tables.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/GraphRecordWriter.h"

namespace map::testing {

// Speed class 0: 576 km/h and factors 1, so that a road's travel time is
// its length; speed class 3 is 60 km/h.  Turn codes 0-6 cost 0, 80, 480,
// 960, forbidden, 128 and 720.
writer::RoutingProfileRecord lengthTimedProfile();

// Road classes, all open to every vehicle and route type, class value C 3:
// 0 speed class 0, category 4; 1 speed class 3, category 4; 2 speed class
// 0, category 22; 3 speed class 0, category 4, class entry group 1.
enum RoadClass : std::uint32_t { kPlainRoad, kSlowRoad, kCategory22Road, kRuledRoad };

// A road class of that speed class, category and class entry group, open to
// every vehicle and route type, class value C 3.
writer::RoadClassRecord openClass(std::uint32_t speedClass, std::uint32_t category, std::uint32_t group);

// A graph of the given version (27 to 31) with those classes, every one of
// its 32 profiles the length-timed one, via tables, descriptors of level 2
// and a dictionary of turn tables (given by the caller).
writer::RoadGraphDescription routingGraph(std::uint32_t version);

struct GridOptions {
    std::uint32_t rows = 6;
    std::uint32_t columns = 6;
    std::uint32_t seed = 1;
    // Per cent of roads that are one-way, and of turns that are forbidden.
    std::uint32_t oneWayPercent = 25;
    std::uint32_t forbiddenPercent = 20;
};

// A grid of nodes with roads between neighbours, stored in random
// direction, some one-way, of random lengths; every node has a turn table
// of its own over slots 1-4 (the four sides), with random turn codes.
writer::RoadNetwork gridNetwork(std::uint32_t version, const GridOptions& options);

// The cheapest cost from node source to every node, searched over states
// (node, the slot by which it was reached), from the network as written:
// an edge costs its length, a turn what the profile gives its code (-1:
// never).  -1 for nodes out of reach.  withTurns false ignores the turns.
std::vector<std::int64_t> plainShortestCosts(const writer::RoadNetwork& network, std::uint32_t source,
                                             bool withTurns = true);

// Three nodes in grid units of 128 map units (about 2.4 m at the equator):
// 0 at (0, 0), 1 at (1000, 0), 2 at (1000, 1000); heights 1, 3, 3.  Edge 0
// runs 0 -> 1 over two points at a quarter and half of the way; edge 1
// runs 1 -> 2 stored against its direction of travel; edge 2 runs 2 -> 0.
// The graph is the one given, with 24 coordinate bits and lengths of up to
// 16 bits.
writer::RoadNetwork triangleNetwork(const writer::RoadGraphDescription& graph, std::uint32_t lengthOfEdge0);

}  // namespace map::testing
