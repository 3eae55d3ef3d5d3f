// Point-to-point routes on the demo atlas's benchmark region, a car on the
// fastest route, beside the Boost Graph Library's dijkstra_shortest_paths
// on the same state graph:
//
//   BM_BidirectionalSearch: the routing engine's full bidirectional search
//     over the region's routing map (the whole region's roads as one map,
//     as the demo atlas writes it, with its road spatial index, read from
//     memory through the map's graph section), node to node, paying the
//     junctions' turn costs by class of arrival.
//   BM_BglDijkstra: dijkstra_shortest_paths over the state graph (node,
//     class of arrival) made from the same map before the runs: every
//     element the car may drive, each way it may, from every class of
//     arrival at its first node whose turn into it is not forbidden, at the
//     element's cost plus the turn's; stopped by its visitor at the first
//     state of the target node it settles.  The distance, predecessor and
//     colour maps are allocated once; the library fills them on every call.
//
// Both sides answer the same 25 pairs of nodes (fixed seed) in one
// iteration; the set-up stops the bench when any answer differs.  Our side
// takes about a second a route on this region, and the set-up's check runs
// every pair once more before the measured runs: with the 100 pairs of
// earlier runs the default run took well over five minutes (the region's
// map and the library's graph take about ten seconds, the library's side
// under a tenth of a second a route), so the default asks for a quarter of
// them, the first 25 of the same drawing.  After the
// runs it prints the ratio, the labels each side settled and the memory the
// search holds per settled label (the bytes the process holds more after a
// query than before it, from a fresh search; for the library the maps it
// is handed and its queue), and what the map's section keeps decoded.
//
//   routing_search_bench [benchmark flags] [--size N] [--pairs N]
//
// --size N searches a region of N x N towns instead (33 x 33 gives about
// 10^6 road elements); --pairs N answers the first N pairs of the drawing
// (100 gives the earlier runs' pairs).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "bench/RouteStateGraph.h"
#include "map/formats/Map.h"
#include "map/sections/RoadGraphSection.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/SearchGraph.h"
#include "tools/demoatlas/TownGenerator.h"

namespace {

constexpr std::uint32_t kSeed = 1;
int gPairs = 25;
constexpr int kMaxPairs = 1000;
constexpr std::uint32_t kUnreached = routing::kNoWeight;
std::uint32_t gRegionSize = map::demo::kBenchmarkRegionSize;

struct World {
    std::uint32_t elements = 0;
    std::uint32_t nodes = 0;
    std::unique_ptr<map::Map> map;
    map::RoadGraphSection* roads = nullptr;
    std::unique_ptr<routing::MapGraphSource> source;
    std::unique_ptr<routing::SearchGraph> graph;
    RouteStateGraph library;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // Per pair, what both sides found.
    std::vector<std::uint32_t> weights;
    std::uint64_t ourSettled = 0;
    std::uint64_t bglSettled = 0;
    std::uint64_t ourBytes = 0;
    std::uint64_t bglBytes = 0;
};

std::uint64_t heldBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The region's map, the library's state graph of it and the pairs, made
// once; false (with the reason printed) when the two sides disagree.
bool makeWorld(World& w) {
    w.map = openRegionRoutingMap(kSeed, gRegionSize, w.roads);
    if (w.map == nullptr) return false;
    w.source = std::make_unique<routing::MapGraphSource>(*w.roads);
    w.graph = std::make_unique<routing::SearchGraph>(*w.source);
    w.nodes = w.source->nodeCount();
    w.elements = w.source->elementCount();
    std::vector<routing::GraphElement> elements(w.elements);
    for (std::uint32_t i = 0; i < w.elements; ++i) w.source->element(i, elements[i]);
    w.library.build(*w.source, elements);
    std::printf("region: %u nodes, %u road elements; state graph %u states, %zu edges\n", w.nodes, w.elements,
                w.library.stateCount(), w.library.moveCount);

    std::mt19937 random(kSeed);
    for (int i = 0; i < gPairs; ++i) w.pairs.push_back({random() % w.nodes, random() % w.nodes});
    int reached = 0;
    for (const auto& [s, t] : w.pairs) {
        std::uint64_t bglSettled = 0;
        const std::uint32_t theirs = w.library.route(s, t, &bglSettled);
        const std::uint64_t before = heldBytes();
        std::uint32_t ours = 0;
        {
            routing::BidirectionalSearch search(*w.graph);
            search.setFlags(1);
            search.reset();
            ours = search.run(s, t);

            w.ourBytes += heldBytes() - before;
            w.ourSettled += search.settledCount();
        }
        w.bglSettled += bglSettled;
        if (ours != theirs) {
            std::printf("node %u to %u: ours %u, the library's %u\n", s, t, ours, theirs);
            return false;
        }
        w.weights.push_back(ours);
        if (ours != kUnreached) ++reached;
    }
    // The library holds, per state, a distance, a predecessor, its queue's
    // index of the state and two colour bits.
    const std::uint64_t stateCount = w.library.stateCount();
    w.bglBytes =
        stateCount * (sizeof(std::uint32_t) + sizeof(StateVertex) + sizeof(std::size_t)) + stateCount / 4;
    std::printf("%d pairs, %d joined, the same weights on both sides\n", gPairs, reached);
    return true;
}

void BM_BidirectionalSearch(benchmark::State& state) {
    World* world = sharedWorld<World>();
    if (world == nullptr) {
        state.SkipWithError("the two sides disagree");
        return;
    }
    World& w = *world;
    routing::BidirectionalSearch search(*w.graph);
    search.setFlags(1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < w.pairs.size(); ++i) {
            // Every request starts afresh, the graph's node cache too.
            search.reset();
            const std::uint32_t weight = search.run(w.pairs[i].first, w.pairs[i].second);
            if (weight != w.weights[i]) {
                state.SkipWithError("a route changed its weight");
                return;
            }
        }
    }
    state.counters["pairs"] = static_cast<double>(w.pairs.size());
}
BENCHMARK(BM_BidirectionalSearch)->Unit(benchmark::kMillisecond);

