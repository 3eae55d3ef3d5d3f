// A single-source shortest-path search over a routing map's road graph
// beside the Boost Graph Library's dijkstra_shortest_paths, in one run.
//
//   BM_SectionDijkstraCold: a fresh road graph section (empty caches) over
//     the map's shared graph data, the request applied, the directed view
//     made, and one search from the middle of the grid: every node and its
//     outgoing directed edges read through the view, each edge's cost as
//     the section evaluates it for the request (a car on the fastest
//     route), closed edges skipped.
//   BM_SectionDijkstraWarm: the same search again on a section that has
//     already searched once.
//   BM_BglDijkstra: dijkstra_shortest_paths on an adjacency_list of the
//     same directed edges and lengths, built before the runs.
//
// The graph: a 700 x 700 grid written by the map file writer (version 31,
// 490,000 nodes, 978,600 stored edges, a quarter of them one-way, lengths
// of 1 to 127 that the profile turns into equal costs), read from memory.
// The search is by node, as the library's is, so the grid's turn tables are
// not read.  Every run's distances are compared with the library's: any
// difference fails the run.
//
// After the runs the ratios (ours over the library) are printed, and the
// memory of the section's caches after a warm search.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "app/modules/RoutingParams.h"
#include "bench/RatioReporter.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "tools/mapwriter/GraphRecordWriter.h"

namespace {

namespace w = map::writer;

constexpr std::uint32_t kSide = 700;
constexpr std::uint32_t kVersion = 31;
constexpr std::uint32_t kSeed = 47;
// Junctions share their turn tables, as a map's do.
constexpr std::uint32_t kTurnTables = 64;
constexpr std::int64_t kUnreached = -1;

using BglGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                       boost::property<boost::edge_weight_t, std::int64_t>>;

struct World {
    World();

