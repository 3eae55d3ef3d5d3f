// What route guidance asks of the map window over the demo town: the cursor
// card closes, the view is fitted to the route and the pending point inside
// the part of the screen the controls leave free, and the lanes gauge takes
// the route's lanes again.  The fitted town is saved in look/
// (map_window_route_fit.png).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Application.h"
#include "app/map/MapWindow.h"
#include "app/route/RouteManager.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/geometry/MapUnits.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/testing/DemoTownFrame.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/LanesGauge.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/core/SkinMetrics.h"

namespace screens {
namespace {

// A route manager whose route is just its bounds, with a pending point and
// lanes as the test sets them.
class RouteHooksRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    std::int32_t getRouteBounds(os::Rect& out) override {
        if (!route) return 0;
        out = bounds;
        return 1;
    }
    bool getPendingPoint(app::RoutePlanPoint& out) override {
        if (!pendingSet) return false;
        out = app::RoutePlanPoint(pending);
        return true;
    }
    void getLanes(app::RouteLanes& out) override { out = lanes; }

    bool route = false;
    os::Rect bounds;
    bool pendingSet = false;
    os::Point pending{0, 0};
    app::RouteLanes lanes;
};

class RouteHooksApplication final : public app::testing::QuietApplication {
public:
    RouteHooksApplication() {
        auto made = std::make_unique<RouteHooksRoutes>();
        routes = made.get();
        routeManager_ = std::move(made);
    }
    void onExit() override {}
    void dropRouteManager() {
        routeManager_.reset();
        routes = nullptr;
    }
    RouteHooksRoutes* routes = nullptr;
};

// The square of that half-size in metres around the point.
os::Rect routeHooksSquare(os::Point centre, float metres) {
    os::Rect square;
    square.setAround(centre, metres);
    return square;
}

os::Point routeHooksShifted(os::Point from, float eastMetres, float northMetres) {
    return os::Point{from.x + os::geo::metresToUnits(eastMetres),
                     from.y + os::geo::metresToUnits(northMetres)};
}

class MapWindowRouteHooks : public testing::TownMapWindowTest {
protected:
    void install() override { MapControlFactory::install(&OnMapControlFactory::instance()); }
    void uninstall() override { MapControlFactory::install(nullptr); }
    void SetUp() override {
        TownMapWindowTest::SetUp();
        // With an application the map draws only on its window stack.
        app_.windowStack().push(window_.get());
    }
    void TearDown() override {
        app_.windowStack().clear();
        TownMapWindowTest::TearDown();
    }

    // The hooks as guidance reaches them: through the application.
    app::MapWindow& seam() { return *app_.mapWindow(); }
    void frame() {
        window_->paint(page_);
        window_->paint(page_);
    }
    os::Point onScreen(os::Point point) {
        os::Point at;
        window_->view().mapToScreenInt(point.x, point.y, at);
        return at;
    }
    // The part of the screen a fit must keep the route in, its right and
    // bottom edges included.
    os::Rect fitArea() const {
        os::Rect area =
            window_->freeMapRect().isEmpty() ? os::Rect(0, 0, kWidth, kHeight) : window_->freeMapRect();
        const std::int32_t margin = MapWindow::kRouteFitMargin * ui::skinLogPixel();
        area.inflate(-margin, -margin);
        return os::Rect(area.x0, area.y0, area.x1 + 1, area.y1 + 1);
    }
    os::Point townCentre() const {
        const map::demo::Node centre = town_->model().towns.at(0).centre;
        return os::Point{centre.x, centre.y};
    }

