// Road networks for the search tests, written by the map file writer and
// opened as a routing map opens its graph, with the search graph over them
// and the reference graph of the same network beside.
#pragma once

#include <cstdint>
#include <memory>

#include "mapwriter/GraphRecordWriter.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/SearchGraph.h"
#include "routing/testing/FakeRoadGraph.h"
#include "routing/testing/ReferenceSearch.h"

namespace map {
class RoadGraphSection;
namespace testing {
template <class Section>
class GraphSectionMap;
}
}  // namespace map

namespace routing::testing {

struct SearchGridOptions {
    std::uint32_t rows = 10;
    std::uint32_t columns = 10;
    std::uint32_t seed = 1;
    std::uint32_t oneWayPercent = 20;
    std::uint32_t forbiddenPercent = 15;
    // Per cent of roads of a class closed to cars.
    std::uint32_t closedPercent = 4;
    // Every road stored once from each end, so that a node's own elements
    // reach every neighbour in both search directions (adjacency mode 1).
    bool bothWays = false;
};

// A grid of random road lengths, one-way roads, turn tables with forbidden
// turns and closed roads.
map::writer::RoadNetwork searchGrid(const SearchGridOptions& options);

// The same network held in memory, element for element (the writer keeps
// the elements ordered by start node), for searches over every pair that
// reading the written graph would make slow.
FakeRoadGraph inMemory(const map::writer::RoadNetwork& network);

class SearchMap {
public:
    explicit SearchMap(const map::writer::RoadNetwork& network);
    ~SearchMap();
    SearchMap(const SearchMap&) = delete;
    SearchMap& operator=(const SearchMap&) = delete;

    const map::writer::RoadNetwork& network() const { return network_; }
    const ReferenceGraph& reference() const { return reference_; }
    MapGraphSource& source() { return *source_; }
    map::RoadGraphSection& section();
    SearchGraph& graph() { return *graph_; }
    std::uint32_t nodeCount() const { return reference_.nodeCount; }

private:
    map::writer::RoadNetwork network_;
    ReferenceGraph reference_;
    std::unique_ptr<map::testing::GraphSectionMap<map::RoadGraphSection>> map_;
    std::unique_ptr<MapGraphSource> source_;
    std::unique_ptr<SearchGraph> graph_;
};

}  // namespace routing::testing
