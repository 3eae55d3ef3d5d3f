/*
 * Makes random grid networks and opens them for search in two ways. inMemory copies the elements
 * and turns of the reference graph into a FakeRoadGraph, while SearchMap writes the network out,
 * opens it as a map section and puts a source and a search graph over it. Both take the network by
 * reference and leave it unchanged.
 */
#include "routing/testing/SearchMaps.h"

#include <algorithm>
#include <random>

#include "app/route/RouteOptions.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"

namespace routing::testing {

namespace w = map::writer;

w::RoadNetwork searchGrid(const SearchGridOptions& o) {
    map::testing::GridOptions grid;
    grid.rows = o.rows;
    grid.columns = o.columns;
    grid.seed = o.seed;
    grid.oneWayPercent = o.oneWayPercent;
    grid.forbiddenPercent = o.forbiddenPercent;
    w::RoadNetwork network = map::testing::gridNetwork(31, grid);
    // Drawn from o.seed, so equal options close the same roads; seed 1 starts this generator at
    // 7936.
    std::mt19937 random(o.seed * 7919u + 17u);
    for (w::RoadNetworkEdge& e : network.edges) {
        // With closedPercent 4 the remainders 0 to 3 close a road; 0 closes none.
        if (random() % 100 < o.closedPercent) e.roadClass = map::testing::kCategory22Road;
    }
    if (o.bothWays) {
        std::vector<w::RoadNetworkEdge> edges;
        for (const w::RoadNetworkEdge& e : network.edges) {
            edges.push_back(e);
            w::RoadNetworkEdge back = e;
            back.from = e.to;
            back.to = e.from;
            back.forward = e.backward;
            back.backward = e.forward;
            back.slots = {e.slots[1], e.slots[0]};
            edges.push_back(back);
        }
        // The reversed copies start at other nodes, so start order is restored here; stable, so
        // edges of one node keep their relative order.
        std::stable_sort(edges.begin(), edges.end(),
                         [](const w::RoadNetworkEdge& a, const w::RoadNetworkEdge& b) {
                             return a.from < b.from;
                         });
        network.edges = edges;
    }
    return network;
}

FakeRoadGraph inMemory(const w::RoadNetwork& network) {
    const ReferenceGraph reference = referenceGraphOf(network);
    std::vector<os::Point> positions;
    for (const w::RoadNetworkNode& n : network.nodes) positions.push_back(os::Point{n.x, n.y});
    std::vector<FakeElement> elements;
    for (const ReferenceElement& r : reference.elements) {
        FakeElement e;
        e.from = r.from;
        e.to = r.to;
        // A cost of kNoWeight becomes the closed flag, and cost and length are then 0.
        e.closed = r.cost == kNoWeight;
        e.cost = e.closed ? 0 : r.cost;
        e.length = e.cost;
        e.along = r.along;
        e.against = r.against;
        e.startClass = r.startClass;
        e.endClass = r.endClass;
        elements.push_back(e);
    }
    // The lambda holds its own copy of the reference graph, as the local one ends with this call.
    return FakeRoadGraph(positions, elements,
                         [reference](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
                             return reference.turnAt(node, from, to);
                         });
}

map::RoadGraphSection& SearchMap::section() { return map_->section(); }

SearchMap::SearchMap(const w::RoadNetwork& network)
    : network_(network),
      reference_(referenceGraphOf(network)),
      map_(std::make_unique<map::testing::GraphSectionMap<map::RoadGraphSection>>(
          w::writeRoutingGraph(network))) {
    app::RouteOptions options;  // a car on the fastest route
    // The options go to the section before the source and the graph are built on it.
    map_->section().apply(&options);
    source_ = std::make_unique<MapGraphSource>(map_->section());
    graph_ = std::make_unique<SearchGraph>(*source_);
}

SearchMap::~SearchMap() = default;

}  // namespace routing::testing
