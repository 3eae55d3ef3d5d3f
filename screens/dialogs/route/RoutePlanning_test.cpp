// The route calculation module as the route screen reads it: its state and
// limit, the variants fastest first with their lengths and shown times (a
// lone variant's too, which the module never ranks), the plan's points, the
// explicit start, and the screen slot the route-calculated sound names.
#include "screens/dialogs/route/RoutePlanning.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/route/RouteRecords.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/testing/PlanningFakes.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using guidance::testing::planPoint;

class RouteCalcModulePlanningTest : public guidance::testing::PlanningTest {
protected:
    RouteCalcModulePlanningTest() {
        // Settled before the plan: a change would calculate it once more.
        settings::Settings::instance().RoutingVehicle.set(2);
        settings::Settings::instance().AvoidCountries.set(os::String());
        atlasOpener.mask = guidance::RouteCalcModule::kAlternativesCapability;
        app.pump();
    }
    void settle() {
        EXPECT_TRUE(app.pumpUntil([&] {
            return module.state() != guidance::RouteCalcModule::kCalculating &&
                   module.calculator().pendingCount() == 0;
        }));
    }

    guidance::RouteCalcModule module{app, service.get()};
    RouteCalcModulePlanning planning{module};
};

TEST_F(RouteCalcModulePlanningTest, ItReadsTheVariantsFastestFirstWithTheirShownTimes) {
    EXPECT_EQ(planning.planningState(), RoutePlanning::kIdle);
    EXPECT_EQ(planning.alternativeLimit(), 3);
    guidance::testing::BuildStep step;
    step.length = 1000;
    step.seconds = 500;
    step.alternatives = {{1200, 600, true}, {1300, 400, true}};
    atlas->routing.script(step);
    module.setStartPoint(planPoint(700));
    module.routeTo(planPoint(5000));
    EXPECT_EQ(planning.planningState(), RoutePlanning::kCalculating);
    settle();
    ASSERT_EQ(planning.planningState(), RoutePlanning::kReady);
    ASSERT_EQ(planning.alternativeCount(), 3u);
    // Times shown 1.2 times the routes'.
    const std::int32_t lengths[] = {1300, 1000, 1200};
    const std::int32_t seconds[] = {480, 600, 720};
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(planning.alternativeRoute(i), nullptr);
        EXPECT_EQ(planning.alternativeLength(i), lengths[i]);
        EXPECT_EQ(planning.alternativeSeconds(i), seconds[i]);
    }
    EXPECT_EQ(planning.alternativeRoute(3), nullptr);
    EXPECT_EQ(planning.alternativeLength(3), 0);
    EXPECT_EQ(planning.alternativeSeconds(3), -1);

    std::vector<os::Point> points;
    planning.planPoints(points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 700);
    EXPECT_EQ(points[1].x, 5000);
    app::RoutePlanPoint start;
    ASSERT_TRUE(planning.pendingStart(start));
    EXPECT_EQ(start.x, 700);

    int screen = 0;
    planning.setScreen(&screen);
    EXPECT_EQ(module.screen(), &screen);
    planning.setScreen(nullptr);
    EXPECT_EQ(module.screen(), nullptr);

    // Without alternatives on the atlas: one route at most.
    atlasOpener.mask = 0;
    EXPECT_EQ(planning.alternativeLimit(), 1);
}

TEST_F(RouteCalcModulePlanningTest, ALoneVariantHasItsShownTimeAndTheStartFromThePositionIsNoPendingStart) {
    scriptRoute(900, 300);
    module.routeTo(planPoint(5000));
    settle();
    ASSERT_EQ(planning.alternativeCount(), 1u);
    EXPECT_EQ(planning.alternativeLength(0), 900);
    EXPECT_EQ(planning.alternativeSeconds(0), 360);
    app::RoutePlanPoint start;
    EXPECT_FALSE(planning.pendingStart(start));
}

}  // namespace
}  // namespace screens
