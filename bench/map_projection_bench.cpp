// One million map points to the screen in the Mercator view: the map view's
// mapToScreen (whole pixels, top-down, 800 x 480) beside PROJ, which takes
// the same points in degrees from EPSG:4326 to EPSG:3857
// (proj_trans_generic) and then to pixels by the view's own scale and
// anchor.  Both read the same points and write a screen point each.
//
// The set-up checks that the two put every point on the same pixel give or
// take one, and stops the bench when they do not.  After the runs the ratio
// is printed, ours over PROJ (the aim is at most 1.0).  On a loaded machine
// run it with
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and read the ratio of the medians.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "base/system/Geo.h"
#include "base/text/Units.h"
#include "bench/RatioReporter.h"
#include "render/view/MapViewport.h"

namespace {

constexpr std::size_t kPoints = 1000000;
constexpr double kPi = 3.14159265358979323846;
// The sphere of EPSG:3857.
constexpr double kEarthRadius = 6378137.0;
const os::Point kScreen{800, 480};
// The view: centred on 13.4 degrees east, 52.5 north, at level 12; the
// points fall on the screen and up to a screen beyond it on every side.
constexpr double kCentreLon = 13.4;
constexpr double kCentreLat = 52.5;
constexpr float kScale = 12.0f;

class MetricUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return true; }
};

struct Scene {
    std::vector<os::Point> map;
    // The same points in degrees, longitude first, as PROJ reads them.
    std::vector<double> lon;
    std::vector<double> lat;
    // PROJ writes in place: its input is copied here first.
    std::vector<double> x;
    std::vector<double> y;
    std::vector<os::Point> ours;
    std::vector<os::Point> reference;
    render::MapViewport view;
    PJ_CONTEXT* context = nullptr;
    PJ* transform = nullptr;
    // Pixels per metre of EPSG:3857 and the view centre in its metres.
    double pixelsPerMetre = 0;
    double centreX = 0;
    double centreY = 0;

    Scene();
    ~Scene() {
        proj_destroy(transform);
        proj_context_destroy(context);
    }
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "map_projection_bench: %s\n", what);
    std::exit(1);
}

void projectOurs(Scene& s) {
    const render::MapViewport& view = s.view;
    const os::Point* in = s.map.data();
    os::Point* out = s.ours.data();
    for (std::size_t i = 0; i < kPoints; ++i) view.mapToScreen(in[i].x, in[i].y, false, out[i]);
}

void projectReference(Scene& s) {
    std::memcpy(s.x.data(), s.lon.data(), kPoints * sizeof(double));
    std::memcpy(s.y.data(), s.lat.data(), kPoints * sizeof(double));
    const std::size_t done =
        proj_trans_generic(s.transform, PJ_FWD, s.x.data(), sizeof(double), kPoints, s.y.data(),
                           sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
    if (done != kPoints) fail("PROJ did not transform every point");
    const double k = s.pixelsPerMetre;
    const os::Point anchor = s.view.anchor;
    for (std::size_t i = 0; i < kPoints; ++i) {
        s.reference[i].x = anchor.x + static_cast<std::int32_t>(std::lround((s.x[i] - s.centreX) * k));
        s.reference[i].y = anchor.y - static_cast<std::int32_t>(std::lround((s.y[i] - s.centreY) * k));
    }
}

Scene::Scene()
    : map(kPoints), lon(kPoints), lat(kPoints), x(kPoints), y(kPoints), ours(kPoints), reference(kPoints) {
    render::ProjectionMode::set(render::ProjectionMode::kMercator);
    const MetricUnits units;
    view.setScreenRect(kScreen, 0);
    view.setScale(kScreen, units, nullptr, kScale);
    view.setCenter(nullptr,
                   os::Point{os::geo::degreesToUnits(kCentreLon), os::geo::degreesToUnits(kCentreLat)});
    if (view.ratioNum <= 0 || view.ratioDen <= 0) fail("the view has no scale");

    // 2^30 / pi map units to a radian, R metres to a radian in EPSG:3857.
    pixelsPerMetre = (1073741824.0 / kPi / kEarthRadius) * view.ratioNum / view.ratioDen;

    context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, "EPSG:4326", "EPSG:3857", nullptr);
    if (raw == nullptr)
        fail("PROJ has no EPSG:4326 to EPSG:3857 (is proj-data installed? see scripts/setup.sh)");
    transform = proj_normalize_for_visualization(context, raw);
    proj_destroy(raw);
    if (transform == nullptr) fail("PROJ could not put longitude first");

    // The centre exactly as the view holds it.
    double cx = os::geo::unitsToDegrees(view.center.x);
    double cy = os::geo::unitsToDegrees(view.center.y);
    proj_trans_generic(transform, PJ_FWD, &cx, sizeof(double), 1, &cy, sizeof(double), 1, nullptr, 0, 0,
                       nullptr, 0, 0);
    centreX = cx;
    centreY = cy;

    // Points up to a screen width and height beyond the screen's edges.
    std::mt19937 random(20260);
    const double unitsPerPixel = static_cast<double>(view.ratioDen) / view.ratioNum;
    std::uniform_real_distribution<double> across(-1.5 * kScreen.x * unitsPerPixel,
                                                  1.5 * kScreen.x * unitsPerPixel);
    std::uniform_real_distribution<double> down(-1.5 * kScreen.y * unitsPerPixel,
                                                1.5 * kScreen.y * unitsPerPixel);
    for (std::size_t i = 0; i < kPoints; ++i) {
        map[i] = os::Point{view.center.x + static_cast<std::int32_t>(across(random)),
                           view.center.y + static_cast<std::int32_t>(down(random))};
        lon[i] = os::geo::unitsToDegrees(map[i].x);
        lat[i] = os::geo::unitsToDegrees(map[i].y);
    }

    // Both must put every point on the same pixel, give or take one.
    projectOurs(*this);
    projectReference(*this);
    std::size_t apart = 0;
    std::size_t first = kPoints;
    std::int32_t onScreen = 0;
    for (std::size_t i = 0; i < kPoints; ++i) {
        const os::Point& a = ours[i];
        const os::Point& b = reference[i];
        if (std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1) {
            if (apart++ == 0) first = i;
        }
        onScreen += a.x >= 0 && a.x < kScreen.x && a.y >= 0 && a.y < kScreen.y;
    }
    if (apart != 0) {
        std::fprintf(stderr,
                     "map_projection_bench: %zu of %zu points more than a pixel apart; the first, "
                     "(%.7f, %.7f) degrees: ours (%d, %d), PROJ (%d, %d)\n",
                     apart, kPoints, lon[first], lat[first], ours[first].x, ours[first].y, reference[first].x,
                     reference[first].y);
        std::exit(1);
    }
    std::printf("%zu points, %d of them on the %d x %d screen; ours and PROJ agree within a pixel\n", kPoints,
                onScreen, kScreen.x, kScreen.y);
}

Scene& scene() {
    static Scene s;
    return s;
}

void BM_MercatorMapToScreen(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        projectOurs(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_MercatorMapToScreen)->Unit(benchmark::kMillisecond);

void BM_MercatorProj(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        projectReference(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_MercatorProj)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    scene();
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio, mapToScreen / PROJ                    elapsed    CPU   (aim: 1.0)\n");
    reporter.printRatio("Mercator, 1,000,000 points", {"BM_MercatorMapToScreen"}, {"BM_MercatorProj"});
    reporter.printRatio("Mercator, 1,000,000 points, medians", {"BM_MercatorMapToScreen_median"},
                        {"BM_MercatorProj_median"});
    benchmark::Shutdown();
    return 0;
}
