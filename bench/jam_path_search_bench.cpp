// Routes through jams on the demo atlas's generated region, a car on the
// fastest route, beside the Boost Graph Library's dijkstra_shortest_paths
// on the same state graph with every jam's delay already in its weights:
//
//   BM_JamPathSearch: the routing engine's jam-aware path search: passes
//     of one continued bidirectional search (adjacency mode 1 over the
//     region's roads, each stored from both its ends), each penalising the
//     delays above the threshold it meets on its path and re-opening the
//     search trees around them, until a path meets no new one.  The delays
//     reach it as the jam costs of the adjuster it displaces, and the jams
//     as a jam store view whose jams re-open their roads' first nodes.
//   BM_BglDijkstra: dijkstra_shortest_paths over the state graph (node,
//     class of arrival) of the same map, every element at its cost plus its
//     jam delay plus the turn's, stopped at the first state of the target
//     it settles.
//
// 200 jams lie on the free-flow routes of 20 pairs of nodes (fixed seed),
// ten on each route within its first 50 km, with delays of 1000 to 6000
// (all above the path search's threshold, so that both sides answer
// alike).  Both sides answer the 20 pairs in one iteration; the set-up
// stops the bench when any answer differs.  After the runs it prints the
// ratio and the passes per route.
//
//   jam_path_search_bench [benchmark flags] [--size N]
//
// --size N uses a region of N x N towns (16 by default).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "bench/RouteStateGraph.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/GraphSectionMaps.h"
#include "mapwriter/GraphRecordWriter.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/PathSearch.h"
#include "routing/search/SearchGraph.h"
#include "routing/testing/FakeJamStore.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace {

constexpr std::uint32_t kSeed = 3;
constexpr int kPairs = 20;
constexpr int kJamsPerRoute = 10;
constexpr std::uint32_t kUnreached = routing::kNoWeight;
std::uint32_t gRegionSize = 16;

// The jam costs the path search displaces: a delay per directed element key.
class JamCosts final : public routing::WeightAdjuster {
public:
    std::uint32_t adjustWeight(std::uint32_t edge, std::uint32_t direction, std::uint32_t cost, std::uint32_t,
                               std::uint32_t, std::uint32_t) override {
        const auto it = delays.find(edge * 2 + direction);
        return it == delays.end() ? cost : cost + it->second;
    }
    std::uint32_t startCost(std::uint32_t element, std::uint32_t) override { return element; }
    std::uint32_t extraCost(std::uint32_t, std::uint32_t) override { return 0; }

    std::unordered_map<std::uint32_t, std::uint32_t> delays;
};

struct World {
    std::uint32_t elements = 0;
    std::uint32_t nodes = 0;
    std::unique_ptr<map::testing::GraphSectionMap<map::RoadGraphSection>> map;
    std::unique_ptr<routing::MapGraphSource> source;
    std::unique_ptr<routing::SearchGraph> graph;
    JamCosts costs;
    routing::testing::FakeJamStore jams;
    RouteStateGraph library;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::vector<std::uint32_t> weights;
    std::uint64_t passes = 0;
    std::uint64_t routes = 0;
};

std::uint32_t ourRoute(World& w, routing::BidirectionalSearch& search, std::uint32_t start,
                       std::uint32_t target, std::uint32_t& passes) {
    search.reset();
    routing::PathSearch path(*w.source, search, &w.jams, nullptr);
    const std::uint32_t weight = path.runToCompletion(start, target);
    passes = path.passes();
    return weight;
}

// The region's roads, each stored once from each end, as adjacency mode 1
// needs them.
map::writer::RoadNetwork regionFromBothEnds() {
    const map::demo::Model region = map::demo::generateRegion(kSeed, gRegionSize);
    const map::demo::Model one = map::demo::regionAsOneTown(region);
    map::writer::RoadNetwork network = map::demo::townRoadNetwork(one, map::demo::buildRoadGraph(one), 0);
    std::vector<map::writer::RoadNetworkEdge> edges;
    for (map::writer::RoadNetworkEdge e : network.edges) {
        e.shape.clear();
        e.sharedDetails.reset();
        e.detailEdges.reset();
        map::writer::RoadNetworkEdge back = e;
        back.from = e.to;
        back.to = e.from;
        back.forward = e.backward;
        back.backward = e.forward;
        back.slots = {e.slots[1], e.slots[0]};
        back.junctionValues = {e.junctionValues[1], e.junctionValues[0]};
        std::swap(back.nameA, back.nameB);
        edges.push_back(e);
        edges.push_back(back);
    }
    std::stable_sort(edges.begin(), edges.end(),
                     [](const map::writer::RoadNetworkEdge& a, const map::writer::RoadNetworkEdge& b) {
                         return a.from < b.from;
                     });
    network.edges = std::move(edges);
    return network;
}

