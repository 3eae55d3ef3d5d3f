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
// Before the runs every pair's cost is checked against the plain Dijkstra
// of the demo tool's union state graph, which its tests hold to networkx on
// the car edge lists.
//
//   multimap_route_bench [benchmark flags] [--size N]
//
// --size N cuts a region of N x N towns (default 4) into its quarters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>

#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "map/atlas/Atlas.h"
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
};

// The routing maps of the quarters with their overview tiles, as the demo
// atlas tool writes a region's.
std::vector<map::demo::AtlasFile> quarterMaps(const map::demo::Model& quarters, const map::demo::RoadGraph& graph) {
    std::vector<map::demo::AtlasFile> files;
    const map::demo::EdgeLists carLists = map::demo::edgeLists(quarters, graph, map::demo::ListedRoute::Fastest);
    for (std::uint32_t q = 0; q < quarters.towns.size(); ++q) {
        map::demo::AtlasFile file{map::demo::routingMapFileName(q, quarters.towns.size()),
                                  map::demo::writeTownRoutingMap(quarters, graph, q, true), std::nullopt};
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

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "multimap_route_bench", regionSize)) return 2;
    RatioReporter reporter(44);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (MultimapWorld* w = world()) {
        std::error_code ignored;
        w->atlas.reset();
        std::filesystem::remove_all(w->folder, ignored);
    }
    return 0;
}
