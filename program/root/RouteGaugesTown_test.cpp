// The maneuver and lanes gauges on a route computed for real: the demo town
// that the atlas tool writes, routed by the route calculation service with
// the engine installed, requested through the route manager from a pending
// start point and installed on the application thread.  The gauges read it
// through the application's route manager as the map window's do, in the
// default skin, and are saved in look/ as
// gauge_town_route_maneuver[_none|_cleared].png and
// gauge_town_route_lanes.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/route/LaneImages.h"
#include "app/route/RouteRecords.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/testing/Printers.h"
#include "base/text/Units.h"
#include "base/threads/MainThreadQueue.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/LaneInfo.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/testing/RegionAtlas.h"
#include "routing/testing/RoutingMapAtlas.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/controls/LanesGauge.h"
#include "screens/mapscreen/controls/ManeuverGauge.h"
#include "skin/testing/DefaultSkinLook.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace program {
namespace {

constexpr graphics::Color kRouteGaugeBlank = 0xFF304050u;

class RouteGaugeApplication final : public app::testing::QuietApplication {
public:
    // The status entries of the calculation and its "Route cannot be
    // built." messages, whose records are the receiver's.
    void handleCommand(std::int32_t id, std::intptr_t parameter) override {
        if (runStatusCommand(id, parameter)) return;
        if (id == guidance::RouteCalcService::kLegErrorMessage) {
            std::unique_ptr<os::ErrorMessageReport> report(
                reinterpret_cast<os::ErrorMessageReport*>(parameter));
            ++legErrors;
        }
    }
    guidance::RouteManager* installManager(std::unique_ptr<guidance::RouteManager> manager) {
        guidance::RouteManager* made = manager.get();
        routeManager_ = std::move(manager);
        return made;
    }
    void dropManager() { routeManager_.reset(); }

    int legErrors = 0;
};

// What the route's own turn list says of its first maneuver that a driver
// is shown: the first turn with a maneuver other than straight on.
struct RouteGaugeTurn {
    bool found = false;
    std::int32_t turnCode = 0;
    std::int32_t turnAngle = 0;
    bool labelled = false;
    std::int32_t distanceToEnd = 0;
    os::Point position{0, 0};
    std::int32_t element = -1;
};

RouteGaugeTurn routeGaugeFirstTurn(guidance::RouteBase& route) {
    RouteGaugeTurn turn;
    for (guidance::RouteIteratorHolder it = route.createTurnIterator(0); it.isValid(); it->next()) {
        const guidance::RoutePoint& p = it->currentConst();
        const guidance::Maneuver* maneuver = p.maneuver();
        if (maneuver == nullptr || maneuver->turnCode() == app::RouteManeuver::kStraightOn) continue;
        turn.found = true;
        turn.turnCode = maneuver->turnCode();
        turn.turnAngle = p.turnAngle();
        turn.labelled = maneuver->label().length() != 0;
        turn.distanceToEnd = p.distance;
        turn.position = os::Point{p.position.x, p.position.y};
        turn.element = p.elementId;
        return turn;
    }
    return turn;
}

class RouteGaugesOnTown : public skin::testing::DefaultSkinLook {
protected:
    RouteGaugesOnTown() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    void SetUp() override {
        app::testing::freshSettings();
        DefaultSkinLook::SetUp();
        application_ = std::make_unique<RouteGaugeApplication>();
        // Posted messages reach the application only through a started host.
        application_->host().start();
        model_ = map::demo::generateTown(1);
        const map::demo::RoadGraph roads = map::demo::buildRoadGraph(model_);
        auto atlas = std::make_unique<routing::testing::RoutingMapAtlas>(
            map::demo::writeTownRoutingMap(model_, roads, 0, true));
        service_ = std::make_unique<guidance::RouteCalcService>(routeEngine_, std::move(atlas), nullptr);
        manager_ = application_->installManager(
            std::make_unique<guidance::RouteManager>(*application_, service_.get(), nullptr,
                                                     os::Path(u"\\DataRoute.bin")));
    }
    void TearDown() override {
        application_->dropManager();
        service_.reset();
        pump();
        application_->host().stop();
        application_.reset();
        DefaultSkinLook::TearDown();
        app::testing::dropSettings();
    }

