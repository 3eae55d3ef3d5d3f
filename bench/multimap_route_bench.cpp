// Routes across the routing maps of an atlas: the demo region cut into four
// routing maps (one per quarter of the region, joined at their border nodes
// by the atlas's junction table, with the region's overview), written and
// indexed as the demo atlas tool writes them, and 100 pairs of road nodes in
// two different maps:
//
//   BM_BglUnionDijkstra: the Boost Graph Library's dijkstra_shortest_paths
//     on the union state graph of the four maps (a state per directed edge a
//     car may drive, arrived at its end, and one per node before any
//     arrival; a move per turn a car may take, at the next edge's cost plus
//     the turn's, free across a border), stopped when it settles an arrival
//     at the target.
//
//   BM_RouteBuilderBuild: RouteBuilder::build on the atlas's routing state,
//     a car on the fastest route without jams, from each pair's first node
//     to its second (the plan points at the nodes' places): the region's
//     maps ask for the search over all maps at once, as the demo tool
//     writes a region's, so the driver takes the global search, and the
//     route's parts are made per map and joined into one route.
//   BM_RouteBuilderBuildTwoAlternatives: the same asking for two
//     alternative routes besides the main one.
//
// Before the runs every pair's cost is checked against the plain Dijkstra
// of the demo tool's union state graph, which its tests hold to networkx on
// the car edge lists.  After them the builder's time over the library's is
// printed (the aim is at most 1.0), the time with two alternatives, and how
// many of the builder's routes cost what the library found.
//
//   multimap_route_bench [benchmark flags] [--size N]
//
// --size N cuts a region of N x N towns (default 4) into its quarters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/OverviewOutput.h"
#include "tools/demoatlas/RegionRoutes.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace {

constexpr std::uint32_t kBenchSeed = 1;
constexpr std::uint32_t kPairs = 100;

std::uint32_t regionSize = 4;

struct UnionMove {
    std::uint32_t weight = 0;
};
using UnionGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, UnionMove>;
using UnionVertex = boost::graph_traits<UnionGraph>::vertex_descriptor;

// The first settled arrival at the target ends the library's search.
struct UnionTargetReached {
    std::uint32_t cost;
};

class StopAtUnionTarget : public boost::default_dijkstra_visitor {
public:
    StopAtUnionTarget(const map::demo::UnionStateGraph& states, std::uint32_t target,
                      const std::vector<std::uint32_t>& distances)
        : states_(&states), target_(target), distances_(&distances) {}
    void examine_vertex(UnionVertex u, const UnionGraph&) {
        if (u < states_->nodeState(0) && states_->nodeOf(static_cast<std::uint32_t>(u)) == target_)
            throw UnionTargetReached{(*distances_)[u]};
    }

private:
    const map::demo::UnionStateGraph* states_;
    std::uint32_t target_;
    const std::vector<std::uint32_t>* distances_;
};

// The library's side, with the maps it fills on every search allocated once.
struct BglUnionSide {
    explicit BglUnionSide(const map::demo::UnionStateGraph& s) : states(s) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
        std::vector<UnionMove> weights;
        const std::vector<std::uint32_t>& first = s.moveStarts();
        for (std::uint32_t state = 0; state < s.stateCount(); ++state)
            for (std::uint32_t m = first[state]; m < first[state + 1]; ++m) {
                ends.push_back({state, s.moves()[m].first});
                weights.push_back({s.moves()[m].second});
            }
        graph = UnionGraph(boost::edges_are_unsorted_multi_pass, ends.begin(), ends.end(), weights.begin(),
                           s.stateCount());
        distances.resize(s.stateCount());
        predecessors.resize(s.stateCount());
    }

    std::uint32_t route(std::uint32_t from, std::uint32_t to) {
        if (from == to) return 0;
        const auto index = boost::get(boost::vertex_index, graph);
        try {
            boost::dijkstra_shortest_paths(
                graph, states.nodeState(from),
                boost::weight_map(boost::get(&UnionMove::weight, graph))
                    .distance_map(boost::make_iterator_property_map(distances.begin(), index))
                    .predecessor_map(boost::make_iterator_property_map(predecessors.begin(), index))
                    .distance_inf(map::demo::UnionStateGraph::kNoRoute)
                    .visitor(StopAtUnionTarget(states, to, distances)));
        } catch (const UnionTargetReached& reached) {
            return reached.cost;
        }
        return map::demo::UnionStateGraph::kNoRoute;
    }

    const map::demo::UnionStateGraph& states;
    UnionGraph graph;
    std::vector<std::uint32_t> distances;
    std::vector<UnionVertex> predecessors;
};

struct MultimapWorld {
    std::string folder;
    map::demo::Model quarters;
    map::demo::RoadGraph graph;
    std::unique_ptr<map::demo::UnionStateGraph> states;
    std::unique_ptr<BglUnionSide> bgl;
    std::unique_ptr<map::demo::OpenedDemoAtlas> atlas;
    std::vector<map::demo::NodePair> pairs;
    std::vector<std::uint32_t> expected;
    std::vector<app::RoutePlanPoint> from, to;
    routing::multimap::AtlasRouteState* routing = nullptr;
};

