// An engine route of about 100 km on the demo atlas's benchmark region (the
// whole region's roads as one routing map, read from memory), a car on the
// fastest route, against itself:
//
//   BM_EngineRouteCold: a new graph section for the route, the route made
//     of the path and every one of its points passed by advance, one by
//     one: each element's record and shape read from the map on first use.
//   BM_EngineRouteWarm: the points of a route already walked once, read
//     again through a cursor of its store at full detail: every record and
//     shape cached.
//
// The path is the bidirectional search's between the pair of nodes (fixed
// seed) whose route comes nearest to 100 km; the set-up prints its length,
// its elements and its points.
//
//   engine_route_bench [benchmark flags] [--size N]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "bench/RouteStateGraph.h"
#include "map/formats/Map.h"
#include "map/sections/RoadGraphSection.h"
#include "routing/graph/SharedGraphSection.h"
#include "routing/route/EngineRoute.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/SearchGraph.h"
#include "tools/demoatlas/TownGenerator.h"

namespace {

constexpr std::uint32_t kSeed = 1;
constexpr int kTries = 60;
constexpr double kWantedMetres = 100000.0;
std::uint32_t gRegionSize = map::demo::kBenchmarkRegionSize;

struct World {
    std::unique_ptr<map::Map> map;
    map::MapGraphSection* roads = nullptr;
    std::unique_ptr<routing::MapGraphSource> source;
    std::unique_ptr<routing::SearchGraph> graph;
    std::vector<routing::RouteElementRef> path;
    routing::RouteEnds ends;
    std::uint32_t metres = 0;
    std::uint32_t points = 0;
};

// A route end on an element of the path, so that the pieces are the whole
// elements: entering the network at the far end of the first element and
// leaving it at the near end of the last.
routing::SeedCandidate wholeElementEnd(World& w, const routing::RouteElementRef& ref, bool start) {
    routing::GraphElement e;
    w.source->element(static_cast<std::uint32_t>(ref.id), e);
    std::vector<os::Point3> shape;
    w.source->readShape(e, shape);
    routing::SeedCandidate c;
    c.element = e;
    // Start along the stored way or target against it: from the stored
    // start; otherwise from the stored end.
    const bool fromStoredStart = start == (ref.forward != 0);
    c.along = fromStoredStart ? 0 : e.length();
    c.segment = fromStoredStart ? (start ? 0 : 1) : static_cast<std::int32_t>(shape.size()) - 1;
    c.projected = fromStoredStart ? shape.front() : shape.back();
    c.query = c.projected.xy();
    return c;
}

routing::RouteEnds endsOf(World& w) {
    routing::RouteEnds ends;
    const routing::RouteElementRef& first = w.path.front();
    const routing::RouteElementRef& last = w.path.back();
    ends.start = wholeElementEnd(w, first, true);
    ends.target = wholeElementEnd(w, last, false);
    ends.startNode.id = first.forward != 0 ? ends.start.element.endNode : ends.start.element.startNode;
    ends.targetNode.id = last.forward != 0 ? ends.target.element.startNode : ends.target.element.endNode;
    ends.weight = 1;
    return ends;
}

std::unique_ptr<routing::EngineRoute> makeRoute(World& w) {
    auto* section =
        new routing::SharedGraphSection(w.roads->data(), w.roads->streams(), w.roads->context(), nullptr);
    auto routeSection = os::RefPtr<routing::RouteSection>::adopt(new routing::MapRouteSection(section, 0));
    return routing::EngineRoute::create(routeSection, w.ends, w.path, 0, nullptr, false);
}

bool makeWorld(World& w) {
    map::RoadGraphSection* roads = nullptr;
    w.map = openRegionRoutingMap(kSeed, gRegionSize, roads);
    if (w.map == nullptr) return false;
    w.roads = roads;
    w.source = std::make_unique<routing::MapGraphSource>(*w.roads);
    w.graph = std::make_unique<routing::SearchGraph>(*w.source);

    std::mt19937 random(kSeed);
    const std::uint32_t nodes = w.source->nodeCount();
    double best = -1.0;
    for (int i = 0; i < kTries; ++i) {
        const std::uint32_t s = random() % nodes;
        const std::uint32_t t = random() % nodes;
        routing::BidirectionalSearch search(*w.graph);
        search.setFlags(1);
        search.reset();
        if (search.run(s, t) == routing::kNoWeight) continue;
        std::vector<routing::PathItem> items;
        search.appendPath(items, 0, -1, true);
        if (items.empty()) continue;
        double metres = 0;
        routing::GraphElement e;
        for (const routing::PathItem& item : items) {
            w.source->element(item.element, e);
            metres += e.length();
        }
        if (best < 0 || std::fabs(metres - kWantedMetres) < std::fabs(best - kWantedMetres)) {
            best = metres;
            w.path.clear();
            for (const routing::PathItem& item : items)
                w.path.push_back({item.along, static_cast<std::int32_t>(item.element)});
        }
    }
    if (w.path.empty()) {
        std::printf("no route joins the pairs\n");
        return false;
    }
    w.ends = endsOf(w);
    auto route = makeRoute(w);
    if (route == nullptr) return false;
    w.metres = static_cast<std::uint32_t>(route->length());
    std::uint32_t passed = 0;
    while (!route->atEnd()) {
        route->advance(1, passed, nullptr);
        w.points += passed;
    }
    std::printf("route: %u m, %zu elements, %u points\n", w.metres, w.path.size(), w.points);
    return true;
}

void BM_EngineRouteCold(benchmark::State& state) {
    World* world = sharedWorld<World>();
    if (world == nullptr) {
        state.SkipWithError("no world");
        return;
    }
    World& w = *world;
    std::uint32_t points = 0;
    for (auto _ : state) {
        auto route = makeRoute(w);
        points = 0;
        std::uint32_t passed = 0;
        guidance::RoutePoint p;
        while (!route->atEnd()) {
            route->advance(1, passed, &p);
            points += passed;
        }
        benchmark::DoNotOptimize(p.position);
    }
    if (points != w.points) state.SkipWithError("the walk lost points");
}
BENCHMARK(BM_EngineRouteCold)->Unit(benchmark::kMillisecond);

void BM_EngineRouteWarm(benchmark::State& state) {
    World* world = sharedWorld<World>();
    if (world == nullptr) {
        state.SkipWithError("no world");
        return;
    }
    World& w = *world;
    auto route = makeRoute(w);
    routing::RouteShapeCursor first = route->store().startCursor();
    first.setLevel(routing::RouteElementCursor::kFullDetail, true);
    for (routing::RouteShapeCursor c = first; c.hasShape(); c.nextPoint()) c.segmentLength();
    std::uint32_t points = 0;
    for (auto _ : state) {
        points = 0;
        std::int64_t sum = 0;
        for (routing::RouteShapeCursor c = first; c.hasShape(); c.nextPoint()) {
            sum += c.point().x + c.segmentLength();
            ++points;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (points != w.points) state.SkipWithError("the walk lost points");
}
BENCHMARK(BM_EngineRouteWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "engine_route_bench", gRegionSize)) return 1;
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %7s %7s\n", "cold / warm", "real", "cpu");
    for (const std::string suffix : {"", "_median"})
        reporter.printRatio(("100 km route, every point" + suffix).c_str(), {"BM_EngineRouteCold" + suffix},
                            {"BM_EngineRouteWarm" + suffix});
    benchmark::Shutdown();
    return 0;
}
