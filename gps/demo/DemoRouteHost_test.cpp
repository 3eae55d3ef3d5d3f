/*
 * Runs the demo's route host against a guidance::RouteManager and an application whose GPS
 * controller is a recording fake. The fixture starts with a host that has no route manager;
 * installManager gives the application one and points the host at it, and followThreePoints then
 * puts a route into it. Calls through the host are checked by their effect on the manager, by the
 * text the fake controller wrote down, or by a counter that work items raise. Posted work waits
 * until the application's queue is pumped.
 */
#include "gps/demo/DemoRouteHost.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteDescription.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "base/system/Functor.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/RoutePoint.h"

namespace gps {
namespace {

// About 111 m of latitude.
constexpr std::int32_t kRhUnitsPer111m = 5965;

// Answers no to every question and records each request with its kind, so a test can compare both
// the order and the kind of the calls.
class RhGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return false; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t kind) override { calls.push_back("resume " + std::to_string(kind)); }
    void switchOnOrHold(std::int32_t kind) override { calls.push_back("hold " + std::to_string(kind)); }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    std::vector<std::string> calls;
};

class RhApplication final : public app::testing::QuietApplication {
public:
    RhApplication() {
        auto owned = std::make_unique<RhGps>();
        // The address is taken before the move, because owned is null afterwards. The pointer is
        // good for as long as the application keeps this controller.
        gps = owned.get();
        setGpsController(std::move(owned));
    }
    // Replacing the manager destroys the previous one, so a host that still points at it must be
    // given null first.
    void setRoutes(std::unique_ptr<app::RouteManagerSeam> routes) { routeManager_ = std::move(routes); }
    RhGps* gps = nullptr;
};

// Refers to the caller's counter, which must therefore outlive the item.
class RhCounted final : public os::Functor {
public:
    explicit RhCounted(int& runs) : runs_(runs) {}
    void invoke(std::int32_t, std::intptr_t) override { ++runs_; }

private:
    int& runs_;
};

class DemoRouteHostTest : public ::testing::Test {
protected:
    DemoRouteHostTest() {
        application.host().start();
        app::testing::freshSettings();
    }
    ~DemoRouteHostTest() override {
        // The host holds a plain pointer, so it lets go before the next line destroys the manager.
        // The pump comes after both, while the settings and the counter still exist for the work
        // it runs.
        host.setRouteManager(nullptr);
        application.setRoutes(nullptr);
        app::testing::pumpAll(application.host().pump());
        app::testing::dropSettings();
        application.host().stop();
    }
    guidance::RouteManager& installManager() {
        auto owned = std::make_unique<guidance::RouteManager>(application, nullptr, nullptr,
                                                              os::Path(u"\\DataRoute.bin"));
        guidance::RouteManager& manager = *owned;
        application.setRoutes(std::move(owned));
        // As the program hands its route manager to the host.
        host.setRouteManager(&manager);
        return manager;
    }
    // A route through three points north of the origin, installed as it
    // stands.
    static void followThreePoints(guidance::RouteManager& manager) {
        app::RouteDescription description;
        // The points lie at y = 0, 59650 and 119300, about 1.1 km apart; the last equals 20 *
        // kRhUnitsPer111m.
        for (std::int32_t i = 0; i < 3; ++i)
            description.points.pushBack(app::RoutePlanPoint(os::Point{0, i * 10 * kRhUnitsPer111m}));
        description.followPoints = true;
        manager.setRouteFromDescription(description);
    }

    // Members are destroyed in reverse order: the host goes before the application it refers to,
    // and the device root goes last.
    os::testing::TempDeviceRoot root;
    RhApplication application;
    ApplicationDemoRouteHost host{application};
    // Runs of the continuations, which may come after the test's body.
    int runs = 0;
};

TEST_F(DemoRouteHostTest, WithoutARouteManagerOrARouteThereIsNothingToDriveButTheContinuationRuns) {
    // Starts with one point, so that an empty list afterwards shows that routePoints cleared it.
    std::vector<DemoRoutePoint> points{DemoRoutePoint()};
    EXPECT_FALSE(host.routePoints(points));
    EXPECT_TRUE(points.empty());
    EXPECT_FALSE(host.hasPendingPoint());
    host.restoreRoute(std::make_unique<RhCounted>(runs));
    EXPECT_EQ(runs, 1);

    installManager();
    EXPECT_FALSE(host.routePoints(points));
    // A manager with nothing kept also runs the continuation within the call, without a pump.
    host.restoreRoute(std::make_unique<RhCounted>(runs));
    EXPECT_EQ(runs, 2);
}

TEST_F(DemoRouteHostTest, TheActiveRoutesPointsComeWithTheTargetsAsSlowPoints) {
    guidance::RouteManager& manager = installManager();
    followThreePoints(manager);
    ASSERT_TRUE(manager.hasRoute());
    std::vector<DemoRoutePoint> points;
    ASSERT_TRUE(host.routePoints(points));
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front().position, (os::Point{0, 0}));
    EXPECT_EQ(points.back().position, (os::Point{0, 20 * kRhUnitsPer111m}));
    // The destination is a target of the plan: the demo slows for it.
    EXPECT_NE(points.back().bits & (1u << 21), 0u);
    // With the check above, this ties the demo's bit to the route's flag: 2 << 20 is 1 << 21.
    EXPECT_EQ(points.back().bits & (1u << 21), guidance::RoutePoint::kPlanTarget << 20);
}

TEST_F(DemoRouteHostTest, ThePendingPointAndTheKeptRouteGoThroughTheRouteManager) {
    guidance::RouteManager& manager = installManager();
    followThreePoints(manager);
    // The route's start became the pending point.
    EXPECT_TRUE(host.hasPendingPoint());
    // Cleared first, so that the pending point found below can only come from setPendingPoint.
    manager.clearPendingPoint();
    EXPECT_FALSE(host.hasPendingPoint());
    DemoRoutePoint first;
    first.position = {0, 0};
    host.setPendingPoint(first);
    app::RoutePlanPoint pending;
    ASSERT_TRUE(manager.getPendingPoint(pending));
    EXPECT_EQ(pending.position(), (os::Point{0, 0}));

    host.keepRoute();
    EXPECT_TRUE(manager.holder().stateSaved);
    // Clearing has to follow keeping: it empties the manager's targets, and the restore below
    // brings them back from the saved state.
    host.clearRoute();
    EXPECT_FALSE(manager.hasRoute());
    EXPECT_EQ(manager.getTargetCount(), 0u);
    // The kept targets come back and are calculated anew; the manager has
    // the continuation now.
    host.restoreRoute(std::make_unique<RhCounted>(runs));
    EXPECT_FALSE(manager.holder().stateSaved);
    EXPECT_GT(manager.getTargetCount(), 0u);
}

TEST_F(DemoRouteHostTest,
       TheDemoRequestIsEndedAndResumedAtTheGpsControllerAndWorkRunsOnTheApplicationThread) {
    ASSERT_NE(application.gps, nullptr);
    host.endDemoRequest();
    host.resumeDemoRequest();
    EXPECT_EQ(application.gps->calls, (std::vector<std::string>{"hold 1", "resume 1"}));
    host.post(std::make_unique<RhCounted>(runs));
    // Posting only queues the item, even from this thread; the pump runs it.
    EXPECT_EQ(runs, 0);
    app::testing::pumpAll(application.host().pump());
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace gps