    std::uint32_t source = 0;
    std::uint64_t storedEdges = 0;
    std::unique_ptr<map::testing::GraphSectionFiles> files;
    BglGraph bgl;
    std::vector<std::int64_t> bglDistances;
};

// The library's answer, unreachable nodes as kUnreached.
void bglSearch(const World& w, std::vector<std::int64_t>& distances) {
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

World::World() {
    map::testing::GridOptions options;
    options.rows = kSide;
    options.columns = kSide;
    options.seed = kSeed;
    w::RoadNetwork network = map::testing::gridNetwork(kVersion, options);
    for (std::size_t id = 0; id < network.nodes.size(); ++id)
        network.nodes[id].turnTable = static_cast<std::uint32_t>(id % kTurnTables);
    network.graph.dictionary.tables.resize(kTurnTables);
    source = (kSide / 2) * kSide + kSide / 2;
    storedEdges = network.edges.size();

    for (std::size_t n = 0; n < network.nodes.size(); ++n) boost::add_vertex(bgl);
    for (const w::RoadNetworkEdge& e : network.edges) {
        if (e.forward) boost::add_edge(e.from, e.to, std::int64_t{e.length}, bgl);
        if (e.backward) boost::add_edge(e.to, e.from, std::int64_t{e.length}, bgl);
    }
    bglSearch(*this, bglDistances);

    // The graph data is what every open of the map shares; sections and
    // their caches come and go over it.
    files = std::make_unique<map::testing::GraphSectionFiles>(w::writeRoutingGraph(network));
}

World& world() {
    static World w;
    return w;
}

// Lazy deletion on a binary heap: a node is settled when first popped.
void sectionSearch(map::DirectedEdgeView& view, std::uint32_t source, std::vector<std::int64_t>& distances,
                   std::vector<map::EdgeRecord>& edges) {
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

// A section as a routing map makes one for a request.
struct RequestSection {
    explicit RequestSection(World& w)
        : section(w.files->data(), w.files->streams(), w.files->context()), view(section) {
        section.apply(&params);
    }

    app::RoutingParams params;  // a car on the fastest route
    map::RoadGraphSection section;
    map::DirectedEdgeView view;
};

void checkDistances(benchmark::State& state, const World& w, const std::vector<std::int64_t>& distances) {
    if (distances != w.bglDistances) state.SkipWithError("the section and the library found other distances");
}

void countNodes(benchmark::State& state, const World& w) {
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(w.bglDistances.size()));
    state.counters["stored edges"] = double(w.storedEdges);
}

void BM_SectionDijkstraCold(benchmark::State& state) {
    World& w = world();
    std::vector<std::int64_t> distances;
    std::vector<map::EdgeRecord> edges;
    std::unique_ptr<RequestSection> request;
    for (auto _ : state) {
        state.PauseTiming();
        request.reset();  // the caches' teardown is not the search's
        state.ResumeTiming();
        request = std::make_unique<RequestSection>(w);
        sectionSearch(request->view, w.source, distances, edges);
    }
    checkDistances(state, w, distances);
    countNodes(state, w);
}
BENCHMARK(BM_SectionDijkstraCold)->Unit(benchmark::kMillisecond);

void BM_SectionDijkstraWarm(benchmark::State& state) {
    World& w = world();
    std::vector<std::int64_t> distances;
    std::vector<map::EdgeRecord> edges;
    RequestSection request(w);
    sectionSearch(request.view, w.source, distances, edges);
    for (auto _ : state) sectionSearch(request.view, w.source, distances, edges);
    checkDistances(state, w, distances);
    countNodes(state, w);
}
BENCHMARK(BM_SectionDijkstraWarm)->Unit(benchmark::kMillisecond);

void BM_BglDijkstra(benchmark::State& state) {
    World& w = world();
    std::vector<std::int64_t> distances;
    for (auto _ : state) bglSearch(w, distances);
    checkDistances(state, w, distances);
    countNodes(state, w);
}
BENCHMARK(BM_BglDijkstra)->Unit(benchmark::kMillisecond);

double mib(std::size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// What the section's caches hold after a cold and a warm search.
void printCacheMemory() {
    World& w = world();
    RequestSection request(w);
    std::vector<std::int64_t> distances;
    std::vector<map::EdgeRecord> edges;
    sectionSearch(request.view, w.source, distances, edges);
    sectionSearch(request.view, w.source, distances, edges);
    map::CachedGraphSection::SectionLock lock(request.section);
    const map::SectionCaches& c = request.section.caches();
    const std::size_t records = c.nodes.memorySize() + c.edges.memorySize() + c.edgeInfos.memorySize() +
                                c.texts.memorySize() + c.details.memorySize();
    const std::size_t arrays = c.polylines.memoryUsage() + c.polylines3D.memoryUsage() +
                               c.outgoing.memoryUsage() + c.detailIds.memoryUsage() + c.links.memoryUsage() +
                               c.turnCosts.memoryUsage() + c.detailExtras.memoryUsage();
    std::printf(
        "section caches after a warm search: %.1f MiB (nodes %u entries %.1f MiB, edges %u entries "
        "%.1f MiB, outgoing lists %u %.1f MiB, the rest %.1f MiB)\n",
        mib(records + arrays), c.nodes.count(), mib(c.nodes.memorySize()), c.edges.count(),
        mib(c.edges.memorySize()), c.outgoing.count(), mib(c.outgoing.memoryUsage()),
        mib(records + arrays - c.nodes.memorySize() - c.edges.memorySize() - c.outgoing.memoryUsage()));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / library         elapsed    CPU   (aim: warm 3)\n");
    reporter.printRatio("cold search", {"BM_SectionDijkstraCold"}, {"BM_BglDijkstra"});
    reporter.printRatio("warm search", {"BM_SectionDijkstraWarm"}, {"BM_BglDijkstra"});
    reporter.printRatio("cold search, medians", {"BM_SectionDijkstraCold_median"}, {"BM_BglDijkstra_median"});
    reporter.printRatio("warm search, medians", {"BM_SectionDijkstraWarm_median"}, {"BM_BglDijkstra_median"});
    printCacheMemory();
    benchmark::Shutdown();
    return 0;
}
