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
// Both sides answer the same 100 pairs of nodes (fixed seed) in one
// iteration; the set-up stops the bench when any answer differs.  After the
// runs it prints the ratio, the labels each side settled and the memory the
// search holds per settled label (the bytes the process holds more after a
// query than before it, from a fresh search; for the library the maps it
// is handed and its queue).
//
//   routing_search_bench [benchmark flags] [--size N]
//
// --size N searches a region of N x N towns instead (33 x 33 gives about
// 10^6 road elements).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/RoutingMaps.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/SearchGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace {

constexpr std::uint32_t kSeed = 1;
constexpr int kPairs = 100;
constexpr std::uint32_t kUnreached = routing::kNoWeight;
std::uint32_t gRegionSize = map::demo::kBenchmarkRegionSize;

struct StateEdge {
    std::uint32_t weight = 0;
};
using StateGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, StateEdge>;
using Vertex = boost::graph_traits<StateGraph>::vertex_descriptor;

// The first settled state of the target ends the library's search.
struct Reached {
    Vertex state;
};

class StopAtTarget : public boost::default_dijkstra_visitor {
public:
    StopAtTarget(const std::vector<std::uint32_t>& nodeOf, std::uint32_t target, std::uint64_t& settled)
        : nodeOf_(&nodeOf), target_(target), settled_(&settled) {}
    void examine_vertex(Vertex u, const StateGraph&) {
        ++*settled_;
        if ((*nodeOf_)[u] == target_) throw Reached{u};
    }

private:
    const std::vector<std::uint32_t>* nodeOf_;
    std::uint32_t target_;
    std::uint64_t* settled_;
};

