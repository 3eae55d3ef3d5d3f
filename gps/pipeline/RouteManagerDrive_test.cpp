// The route manager following the simulated drive along a route laid over
// that same drive: every point is passed in order, nothing is taken for
// leaving the route, and the stop at the end is the arrival.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/host/ApplicationHost.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/SoundFakes.h"
#include "base/collections/Vector.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "gps/testing/TrajectorySimulator.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/PointRoute.h"
#include "settings/Settings.h"

namespace gps {
namespace {

// What was queued: the route sounds by their value, the maneuvers by their
// kind; every phrase lasts 2 s.
class DriveSounds final : public app::testing::RecordingSounds {
public:
    void enqueue(app::SoundItem* item, bool force) override {
        if (item->kind == app::kRouteSound)
            played.push_back(static_cast<const app::RouteSoundItem&>(*item).value);
        else if (item->kind == app::kManeuverSound)
            played.push_back(
                static_cast<std::int32_t>(static_cast<const app::ManeuverSoundItem&>(*item).message.kind));
        RecordingSounds::enqueue(item, force);
    }
    void playRouteCalculated(const void*) override {}
    std::vector<std::int32_t> played;
    app::testing::FixedVoicePack pack{2000};
};

class DriveApplication final : public app::testing::QuietApplication {
public:
    app::SoundModuleSeam* soundModule() const override { return sounds; }
    void handleCommand(std::int32_t id, std::intptr_t) override { messages.push_back(id); }
    DriveSounds* sounds = nullptr;
    std::vector<std::int32_t> messages;
};

class DriveListener final : public app::RouteManagerListener {
public:
    void onRouteAdvanced(std::int32_t n, std::int32_t) override { passed += n; }
    void onRouteChanged() override {}
    void onJamsUpdated() override {}
    void onRouteCleared(bool dropped) override { cleared.push_back(dropped); }
    std::int32_t passed = 0;
    std::vector<bool> cleared;
};

app::RoutePlanPoint planPointAt(const testing::DriveSample& sample) {
    return app::RoutePlanPoint(
        os::Point{os::geo::degreesToUnits(sample.longitude), os::geo::degreesToUnits(sample.latitude)});
}

TEST(RouteManagerDrive, TheSimulatedDriveIsFollowedPointByPointToItsDestination) {
    os::testing::TempDeviceRoot root;
    DriveApplication application;
    application.host().start();
    app::testing::freshSettings();
    // A route off the road graph, followed by its geometry alone.
    settings::Settings::instance().RoutingStyle.set(1);
    DriveSounds sounds;
    application.sounds = &sounds;

    const std::vector<testing::DriveSample> drive = testing::simulateDrive();
    const std::vector<app::GpsFix> fixes = testing::trackFixes(drive);
    ASSERT_EQ(fixes.size(), drive.size());
    // A point every 15 s of driving, one where the vehicle stands; the drive
    // ends standing at the last.  reachedAt: the second the vehicle reaches
    // each point.
    os::Vector<app::RoutePlanPoint> points;
    std::vector<std::size_t> reachedAt;
    for (std::size_t i = 0; i + 1 < drive.size(); i += 15) {
        const app::RoutePlanPoint point = planPointAt(drive[i]);
        if (points.size() > 0 && points[points.size() - 1].position() == point.position()) continue;
        points.pushBack(point);
        // A point where the vehicle stands is reached when it stops.
        std::size_t at = i;
        while (at > 0 && planPointAt(drive[at - 1]).position() == point.position()) --at;
        reachedAt.push_back(at);
    }
    points.pushBack(planPointAt(drive.back()));
    // The points reached by second i.
    const auto reachedBy = [&reachedAt](std::size_t i) {
        std::int32_t n = 0;
        for (std::size_t at : reachedAt) n += at <= i ? 1 : 0;
        return n;
    };
    DriveListener listener;
    std::int32_t routePoints = 0;
    {
        guidance::RouteManager manager(application, nullptr, nullptr, os::Path(u"\\DataRoute.bin"));
        manager.addListener(&listener);
        std::unique_ptr<guidance::PointRoute> leg = guidance::PointRoute::fromDescription(points);
        ASSERT_NE(leg, nullptr);
        guidance::CompositeRoute route;
        ASSERT_TRUE(route.appendLeg(std::move(leg), points[points.size() - 1]));
        manager.installPlannedRouteFrom(route, app::RouteOptions::fromSettings(), 0, points[0]);
        ASSERT_TRUE(manager.hasRoute());
        // The points of the route and its destination.
        guidance::RouteIteratorHolder walk;
        for (manager.getRouteIterator3(walk, 0); walk.isValid(); walk->next()) ++routePoints;
        ASSERT_GT(routePoints, 10);

        std::size_t arrivedAt = fixes.size();
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            manager.onFix(fixes[i]);
            if (manager.getState() == guidance::RouteManager::kArrived) {
                arrivedAt = i;
                break;
            }
            EXPECT_EQ(manager.getState(), guidance::RouteManager::kOnRoute) << i;
            // No point is passed more than a second before it is reached
            // (the vehicle slows to it the last metre), none later than 5 s
            // after.
            EXPECT_LE(listener.passed, reachedBy(i + 1)) << i;
            EXPECT_GE(listener.passed, i >= 5 ? reachedBy(i - 5) : 0) << i;
        }
        ASSERT_LT(arrivedAt, fixes.size());
        // Within 100 m of the destination, not long before the drive's end.
        EXPECT_LT(os::geo::distance({os::geo::degreesToUnits(drive[arrivedAt].longitude),
                                     os::geo::degreesToUnits(drive[arrivedAt].latitude)},
                                    {os::geo::degreesToUnits(drive.back().longitude),
                                     os::geo::degreesToUnits(drive.back().latitude)}),
                  100.0f);
        EXPECT_FALSE(manager.hasRoute());
        manager.removeListener(&listener);
    }
    // Every point and the destination passed, one arrival, no leaving.
    EXPECT_EQ(listener.passed, routePoints);
    EXPECT_EQ(listener.cleared, std::vector<bool>{false});
    EXPECT_EQ(sounds.played, std::vector<std::int32_t>{app::RouteSoundItem::kEnd});
    EXPECT_EQ(application.messages, std::vector<std::int32_t>{26});
    app::testing::dropSettings();
    application.host().stop();
}

}  // namespace
}  // namespace gps
