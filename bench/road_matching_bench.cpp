// Road matching of one hour of 1 Hz fixes, on the demo town and on the
// benchmark region, through the road queries of the atlas as the program's
// position tracker asks them:
//
//   BM_MatchTown: the demo town's routing map as an atlas of its own, and
//     3,600 fixes of a drive along its car roads, at 36 km/h with a normal
//     noise of 3 m on the positions and 5 degrees on the headings; every
//     fix through a fresh road matcher over the atlas's road queries.
//   BM_MatchRegion: the same on the region of 33 x 33 towns (about 10^6
//     road elements) cut into four routing maps joined at their border
//     nodes, the drive through the middle of one of them.
//
// The drives are random walks over the roads a car may drive (no turning
// back but at a dead end), generated once before the runs with the maps;
// the maps are opened and read once before the timing.  The cost of a fix
// should follow the roads around it, not the size of the network: after
// the runs the microseconds per fix of both are printed (the aim is at most
// 1,000) with the region's time over the town's (the aim is at most 1.5),
// and the share of fixes whose best match is the road driven.
//
//   road_matching_bench [benchmark flags] [--size N]
//
// --size N cuts a region of N x N towns (default 33) into its quarters.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Geo.h"
#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "guidance/matching/RoadMatcher.h"
#include "map/atlas/Atlas.h"
#include "routing/multimap/adapters/AtlasRoadQueries.h"
#include "settings/Settings.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/RegionRoutes.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace {

constexpr std::uint32_t kMatchingSeed = 1;
constexpr std::uint32_t kFixes = 3600;
constexpr double kSpeedKmh = 36.0;
constexpr double kPositionNoise = 3.0;
constexpr double kHeadingNoise = 5.0;
constexpr float kAccuracy = 5.0f;
constexpr double kPi = 3.14159265358979323846;

std::uint32_t gMatchingRegionSize = map::demo::kBenchmarkRegionSize;

// One fix with the directed id of the road driven, local to its map (the
// share of right matches compares the local ids alone).
struct DrivenFix {
    app::GpsFix fix;
    std::uint32_t localDirected = 0;
};

struct MatchingWorld {
    std::string name;
    map::demo::Model model;
    map::demo::RoadGraph graph;
    std::unique_ptr<map::demo::OpenedDemoAtlas> atlas;
    std::unique_ptr<routing::multimap::AtlasRoadQueries> queries;
    std::vector<DrivenFix> drive;
    std::uint32_t elements = 0;
    double matchedShare = 0.0;
};

class MatchingNoise {
public:
    explicit MatchingNoise(std::uint32_t seed) : random_(seed) {}
    // Box-Muller over mt19937's specified output: the same drive on every
    // standard library.
    double gaussian() {
        const double u1 = (static_cast<double>(random_()) + 1.0) / 4294967297.0;
        const double u2 = static_cast<double>(random_()) / 4294967296.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : random_() % n; }

private:
    std::mt19937 random_;
};

// A way along an edge of one town's graph that a car may drive.
struct DrivenWay {
    std::uint32_t town = 0;
    std::uint32_t edge = 0;
    bool against = false;
};