// The routing maps of the quarters with their overview tiles, as the demo
// atlas tool writes a region's.
std::vector<map::demo::AtlasFile> quarterMaps(const map::demo::Model& quarters,
                                              const map::demo::RoadGraph& graph) {
    std::vector<map::demo::AtlasFile> files;
    const map::demo::EdgeLists carLists =
        map::demo::edgeLists(quarters, graph, map::demo::ListedRoute::Fastest);
    for (std::uint32_t q = 0; q < quarters.towns.size(); ++q) {
        map::demo::AtlasFile file{map::demo::routingMapFileName(q, quarters.towns.size()),
                                  map::demo::writeTownRoutingMap(quarters, graph, q, true, true),
                                  std::nullopt};
        file.overview = map::demo::appendOverviewTile(quarters, graph, carLists, q, file.bytes);
        files.push_back(std::move(file));
    }
    return files;
}

bool makeWorld(MultimapWorld& w) {
    std::printf("generating a region of %u x %u towns in four maps...\n", regionSize, regionSize);
    w.quarters = map::demo::regionInQuarters(map::demo::generateRegion(kBenchSeed, regionSize));
    if (w.quarters.towns.size() != 4) {
        std::printf("a region of %u x %u towns has no four quarters\n", regionSize, regionSize);
        return false;
    }
    w.graph = map::demo::buildRoadGraph(w.quarters);
    char folder[] = "/tmp/orvalis-multimap-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::printf("no temporary folder\n");
        return false;
    }
    w.folder = folder;
    const std::string atlasFolder = w.folder + "/atlas";
    try {
        map::demo::writeDemoAtlas(quarterMaps(w.quarters, w.graph), atlasFolder);
        w.atlas = std::make_unique<map::demo::OpenedDemoAtlas>(atlasFolder);
    } catch (const std::exception& e) {
        std::printf("the atlas cannot be made: %s\n", e.what());
        return false;
    }
    w.states = std::make_unique<map::demo::UnionStateGraph>(
        map::demo::edgeLists(w.quarters, w.graph, map::demo::ListedRoute::Fastest));
    w.bgl = std::make_unique<BglUnionSide>(*w.states);
    w.pairs = map::demo::nodePairsAcrossTowns(w.quarters, w.graph, kPairs, kBenchSeed);
    std::uint32_t wrong = 0;
    for (const map::demo::NodePair& p : w.pairs) {
        w.expected.push_back(w.states->cost(p.from, p.to));
        if (w.bgl->route(p.from, p.to) != w.expected.back()) ++wrong;
    }
    for (const map::demo::NodePair& p : w.pairs) {
        const map::demo::Node& a = w.quarters.nodes[p.fromModelNode];
        const map::demo::Node& b = w.quarters.nodes[p.toModelNode];
        w.from.emplace_back(os::Point{a.x, a.y});
        w.to.emplace_back(os::Point{b.x, b.y});
    }
    w.routing = routing::multimap::AtlasRouteState::of(w.atlas->atlas());
    if (w.routing == nullptr) {
        std::printf("the atlas has no routing state\n");
        return false;
    }
    std::printf("%u maps, %u union states, %zu pairs across maps; the library's costs differ in %u\n",
                w.atlas->atlas().mapCount(), w.states->stateCount(), w.pairs.size(), wrong);
    return wrong == 0;
}

MultimapWorld* world() {
    static MultimapWorld* w = new MultimapWorld;
    static const bool ready = makeWorld(*w);
    return ready ? w : nullptr;
}

void BM_BglUnionDijkstra(benchmark::State& state) {
    MultimapWorld* w = world();
    if (!w) {
        state.SkipWithError("no world");
        return;
    }
    for (auto _ : state)
        for (const map::demo::NodePair& p : w->pairs) benchmark::DoNotOptimize(w->bgl->route(p.from, p.to));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w->pairs.size()));
}
BENCHMARK(BM_BglUnionDijkstra)->Unit(benchmark::kMillisecond);

app::RouteOptions builderOptions(std::int32_t alternatives) {
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    options.useJams = false;
    options.extra = alternatives;
    return options;
}

// The builder's route of pair i; its cost, -1 for none.
std::int64_t buildPair(MultimapWorld& w, std::size_t i, const app::RouteOptions& options) {
    routing::multimap::RouteHandle handle;
    routing::multimap::RouteBuilder::build(*w.routing, handle, w.from[i], w.to[i], options, nullptr, nullptr);
    guidance::Route* route = handle.route();
    return route != nullptr ? route->pathCost() : -1;
}

void runBuilder(benchmark::State& state, std::int32_t alternatives) {
    MultimapWorld* w = world();
    if (!w) {
        state.SkipWithError("no world");
        return;
    }
    const app::RouteOptions options = builderOptions(alternatives);
    for (auto _ : state)
        for (std::size_t i = 0; i < w->pairs.size(); ++i) benchmark::DoNotOptimize(buildPair(*w, i, options));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w->pairs.size()));
}

