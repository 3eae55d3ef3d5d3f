// The geodesic functions of base/system/Geo.h beside double-precision
// formulas, on the same 1,000,000 random pairs of points, in one run.
//
//   BM_OursDistance / BM_HaversineDistance: geo::distance of two map points
//     (integer lengths with the mean latitude's table cosine) beside the
//     haversine formula on the same points in degrees, on a sphere of radius
//     6378137 m (the one whose great circle is 2^31 map units).
//   BM_OursBearing / BM_ReferenceBearing: geo::bearing (integer
//     trigonometry, planar within 0.3 degrees of scaled longitude, great
//     circle beyond) beside the initial great-circle bearing with atan2.
//   BM_OursDegreesToUnits: geo::degreesToUnits of the pairs' four
//     coordinates, what ours pays to take the same degrees in.
//
// The pairs lie within 70 degrees of the equator, each second point up to
// half a degree of latitude and longitude from the first (tens of
// kilometres: roads, search radii, route legs).  Before the runs the largest
// errors against the double-precision answers are printed; after them the
// ratios (ours over the reference); the aim is at most 0.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/Geometry.h"
#include "base/system/Geo.h"
#include "bench/RatioReporter.h"

namespace {

constexpr std::size_t kPairs = 1000000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 6378137.0;
constexpr double kRadiansPerDegree = kPi / 180.0;

struct Degrees {
    double lon1, lat1, lon2, lat2;
};

struct Data {
    std::vector<Degrees> degrees;
    std::vector<os::Point> from, to;

    Data() {
        std::mt19937 random(53);
        std::uniform_real_distribution<double> longitude(-179.0, 179.0), latitude(-70.0, 70.0),
            offset(-0.5, 0.5);
        degrees.reserve(kPairs);
        for (std::size_t i = 0; i < kPairs; ++i) {
            const double lon = longitude(random), lat = latitude(random);
            degrees.push_back({lon, lat, lon + offset(random), lat + offset(random)});
        }
        for (const Degrees& d : degrees) {
            from.push_back({os::geo::degreesToUnits(d.lon1), os::geo::degreesToUnits(d.lat1)});
            to.push_back({os::geo::degreesToUnits(d.lon2), os::geo::degreesToUnits(d.lat2)});
        }
    }
};

const Data& data() {
    static const Data d;
    return d;
}

double haversine(const Degrees& d) {
    const double lat1 = d.lat1 * kRadiansPerDegree, lat2 = d.lat2 * kRadiansPerDegree;
    const double sLat = std::sin((lat2 - lat1) / 2),
                 sLon = std::sin((d.lon2 - d.lon1) * kRadiansPerDegree / 2);
    const double h = sLat * sLat + std::cos(lat1) * std::cos(lat2) * sLon * sLon;
    return 2.0 * kRadius * std::asin(std::sqrt(h));
}

double initialBearing(const Degrees& d) {
    const double lat1 = d.lat1 * kRadiansPerDegree, lat2 = d.lat2 * kRadiansPerDegree;
    const double dLon = (d.lon2 - d.lon1) * kRadiansPerDegree;
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    const double b = std::atan2(y, x) / kRadiansPerDegree;
    return b < 0 ? b + 360.0 : b;
}

void BM_OursDistance(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        float sum = 0;
        for (std::size_t i = 0; i < kPairs; ++i) sum += os::geo::distance(d.from[i], d.to[i]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OursDistance)->Unit(benchmark::kMillisecond);

void BM_HaversineDistance(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        double sum = 0;
        for (const Degrees& p : d.degrees) sum += haversine(p);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HaversineDistance)->Unit(benchmark::kMillisecond);

void BM_OursBearing(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        float sum = 0;
        for (std::size_t i = 0; i < kPairs; ++i) sum += os::geo::bearing(d.from[i], d.to[i]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OursBearing)->Unit(benchmark::kMillisecond);

void BM_ReferenceBearing(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        double sum = 0;
        for (const Degrees& p : d.degrees) sum += initialBearing(p);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceBearing)->Unit(benchmark::kMillisecond);

void BM_OursDegreesToUnits(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        std::int32_t sum = 0;
        for (const Degrees& p : d.degrees)
            sum += os::geo::degreesToUnits(p.lon1) ^ os::geo::degreesToUnits(p.lat1) ^
                   os::geo::degreesToUnits(p.lon2) ^ os::geo::degreesToUnits(p.lat2);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OursDegreesToUnits)->Unit(benchmark::kMillisecond);

// The largest errors against the double-precision answers.  Bearings are
// compared off pairs closer than 50 m (where a unit of the scaled difference
// alone moves the direction by hundredths of a degree), and separately for
// the planar and the great-circle path.
void printErrors() {
    const Data& d = data();
    double distance = 0, planar = 0, circle = 0, units = 0;
    std::size_t planarCount = 0, circleCount = 0;
    for (std::size_t i = 0; i < kPairs; ++i) {
        const Degrees& p = d.degrees[i];
        // The reference on the points the map units hold.
        const Degrees held{os::geo::unitsToDegrees(d.from[i].x), os::geo::unitsToDegrees(d.from[i].y),
                           os::geo::unitsToDegrees(d.to[i].x), os::geo::unitsToDegrees(d.to[i].y)};
        const double metres = haversine(held);
        if (metres > 1.0)
            distance = std::max(distance, std::fabs(os::geo::distance(d.from[i], d.to[i]) - metres) / metres);
        if (metres >= 50.0) {
            double e = std::fabs(os::geo::bearing(d.from[i], d.to[i]) - initialBearing(held));
            e = std::min(e, 360.0 - e);
            const std::int64_t dxs =
                (std::int64_t{d.to[i].x} - d.from[i].x) * os::fixedCos(d.to[i].y) / 0x8000;
            if (dxs > -1789569 && dxs < 1789569) {
                planar = std::max(planar, e);
                ++planarCount;
            } else {
                circle = std::max(circle, e);
                ++circleCount;
            }
        }
        for (const double deg : {p.lon1, p.lat1}) {
            const double exact = deg * (2147483648.0 / 360.0);
            units = std::max(units, std::fabs(os::geo::degreesToUnits(deg) - exact));
        }
    }
    std::printf("largest errors over %zu pairs:\n", kPairs);
    std::printf("  distance            %.4f %% of the haversine length\n", distance * 100.0);
    std::printf("  bearing, planar     %.4f degrees (%zu pairs)\n", planar, planarCount);
    std::printf("  bearing, great circ %.4f degrees (%zu pairs)\n", circle, circleCount);
    std::printf("  degreesToUnits      %.4f units\n\n", units);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    printErrors();
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / double precision          elapsed    CPU   (aim: 0.5)\n");
    reporter.printRatio("distance / haversine", {"BM_OursDistance"}, {"BM_HaversineDistance"});
    reporter.printRatio("bearing / initial bearing", {"BM_OursBearing"}, {"BM_ReferenceBearing"});
    reporter.printRatio("degreesToUnits + distance + bearing",
                        {"BM_OursDegreesToUnits", "BM_OursDistance", "BM_OursBearing"},
                        {"BM_HaversineDistance", "BM_ReferenceBearing"});
    benchmark::Shutdown();
    return 0;
}
