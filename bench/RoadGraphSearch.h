// What the benches that search a routing map's road graph beside the Boost
// Graph Library's dijkstra_shortest_paths share: the grid both sides search,
// the library's graph and its answer, our search through a directed view of
// a section, and the checks and counters of every run.
//
// The grid: 700 x 700 written by the map file writer (version 31, 490,000
// nodes, 978,600 stored edges, a quarter of them one-way, lengths of 1 to
// 127), read from memory.  The searches go by node, as the library's does,
// so the grid's turn tables are not read.
//
// Like RatioReporter.h, this lives in an anonymous namespace of the bench
// that includes it.
#pragma once

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "map/sections/DirectedEdgeView.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "mapwriter/GraphRecordWriter.h"

namespace {

constexpr std::uint32_t kGridSide = 700;
constexpr std::uint32_t kGridVersion = 31;
// Junctions share their turn tables, as a map's do.
constexpr std::uint32_t kGridTurnTables = 64;
constexpr std::int64_t kUnreached = -1;

using BglGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                       boost::property<boost::edge_weight_t, std::int64_t>>;

inline map::writer::RoadNetwork searchGrid(std::uint32_t seed) {
    map::testing::GridOptions options;
    options.rows = kGridSide;
    options.columns = kGridSide;
    options.seed = seed;
    map::writer::RoadNetwork network = map::testing::gridNetwork(kGridVersion, options);
    for (std::size_t id = 0; id < network.nodes.size(); ++id)
        network.nodes[id].turnTable = static_cast<std::uint32_t>(id % kGridTurnTables);
    network.graph.dictionary.tables.resize(kGridTurnTables);
    return network;
}

// What both sides search, made once before the runs.
struct SearchWorld {
    // The middle of the grid.
    std::uint32_t source = (kGridSide / 2) * kGridSide + kGridSide / 2;
    std::uint64_t storedEdges = 0;
    // The graph data that every open of the map shares; sections and their
    // caches come and go over it.
    std::unique_ptr<map::testing::GraphSectionFiles> files;
    BglGraph bgl;
    std::vector<std::int64_t> bglDistances;

    // The library's graph of the network's edges in their written
    // directions, each at cost(edge) (kUnreached leaves it out), and its
    // answer; then the network written for the sections.
    template <class Cost>
    void build(const map::writer::RoadNetwork& network, Cost cost);
};

// The library's answer, unreachable nodes as kUnreached.
inline void bglSearch(const SearchWorld& w, std::vector<std::int64_t>& distances) {
    const std::size_t n = boost::num_vertices(w.bgl);
    distances.assign(n, 0);
    boost::dijkstra_shortest_paths(
        w.bgl, w.source,
        boost::distance_map(
            boost::make_iterator_property_map(distances.begin(), boost::get(boost::vertex_index, w.bgl)))
            .distance_inf(std::numeric_limits<std::int64_t>::max()));
    for (std::int64_t& d : distances)
        if (d == std::numeric_limits<std::int64_t>::max()) d = kUnreached;
}

template <class Cost>
void SearchWorld::build(const map::writer::RoadNetwork& network, Cost cost) {
    storedEdges = network.edges.size();
    for (std::size_t n = 0; n < network.nodes.size(); ++n) boost::add_vertex(bgl);
    for (const map::writer::RoadNetworkEdge& e : network.edges) {
        const std::int64_t c = cost(e);
        if (c == kUnreached) continue;
        if (e.forward) boost::add_edge(e.from, e.to, c, bgl);
        if (e.backward) boost::add_edge(e.to, e.from, c, bgl);
    }
    bglSearch(*this, bglDistances);
    files = std::make_unique<map::testing::GraphSectionFiles>(map::writer::writeRoutingGraph(network));
}

// Lazy deletion on a binary heap: a node is settled when first popped.
inline void sectionSearch(map::DirectedEdgeView& view, std::uint32_t source,
                          std::vector<std::int64_t>& distances, std::vector<map::EdgeRecord>& edges) {
    distances.assign(view.nodeCount(), kUnreached);
    using Item = std::pair<std::int64_t, std::uint32_t>;
    std::vector<Item> storage;
    storage.reserve(1u << 16);
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue(std::greater<>{}, std::move(storage));
    std::vector<bool> settled(view.nodeCount(), false);
    distances[source] = 0;
    queue.push({0, source});
    map::NodeRecord node;
    while (!queue.empty()) {
        const auto [cost, id] = queue.top();
        queue.pop();
        if (settled[id]) continue;
        settled[id] = true;
        view.readNode(id, node);
        edges.clear();
        view.outgoingEdges(node, edges);
        for (const map::EdgeRecord& edge : edges) {
            if (edge.cost < 0) continue;
            const std::int64_t next = cost + edge.cost;
            std::int64_t& known = distances[edge.nodeB];
            if (known == kUnreached || next < known) {
                known = next;
                queue.push({next, edge.nodeB});
            }
        }
    }
}

// One search from the source per run, each on a Request (a section with
// its directed view, made from the world) made afresh for the run.
template <class Request, class World>
void coldSearches(benchmark::State& state, World& w, std::vector<std::int64_t>& distances) {
    std::vector<map::EdgeRecord> edges;
    std::unique_ptr<Request> request;
    for (auto _ : state) {
        state.PauseTiming();
        request.reset();  // the caches' teardown is not the search's
        state.ResumeTiming();
        request = std::make_unique<Request>(w);
        sectionSearch(request->view, w.source, distances, edges);
    }
}

inline void checkDistances(benchmark::State& state, const SearchWorld& w,
                           const std::vector<std::int64_t>& distances) {
    if (distances != w.bglDistances) state.SkipWithError("the section and the library found other distances");
}

inline void countNodes(benchmark::State& state, const SearchWorld& w) {
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(w.bglDistances.size()));
    state.counters["stored edges"] = double(w.storedEdges);
}

}  // namespace