    void pump() { app::testing::pumpAll(application_->host().pump()); }
    // Waits until the worker handed the request back, then installs it on
    // this thread, the application's.
    ::testing::AssertionResult finish() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (manager_->completions().pendingCount() < 1) {
            if (std::chrono::steady_clock::now() > until)
                return ::testing::AssertionFailure() << "the worker handed back no request";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The item is queued before its message is posted: pump until it ran.
        while (manager_->completions().pendingCount() > 0) {
            if (std::chrono::steady_clock::now() > until)
                return ::testing::AssertionFailure() << "the handed-back request never ran";
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ::testing::AssertionSuccess();
    }

    // The pixels of the widget painted at (4, 4) on a blank page, row by
    // row; the page is saved for a look.
    std::vector<std::uint32_t> page(ui::Widget& widget, const char* look) {
        graphics::Painter out(graphics::Argb32, widget.width() + 8, widget.height() + 8);
        out.fillRect({0, 0, out.width(), out.height()}, kRouteGaugeBlank);
        graphics::PainterCanvas canvas(&out);
        widget.setPosition(os::Point{4, 4});
        widget.paint(canvas);
        graphics::testing::saveForLooking(out, look);
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < out.height(); ++y)
            for (std::int32_t x = 0; x < out.width(); ++x) pixels.push_back(*out.target->pixel32(x, y));
        return pixels;
    }

    // Two road nodes of the town far apart: the first road's first node
    // and the road node farthest from it.
    void farApart(os::Point& from, os::Point& to) const {
        const map::demo::Node& a = model_.nodes[model_.roads.front().nodes.front()];
        from = os::Point{a.x, a.y};
        to = from;
        std::int64_t best = -1;
        for (const map::demo::Road& road : model_.roads) {
            for (const std::uint32_t n : road.nodes) {
                const map::demo::Node& b = model_.nodes[n];
                const std::int64_t d = std::abs(std::int64_t{b.x} - a.x) + std::abs(std::int64_t{b.y} - a.y);
                if (d > best) {
                    best = d;
                    to = os::Point{b.x, b.y};
                }
            }
        }
    }