void BM_RouteBuilderBuild(benchmark::State& state) { runBuilder(state, 0); }
BENCHMARK(BM_RouteBuilderBuild)->Unit(benchmark::kMillisecond);

void BM_RouteBuilderBuildTwoAlternatives(benchmark::State& state) { runBuilder(state, 2); }
BENCHMARK(BM_RouteBuilderBuildTwoAlternatives)->Unit(benchmark::kMillisecond);

// How many of the builder's routes cost what the library found, and how
// many it did not find.
void printBuilderCosts(MultimapWorld& w) {
    const app::RouteOptions options = builderOptions(0);
    std::size_t equal = 0, missing = 0;
    for (std::size_t i = 0; i < w.pairs.size(); ++i) {
        const std::int64_t cost = buildPair(w, i, options);
        if (cost < 0) ++missing;
        if (cost == std::int64_t{w.expected[i]}) ++equal;
    }
    std::printf("the builder's routes: %zu of %zu cost what the library found, %zu not found\n", equal,
                w.pairs.size(), missing);
}

using UnionMoves = std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>>;

// Every state's cheapest cost from the starts over the moves (forward) or
// to them (backward, over the moves reversed).
std::vector<std::uint32_t> unionCostsOf(const UnionMoves& out, const std::vector<std::uint32_t>& starts) {
    std::vector<std::uint32_t> best(out.size(), map::demo::UnionStateGraph::kNoRoute);
    using Entry = std::pair<std::uint32_t, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    for (const std::uint32_t start : starts) {
        best[start] = 0;
        open.push({0, start});
    }
    while (!open.empty()) {
        const auto [cost, state] = open.top();
        open.pop();
        if (cost != best[state]) continue;
        for (const auto& [next, weight] : out[state])
            if (cost + weight < best[next]) {
                best[next] = cost + weight;
                open.push({best[next], next});
            }
    }
    return best;
}

// Why the builder cannot come near the library's time: the library stops
// at the first arrival at the target, so it settles the states cheaper
// than the route; the builder's two sides each go on past their first
// meeting while a label's cost f is below the expansion bound of the cost
// e that side had there ((f < 1.8 e and f < e + 115200) or f < e + 19200).
// Taking e as half the route's cost on each side, the states within those
// bounds are the fewest labels the rule lets the builder settle.
void printSettledStates(MultimapWorld& w) {
    const map::demo::UnionStateGraph& s = *w.states;
    UnionMoves forward(s.stateCount()), backward(s.stateCount());
    for (std::uint32_t state = 0; state < s.stateCount(); ++state)
        for (std::uint32_t m = s.moveStarts()[state]; m < s.moveStarts()[state + 1]; ++m) {
            forward[state].push_back(s.moves()[m]);
            backward[s.moves()[m].first].push_back({state, s.moves()[m].second});
        }
    using routing::multimap::BidirectionalSearch;
    std::uint64_t library = 0, rule = 0;
    for (std::size_t i = 0; i < w.pairs.size(); ++i) {
        const std::uint32_t best = w.expected[i];
        if (best == map::demo::UnionStateGraph::kNoRoute) continue;
        const std::vector<std::uint32_t> from = unionCostsOf(forward, {s.nodeState(w.pairs[i].from)});
        // Every state standing at the target's node is an arrival there.
        std::vector<std::uint32_t> arrivals;
        for (std::uint32_t state = 0; state < s.stateCount(); ++state)
            if (s.nodeOf(state) == w.pairs[i].to) arrivals.push_back(state);
        const std::vector<std::uint32_t> to = unionCostsOf(backward, arrivals);
        const double e = best / 2.0;
        const double bound = std::max(std::min(e * 1.8, e + BidirectionalSearch::kFarMargin),
                                      e + BidirectionalSearch::kNearMargin);
        for (std::uint32_t t = 0; t < s.stateCount(); ++t) {
            if (from[t] < best) ++library;
            if (from[t] < bound) ++rule;
            if (to[t] < bound) ++rule;
        }
    }
    std::printf(
        "states settled: the library %.0f a route, the builder's expansion bound at least %.0f (%.1fx)\n",
        static_cast<double>(library) / w.pairs.size(), static_cast<double>(rule) / w.pairs.size(),
        library > 0 ? static_cast<double>(rule) / static_cast<double>(library) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "multimap_route_bench", regionSize)) return 2;
    RatioReporter reporter(44);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-44s %7s %7s\n", "", "real", "cpu");
    reporter.printRatio("route builder / library Dijkstra", {"BM_RouteBuilderBuild"},
                        {"BM_BglUnionDijkstra"});
    reporter.printRatio("two alternatives / library Dijkstra", {"BM_RouteBuilderBuildTwoAlternatives"},
                        {"BM_BglUnionDijkstra"});
    reporter.printRatio("two alternatives / route builder", {"BM_RouteBuilderBuildTwoAlternatives"},
                        {"BM_RouteBuilderBuild"});
    benchmark::Shutdown();
    if (MultimapWorld* w = world()) {
        printBuilderCosts(*w);
        printSettledStates(*w);
        std::error_code ignored;
        w->atlas.reset();
        std::filesystem::remove_all(w->folder, ignored);
    }
    return 0;
}