bool makeWorld(World& w) {
    std::printf("generating a region of %u x %u towns...\n", gRegionSize, gRegionSize);
    w.map = std::make_unique<map::testing::GraphSectionMap<map::RoadGraphSection>>(
        map::writer::writeRoutingGraph(regionFromBothEnds()));
    applyCarFastest(w.map->section());
    w.source = std::make_unique<routing::MapGraphSource>(w.map->section());
    w.graph = std::make_unique<routing::SearchGraph>(*w.source);
    routing::MapGraphSource& source = *w.source;
    w.nodes = source.nodeCount();
    w.elements = source.elementCount();

    std::vector<routing::GraphElement> elements(w.elements);
    for (std::uint32_t i = 0; i < w.elements; ++i) source.element(i, elements[i]);
    // The other stored end of each road: the key of a travel over it.
    std::multimap<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> ends;
    for (std::uint32_t i = 0; i < w.elements; ++i)
        ends.insert({{elements[i].startNode, elements[i].endNode, elements[i].length()}, i});
    std::vector<std::uint32_t> twin(w.elements, kUnreached);
    for (std::uint32_t i = 0; i < w.elements; ++i) {
        if (twin[i] != kUnreached) continue;
        auto range = ends.equal_range({elements[i].endNode, elements[i].startNode, elements[i].length()});
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second != i && twin[it->second] == kUnreached) {
                twin[i] = it->second;
                twin[it->second] = i;
                ends.erase(it);
                break;
            }
        }
    }

    // The jams: on the free-flow routes of the pairs, both stored ends of
    // a road delayed alike for the travel the route makes.
    std::mt19937 random(kSeed);
    routing::BidirectionalSearch plain(*w.graph);
    plain.setFlags(1);
    std::uint32_t placed = 0;
    while (w.pairs.size() < kPairs) {
        const std::uint32_t s = random() % w.nodes;
        const std::uint32_t t = random() % w.nodes;
        plain.reset();
        if (s == t || plain.run(s, t) == kUnreached) continue;
        std::vector<routing::PathItem> path;
        plain.appendPath(path, 0, -1, true);
        // The elements within the first 50 km.
        std::uint64_t metres = 0;
        std::size_t reach = 0;
        while (reach < path.size() && metres < routing::PathSearch::kPreparedLength)
            metres += elements[path[reach++].element].length();
        if (reach < 2 * kJamsPerRoute) continue;
        w.pairs.push_back({s, t});
        for (int j = 0; j < kJamsPerRoute; ++j) {
            const routing::PathItem& item = path[(j * 2 + 1) * reach / (2 * kJamsPerRoute)];
            const std::uint32_t key = item.element * 2 + (item.along != 0 ? 0u : 1u);
            const std::uint32_t delay = 1000 + random() % 5000;
            const routing::GraphElement& e = elements[item.element];
            const std::uint32_t from = item.along != 0 ? e.startNode : e.endNode;
            const std::uint32_t jam = w.jams.addJam(from, delay / 2);
            w.costs.delays[key] = delay;
            w.jams.place(key, jam);
            if (twin[item.element] != kUnreached) {
                const std::uint32_t other = twin[item.element] * 2 + 1 - (key & 1);
                w.costs.delays[other] = delay;
                w.jams.place(other, jam);
            }
            ++placed;
        }
    }

    // The library's state graph, the delays in its weights.
    w.library.build(source, elements,
                    [&w](std::uint32_t element, std::uint32_t direction, std::uint32_t cost) {
                        const auto it = w.costs.delays.find(element * 2 + direction);
                        return it == w.costs.delays.end() ? cost : cost + it->second;
                    });
    std::printf("region: %u nodes, %u road elements; state graph %u states, %zu edges; %u jams\n", w.nodes,
                w.elements, w.library.stateCount(), w.library.moveCount, placed);

    routing::BidirectionalSearch search(*w.graph);
    search.setWeightAdjuster(&w.costs);
    search.setFlags(1);
    for (const auto& [s, t] : w.pairs) {
        const std::uint32_t theirs = w.library.route(s, t);
        std::uint32_t passes = 0;
        const std::uint32_t ours = ourRoute(w, search, s, t, passes);
        if (ours != theirs) {
            std::printf("node %u to %u: ours %u, the library's %u\n", s, t, ours, theirs);
            return false;
        }
        w.weights.push_back(ours);
        w.passes += passes;
        ++w.routes;
    }
    std::printf("%d pairs, the same weights on both sides, %.2f passes a route\n", kPairs,
                static_cast<double>(w.passes) / static_cast<double>(w.routes));
    return true;
}

void BM_JamPathSearch(benchmark::State& state) {
    World* world = sharedWorld<World>();
    if (world == nullptr) {
        state.SkipWithError("the two sides disagree");
        return;
    }
    World& w = *world;
    routing::BidirectionalSearch search(*w.graph);
    search.setWeightAdjuster(&w.costs);
    search.setFlags(1);
    std::uint64_t passes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < w.pairs.size(); ++i) {
            std::uint32_t p = 0;
            if (ourRoute(w, search, w.pairs[i].first, w.pairs[i].second, p) != w.weights[i]) {
                state.SkipWithError("a route changed its weight");
                return;
            }
            passes += p;
        }
    }
    state.counters["passes per route"] =
        static_cast<double>(passes) / static_cast<double>(state.iterations() * w.pairs.size());
}
BENCHMARK(BM_JamPathSearch)->Unit(benchmark::kMillisecond);

void BM_BglDijkstra(benchmark::State& state) {
    World* world = sharedWorld<World>();
    if (world == nullptr) {
        state.SkipWithError("the two sides disagree");
        return;
    }
    World& w = *world;
    for (auto _ : state) {
        for (std::size_t i = 0; i < w.pairs.size(); ++i) {
            if (w.library.route(w.pairs[i].first, w.pairs[i].second) != w.weights[i]) {
                state.SkipWithError("a route changed its weight");
                return;
            }
        }
    }
}
BENCHMARK(BM_BglDijkstra)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "jam_path_search_bench", gRegionSize)) return 2;
    RatioReporter reporter(30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / library         elapsed    CPU   (aim: 2)\n");
    reporter.printRatio("20 routes through jams", {"BM_JamPathSearch"}, {"BM_BglDijkstra"});
    reporter.printRatio("20 routes, medians", {"BM_JamPathSearch_median"}, {"BM_BglDijkstra_median"});
    if (const World* world = sharedWorld<World>()) {
        const World& w = *world;
        std::printf("passes per route: %.2f\n",
                    static_cast<double>(w.passes) / static_cast<double>(w.routes));
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
