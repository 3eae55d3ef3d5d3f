// The active route on the map at 800x480, the demo town in view, in one run:
//  - ours: a route of 300 km (from 150 km west of the town, a tour through
//    it, and on east), three legs of point routes with two via points in
//    the town, drawn by the map frame through the map screen's route
//    painters in the default skin: the background, the route line layer's
//    records handed to the frame's line renderer, and the route markers;
//  - Mapnik drawing the same polyline on the same extent with the route
//    line's width and colours (its outline, then its fill) over the same
//    background, the line in Mapnik's memory before the runs.
// After the runs it prints the ratio, and counts the allocations of ten
// frames of ours after three to warm up (there should be none).
#include <benchmark/benchmark.h>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/feature_factory.hpp>
#include <mapnik/geometry.hpp>
#include <mapnik/image.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/load_map.hpp>
#include <mapnik/map.hpp>
#include <mapnik/memory_datasource.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/testing/CountedAllocations.h"
#include "graphics/raster/core/Painter.h"
#include "guidance/route/PointRoute.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinStores.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/MapFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "screens/testing/RouteLineFakes.h"
#include "settings/Settings.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"

#include "DemoTownSide.h"
#include "RatioReporter.h"

namespace {

constexpr int W = 800;
constexpr int H = 480;
constexpr int kLevel = 8;
constexpr double kRouteMetres = 300000.0;

std::int32_t units(double metres) { return os::geo::metresToUnits(static_cast<float>(metres)); }

// The points of a straight stretch every step metres, the first left out.
void stretch(std::vector<os::Point>& out, os::Point to, double step) {
    const os::Point from = out.back();
    const double length = os::geo::distance(from, to);
    const int n = std::max(1, static_cast<int>(length / step));
    for (int i = 1; i <= n; ++i)
        out.push_back(os::Point{from.x + static_cast<std::int32_t>(std::int64_t{to.x - from.x} * i / n),
                                from.y + static_cast<std::int32_t>(std::int64_t{to.y - from.y} * i / n)});
}

double lengthOf(const std::vector<os::Point>& points) {
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += os::geo::distance(points[i - 1], points[i]);
    return total;
}

// The route's three legs: from the west to the tour's start, the tour up and
// down the town, and east to the finish, so that the whole is 300 km.
struct RoutePoints {
    std::vector<os::Point> west, tour, east;

    explicit RoutePoints(os::Point centre) {
        const os::Point tourStart{centre.x - units(1500), centre.y - units(900)};
        west.push_back(os::Point{tourStart.x - units(150000), tourStart.y + units(4000)});
        stretch(west, tourStart, 100);
        tour.push_back(tourStart);
        for (int pass = 0; pass < 8; ++pass) {
            const std::int32_t y = tourStart.y + units(250.0 * pass);
            stretch(tour, os::Point{pass % 2 == 0 ? centre.x + units(1500) : tourStart.x, y}, 25);
            stretch(tour, os::Point{tour.back().x, y + units(250)}, 25);
        }
        east.push_back(tour.back());
        // East units are shorter on the ground than along the equator: the
        // end is scaled to the metres left.
        const double left = kRouteMetres - lengthOf(west) - lengthOf(tour);
        const os::Point trial{tour.back().x + units(left), tour.back().y};
        const double ground = os::geo::distance(tour.back(), trial);
        stretch(east,
                os::Point{tour.back().x + static_cast<std::int32_t>(units(left) * (left / ground)),
                          tour.back().y},
                100);
    }
};

std::unique_ptr<guidance::PointRoute> legOf(const std::vector<os::Point>& points) {
    os::Vector<app::RoutePlanPoint> plan;
    for (const os::Point& p : points) plan.pushBack(app::RoutePlanPoint(p));
    return guidance::PointRoute::fromDescription(plan);
}

// --- Ours ------------------------------------------------------------------------------------

struct OurSide {
    DefaultSkinRoot skin{"route_line_bench", ORVALIS_DEFAULT_SKIN, W, H};
    render::MapViewport view;
    RoutePoints points;
    screens::testing::FakeActiveRoute route;
    std::unique_ptr<screens::MapRoutePainters> painters;
    render::testing::FixedUnits metric;
    std::unique_ptr<render::MapRenderContext> ctx;
    graphics::Painter page{graphics::Argb32, W, H};

    OurSide() : view(makeView()), points(townCentre()) {
        app::testing::freshSettings();
        settings::Settings::instance().DrawPassedRoute.set(false);
        route.pendingSet = true;
        route.pending = points.west.front();
        route.addLeg(legOf(points.west), points.west.back());
        route.addLeg(legOf(points.tour), points.tour.back());
        route.addLeg(legOf(points.east), points.east.back());
        painters = std::make_unique<screens::MapRoutePainters>(route);
        render::RoutePainters::install(painters.get());
        ctx = std::make_unique<render::MapRenderContext>(render::FrameScreen{W, H, 0}, nullptr, &metric,
                                                         nullptr, false);
    }
    ~OurSide() {
        render::RoutePainters::install(nullptr);
        app::testing::dropSettings();
    }
    static os::Point townCentre() {
        const map::demo::Model model = map::demo::generateTown(1);
        return os::Point{model.towns.at(0).centre.x, model.towns.at(0).centre.y};
    }
    // The town's level with the tour in the middle of the screen.
    static render::MapViewport makeView() {
        render::MapViewport view;
        const render::testing::FixedUnits metric;
        const os::Point centre = townCentre();
        view.setScreenRect(os::Point{W, H}, 0);
        view.setScale(os::Point{W, H}, metric, nullptr, static_cast<float>(kLevel));
        view.setCenter(nullptr, os::Point{centre.x, centre.y + units(100)});
        return view;
    }
    os::RefPtr<render::Skin> currentSkin() const { return os::RefPtr<render::Skin>(skin.objects->skin()); }

