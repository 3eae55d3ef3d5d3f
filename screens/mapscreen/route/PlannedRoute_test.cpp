/*
 * Runs PlannedRoute against a RouteCalcModule on the planning fakes and checks what it hands on
 * and when. The fixture scripts the result of the calculation, pumps the application until the
 * module has settled, and reads from the taken list what RecordingTaker received in place of the
 * route manager. Calls follow the order a user causes: plan, settle, take, finish.
 */
#include "screens/mapscreen/route/PlannedRoute.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "guidance/planning/RouteCalcModule.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/testing/PlanningFakes.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using guidance::testing::planPoint;

// What reached the route manager.
struct Taken {
    std::int32_t length = 0;
    std::int32_t value = 0;
    // Empty when take got a null start, which stands for the current position.
    std::optional<std::int32_t> startX;
};

class RecordingTaker final : public PlannedRouteTaker {
public:
    RecordingTaker(std::vector<Taken>& taken, const std::optional<app::RoutePlanPoint>& pending)
        : taken_(taken), pending_(pending) {}
    bool pendingPoint(app::RoutePlanPoint& out) override {
        if (!pending_) return false;
        out = *pending_;
        return true;
    }
    void take(const guidance::CompositeRoute& route, const app::RouteOptions&, std::int32_t value,
              const app::RoutePlanPoint* start) override {
        Taken t;
        // The cast is there because the taker gets a const route; the length is copied out, so
        // nothing recorded refers to the route after the call.
        t.length = const_cast<guidance::CompositeRoute&>(route).length();
        t.value = value;
        if (start != nullptr) t.startX = start->x;
        taken_.push_back(t);
    }

private:
    std::vector<Taken>& taken_;
    // A reference, so a test can set the pending start after the fixture has built the taker.
    const std::optional<app::RoutePlanPoint>& pending_;
};

class PlannedRouteTest : public guidance::testing::PlanningTest {
protected:
    PlannedRouteTest() {
        settings::Settings::instance().RoutingVehicle.set(2);
        settings::Settings::instance().AvoidCountries.set(os::String());
        app.pump();
    }
    void settle() {
        // Waits for the module to leave its calculating state and for the calculator to have
        // nothing pending, so the checks that follow see the final variants.
        EXPECT_TRUE(app.pumpUntil([&] {
            return module.state() != guidance::RouteCalcModule::kCalculating &&
                   module.calculator().pendingCount() == 0;
        }));
    }
    // A calculation that finds the main route of 1000 m and two alternatives,
    // the second of them the fastest.
    void scriptAlternatives() {
        guidance::testing::BuildStep step;
        step.length = 1000;
        step.seconds = 500;
        step.alternatives = {{1200, 600, true}, {1300, 400, true}};
        atlas->routing.script(step);
    }

    // The order of these members matters: planned refers to module, and its taker to taken and
    // pending, so they are built before it and destroyed after it.
    guidance::RouteCalcModule module{app, service.get()};
    std::vector<Taken> taken;
    std::optional<app::RoutePlanPoint> pending;
    PlannedRoute planned{module, std::make_unique<RecordingTaker>(taken, pending)};
};

TEST_F(PlannedRouteTest, TheChosenVariantBecomesTheRouteAndNothingIsTakenBeforeTheChoice) {
    atlasOpener.mask = guidance::RouteCalcModule::kAlternativesCapability;
    ASSERT_TRUE(planned.offersVariants());
    scriptAlternatives();
    ASSERT_TRUE(planned.plan(planPoint(5000)));
    settle();
    ASSERT_EQ(module.state(), guidance::RouteCalcModule::kCalculated);
    ASSERT_EQ(module.calculator().variants().size(), 3u);
    EXPECT_TRUE(taken.empty()) << "the user has not chosen yet";
    // The module said so with its sound.
    EXPECT_EQ(app.sounds.routeCalculated.size(), 1u);

    // Fastest first: 400 s (1300 m), 500 s (1000 m), 600 s (1200 m); the
    // second one chosen, 120 s behind the fastest as the screens show times
    // (1.2 times the routes').
    ASSERT_TRUE(planned.take(1));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].length, 1000);
    EXPECT_EQ(taken[0].value, 120);
    // From the current position, which the route manager finds itself.
    EXPECT_FALSE(taken[0].startX.has_value());
    // Three variants have the indexes 0 to 2, so 3 is the first past the end; the refusal must not
    // reach the taker.
    EXPECT_FALSE(planned.take(3)) << "no fourth variant";
    EXPECT_EQ(taken.size(), 1u);

    planned.finish();
    EXPECT_EQ(module.state(), guidance::RouteCalcModule::kIdle);
    EXPECT_TRUE(module.calculator().variants().empty());
}

TEST_F(PlannedRouteTest, ThePendingStartIsTheRoutesStartAndAFailedCalculationLeavesNothingToTake) {
    atlasOpener.mask = guidance::RouteCalcModule::kAlternativesCapability;
    pending = planPoint(777);
    scriptAlternatives();
    ASSERT_TRUE(planned.plan(planPoint(5000)));
    settle();
    ASSERT_TRUE(planned.take(0));
    ASSERT_EQ(taken.size(), 1u);
    // Index 0 is the fastest variant, the 400 s alternative, and not the main route.
    EXPECT_EQ(taken[0].length, 1300);
    EXPECT_EQ(taken[0].startX, 777);
    planned.finish();

    // A second planning on the same object, with the pending start still set.
    taken.clear();
    scriptNoRoute();
    ASSERT_TRUE(planned.plan(planPoint(6000)));
    settle();
    EXPECT_EQ(module.state(), guidance::RouteCalcModule::kFailed);
    EXPECT_FALSE(planned.take(0));
    EXPECT_TRUE(taken.empty());
    planned.finish();
    EXPECT_EQ(module.state(), guidance::RouteCalcModule::kIdle);
}

TEST_F(PlannedRouteTest, AnAtlasWithoutAlternativesOffersNoChoice) {
    atlasOpener.mask = 0;
    EXPECT_FALSE(planned.offersVariants());
    atlasOpener.mask = guidance::RouteCalcModule::kAlternativesCapability;
    // The atlas has alternatives again, so the routing style alone takes the choice away.
    settings::Settings::instance().RoutingStyle.set(1);
    EXPECT_FALSE(planned.offersVariants());
    // The settings are one shared instance, so the value is put back for later tests.
    settings::Settings::instance().RoutingStyle.set(0);
}

}  // namespace
}  // namespace screens
