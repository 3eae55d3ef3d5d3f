// "Go!" on the map window's cursor card over the demo town: the route
// manager is asked for a route to the card's route point, named and moved
// onto the nearest road, and the card closes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/system/Geo.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/cursor/CursorServices.h"
#include "screens/testing/TownMapWindow.h"

namespace screens {
namespace {

class GoRoutes final : public app::testing::QuietRouteManager {
public:
    void routeToPoint(const app::RoutePlanPoint& point) override { targets.push_back(point); }
    std::vector<app::RoutePlanPoint> targets;
};

class GoApplication final : public app::testing::QuietApplication {
public:
    GoApplication() {
        auto made = std::make_unique<GoRoutes>();
        routes = made.get();
        routeManager_ = std::move(made);
    }
    void onExit() override {}
    GoRoutes* routes = nullptr;
};

// The town's test maps answer no road queries: the road is the test's.
class OneRoad final : public CursorMapAccess {
public:
    bool outline(const ObjectCard&, std::vector<os::Point>&, std::vector<std::uint32_t>&) override {
        return false;
    }
    bool snapToRoad(const os::Point& point, std::int32_t, os::Point& out, std::int32_t& flags) override {
        out = os::Point{point.x, roadY};
        flags = 3;
        return true;
    }
    os::String mapFileName() override { return os::String(); }
    std::int32_t roadY = 0;
};

class MapWindowGo : public testing::TownMapWindowTest {
protected:
    void install() override { CursorMapAccess::install(&road_); }
    void uninstall() override { CursorMapAccess::install(nullptr); }
    void SetUp() override {
        TownMapWindowTest::SetUp();
        app_.windowStack().push(window_.get());
    }
    void TearDown() override {
        app_.windowStack().clear();
        TownMapWindowTest::TearDown();
    }
    GoApplication app_;
    OneRoad road_;
};

TEST_F(MapWindowGo, GoRoutesToTheCardsNamedPointOnTheRoad) {
    // A little off the town's middle, where its streets cross.
    os::Point tapped = window_->view().center;
    tapped.x += os::geo::metresToUnits(7.0f);
    tapped.y += os::geo::metresToUnits(6.0f);
    road_.roadY = tapped.y - 40;
    window_->showObjectAt(tapped, 10.0f);
    ASSERT_TRUE(window_->onCursorCommand(CursorCommand::kRouteTo));
    ASSERT_EQ(app_.routes->targets.size(), 1u);
    const app::RoutePlanPoint& target = app_.routes->targets[0];
    EXPECT_FALSE(target.name.isEmpty());
    EXPECT_EQ(target.position(), (os::Point{tapped.x, tapped.y - 40})) << "moved onto the road";
    EXPECT_EQ(target.flags, 3);
    EXPECT_TRUE(window_->cursorCard().hidden());

    // A picked card names the target by its address.
    ObjectCard picked;
    picked.typeCode = 0x2e00;
    picked.name = os::String(u"Corner Shop");
    picked.position = tapped;
    window_->cursorCard().set(tapped, window_->view(), &picked);
    window_->cursorCard().setHidden(false);
    ASSERT_TRUE(window_->onCursorCommand(CursorCommand::kRouteTo));
    ASSERT_EQ(app_.routes->targets.size(), 2u);
    EXPECT_EQ(app_.routes->targets[1].name, os::String(u"Corner Shop"));
}

}  // namespace
}  // namespace screens
