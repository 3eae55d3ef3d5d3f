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
// memory of the section's caches (the decoded store among them) after a warm
// search.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "bench/RatioReporter.h"
#include "bench/RoadGraphSearch.h"
#include "map/sections/RoadGraphSection.h"

namespace {

constexpr std::uint32_t kSeed = 47;

// The grid's lengths, which the profile turns into equal costs.
struct World : SearchWorld {
    World() {
        build(searchGrid(kSeed),
              [](const map::writer::RoadNetworkEdge& e) { return std::int64_t{e.length}; });
    }
};

World& world() {
    static World w;
    return w;
}

// A section as a routing map makes one for a request.
struct RequestSection {
    explicit RequestSection(World& w)
        : section(w.files->data(), w.files->streams(), w.files->context()), view(section) {
        section.apply(&params);
    }

    app::RouteOptions params;  // a car on the fastest route
    map::RoadGraphSection section;
    map::DirectedEdgeView view;
};

void BM_SectionDijkstraCold(benchmark::State& state) {
    World& w = world();
    std::vector<std::int64_t> distances;
    coldSearches<RequestSection>(state, w, distances);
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
    const std::size_t decoded = c.decoded.memoryUsage();
    std::printf(
        "section caches after a warm search: %.1f MiB (decoded store %u nodes and %u edges %.1f MiB, "
        "nodes %u entries %.1f MiB, edges %u entries %.1f MiB, outgoing lists %u %.1f MiB, the rest "
        "%.1f MiB)\n",
        mib(records + arrays + decoded), c.decoded.nodeCount(), c.decoded.edgeCount(), mib(decoded),
        c.nodes.count(), mib(c.nodes.memorySize()), c.edges.count(), mib(c.edges.memorySize()),
        c.outgoing.count(), mib(c.outgoing.memoryUsage()),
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