    RouteHooksApplication app_;
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(MapWindowRouteHooks, TheCardCloses) {
    ASSERT_EQ(app_.mapWindow(), window_.get());
    window_->showObjectAt(window_->view().center, 10.0f);
    ASSERT_FALSE(window_->cursorCard().hidden());
    seam().closeCursorCard();
    EXPECT_TRUE(window_->cursorCard().hidden());
    seam().closeCursorCard();  // nothing left to close
    EXPECT_TRUE(window_->cursorCard().hidden());
}

// The route's corners and the pending point end up inside the free part of
// the screen, clear of its edges, and fill a good part of it (a fit that
// just zooms out to the whole country would contain them too); a lone
// point is centred.  The last fit is saved for a look.
TEST_F(MapWindowRouteHooks, TheViewShowsTheRouteAndThePendingPoint) {
    const os::Point centre = townCentre();
    struct Case {
        const char* name;
        bool route;
        os::Rect bounds;
        bool pending;
        os::Point pendingPoint;
        // A screen rectangle covered by controls, if any.
        os::Rect covered;
    };
    const os::Rect none;
    const Case cases[] = {
        {"a route in the town", true, routeHooksSquare(centre, 400), false, {}, none},
        {"a route far east of the view",
         true,
         routeHooksSquare(routeHooksShifted(centre, 40000, 5000), 2000),
         false,
         {},
         none},
        {"a pending point alone", false, none, true, routeHooksShifted(centre, 0, 3000), none},
        {"a route straight north",
         true,
         os::Rect(centre.x, centre.y, centre.x, routeHooksShifted(centre, 0, 1500).y),
         false,
         {},
         none},
        {"a route beside a column of controls",
         true,
         routeHooksSquare(centre, 600),
         false,
         {},
         os::Rect(0, 0, kWidth / 3, kHeight)},
        {"a route and a pending point beside it", true,
         routeHooksSquare(routeHooksShifted(centre, 300, 0), 250), true, routeHooksShifted(centre, -900, 200),
         none},
    };
    settings::Settings& s = settings::Settings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.routes->route = c.route;
        app_.routes->bounds = c.bounds;
        app_.routes->pendingSet = c.pending;
        app_.routes->pending = c.pendingPoint;
        // Back on the town, following the vehicle, with the controls of
        // the route state in place.
        window_->view().setCenter(nullptr, centre);
        window_->setLevel(static_cast<std::int32_t>(render::testing::DemoTownFrame::kStreetLevel), false);
        s.KeepVisible.set(true);
        window_->refreshControls();
        if (!c.covered.isNull()) {
            os::Vector<os::Rect> covered;
            covered.pushBack(c.covered);
            window_->setCoveringRects(covered);
            window_->computeFreeMapRect();
        }

        std::vector<os::Point> wanted;
        if (c.route) {
            const os::Rect& b = c.bounds;
            wanted = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
        }
        if (c.pending) wanted.push_back(c.pendingPoint);
        const os::Rect area = fitArea();
        if (!c.covered.isNull()) {
            ASSERT_GE(area.x0, c.covered.x1);
        }
        bool shownBefore = true;
        for (const os::Point& p : wanted) shownBefore = shownBefore && area.contains(onScreen(p));

        seam().fitRoute();
        ASSERT_EQ(fitArea(), area) << "the controls moved during the fit";
        os::Rect spread;
        for (const os::Point& p : wanted) {
            const os::Point at = onScreen(p);
            EXPECT_TRUE(area.contains(at))
                << "(" << p.x << "," << p.y << ") at " << at.x << "," << at.y << " in " << area.x0 << ","
                << area.y0 << "," << area.x1 << "," << area.y1;
            spread.extendByPoint(at);
        }
        if (c.route) {
            EXPECT_TRUE(spread.width() * 4 > area.width() || spread.height() * 4 > area.height())
                << "the fit zoomed out further than it needs: " << spread.width() << "x" << spread.height();
        } else {
            const os::Point at = onScreen(c.pendingPoint);
            EXPECT_LE(std::abs(at.x - (area.x0 + area.x1) / 2), 2);
            EXPECT_LE(std::abs(at.y - (area.y0 + area.y1) / 2), 2);
        }
        if (!shownBefore) {
            EXPECT_FALSE(window_->view().center == centre) << "the view did not move";
        }
        EXPECT_FALSE(s.KeepVisible.get()) << "the view still follows the vehicle";
    }
    // Every frame at the level asked for.
    s.SmoothZoom.set(false);
    window_->refreshControls();
    seam().fitRoute();
    for (int i = 0;
         i < 10 && !(window_->framesDrawn() > 0 && window_->frameComplete() && !window_->mapDirty()); ++i)
        window_->paint(page_);
    graphics::testing::saveForLooking(page_, "map_window_route_fit");
}

// Without a route or a pending point, without a route manager at all, or
// before the window has a size, the view stays where it is and goes on
// following.
TEST_F(MapWindowRouteHooks, NothingToFitLeavesTheView) {
    settings::Settings& s = settings::Settings::instance();
    s.KeepVisible.set(true);
    {
        SCOPED_TRACE("a window without a size");
        app_.routes->route = true;
        app_.routes->bounds = routeHooksSquare(routeHooksShifted(townCentre(), 30000, 0), 1000);
        window_->setScreenSize(0, 0);
        const os::Point centre = window_->view().center;
        const std::uint32_t level = window_->view().level;
        seam().fitRoute();
        EXPECT_TRUE(window_->view().center == centre);
        EXPECT_EQ(window_->view().level, level);
        EXPECT_TRUE(s.KeepVisible.get());
        app_.routes->route = false;
        window_->setScreenSize(kWidth, kHeight);
    }
    frame();
    for (const bool withManager : {true, false}) {
        SCOPED_TRACE(withManager ? "no route" : "no route manager");
        if (!withManager) {
            // The controls hold on to the manager while they live.
            app_.windowStack().clear();
            window_.reset();
            app_.dropRouteManager();
            openWindow();
            app_.windowStack().push(window_.get());
            frame();
        }
        const os::Point centre = window_->view().center;
        const std::uint32_t level = window_->view().level;
        seam().fitRoute();
        EXPECT_TRUE(window_->view().center == centre);
        EXPECT_EQ(window_->view().level, level);
        EXPECT_TRUE(s.KeepVisible.get());
        seam().refreshLanes();
        auto& gauge = dynamic_cast<LanesGauge&>(*window_->controls()->control(MapControlKind::kLanesGauge));
        EXPECT_FALSE(gauge.hasLanes());
    }
}

// The gauge takes the route's present lanes and is drawn again, whether its
// pictures changed or not; lanes the route dropped leave it empty.
TEST_F(MapWindowRouteHooks, RefreshingTheLanesRedrawsTheGauge) {
    auto& gauge = dynamic_cast<LanesGauge&>(*window_->controls()->control(MapControlKind::kLanesGauge));
    app::RouteLanes lanes;
    lanes.laneCount = 3;
    lanes.lanes[0] = {app::LaneDescriptor::kLeft, 0};
    lanes.lanes[1] = {app::LaneDescriptor::kStraight, app::LaneDescriptor::kStraight};
    lanes.lanes[2] = {app::LaneDescriptor::kStraight | app::LaneDescriptor::kRight,
                      app::LaneDescriptor::kRight};
    struct Step {
        const char* name;
        std::uint8_t laneCount;
        std::uint32_t images;
    };
    for (const Step& step :
         {Step{"new lanes", 3, 3}, Step{"the same lanes", 3, 3}, Step{"lanes cleared", 0, 0}}) {
        SCOPED_TRACE(step.name);
        frame();
        ASSERT_FALSE(gauge.isDirty());
        lanes.laneCount = step.laneCount;
        app_.routes->lanes = lanes;
        seam().refreshLanes();
        EXPECT_EQ(gauge.laneImages().size(), step.images);
        EXPECT_TRUE(gauge.isDirty());
    }
}

}  // namespace
}  // namespace screens
