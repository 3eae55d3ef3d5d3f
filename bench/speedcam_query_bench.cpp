// The speed-camera database's spatial index beside Boost.Geometry's R-tree,
// collecting the cameras along a 50 km route of the benchmark region, 500 m
// of route at a time, as the look-ahead query asks for them.
//
//   BM_OursSearch / BM_BoostSearch: every rectangle of the route through the
//     database file's bit-packed tree (SpeedcamDatabase::search) and through
//     a packed R-tree (rstar<16>) of the same records' points and offsets,
//     counting the offsets found.
//   BM_OursCollect / BM_BoostCollect: the same, each offset found read and
//     decoded into a record by the database's record store, as the
//     speed-camera manager collects them.  Both sides decode through the
//     same store, so the difference is the search.
//
// The database: one camera at the middle of every second car edge of the
// region of 100 m or more (about 170,000 in the benchmark region), written by the speed-camera database
// writer (tools/speedcamdb) into a temporary device root.  The route: the car's cheapest way from the
// region's south-west town to its north-east one, its first 50 km; each rectangle is the box of 500 m of its
// shape.  The runs' counts must agree with a brute force over the records' points, the R-tree's with ours, or
// the bench fails.
//
// After the runs the ratios (ours over Boost's) are printed; the aim is at
// most 2.
//
//   speedcam_query_bench [benchmark flags] [--size N]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "platform/FileSystem.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/speedcamdb/SpeedcamWriter.h"
#include "warnings/database/SpeedcamDatabase.h"
#include "warnings/database/WarnRecord.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
namespace db = warnings::speedcamdb;
namespace demo = map::demo;
namespace fs = std::filesystem;

using BPoint = bg::model::point<std::int32_t, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BPoint, std::uint32_t>;
using BoostTree = bgi::rtree<BValue, bgi::rstar<16>>;

constexpr std::uint32_t kSeed = 1;
constexpr double kRouteMetres = 50000;
constexpr double kStretchMetres = 500;
constexpr std::uint32_t kMinEdge = 100;
std::uint32_t gRegionSize = demo::kBenchmarkRegionSize;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "speedcam_query_bench: %s\n", why.c_str());
    std::exit(1);
}

struct World {
    std::string root;
    std::vector<db::IndexedRecord> records;
    std::vector<os::Rect> rectangles;
    double routeMetres = 0;
    std::uint64_t fileBytes = 0;
    std::uint64_t indexBytes = 0;
    std::unique_ptr<warnings::SpeedcamDatabase> database;
    std::unique_ptr<BoostTree> boost;

    ~World() {
        database.reset();
        if (!root.empty()) fs::remove_all(root);
    }
};

// The car's cheapest way between two nodes over the edge lists: its lines.
std::vector<std::uint32_t> carRoute(const demo::EdgeLists& lists, std::uint32_t from, std::uint32_t to) {
    const std::size_t n = lists.edges.size();
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> out(n);
    for (const demo::Turn& t : lists.turns) out[t.from].emplace_back(t.to, t.weight);
    constexpr std::uint64_t kFar = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint64_t> cost(n, kFar);
    std::vector<std::uint32_t> previous(n, kNone);
    using Item = std::pair<std::uint64_t, std::uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    for (std::uint32_t d = 0; d < n; ++d)
        if (lists.edges[d].from == from) open.emplace(cost[d] = lists.edges[d].cost, d);
    while (!open.empty()) {
        const auto [c, d] = open.top();
        open.pop();
        if (c != cost[d]) continue;
        if (lists.edges[d].to == to) {
            std::vector<std::uint32_t> way{d};
            while (previous[way.back()] != kNone) way.push_back(previous[way.back()]);
            std::reverse(way.begin(), way.end());
            return way;
        }
        for (const auto& [next, weight] : out[d])
            if (c + weight < cost[next]) {
                previous[next] = d;
                open.emplace(cost[next] = c + weight, next);
            }
    }
    fail("no car route across the region");
}

// The road node of the town nearest its centre.
std::uint32_t centreNode(const demo::Model& model, const demo::RoadGraph& graph, std::uint32_t town) {
    const demo::TownGraph& g = graph.towns[town];
    const demo::Node centre = model.towns[town].centre;
    std::uint32_t best = 0;
    double nearest = std::numeric_limits<double>::max();
    for (std::uint32_t n = 0; n < g.modelNodes.size(); ++n) {
        const double d = demo::distanceMetres(model.nodes[g.modelNodes[n]], centre);
        if (d < nearest) {
            nearest = d;
            best = g.atlasNodes[n];
        }
    }
    return best;
}

