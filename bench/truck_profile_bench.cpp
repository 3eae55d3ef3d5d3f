// A single-source shortest-path search for a lorry over a routing map's road
// graph, through the section a routing map makes for one request, beside the
// Boost Graph Library's dijkstra_shortest_paths, in one run.
//
//   BM_TruckSectionDijkstra: what a route calculation does for one request:
//     the routing profile section made over the map's graph data, its
//     routing stream set and section context, the lorry's request applied,
//     the directed view made, and one search from the middle of the grid.
//     Every edge the search meets is decoded and weighed by the section:
//     access, travel time of its speed class and the rules of its road
//     class (weight and height limits, a ban on lorries in the morning
//     hours, a toll-like penalty for heavy vehicles) at the request's time.
//   BM_BglDijkstra: dijkstra_shortest_paths on an adjacency_list of the
//     same directed edges, weighed for the same lorry before the runs by the
//     plain rules written below, closed edges left out.
//
// The graph: a 700 x 700 grid written by the map file writer (version 31,
// 490,000 nodes, 978,600 stored edges, a quarter of them one-way, lengths
// of 1 to 127, road classes drawn at random), read from memory.  The search
// is by node, as the library's is, so turn tables are not read.  Before the
// runs every stored edge is read once through a section and its cost and
// directions compared with the library's weights; every run's distances are
// compared with the library's.  Any difference fails the run.
//
// After the runs the ratio (ours over the library) is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/datetime/DateTime.h"
#include "bench/RatioReporter.h"
#include "bench/RoadGraphSearch.h"
#include "map/sections/RoutingProfileSection.h"

namespace {

namespace w = map::writer;

constexpr std::uint32_t kSeed = 48;

// The lorry: vehicle kind 5, fastest route, 12 t (measure 0, in kg) and
// 4.0 m high (measure 3, in cm).
constexpr std::int32_t kLorry = 5;
constexpr std::uint32_t kWeight = 12000;
constexpr std::uint32_t kHeight = 400;

// The request is made at 8:30 on a Tuesday: within the morning ban (7:00 to
// 9:00), outside the midday one (12:00 to 14:00).
os::DateTime requestTime() { return os::DateTime::fromFields(2024, 5, 7, 8, 30, 0, 0, false); }

// The rules of the road classes, each class its own class entry group.
// Rule tests: a = 1 weight (measure 0), a = 5 height (measure 3), a = 0
// always; kind 2 prohibits, kind 6 adds b x 960.
struct ClassRule {
    w::ClassEntryRecord entry;
    // What the rule does to this lorry at the request's time.
    bool closes;
    std::int64_t penalty;
};

constexpr std::uint32_t kEveryVehicle = 0xFF;
constexpr std::uint32_t kLorries = 1u << kLorry;

struct RoadClass {
    const char* what;
    std::uint32_t speedClass;  // 0: time = length; 3: 60 km/h
    std::optional<ClassRule> rule;
    std::uint32_t share;  // per mille of the roads
};

const std::vector<RoadClass>& roadClasses() {
    static const std::vector<RoadClass> classes = {
        {"plain", 0, std::nullopt, 520},
        {"slow", 3, std::nullopt, 200},
        {"weight limit 18 t", 0, ClassRule{{2, 1, 0, 18000, kEveryVehicle, false, 0}, false, 0}, 40},
        {"weight limit 7.5 t", 0, ClassRule{{2, 1, 0, 7500, kEveryVehicle, false, 0}, true, 0}, 40},
        {"height limit 4.5 m", 3, ClassRule{{2, 5, 0, 450, kEveryVehicle, false, 0}, false, 0}, 40},
        {"height limit 3.8 m", 0, ClassRule{{2, 5, 0, 380, kEveryVehicle, false, 0}, true, 0}, 40},
        {"lorries banned 7-9", 0, ClassRule{{2, 0, 0, 0, kLorries, true, 1}, true, 0}, 40},
        {"lorries banned 12-14", 0, ClassRule{{2, 0, 0, 0, kLorries, true, 2}, false, 0}, 40},
        {"penalty above 3.5 t", 0, ClassRule{{6, 1, 2, 3500, kEveryVehicle, false, 0}, false, 2 * 960}, 40},
    };
    return classes;
}

// The lorry's cost of a stored edge (kUnreached: closed), as the rules
// above say it; speed class 3 takes length x 576 / 60 time units.
std::int64_t lorryCost(const w::RoadNetworkEdge& e) {
    const RoadClass& c = roadClasses()[e.roadClass];
    std::int64_t cost = c.speedClass == 3 ? std::int64_t{e.length} * 576 / 60 : std::int64_t{e.length};
    cost = std::max<std::int64_t>(cost, 1);
    if (c.rule) {
        if (c.rule->closes) return kUnreached;
        cost += c.rule->penalty;
    }
    return cost;
}

struct World : SearchWorld {
    World();