void BM_BglDijkstra(benchmark::State& state) {
    World* world = sharedWorld<World>();
    if (world == nullptr) {
        state.SkipWithError("the two sides disagree");
        return;
    }
    World& w = *world;
    for (auto _ : state) {
        std::uint64_t settled = 0;
        for (std::size_t i = 0; i < w.pairs.size(); ++i) {
            if (w.library.route(w.pairs[i].first, w.pairs[i].second, &settled) != w.weights[i]) {
                state.SkipWithError("a route changed its weight");
                return;
            }
        }
    }
    state.counters["pairs"] = static_cast<double>(w.pairs.size());
}
BENCHMARK(BM_BglDijkstra)->Unit(benchmark::kMillisecond);

// Takes --pairs N out of the arguments; false when its value is not a
// count of 1 to kMaxPairs.
bool takePairsArgument(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= argc) return false;
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || value < 1 || value > kMaxPairs) return false;
        gPairs = static_cast<int>(value);
    }
    argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!takePairsArgument(argc, argv)) {
        std::fprintf(stderr, "usage: routing_search_bench [benchmark flags] [--size N] [--pairs 1..%d]\n",
                     kMaxPairs);
        return 2;
    }
    if (!initRegionBench(argc, argv, "routing_search_bench", gRegionSize)) return 2;
    RatioReporter reporter(30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / library         elapsed    CPU   (aim: 0.5)\n");
    const std::string routes = std::to_string(gPairs) + " routes";
    reporter.printRatio(routes.c_str(), {"BM_BidirectionalSearch"}, {"BM_BglDijkstra"});
    reporter.printRatio((routes + ", medians").c_str(), {"BM_BidirectionalSearch_median"},
                        {"BM_BglDijkstra_median"});
    if (const World* world = sharedWorld<World>()) {
        const World& w = *world;
        std::printf("settled labels per route: ours %.0f, the library's %.0f (%.2fx)\n",
                    static_cast<double>(w.ourSettled) / gPairs, static_cast<double>(w.bglSettled) / gPairs,
                    static_cast<double>(w.ourSettled) / static_cast<double>(w.bglSettled));
        std::printf("memory per settled label: ours %.1f bytes, the library's %.1f bytes\n",
                    static_cast<double>(w.ourBytes) / static_cast<double>(w.ourSettled),
                    static_cast<double>(w.bglBytes) * gPairs / static_cast<double>(w.bglSettled));
        // Beside the labels, the map's section keeps its records decoded
        // from one search to the next.
        map::CachedGraphSection::SectionLock lock(*w.roads);
        const map::DecodedGraphRecords& kept = w.roads->caches().decoded;
        std::printf("the map's decoded records: %u nodes, %u edges, %.1f MiB (budget %.0f MiB)\n",
                    kept.nodeCount(), kept.edgeCount(), static_cast<double>(kept.memoryUsage()) / (1 << 20),
                    static_cast<double>(kept.budget()) / (1 << 20));
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
