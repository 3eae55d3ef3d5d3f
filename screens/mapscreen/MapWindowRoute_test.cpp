// What route guidance asks of the map window over the demo town: the cursor
// card closes, the route overview shows the whole route north up inside the
// part of the screen the controls leave free with room for its markers, and
// the lanes gauge takes the route's lanes again.  The fitted town is saved
// in look/ (map_window_route_fit.png).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"
#include "app/route/RouteRecords.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/geometry/MapUnits.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "render/testing/DemoTownFrame.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/LanesGauge.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "screens/testing/RouteLineFakes.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"

namespace screens {
namespace {

// A route manager with lanes as the test sets them; the route the overview
// shows is the test's active route.
class RouteHooksRoutes final : public app::testing::QuietRouteManager {
public:
    void getLanes(app::RouteLanes& out) override { out = lanes; }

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
        // In place of the window's own, which reads the manager's route.
        ActiveRoute::install(&route_);
    }
    void TearDown() override {
        if (&ActiveRoute::current() == &route_) ActiveRoute::install(nullptr);
        app_.windowStack().clear();
        TownMapWindowTest::TearDown();
    }
    // A route from corner to corner of the rectangle, its one target the far
    // corner.
    void setRoute(const os::Rect& box) {
        route_.plan.clear();
        route_.hasRoute = false;
        auto leg = std::make_unique<testing::RunLeg>();
        leg->ahead({{box.x0, box.y0, 0}, {box.x1, box.y0, 0}, {box.x1, box.y1, 0}, {box.x0, box.y1, 0}});
        route_.addLeg(std::move(leg), os::Point{box.x1, box.y1});
    }

    // The hooks as guidance reaches them: through the application.
    app::MapWindowSeam& seam() { return *app_.mapWindow(); }
    void frame() {
        window_->paint(page_);
        window_->paint(page_);
    }
    os::Point onScreen(os::Point point) {
        os::Point at;
        window_->view().mapToScreenInt(point.x, point.y, at);
        return at;
    }
    // The part of the screen the controls leave free, its right and bottom
    // edges included.
    os::Rect freeArea() const {
        const os::Rect area =
            window_->freeMapRect().isEmpty() ? os::Rect(0, 0, kWidth, kHeight) : window_->freeMapRect();
        return os::Rect(area.x0, area.y0, area.x1 + 1, area.y1 + 1);
    }
    os::Point townCentre() const {
        const map::demo::Node centre = town_->model().towns.at(0).centre;
        return os::Point{centre.x, centre.y};
    }

