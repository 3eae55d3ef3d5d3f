// The corridor search for the nearest objects along a route, beside the
// plain answer, on a grid of two-way roads held in memory with 10,000
// objects beside them:
//
//   BM_CorridorSearch: a search along the middle row of the grid, from its
//     west end, through the atlas's corridor walk and the corridor queue,
//     asked for its first 10 results (as the warnings engine and the
//     nearest-objects list ask for the few nearest).
//   BM_BruteForce: the route distance from the same start to every object
//     (a shortest-path search over the whole grid, then each object's
//     nearest road from a bucket grid of the roads), sorted, the first 10
//     taken.
//
// Both sides look roads and objects up in the same bucket grids, built
// before the timing.  After the runs the search's time over the reference's
// is printed (the aim is at most 0.1), with how many of the first 10 the two
// agree on.
//
//   corridor_search_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/route/RouteOptions.h"
#include "bench/RatioReporter.h"
#include "guidance/corridor/RouteCorridorSearch.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"
#include "routing/multimap/adapters/AtlasCorridor.h"
#include "routing/testing/CorridorNetwork.h"

namespace {

using routing::testing::corridorAt;
using routing::testing::CorridorNetwork;

constexpr std::uint32_t kSide = 61;
constexpr double kBlock = 200.0;
constexpr std::uint32_t kObjects = 10000;
constexpr std::uint32_t kFirst = 10;

struct World {
    CorridorNetwork net;
    std::unique_ptr<routing::multimap::AtlasCorridor> corridor;
    std::vector<std::int32_t> route;
    os::Point start;
    app::RouteOptions options;
    map::SearchRequest request;
};

World& world() {
    static World* w = [] {
        auto* made = new World;
        CorridorNetwork& net = made->net;
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) net.addNode(kBlock * x, kBlock * y);
        const std::uint32_t middle = kSide / 2;
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const std::uint32_t n = y * kSide + x;
                if (x + 1 < kSide) {
                    const std::uint32_t e = net.addRoad(n, n + 1);
                    if (y == middle) made->route.push_back(static_cast<std::int32_t>(e));
                }
                if (y + 1 < kSide) net.addRoad(n, n + kSide);
            }
        }
        made->route.push_back(made->route.back());
        std::mt19937 random(1);
        std::uniform_int_distribution<std::size_t> road(0, net.roads.size() - 1);
        std::uniform_real_distribution<double> along(0.05, 0.95);
        std::uniform_real_distribution<double> aside(-130.0, 130.0);
        for (std::uint32_t i = 0; i < kObjects; ++i) {
            const CorridorNetwork::Road& r = net.roads[road(random)];
            const os::Point a = r.shape.front(), b = r.shape.back();
            const double t = along(random);
            const std::int32_t off = routing::testing::corridorUnits(aside(random));
            os::Point p{static_cast<std::int32_t>(a.x + t * (double(b.x) - a.x)),
                        static_cast<std::int32_t>(a.y + t * (double(b.y) - a.y))};
            // Beside the road, across its way.
            if (a.y == b.y) {
                p.y += off;
            } else {
                p.x += off;
            }
            net.addObject(p);
        }
        made->start = corridorAt(10.0, kBlock * middle + 2.0);
        made->corridor = std::make_unique<routing::multimap::AtlasCorridor>(net, net);
        // The bucket grids are built on the first look-up.
        net.reference(made->start);
        return made;
    }();
    return *w;
}

std::vector<std::uint32_t> corridorFirst(World& w) {
    const os::Rect area(0, 0, corridorAt(kBlock * (kSide - 1), 0).x, corridorAt(0, kBlock * (kSide - 1)).y);
    auto search = guidance::RouteCorridorSearch::create(w.corridor.get(), w.options, w.start, w.start, area,
                                                        guidance::CorridorPath{{}, w.route}, w.request, -1);
    std::vector<std::uint32_t> out;
    for (const guidance::CorridorResult* r = search->current(); r != nullptr && out.size() < kFirst;
         r = search->next())
        out.push_back(r->object->objectKey[0]);
    return out;
}

std::vector<std::uint32_t> bruteFirst(World& w) {
    const auto all = w.net.reference(w.start);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < all.size() && i < kFirst; ++i) out.push_back(all[i].object);
    return out;
}

void BM_CorridorSearch(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(corridorFirst(w));
}
BENCHMARK(BM_CorridorSearch)->Unit(benchmark::kMillisecond);

void BM_BruteForce(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(bruteFirst(w));
}
BENCHMARK(BM_BruteForce)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-36s %7s %7s\n", "", "real", "cpu");
    reporter.printRatio("corridor search / brute force", {"BM_CorridorSearch"}, {"BM_BruteForce"});
    benchmark::Shutdown();
    World& w = world();
    const std::vector<std::uint32_t> ours = corridorFirst(w), plain = bruteFirst(w);
    std::uint32_t same = 0;
    for (std::size_t i = 0; i < ours.size() && i < plain.size(); ++i) same += ours[i] == plain[i] ? 1 : 0;
    std::printf("first %u results: %u of %zu in the same place\n", kFirst, same, plain.size());
    return 0;
}