    routing::testing::EngineRoutingInstalled engine_;
    routing::multimap::AtlasRouteEngine routeEngine_;
    map::demo::Model model_;
    std::unique_ptr<RouteGaugeApplication> application_;
    std::unique_ptr<guidance::RouteCalcService> service_;
    guidance::RouteManager* manager_ = nullptr;
};

TEST_F(RouteGaugesOnTown, TheGaugesShowTheComputedRoutesFirstManeuverAndItsLanesUntilTheRouteIsCleared) {
    // Before any route the gauge shows its box alone.
    screens::ManeuverGauge maneuver(nullptr, nullptr);
    maneuver.setSize(ui::Size{0, 0});
    ASSERT_GT(maneuver.width(), 0);
    const std::vector<std::uint32_t> empty = page(maneuver, "gauge_town_route_maneuver_none");
    EXPECT_FALSE(maneuver.changed());

    os::Point from;
    os::Point to;
    farApart(from, to);
    // No position: the route starts at the point picked on the map.
    manager_->setPendingPoint(app::RoutePlanPoint(from), 0);
    manager_->startCalculation(app::RoutePlanPoint(to));
    ASSERT_TRUE(finish());
    ASSERT_TRUE(manager_->hasRoute());
    EXPECT_EQ(application_->legErrors, 0);
    ASSERT_EQ(application_->routeManager(), manager_);

    // The reference: the route's own turn list and length.
    guidance::CompositeRoute& route = *manager_->holder().route;
    const std::int32_t length = route.length();
    ASSERT_GT(length, 500);
    const RouteGaugeTurn turn = routeGaugeFirstTurn(route);
    ASSERT_TRUE(turn.found) << "a route across the town turns";
    ASSERT_LT(turn.distanceToEnd, length);
    ASSERT_GE(turn.element, 0);

    EXPECT_TRUE(maneuver.changed()) << "a route came";
    const std::vector<std::uint32_t> shown = page(maneuver, "gauge_town_route_maneuver");
    EXPECT_NE(shown, empty);

    // The town's turns name no skin picture: the gauge draws the turn from
    // its own code and angle.
    ASSERT_FALSE(turn.labelled);
    const graphics::ImageSpec& picture = maneuver.drawnFirstPicture();
    // Kind 5: drawn, not a skin image.
    ASSERT_EQ(picture.kind, 5) << "a picture drawn from the turn";
    EXPECT_EQ(picture.guidance.pictureType, turn.turnCode);
    EXPECT_EQ(picture.guidance.turnAngle, turn.turnAngle);
    // At the route's start the turn lies the route's length less its own
    // distance to the end ahead, shown to the nearest 20 m.
    const std::int32_t ahead = length - turn.distanceToEnd;
    const std::int32_t rounded = 20 * ((ahead + 10) / 20);
    os::String value;
    os::String unit;
    os::Units::distanceParts(value, unit, static_cast<float>(rounded), os::SettingsUnitPreferences());
    EXPECT_EQ(os::testing::toUtf8(maneuver.firstValue()), os::testing::toUtf8(value)) << ahead << " m ahead";
    EXPECT_EQ(os::testing::toUtf8(maneuver.firstUnit()), os::testing::toUtf8(unit));
    EXPECT_FALSE(maneuver.changed()) << "nothing new since the paint";

    // The demo atlas carries no lane data and the atlas answers no lane
    // query, so the lanes of the turn's junction are given here: a lane into
    // the road the route takes (keyed by the turn's element, at the turn's
    // angle), one into that road and straight on, and one straight on (a
    // key no element of the town has); the manager hands them on as
    // getLanes, from the route's start towards the turn.
    constexpr std::uint32_t kStraightRoad = 0xFFFFFF00u;
    const auto routeRoad = static_cast<std::uint32_t>(turn.element);
    guidance::LaneInfo& lanes = manager_->laneInfo();
    const bool turnsLeft = turn.turnAngle < 0;
    const float angle = static_cast<float>(turn.turnAngle);
    ASSERT_TRUE(lanes.addLaneRoad(turnsLeft ? 0 : 2, routeRoad, angle));
    ASSERT_TRUE(lanes.addLaneRoad(1, routeRoad, angle));
    ASSERT_TRUE(lanes.addLaneRoad(1, kStraightRoad, 0));
    ASSERT_TRUE(lanes.addLaneRoad(turnsLeft ? 2 : 0, kStraightRoad, 0));
    lanes.laneCount = 3;
    lanes.markRouteRoad(routeRoad);
    lanes.compute(false);
    os::Vector<guidance::LanePathPoint> approach;
    approach.pushBack({from.x, from.y, static_cast<float>(ahead)});
    approach.pushBack({turn.position.x, turn.position.y, 0});
    ASSERT_TRUE(lanes.setPath(approach));

    app::RouteLanes record;
    application_->routeManager()->getLanes(record);
    ASSERT_EQ(record.laneCount, 3);
    EXPECT_FLOAT_EQ(record.totalDistance, static_cast<float>(ahead));
    screens::LanesGauge laneGauge(nullptr);
    laneGauge.setSize(ui::Size{320, 0});
    laneGauge.setLanes(record);
    ASSERT_TRUE(laneGauge.hasLanes());
    ASSERT_EQ(laneGauge.laneImages().size(), 3u);
    // The lanes into the route's road are the route's; the straight one is
    // not.  Every picture is one the skin has.
    const std::uint32_t straightLane = turnsLeft ? 2 : 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(screens::gaugeImageSize(laneGauge.laneImages()[i]).width, 0);
        EXPECT_EQ(laneGauge.highlightImages()[i].kind != 0, i != straightLane);
        if (i != straightLane) {
            EXPECT_GT(screens::gaugeImageSize(laneGauge.highlightImages()[i]).width, 0);
        }
    }
    const std::vector<std::uint32_t> lanePage = page(laneGauge, "gauge_town_route_lanes");
    EXPECT_NE(std::count(lanePage.begin(), lanePage.end(), kRouteGaugeBlank),
              static_cast<std::ptrdiff_t>(lanePage.size()));

    // Once the route is cleared the maneuver gauge draws its box alone, as
    // before the route, and the manager hands over no lanes.
    manager_->clearRoute();
    pump();
    EXPECT_FALSE(manager_->hasRoute());
    EXPECT_TRUE(maneuver.changed()) << "the route went";
    EXPECT_EQ(page(maneuver, "gauge_town_route_maneuver_cleared"), empty);
    EXPECT_EQ(maneuver.drawnFirstPicture().kind, 0);
    EXPECT_EQ(os::testing::toUtf8(maneuver.firstValue()), "");
    application_->routeManager()->getLanes(record);
    EXPECT_EQ(record.laneCount, 0);
    laneGauge.setLanes(record);
    EXPECT_FALSE(laneGauge.hasLanes());
}

}  // namespace
}  // namespace program