    std::uint64_t closedEdges = 0;
    std::vector<std::int64_t> costs;  // per stored edge
    std::vector<std::pair<bool, bool>> directions;
    std::vector<std::uint32_t> roadClass;
    bool edgesAgree = false;
};

w::RoadNetwork lorryNetwork() {
    w::RoadNetwork network = searchGrid(kSeed);
    w::RoadGraphDescription& g = network.graph;
    g.newerClassEntryLayout = true;
    g.conditions = std::vector<w::TimeRuleRecord>{{{0, 0, 7, 0}, {0, 0, 9, 0}, 127, false, false, true},
                                                  {{0, 0, 12, 0}, {0, 0, 14, 0}, 127, false, false, true}};
    g.classes.clear();
    // Group 0 holds no rules; each ruled class has a group of its own.
    std::vector<std::vector<w::ClassEntryRecord>> groups(1);
    for (const RoadClass& c : roadClasses()) {
        if (!c.rule) {
            g.classes.push_back(map::testing::openClass(c.speedClass, 4, 0));
            continue;
        }
        g.classes.push_back(
            map::testing::openClass(c.speedClass, 4, static_cast<std::uint32_t>(groups.size())));
        groups.push_back({c.rule->entry});
    }
    g.classEntryGroups = groups;
    g.classIndexWidth = 4;

    std::mt19937 random(kSeed);
    for (w::RoadNetworkEdge& e : network.edges) {
        std::uint32_t pick = random() % 1000;
        std::uint32_t roadClass = 0;
        while (pick >= roadClasses()[roadClass].share) pick -= roadClasses()[roadClass++].share;
        e.roadClass = roadClass;
        e.conditional = roadClasses()[roadClass].rule.has_value();
    }
    return network;
}

World::World() {
    build(lorryNetwork(), [this](const w::RoadNetworkEdge& e) {
        const std::int64_t cost = lorryCost(e);
        costs.push_back(cost);
        directions.push_back({e.forward, e.backward});
        roadClass.push_back(e.roadClass);
        if (cost == kUnreached) ++closedEdges;
        return cost;
    });
}

World& world() {
    static World w;
    return w;
}

app::RouteOptions lorryRequest() {
    // The request takes its time from the clock, as one made now does.
    const app::RouteOptions::Clock previous = app::RouteOptions::setClock(&requestTime);
    app::RouteOptions params;
    app::RouteOptions::setClock(previous);
    params.vehicleClass = kLorry;
    params.optimization = 0;
    params.totalWeight = kWeight;
    params.height = kHeight;
    return params;
}

// What the routing map's createRoutingSection makes for a request: a new
// routing profile section over the map's graph data, its routing stream set
// and section context, the request applied.
std::unique_ptr<map::RoutingProfileSection> createRoutingSection(World& w, const app::RouteOptions& params) {
    auto section =
        std::make_unique<map::RoutingProfileSection>(w.files->data(), w.files->streams(), w.files->context());
    section->apply(&params);
    return section;
}

struct RequestSection {
    explicit RequestSection(World& w) : section(createRoutingSection(w, lorryRequest())), view(*section) {}

    std::unique_ptr<map::RoutingProfileSection> section;
    map::DirectedEdgeView view;
};

// Every stored edge as the section weighs it for the lorry, against the
// library's weights: the same cost, closed edges closed both ways, open ones
// in their written directions.
bool edgesAgree(World& w) {
    RequestSection request(w);
    map::EdgeRecord edge;
    std::uint64_t wrong = 0;
    for (std::uint32_t id = 0; id < w.storedEdges; ++id) {
        request.section->readEdge(id, edge);
        const bool forward = (edge.flags & map::EdgeRecord::kForward) != 0;
        const bool backward = (edge.flags & map::EdgeRecord::kBackward) != 0;
        const bool agree = w.costs[id] == kUnreached
                               ? !forward && !backward
                               : edge.cost == w.costs[id] && forward == w.directions[id].first &&
                                     backward == w.directions[id].second;
        if (!agree && wrong++ < 5) {
            std::fprintf(stderr, "edge %u (%s): section cost %d, directions %d%d; expected %lld, %d%d\n", id,
                         roadClasses()[w.roadClass[id]].what, edge.cost, forward, backward,
                         static_cast<long long>(w.costs[id]), w.directions[id].first,
                         w.directions[id].second);
        }
    }
    return wrong == 0;
}

void checkLorry(benchmark::State& state, const World& w, const std::vector<std::int64_t>& distances) {
    if (!w.edgesAgree) state.SkipWithError("the section weighs edges otherwise than the library's weights");
    checkDistances(state, w, distances);
}

void countLorry(benchmark::State& state, const World& w) {
    countNodes(state, w);
    state.counters["closed"] = double(w.closedEdges);
}

void BM_TruckSectionDijkstra(benchmark::State& state) {
    World& w = world();
    std::vector<std::int64_t> distances;
    coldSearches<RequestSection>(state, w, distances);
    checkLorry(state, w, distances);
    countLorry(state, w);
}
BENCHMARK(BM_TruckSectionDijkstra)->Unit(benchmark::kMillisecond);

void BM_BglDijkstra(benchmark::State& state) {
    World& w = world();
    std::vector<std::int64_t> distances;
    for (auto _ : state) bglSearch(w, distances);
    checkLorry(state, w, distances);
    countLorry(state, w);
}
BENCHMARK(BM_BglDijkstra)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    World& w = world();
    w.edgesAgree = edgesAgree(w);
    std::uint64_t reached = 0;
    for (std::int64_t d : w.bglDistances) reached += d != kUnreached;
    std::printf("lorry: %llu of %llu stored edges closed, %llu of %zu nodes reached\n",
                static_cast<unsigned long long>(w.closedEdges),
                static_cast<unsigned long long>(w.storedEdges), static_cast<unsigned long long>(reached),
                w.bglDistances.size());
    RatioReporter reporter(30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / library         elapsed    CPU   (aim: 4)\n");
    reporter.printRatio("search", {"BM_TruckSectionDijkstra"}, {"BM_BglDijkstra"});
    reporter.printRatio("search, medians", {"BM_TruckSectionDijkstra_median"}, {"BM_BglDijkstra_median"});
    benchmark::Shutdown();
    return 0;
}