// The drive: from the car road node nearest to the middle of the first
// town, at every node on along a random way out that is not the way back
// (unless it is the only one), into the next town where a road crosses its
// border; a fix every second.
std::vector<DrivenFix> driveThrough(const map::demo::Model& model, const map::demo::RoadGraph& graph,
                                    std::uint32_t seed) {
    // The ways out of every node of the region, by its atlas node number.
    std::vector<std::vector<DrivenWay>> out(graph.atlasNodeCount);
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        const map::demo::TownGraph& town = graph.towns[t];
        for (std::uint32_t e = 0; e < town.edges.size(); ++e) {
            const map::demo::GraphEdge& g = town.edges[e];
            if (!map::demo::carsMayUse(model.roads[g.road].kind)) continue;
            if (g.forward) out[town.atlasNodes[g.from]].push_back({t, e, false});
            if (g.backward) out[town.atlasNodes[g.to]].push_back({t, e, true});
        }
    }
    const map::demo::TownGraph& first = graph.towns[0];
    std::int64_t sumX = 0;
    std::int64_t sumY = 0;
    for (const std::uint32_t n : first.modelNodes) {
        sumX += model.nodes[n].x;
        sumY += model.nodes[n].y;
    }
    const auto count = static_cast<std::int64_t>(first.modelNodes.size());
    const os::Point middle{static_cast<std::int32_t>(sumX / count), static_cast<std::int32_t>(sumY / count)};
    std::uint32_t node = 0;
    float nearest = 1e30f;
    for (std::uint32_t n = 0; n < first.modelNodes.size(); ++n) {
        const map::demo::Node& p = model.nodes[first.modelNodes[n]];
        const float d = os::geo::distance(middle, os::Point{p.x, p.y});
        if (!out[first.atlasNodes[n]].empty() && d < nearest) {
            nearest = d;
            node = first.atlasNodes[n];
        }
    }

    MatchingNoise noise(seed);
    std::vector<DrivenFix> fixes;
    const double step = kSpeedKmh / 3.6;
    const double unitsPerMetre = 1.0 / os::geo::metresPerUnit;
    const os::DateTime start = os::DateTime::fromFields(2026, 5, 4, 10, 0, 0, 0, true);
    double carried = 0.0;
    DrivenWay previous{0xFFFFFFFFu, 0xFFFFFFFFu, false};
    while (fixes.size() < kFixes && !out[node].empty()) {
        std::vector<DrivenWay> choices;
        for (const DrivenWay& w : out[node])
            if (w.town != previous.town || w.edge != previous.edge) choices.push_back(w);
        if (choices.empty()) choices = out[node];
        const DrivenWay way = choices[noise.below(static_cast<std::uint32_t>(choices.size()))];
        const map::demo::TownGraph& town = graph.towns[way.town];
        const map::demo::GraphEdge& g = town.edges[way.edge];
        std::vector<os::Point> shape;
        for (const std::uint32_t n : g.points) shape.push_back(os::Point{model.nodes[n].x, model.nodes[n].y});
        if (way.against) shape.assign(shape.rbegin(), shape.rend());
        for (std::size_t i = 0; i + 1 < shape.size() && fixes.size() < kFixes; ++i) {
            const double length = os::geo::distance(shape[i], shape[i + 1]);
            const double bearing = os::geo::bearing(shape[i], shape[i + 1]);
            const double cosine = std::cos(os::geo::unitsToDegrees(shape[i].y) * kPi / 180.0);
            for (; carried < length && fixes.size() < kFixes; carried += step) {
                const double t = carried / length;
                const double x = shape[i].x + t * (shape[i + 1].x - shape[i].x) +
                                 kPositionNoise * noise.gaussian() * unitsPerMetre / cosine;
                const double y = shape[i].y + t * (shape[i + 1].y - shape[i].y) +
                                 kPositionNoise * noise.gaussian() * unitsPerMetre;
                DrivenFix f;
                f.fix.time = start.addMilliseconds(static_cast<std::int64_t>(fixes.size()) * 1000);
                f.fix.longitude =
                    static_cast<float>(os::geo::unitsToDegrees(static_cast<std::int32_t>(std::lround(x))));
                f.fix.latitude =
                    static_cast<float>(os::geo::unitsToDegrees(static_cast<std::int32_t>(std::lround(y))));
                f.fix.speed = static_cast<float>(kSpeedKmh);
                f.fix.heading =
                    static_cast<float>(std::fmod(bearing + kHeadingNoise * noise.gaussian() + 360.0, 360.0));
                f.fix.horizontalError = kAccuracy;
                f.fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                              app::GpsFix::FIX_HEADING | app::GpsFix::FIX_HORIZONTAL_ERROR;
                f.localDirected = 2 * way.edge + (way.against ? 1u : 0u);
                fixes.push_back(f);
            }
            carried -= length;
        }
        previous = way;
        node = town.atlasNodes[way.against ? g.from : g.to];
    }
    return fixes;
}

std::string gMatchingFolder;

app::RouteOptions matchingOptions() {
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    options.useJams = false;
    return options;
}

// Every fix through a fresh matcher; the share of fixes matched to the
// road driven.
double matchDrive(MatchingWorld& w) {
    guidance::RoadMatcher matcher([&w] { return w.queries.get(); });
    matcher.setRouteOptions(matchingOptions());
    std::uint32_t right = 0;
    for (const DrivenFix& f : w.drive) {
        matcher.onFix(f.fix);
        const guidance::RoadCandidate* best = matcher.bestCandidate();
        if (best == nullptr) continue;
        std::int32_t map = -1;
        if (app::RoutingGraph::decodeElementId(best->element.element, map) == f.localDirected) ++right;
    }
    return w.drive.empty() ? 0.0 : static_cast<double>(right) / static_cast<double>(w.drive.size());
}