    void frame() {
        render::FrameRequest request;
        request.painter = &page;
        request.drawRect = os::Rect(0, 0, W, H);
        request.view = &view;
        request.skin = currentSkin();
        request.screen = render::FrameScreen{W, H, 0};
        request.isMain = false;
        request.routes = &painters->frameRoutes();
        render::MapFrame::runFrame(*ctx, request);
    }
};

OurSide& ourSide() {
    static OurSide side;
    return side;
}

void OsRouteLine(benchmark::State& state) {
    OurSide& side = ourSide();
    side.frame();
    for (auto _ : state) {
        side.frame();
        benchmark::DoNotOptimize(side.page.target->pixels);
    }
}
BENCHMARK(OsRouteLine)->Unit(benchmark::kMillisecond);

// --- Mapnik ------------------------------------------------------------------------------------

std::string hexColour(graphics::Color c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", graphics::color::red(c), graphics::color::green(c),
                  graphics::color::blue(c));
    return text;
}

struct MapnikSide {
    mapnik::Map map{W, H};

    MapnikSide() {
        OurSide& ours = ourSide();
        render::Skin& skin = *ours.currentSkin();
        const render::LineStyleBand* band = skin.objectStyle(ours.view, 273, 0);
        if (band == nullptr)
            DefaultSkinRoot::failWith("route_line_bench", "the default skin has no route line");
        const int scale = std::max(1, static_cast<int>(skin.logPixel()));
        const int width = std::max<int>(1, band->pen1.width) * scale;
        const int outline = (band->pen2.width <= 0 ? 1 : band->pen2.width) * scale;
        // The background our frames clear the page with.
        ours.frame();
        const std::string background = hexColour(ours.page.target->pixel32(0, 0)[0]);
        const std::string style =
            "<Map srs='" + std::string(skin::maker::kMapnikMapSrs) + "' background-color='" + background +
            "'><Style name='route'><Rule>"
            "<LineSymbolizer stroke='" +
            hexColour(band->pen2.color) + "' stroke-width='" + std::to_string(width + 2 * outline) +
            "' stroke-linecap='round' stroke-linejoin='round'/>"
            "<LineSymbolizer stroke='" +
            hexColour(band->pen1.color) + "' stroke-width='" + std::to_string(width) +
            "' stroke-linecap='round' stroke-linejoin='round'/>"
            "</Rule></Style><Layer name='route' srs='" +
            std::string(skin::maker::kMapnikDataSrs) + "'><StyleName>route</StyleName></Layer></Map>";
        mapnik::load_map_string(map, style);
        mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
        mapnik::parameters params;
        params["type"] = "memory";
        auto source = std::make_shared<mapnik::memory_datasource>(params);
        mapnik::feature_ptr feature(mapnik::feature_factory::create(context, 1));
        mapnik::geometry::line_string<double> line;
        for (const std::vector<os::Point>* part : {&ours.points.west, &ours.points.tour, &ours.points.east})
            for (const os::Point& p : *part) line.emplace_back(longitudeOf(p.x), latitudeOf(p.y));
        feature->set_geometry(std::move(line));
        source->push(feature);
        for (mapnik::layer& layer : map.layers()) layer.set_datasource(source);
        zoomToView(map, ours.view, os::Point{W, H});
    }
};

MapnikSide& mapnikSide() {
    static MapnikSide side;
    return side;
}

void MapnikRouteLine(benchmark::State& state) { renderMapnikFrames(state, mapnikSide().map, W, H, 1); }
BENCHMARK(MapnikRouteLine)->Unit(benchmark::kMillisecond);

// Ten frames of ours after three to warm up.
std::uint64_t steadyAllocations() {
    OurSide& side = ourSide();
    for (int i = 0; i < 3; ++i) side.frame();
    os::testing::CountingHeapScope heap;
    os::testing::CountingScope scope;
    for (int i = 0; i < 10; ++i) side.frame();
    return scope.count();
}

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(
        argc, argv, "ratio (ours / reference)",
        [](const RatioReporter& reporter, const std::string& s) {
            reporter.printRatio("route line and markers / Mapnik", {"OsRouteLine" + s},
                                {"MapnikRouteLine" + s});
        },
        [] {
            const OurSide& side = ourSide();
            std::printf("route: %.1f km in %zu points\n",
                        (lengthOf(side.points.west) + lengthOf(side.points.tour) +
                         lengthOf(side.points.east)) /
                            1000.0,
                        side.points.west.size() + side.points.tour.size() + side.points.east.size());
            std::printf("allocations in 10 frames after warm-up: %llu\n",
                        static_cast<unsigned long long>(steadyAllocations()));
            printInkShares(ourSide().page, mapnikSide().map, std::getenv("ROUTE_LINE_PICTURES"),
                           "route_line");
        });
}