struct World {
    std::uint32_t elements = 0;
    std::uint32_t nodes = 0;
    std::unique_ptr<map::Map> map;
    std::unique_ptr<routing::MapGraphSource> source;
    std::unique_ptr<routing::SearchGraph> graph;
    // The library's side: states from stateBase[node] (class 0, no arrival
    // yet) to stateBase[node + 1].
    std::vector<std::uint32_t> stateBase;
    std::vector<std::uint32_t> nodeOf;
    StateGraph states;
    std::vector<std::uint32_t> distances;
    std::vector<Vertex> predecessors;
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

std::uint32_t bglRoute(World& w, std::uint32_t start, std::uint32_t target, std::uint64_t& settled) {
    if (start == target) return 0;
    const auto index = boost::get(boost::vertex_index, w.states);
    try {
        boost::dijkstra_shortest_paths(
            w.states, w.stateBase[start],
            boost::weight_map(boost::get(&StateEdge::weight, w.states))
                .distance_map(boost::make_iterator_property_map(w.distances.begin(), index))
                .predecessor_map(boost::make_iterator_property_map(w.predecessors.begin(), index))
                .distance_inf(kUnreached)
                .visitor(StopAtTarget(w.nodeOf, target, settled)));
    } catch (const Reached& reached) {
        return w.distances[reached.state];
    }
    return kUnreached;
}

// The region's map, the library's state graph of it and the pairs, made
// once; false (with the reason printed) when the two sides disagree.
bool makeWorld(World& w) {
    std::printf("generating a region of %u x %u towns...\n", gRegionSize, gRegionSize);
    std::vector<std::uint8_t> bytes;
    {
        const map::demo::Model region = map::demo::generateRegion(kSeed, gRegionSize);
        bytes = map::demo::writeRegionRoutingMap(region);
    }
    w.map = map::testing::openRoutingMap(bytes, 0x13);
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(w.map.get());
    if (routing == nullptr || routing->roadSection() == nullptr) {
        std::printf("the region's routing map does not open\n");
        return false;
    }
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    routing->roadSection()->apply(&options);
    w.source = std::make_unique<routing::MapGraphSource>(*routing->roadSection());
    w.graph = std::make_unique<routing::SearchGraph>(*w.source);
    routing::MapGraphSource& source = *w.source;
    w.nodes = source.nodeCount();
    w.elements = source.elementCount();

    // Classes of arrival per node: up to the largest class an element has
    // at it.
    std::vector<routing::GraphElement> elements(w.elements);
    std::vector<std::uint32_t> classes(w.nodes, 0);
    for (std::uint32_t i = 0; i < w.elements; ++i) {
        routing::GraphElement& e = elements[i];
        source.element(i, e);
        classes[e.startNode] = std::max<std::uint32_t>(classes[e.startNode], e.startClass);
        classes[e.endNode] = std::max<std::uint32_t>(classes[e.endNode], e.endClass);
    }
    w.stateBase.assign(w.nodes + 1, 0);
    for (std::uint32_t n = 0; n < w.nodes; ++n) w.stateBase[n + 1] = w.stateBase[n] + classes[n] + 1;
    w.nodeOf.resize(w.stateBase[w.nodes]);
    for (std::uint32_t n = 0; n < w.nodes; ++n)
        for (std::uint32_t s = w.stateBase[n]; s < w.stateBase[n + 1]; ++s) w.nodeOf[s] = n;
    std::vector<std::uint32_t> junctions(w.nodes);
    for (std::uint32_t n = 0; n < w.nodes; ++n) {
        routing::GraphNode node;
        source.readNode(n, node);
        junctions[n] = node.junction;
    }
    // Junctions share their tables: each turn is asked of the map once.
    std::unordered_map<std::uint64_t, std::uint32_t> turns;
    const auto turn = [&](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
        if (from == 0) return 0u;
        const std::uint64_t key = std::uint64_t{junctions[node]} << 16 | from << 8 | to;
        const auto [at, added] = turns.try_emplace(key, 0);
        if (added) at->second = source.turnEntry(junctions[node], from, to).cost;
        return at->second;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    std::vector<StateEdge> weights;
    const auto move = [&](std::uint32_t from, std::uint32_t leave, std::uint32_t to, std::uint32_t arrive,
                          std::uint32_t cost) {
        for (std::uint32_t c = 0; c <= classes[from]; ++c) {
            const std::uint32_t t = turn(from, c, leave);
            if (t == routing::kNoWeight) continue;
            ends.push_back({w.stateBase[from] + c, w.stateBase[to] + arrive});
            weights.push_back({cost + t});
        }
    };
    for (const routing::GraphElement& e : elements) {
        if (e.closed || e.cost == routing::kNoWeight) continue;
        if (e.allowsAlong()) move(e.startNode, e.startClass, e.endNode, e.endClass, e.cost);
        if (e.allowsAgainst()) move(e.endNode, e.endClass, e.startNode, e.startClass, e.cost);
    }
    w.states = StateGraph(boost::edges_are_unsorted_multi_pass, ends.begin(), ends.end(), weights.begin(),
                          w.stateBase[w.nodes]);
    w.distances.resize(w.stateBase[w.nodes]);
    w.predecessors.resize(w.stateBase[w.nodes]);
    std::printf("region: %u nodes, %u road elements; state graph %u states, %zu edges\n", w.nodes, w.elements,
                w.stateBase[w.nodes], ends.size());

    std::mt19937 random(kSeed);
    for (int i = 0; i < kPairs; ++i) w.pairs.push_back({random() % w.nodes, random() % w.nodes});
    int reached = 0;
    for (const auto& [s, t] : w.pairs) {
        std::uint64_t bglSettled = 0;
        const std::uint32_t theirs = bglRoute(w, s, t, bglSettled);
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
    const std::uint64_t stateCount = w.stateBase[w.nodes];
    w.bglBytes = stateCount * (sizeof(std::uint32_t) + sizeof(Vertex) + sizeof(std::size_t)) + stateCount / 4;
    std::printf("%d pairs, %d joined, the same weights on both sides\n", kPairs, reached);
    return true;
}

// Kept to the end of the process: the map's caches hang on statics that
// may go before it.
World& world() {
    static World* w = new World;
    return *w;
}

bool worldReady() {
    static const bool ready = makeWorld(world());
    return ready;
}

void BM_BidirectionalSearch(benchmark::State& state) {
    if (!worldReady()) {
        state.SkipWithError("the two sides disagree");
        return;
    }
    World& w = world();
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
    if (!worldReady()) {
        state.SkipWithError("the two sides disagree");
        return;
    }
    World& w = world();
    for (auto _ : state) {
        std::uint64_t settled = 0;
        for (std::size_t i = 0; i < w.pairs.size(); ++i) {
            if (bglRoute(w, w.pairs[i].first, w.pairs[i].second, settled) != w.weights[i]) {
                state.SkipWithError("a route changed its weight");
                return;
            }
        }
    }
    state.counters["pairs"] = static_cast<double>(w.pairs.size());
}
BENCHMARK(BM_BglDijkstra)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!parseRegionSize(argc, argv, gRegionSize)) {
        std::fprintf(stderr, "usage: routing_search_bench [benchmark flags] [--size 1..%u]\n",
                     map::demo::kMaxRegionSize);
        return 2;
    }
    RatioReporter reporter(30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / library         elapsed    CPU   (aim: 0.5)\n");
    reporter.printRatio("100 routes", {"BM_BidirectionalSearch"}, {"BM_BglDijkstra"});
    reporter.printRatio("100 routes, medians", {"BM_BidirectionalSearch_median"}, {"BM_BglDijkstra_median"});
    if (worldReady()) {
        const World& w = world();
        std::printf("settled labels per route: ours %.0f, the library's %.0f (%.2fx)\n",
                    static_cast<double>(w.ourSettled) / kPairs, static_cast<double>(w.bglSettled) / kPairs,
                    static_cast<double>(w.ourSettled) / static_cast<double>(w.bglSettled));
        std::printf("memory per settled label: ours %.1f bytes, the library's %.1f bytes\n",
                    static_cast<double>(w.ourBytes) / static_cast<double>(w.ourSettled),
                    static_cast<double>(w.bglBytes) * kPairs / static_cast<double>(w.bglSettled));
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