bool makeMatchingWorld(MatchingWorld& w, map::demo::Model model, const char* name) {
    w.name = name;
    w.model = std::move(model);
    w.graph = map::demo::buildRoadGraph(w.model);
    std::vector<map::demo::AtlasFile> files;
    for (std::uint32_t t = 0; t < w.model.towns.size(); ++t) {
        files.emplace_back(map::demo::routingMapFileName(t, w.model.towns.size()),
                           map::demo::writeTownRoutingMap(w.model, w.graph, t, true));
        w.elements += static_cast<std::uint32_t>(w.graph.towns[t].edges.size());
    }
    const std::string folder = gMatchingFolder + "/" + name;
    try {
        map::demo::writeDemoAtlas(files, folder);
        w.atlas = std::make_unique<map::demo::OpenedDemoAtlas>(folder);
    } catch (const std::exception& e) {
        std::printf("the %s atlas cannot be made: %s\n", name, e.what());
        return false;
    }
    w.queries = routing::multimap::AtlasRoadQueries::forAtlas(w.atlas->atlas());
    if (!w.queries) {
        std::printf("the %s atlas has no road queries\n", name);
        return false;
    }
    w.drive = driveThrough(w.model, w.graph, kMatchingSeed);
    // The maps open and their roads are read once before the timing.
    w.matchedShare = matchDrive(w);
    // The generator counts a road element between every two points of a
    // road; the routing maps join those between junctions.
    std::printf("%s: %u maps, %zu road elements (%u between junctions), %zu fixes\n", name,
                w.atlas->atlas().mapCount(), map::demo::roadElementCount(w.model), w.elements,
                w.drive.size());
    return w.drive.size() == kFixes;
}

struct MatchingWorlds {
    MatchingWorld town;
    MatchingWorld region;
    bool ready = false;
};

MatchingWorlds* matchingWorlds() {
    static MatchingWorlds* worlds = [] {
        auto* made = new MatchingWorlds;
        char folder[] = "/tmp/orvalis-matching-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr) return made;
        gMatchingFolder = folder;
        os::SettingsRegistry::instance().open(os::Path(), 0);
        settings::Settings::instance();
        std::printf("generating the town and a region of %u x %u towns in four maps...\n",
                    gMatchingRegionSize, gMatchingRegionSize);
        made->ready = makeMatchingWorld(made->town, map::demo::generateTown(kMatchingSeed), "town") &&
                      makeMatchingWorld(made->region,
                                        map::demo::regionInQuarters(
                                            map::demo::generateRegion(kMatchingSeed, gMatchingRegionSize)),
                                        "region");
        return made;
    }();
    return worlds;
}

void runMatching(benchmark::State& state, MatchingWorld MatchingWorlds::*which) {
    MatchingWorlds* worlds = matchingWorlds();
    if (!worlds->ready) {
        state.SkipWithError("no atlas");
        return;
    }
    MatchingWorld& w = worlds->*which;
    for (auto _ : state) benchmark::DoNotOptimize(matchDrive(w));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w.drive.size()));
    state.counters["us_per_fix"] =
        benchmark::Counter(static_cast<double>(w.drive.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MatchTown(benchmark::State& state) { runMatching(state, &MatchingWorlds::town); }
BENCHMARK(BM_MatchTown)->Unit(benchmark::kMillisecond);

void BM_MatchRegion(benchmark::State& state) { runMatching(state, &MatchingWorlds::region); }
BENCHMARK(BM_MatchRegion)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "road_matching_bench", gMatchingRegionSize)) return 2;
    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-36s %7s %7s\n", "", "real", "cpu");
    reporter.printRatio("region / town, per fix", {"BM_MatchRegion"}, {"BM_MatchTown"});
    benchmark::Shutdown();
    MatchingWorlds* worlds = matchingWorlds();
    if (worlds->ready) {
        for (const MatchingWorld* w : {&worlds->town, &worlds->region})
            std::printf("%s: best match on the road driven for %.1f%% of the fixes\n", w->name.c_str(),
                        100.0 * w->matchedShare);
    }
    worlds->region.queries.reset();
    worlds->region.atlas.reset();
    worlds->town.queries.reset();
    worlds->town.atlas.reset();
    std::error_code ignored;
    if (!gMatchingFolder.empty()) std::filesystem::remove_all(gMatchingFolder, ignored);
    return 0;
}
