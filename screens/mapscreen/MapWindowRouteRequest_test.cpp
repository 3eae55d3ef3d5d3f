// The route buttons of the object details reach the map window with their
// point: 15 starts there (recalculating a route there is), 16 routes
// through it, 17 makes it the finish, and 18 without a planner that offers
// alternatives asks the route manager for one route and shows no screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "screens/dialogs/route/RouteAlternativesDlg.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/testing/TownMapWindow.h"

namespace screens {
namespace {

class RequestRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return routed; }
    void startCalculation(const app::RoutePlanPoint& p) override { calls.push_back("start " + at(p)); }
    void routeToPoint(const app::RoutePlanPoint& p) override { calls.push_back("through " + at(p)); }
    void appendPoint(const app::RoutePlanPoint& p) override { calls.push_back("finish " + at(p)); }
    static std::string at(const app::RoutePlanPoint& p) {
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }

    bool routed = false;
    std::vector<std::string> calls;
};

class RequestApplication final : public app::testing::QuietApplication {
public:
    RequestApplication() {
        auto made = std::make_unique<RequestRoutes>();
        routes = made.get();
        routeManager_ = std::move(made);
    }
    void onExit() override {}
    RequestRoutes* routes = nullptr;
};

class MapWindowRouteRequest : public testing::TownMapWindowTest {
protected:
    void SetUp() override {
        TownMapWindowTest::SetUp();
        app_.windowStack().push(window_.get());
    }
    void TearDown() override {
        app_.windowStack().clear();
        TownMapWindowTest::TearDown();
    }
    RequestApplication app_;
};

TEST_F(MapWindowRouteRequest, EachRouteButtonHandsItsPointToTheRouteManager) {
    struct Case {
        std::int32_t command;
        bool routed;
        bool acted;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {CursorCommand::kStartHere, true, true, {"start 1200,3400"}},
        {CursorCommand::kStartHere, false, true, {}},
        {CursorCommand::kRouteTo, false, true, {"through 1200,3400"}},
        {CursorCommand::kAddNext, true, true, {"finish 1200,3400"}},
        // No planner with alternatives: one route, no screen.
        {CursorCommand::kRouteThroughPlanner, false, true, {"start 1200,3400"}},
        {CursorCommand::kDetails, false, false, {}},
    };
    std::int32_t screens = 0;
    window_->setAlternativesRunner([&](RouteAlternativesDlg&) { ++screens; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        app_.routes->calls.clear();
        app_.routes->routed = c.routed;
        EXPECT_EQ(window_->handleRouteRequest(c.command, app::RoutePlanPoint(os::Point{1200, 3400})),
                  c.acted);
        EXPECT_EQ(app_.routes->calls, c.calls);
    }
    EXPECT_EQ(screens, 0);
}

}  // namespace
}  // namespace screens