    RouteHooksApplication app_;
    testing::FakeActiveRoute route_;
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

// The route's corners end up inside the free part of the screen below a
// marker's height from its top and a marker's width left of its right edge,
// north up, and fill a good part of it (a fit that just zooms out to the
// whole country would contain them too); the view no longer follows.  A
// pending point beside the route only makes room: the overview fits the
// route.  The last fit is saved for a look.
TEST_F(MapWindowRouteHooks, TheOverviewShowsTheWholeRouteNorthUpWithRoomForItsMarkers) {
    const os::Point centre = townCentre();
    graphics::ImageCache* images = ui::Toolkit::imageCache();
    ASSERT_NE(images, nullptr);
    const os::Point marker = images->imageSize(graphics::img::kRpGreen);
    ASSERT_GT(marker.x, 0);
    ASSERT_GT(marker.y, 0);
    struct Case {
        const char* name;
        os::Rect route;
        bool pending;
        os::Point pendingPoint;
        // A screen rectangle covered by controls, if any.
        os::Rect covered;
    };
    const os::Rect none;
    const Case cases[] = {
        {"a route in the town", routeHooksSquare(centre, 400), false, {}, none},
        {"a route far east of the view",
         routeHooksSquare(routeHooksShifted(centre, 40000, 5000), 2000),
         false,
         {},
         none},
        {"a route beside a column of controls",
         routeHooksSquare(centre, 600),
         false,
         {},
         os::Rect(0, 0, kWidth / 3, kHeight)},
        {"a route and a pending point beside it", routeHooksSquare(routeHooksShifted(centre, 300, 0), 250),
         true, routeHooksShifted(centre, -900, 200), none},
    };
    settings::Settings& s = settings::Settings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRoute(c.route);
        route_.pendingSet = c.pending;
        route_.pending = c.pendingPoint;
        // Back on the town, turned, following the vehicle, with the
        // controls of the route state in place.
        window_->view().setCenter(nullptr, centre);
        window_->setLevel(static_cast<std::int32_t>(render::testing::DemoTownFrame::kStreetLevel), false);
        window_->view().setRotation(30);
        s.KeepVisible.set(true);
        window_->refreshControls();
        if (!c.covered.isNull()) {
            os::Vector<os::Rect> covered;
            covered.pushBack(c.covered);
            window_->setCoveringRects(covered);
            window_->computeFreeMapRect();
        }
        const os::Rect area = freeArea();
        if (!c.covered.isNull()) {
            ASSERT_GE(area.x0, c.covered.x1);
        }
        const os::Rect room(area.x0, area.y0 + marker.y - 1, area.x1 - marker.x + 1, area.y1);
        const os::Rect& b = c.route;
        const std::vector<os::Point> corners = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
        bool shownBefore = true;
        for (const os::Point& p : corners) shownBefore = shownBefore && room.contains(onScreen(p));

        seam().fitRoute();
        ASSERT_EQ(freeArea(), area) << "the controls moved during the fit";
        EXPECT_EQ(window_->view().rotation, 0);
        os::Rect spread;
        for (const os::Point& p : corners) {
            const os::Point at = onScreen(p);
            EXPECT_TRUE(room.contains(at))
                << "(" << p.x << "," << p.y << ") at " << at.x << "," << at.y << " in " << room.x0 << ","
                << room.y0 << "," << room.x1 << "," << room.y1;
            spread.extendByPoint(at);
        }
        EXPECT_TRUE(spread.width() * 4 > room.width() || spread.height() * 4 > room.height())
            << "the fit zoomed out further than it needs: " << spread.width() << "x" << spread.height();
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

// Before the window has a size nothing changes.  Without a route (a pending
// point alone has no route to show), or without a route manager at all,
// the view stays where it is, north up and free of the vehicle.
TEST_F(MapWindowRouteHooks, NothingToFitLeavesTheView) {
    settings::Settings& s = settings::Settings::instance();
    s.KeepVisible.set(true);
    {
        SCOPED_TRACE("a window without a size");
        setRoute(routeHooksSquare(routeHooksShifted(townCentre(), 30000, 0), 1000));
        window_->view().setRotation(30);
        window_->setScreenSize(0, 0);
        const os::Point centre = window_->view().center;
        const std::uint32_t level = window_->view().level;
        seam().fitRoute();
        EXPECT_TRUE(window_->view().center == centre);
        EXPECT_EQ(window_->view().level, level);
        EXPECT_EQ(window_->view().rotation, 30);
        EXPECT_TRUE(s.KeepVisible.get());
        route_.hasRoute = false;
        window_->setScreenSize(kWidth, kHeight);
    }
    frame();
    enum class Without { kRoute, kRouteWithPendingPoint, kRouteManager };
    for (const Without without : {Without::kRoute, Without::kRouteWithPendingPoint, Without::kRouteManager}) {
        SCOPED_TRACE(without == Without::kRoute                   ? "no route"
                     : without == Without::kRouteWithPendingPoint ? "a pending point alone"
                                                                  : "no route manager");
        route_.pendingSet = without == Without::kRouteWithPendingPoint;
        route_.pending = routeHooksShifted(townCentre(), 0, 3000);
        if (without == Without::kRouteManager) {
            // The controls hold on to the manager while they live; the new
            // window reads the application's route again.
            app_.windowStack().clear();
            window_.reset();
            app_.dropRouteManager();
            openWindow();
            app_.windowStack().push(window_.get());
            ASSERT_NE(&ActiveRoute::current(), &route_);
            frame();
        }
        s.KeepVisible.set(true);
        window_->view().setRotation(30);
        const os::Point centre = window_->view().center;
        const std::uint32_t level = window_->view().level;
        seam().fitRoute();
        EXPECT_TRUE(window_->view().center == centre);
        EXPECT_EQ(window_->view().level, level);
        EXPECT_EQ(window_->view().rotation, 0);
        EXPECT_FALSE(s.KeepVisible.get());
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
