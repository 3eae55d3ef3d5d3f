// The polyline and polygon operations of base/geometry beside Boost.Geometry,
// on the same 100,000 points, in one run.
//
//   BM_OursSimplify / BM_BoostSimplify: farthest-point simplification of a
//     road-like polyline of 100,000 points along the equator (where the
//     cosine scaling of the x differences is 1) with a tolerance of 40 units.
//     Ours works in place, so each run first copies the points into its
//     working array; Boost writes a new linestring.
//   BM_OursClip / BM_BoostClip: a ring of 100,000 points cut to a rectangle
//     that covers about a quarter of it and crosses its outline many times.
//     Ours is the four-stage cut; Boost's is the general intersection of the
//     polygon with the box.
//   BM_OursInside / BM_BoostInside: 200 points tested against the same ring,
//     the boundary counting as inside (Boost's covered_by).
//
// Before the runs the results are compared: the kept point counts (Boost
// measures to the segment and ours to the chord's line, so they may differ a
// little), the areas of the cut rings, and the inside counts, which must
// agree.  After the runs the ratios (ours over Boost's) are printed; the aim
// is at most 1.0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "base/geometry/Geometry.h"
#include "base/geometry/PolygonGeometry.h"
#include "bench/RatioReporter.h"

namespace {

namespace bg = boost::geometry;

using BPoint = bg::model::point<std::int32_t, 2, bg::cs::cartesian>;
using BLine = bg::model::linestring<BPoint>;
using BPolygon = bg::model::polygon<BPoint>;
using BMultiPolygon = bg::model::multi_polygon<BPolygon>;
using BBox = bg::model::box<BPoint>;

constexpr std::uint32_t kPoints = 100000;
constexpr std::uint32_t kTolerance = 40;
constexpr std::uint32_t kQueries = 200;
constexpr double kTwoPi = 6.283185307179586;

struct Data {
    std::vector<os::Point> line;
    BLine boostLine;
    std::vector<os::Point> ring;
    BPolygon boostRing;
    os::Rect rect;
    BBox boostRect;
    std::vector<os::Point> queries;
    std::vector<BPoint> boostQueries;
};

BPoint toBoost(const os::Point& p) { return BPoint(p.x, p.y); }

const Data& data() {
    static const Data d = [] {
        Data d;
        std::mt19937 random(155);
        std::uniform_int_distribution<std::int32_t> jitter(-30, 30);
        // A road: long bends with small wobbles, 200 units a point.
        for (std::uint32_t i = 0; i < kPoints; ++i) {
            const double x = 200.0 * i;
            const double bend = 40000.0 * std::sin(x / 150000.0) + 9000.0 * std::sin(x / 23000.0);
            d.line.push_back(os::Point{static_cast<std::int32_t>(x) - 10000000,
                                       static_cast<std::int32_t>(bend) + jitter(random)});
        }
        for (const os::Point& p : d.line) d.boostLine.push_back(toBoost(p));

        // A ring with a ragged outline: its radius swings by 5 % a few
        // hundred times round, so a cut crosses the outline again and again.
        // Its angles fall, which makes it clockwise as Boost's polygons are.
        std::uniform_int_distribution<std::int32_t> rough(-2000, 2000);
        for (std::uint32_t i = 0; i < kPoints; ++i) {
            const double angle = -kTwoPi * i / kPoints;
            const double radius = 1000000.0 + 50000.0 * std::sin(angle * 347.0) + rough(random);
            d.ring.push_back(os::Point{static_cast<std::int32_t>(radius * std::cos(angle)),
                                       static_cast<std::int32_t>(radius * std::sin(angle))});
        }
        for (const os::Point& p : d.ring) d.boostRing.outer().push_back(toBoost(p));
        bg::correct(d.boostRing);
        if (!bg::is_valid(d.boostRing)) {
            std::fprintf(stderr, "the ring is not a valid polygon for Boost\n");
            std::exit(1);
        }
        // Its corner lies inside the ring and two of its sides cross the
        // ragged outline.
        d.rect = os::Rect(0, 0, 1200000, 1200000);
        d.boostRect = BBox(BPoint(d.rect.x0, d.rect.y0), BPoint(d.rect.x1, d.rect.y1));

        std::uniform_int_distribution<std::int32_t> anywhere(-1100000, 1100000);
        for (std::uint32_t i = 0; i < kQueries; ++i) {
            d.queries.push_back(os::Point{anywhere(random), anywhere(random)});
            d.boostQueries.push_back(toBoost(d.queries.back()));
        }
        return d;
    }();
    return d;
}

void BM_OursSimplify(benchmark::State& state) {
    const Data& d = data();
    std::vector<os::Point> work(d.line.size());
    std::uint32_t kept = 0;
    for (auto _ : state) {
        work = d.line;
        kept = kPoints - os::geom::simplifyPolyline(work.data(), kPoints, kTolerance);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["kept"] = kept;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_OursSimplify)->Unit(benchmark::kMillisecond);

void BM_BoostSimplify(benchmark::State& state) {
    const Data& d = data();
    std::size_t kept = 0;
    for (auto _ : state) {
        BLine out;
        bg::simplify(d.boostLine, out, double(kTolerance));
        kept = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_BoostSimplify)->Unit(benchmark::kMillisecond);

void BM_OursClip(benchmark::State& state) {
    const Data& d = data();
    std::vector<os::Point> out(2 * d.ring.size());
    std::uint32_t count = 0;
    for (auto _ : state) {
        count = os::geom::clipPolygon(d.ring.data(), kPoints, d.rect, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = count;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_OursClip)->Unit(benchmark::kMillisecond);

void BM_BoostClip(benchmark::State& state) {
    const Data& d = data();
    std::size_t count = 0;
    for (auto _ : state) {
        BMultiPolygon out;
        bg::intersection(d.boostRing, d.boostRect, out);
        count = bg::num_points(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = double(count);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_BoostClip)->Unit(benchmark::kMillisecond);

void BM_OursInside(benchmark::State& state) {
    const Data& d = data();
    std::uint32_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (const os::Point& q : d.queries)
            inside += os::geom::pointInPolygon(d.ring.data(), kPoints, q) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = inside;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_OursInside)->Unit(benchmark::kMillisecond);

void BM_BoostInside(benchmark::State& state) {
    const Data& d = data();
    std::uint32_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (const BPoint& q : d.boostQueries) inside += bg::covered_by(q, d.boostRing) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = inside;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_BoostInside)->Unit(benchmark::kMillisecond);

// The two sides must compute the same things before their times mean
// anything.
bool resultsAgree() {
    const Data& d = data();
    std::vector<os::Point> work = d.line;
    const std::uint32_t kept = kPoints - os::geom::simplifyPolyline(work.data(), kPoints, kTolerance);
    BLine simplified;
    bg::simplify(d.boostLine, simplified, double(kTolerance));

    std::vector<os::Point> out(2 * d.ring.size());
    out.resize(os::geom::clipPolygon(d.ring.data(), kPoints, d.rect, out.data()));
    const double ourArea =
        std::fabs(0.5 * static_cast<double>(os::geom::signedArea2(out.data(), out.size())));
    BMultiPolygon cut;
    bg::intersection(d.boostRing, d.boostRect, cut);
    const double boostArea = bg::area(cut);

    std::uint32_t ourInside = 0, boostInside = 0;
    for (std::uint32_t i = 0; i < kQueries; ++i) {
        ourInside += os::geom::pointInPolygon(d.ring.data(), kPoints, d.queries[i]) ? 1 : 0;
        boostInside += bg::covered_by(d.boostQueries[i], d.boostRing) ? 1 : 0;
    }
    std::printf("simplified: ours keeps %u points, Boost %zu\n", kept, simplified.size());
    std::printf("cut: ours %zu points, area %.6g; Boost %zu points in %zu polygons, area %.6g\n", out.size(),
                ourArea, std::size_t(bg::num_points(cut)), cut.size(), boostArea);
    std::printf("inside: ours %u, Boost %u of %u\n\n", ourInside, boostInside, kQueries);
    const bool areasAgree = std::fabs(ourArea - boostArea) <= 1e-6 * boostArea;
    const bool keptClose = std::abs(static_cast<double>(kept) - static_cast<double>(simplified.size())) <=
                           0.05 * static_cast<double>(simplified.size());
    return areasAgree && keptClose && ourInside == boostInside;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!resultsAgree()) {
        std::fprintf(stderr, "ours and Boost's results differ: the times would compare different work\n");
        return 1;
    }
    RatioReporter reporter(32);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / Boost            elapsed    CPU   (aim: 1.0)\n");
    reporter.printRatio("simplifyPolyline, 100,000", {"BM_OursSimplify"}, {"BM_BoostSimplify"});
    reporter.printRatio("clipPolygon, 100,000", {"BM_OursClip"}, {"BM_BoostClip"});
    reporter.printRatio("pointInPolygon, 200 x 100,000", {"BM_OursInside"}, {"BM_BoostInside"});
    benchmark::Shutdown();
    return 0;
}