World& world() {
    static World* w = [] {
        auto* made = new World;
        const demo::Model model = demo::generateRegion(kSeed, gRegionSize);
        const demo::RoadGraph graph = demo::buildRoadGraph(model);
        const demo::EdgeLists lists = demo::edgeLists(model, graph, demo::ListedRoute::Fastest);

        // One camera at the middle of every third long car edge.
        std::vector<db::Camera> cameras;
        const std::uint32_t codes[] = {db::codes::kSpeed, db::codes::kRedLight, db::codes::kMobileCamera,
                                       db::codes::kSpeedBump};
        std::uint32_t seen = 0;
        for (const demo::DirectedEdge& d : lists.edges) {
            if (d.backward || d.length < kMinEdge || seen++ % 2 != 0) continue;
            const demo::GraphEdge& e = graph.towns[d.town].edges[d.edge];
            const demo::Node& p = model.nodes[e.points[e.points.size() / 2]];
            db::Camera c;
            c.position.point = db::MapPoint{p.x, p.y};
            c.position.links = {{d.edge * 2, d.length / 2}};
            db::Controller k;
            k.heading = 0;
            k.directions = 3;
            k.types = {codes[cameras.size() % 4]};
            k.speedLimit = 50;
            c.controllers.push_back(k);
            cameras.push_back(std::move(c));
        }
        db::DatabaseLayout layout;
        const std::vector<std::uint8_t> file = db::writeDatabase(cameras, {}, &layout, db::kSingleIdLeaves);
        for (std::size_t i = 0; i < cameras.size(); ++i)
            made->records.push_back(
                {layout.recordOffsets[i], *cameras[i].position.point, *cameras[i].position.point});
        made->fileBytes = file.size();
        made->indexBytes = layout.headerOffset - layout.indexOffset;

        made->root = (fs::temp_directory_path() / "speedcam_query_bench_XXXXXX").string();
        if (!mkdtemp(made->root.data())) fail("no temporary device root");
        platform::setDeviceRoot(made->root.c_str());
        db::writeFile(made->root + "/bench.ysc", file);
        made->database = std::make_unique<warnings::SpeedcamDatabase>(os::String(u"\\bench.ysc"));
        if (!made->database->isOpen()) fail("the written database does not open");

        std::vector<BValue> values;
        for (const db::IndexedRecord& r : made->records)
            values.emplace_back(BPoint(r.min.x, r.min.y), r.offset);
        made->boost = std::make_unique<BoostTree>(values.begin(), values.end());

        // The route from the south-west town to the north-east one, its
        // first 50 km cut into stretches of 500 m.
        const std::uint32_t last = static_cast<std::uint32_t>(model.towns.size() - 1);
        const std::vector<std::uint32_t> route =
            carRoute(lists, centreNode(model, graph, 0), centreNode(model, graph, last));
        std::vector<demo::Node> shape;
        for (std::uint32_t line : route) {
            const demo::DirectedEdge& d = lists.edges[line];
            std::vector<std::uint32_t> points = graph.towns[d.town].edges[d.edge].points;
            if (d.backward) std::reverse(points.begin(), points.end());
            for (std::size_t i = shape.empty() ? 0 : 1; i < points.size(); ++i)
                shape.push_back(model.nodes[points[i]]);
        }
        os::Rect box{shape.front().x, shape.front().y, shape.front().x, shape.front().y};
        double stretch = 0;
        for (std::size_t i = 1; i < shape.size() && made->routeMetres < kRouteMetres; ++i) {
            const double step = demo::distanceMetres(shape[i - 1], shape[i]);
            made->routeMetres += step;
            stretch += step;
            box.x0 = std::min(box.x0, shape[i].x);
            box.y0 = std::min(box.y0, shape[i].y);
            box.x1 = std::max(box.x1, shape[i].x);
            box.y1 = std::max(box.y1, shape[i].y);
            if (stretch >= kStretchMetres) {
                made->rectangles.push_back(box);
                box = os::Rect{shape[i].x, shape[i].y, shape[i].x, shape[i].y};
                stretch = 0;
            }
        }
        if (stretch > 0) made->rectangles.push_back(box);
        return made;
    }();
    return *w;
}

BBox boostBox(const os::Rect& r) { return BBox(BPoint(r.x0, r.y0), BPoint(r.x1, r.y1)); }

std::uint64_t searchOurs(World& w, bool collect, std::vector<warnings::WarnRecord>& out) {
    std::uint64_t found = 0;
    warnings::WarnRecordStore& store = *w.database->recordStore();
    for (const os::Rect& r : w.rectangles)
        w.database->search(r, [&](std::uint32_t id) {
            ++found;
            if (collect) {
                out.emplace_back();
                if (!store.load(id, out.back())) out.pop_back();
            }
            return true;
        });
    return found;
}

std::uint64_t searchBoost(World& w, bool collect, std::vector<warnings::WarnRecord>& out) {
    std::uint64_t found = 0;
    warnings::WarnRecordStore& store = *w.database->recordStore();
    std::vector<BValue> hits;
    for (const os::Rect& r : w.rectangles) {
        hits.clear();
        w.boost->query(bgi::intersects(boostBox(r)), std::back_inserter(hits));
        for (const BValue& v : hits) {
            ++found;
            if (collect) {
                out.emplace_back();
                if (!store.load(v.second, out.back())) out.pop_back();
            }
        }
    }
    return found;
}

template <bool Ours, bool Collect>
void runSearch(benchmark::State& state) {
    World& w = world();
    std::vector<warnings::WarnRecord> out;
    std::uint64_t found = 0;
    for (auto _ : state) {
        out.clear();
        found = Ours ? searchOurs(w, Collect, out) : searchBoost(w, Collect, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.rectangles.size()));
}

void BM_OursSearch(benchmark::State& s) { runSearch<true, false>(s); }
void BM_BoostSearch(benchmark::State& s) { runSearch<false, false>(s); }
void BM_OursCollect(benchmark::State& s) { runSearch<true, true>(s); }
void BM_BoostCollect(benchmark::State& s) { runSearch<false, true>(s); }
BENCHMARK(BM_OursSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoostSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursCollect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoostCollect)->Unit(benchmark::kMicrosecond);

// Both sides find every record inside each rectangle; ours may add the
// neighbours in the same leaf entry, Boost's gives exactly those inside.
void checkAnswers(World& w) {
    std::vector<warnings::WarnRecord> ignored;
    std::uint64_t inside = 0;
    for (const os::Rect& r : w.rectangles) {
        std::vector<std::uint32_t> ours;
        w.database->search(r, [&](std::uint32_t id) {
            ours.push_back(id);
            return true;
        });
        std::sort(ours.begin(), ours.end());
        std::vector<BValue> hits;
        w.boost->query(bgi::intersects(boostBox(r)), std::back_inserter(hits));
        std::vector<std::uint32_t> expected;
        for (const db::IndexedRecord& rec : w.records)
            if (rec.min.x >= r.x0 && rec.min.x <= r.x1 && rec.min.y >= r.y0 && rec.min.y <= r.y1)
                expected.push_back(rec.offset);
        std::sort(expected.begin(), expected.end());
        inside += expected.size();
        if (hits.size() != expected.size()) fail("the R-tree's answer is not the records inside");
        if (!std::includes(ours.begin(), ours.end(), expected.begin(), expected.end()))
            fail("the database's index lost a record inside a rectangle");
    }
    if (inside == 0) fail("no camera along the route");
    std::uint64_t delivered = searchOurs(w, true, ignored);
    std::printf(
        "%zu cameras (%llu bytes, the index %llu), %zu rectangles along %.0f m of route, %llu cameras "
        "inside, %llu found "
        "and %zu decoded by ours\n",
        w.records.size(), static_cast<unsigned long long>(w.fileBytes),
        static_cast<unsigned long long>(w.indexBytes), w.rectangles.size(), w.routeMetres,
        static_cast<unsigned long long>(inside), static_cast<unsigned long long>(delivered), ignored.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "speedcam_query_bench", gRegionSize)) return 2;
    checkAnswers(world());
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %7s %7s\n", "speed-camera query / Boost R-tree", "real", "cpu");
    reporter.printPair("search", "BM_OursSearch", "BM_BoostSearch", "");
    reporter.printPair("collect", "BM_OursCollect", "BM_BoostCollect", "");
    benchmark::Shutdown();
    delete &world();
    return 0;
}
