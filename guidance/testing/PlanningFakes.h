// Stand-ins for the tests of route planning: an application with a route
// manager that keeps the build times it is told, a sound module that keeps
// what it plays, position sources a test sets, and the road matcher as its
// position tracker; an atlas that answers the capability query with a mask
// the test sets; and a fixture with both over the real route calculation
// service, whose worker builds through a scripted routing map.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "app/testing/SoundFakes.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/testing/CalcFakes.h"

namespace guidance::testing {

class BuildTimeRouteManager final : public app::testing::QuietRouteManager {
public:
    void setLastBuildMs(std::int32_t ms) override { buildTimes.push_back(ms); }
    std::vector<std::int32_t> buildTimes;
};

class PlayedSounds final : public app::testing::RecordingSounds {
public:
    void playRouteCalculated(const void* owner) override { routeCalculated.push_back(owner); }
    std::vector<const void*> routeCalculated;
};

// The matched position, or an os::Exception when throws is set.
class SetMatchedPosition final : public app::testing::FakeVehiclePosition {
public:
    app::MatchedFix matchedFix(std::uint32_t fields) override;
    bool matched = false;
    os::Point position{0, 0};
};

class SetLastPosition final : public app::LastPositionAccess {
public:
    bool lastHeading(float&) override { return false; }
    void lastKnownPosition(std::int32_t& x, std::int32_t& y) override {
        x = position.x;
        y = position.y;
    }
    os::Point position{0, 0};
};

class SetSpeed final : public app::FixProcessorAccess {
public:
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    float currentSpeed() override { return speedKmh; }
    float speedKmh = 0.0f;
};

// The application thread is the test's; the host runs, so that posted
// messages and work items wait for pump.
class PlanningApplication final : public app::testing::QuietApplication {
public:
    PlanningApplication();
    ~PlanningApplication() override;

    app::SoundModuleSeam* soundModule() const override { return &sounds; }
    app::VehiclePosition* vehiclePosition() const override { return &history; }
    app::LastPositionAccess* lastPositionAccess() const override { return &lastPosition; }
    app::FixProcessorAccess* fixProcessorAccess() const override { return &processor; }
    // Runs the status commands of the calculation's progress lines and
    // counts the leg error messages; every record is freed.
    void handleCommand(std::int32_t id, std::intptr_t parameter) override;
    void discardMessage(std::int32_t id, std::intptr_t parameter) override;

    BuildTimeRouteManager& routes() { return *routes_; }
    RoadMatcher& matcher() { return *matcher_; }
    // Runs what is posted until nothing is left; how many ran.
    std::int32_t pump();
    // Runs the first thing posted; false when nothing was.
    bool pumpOne();
    // Pumps until done answers true; false when it has not after a minute
    // (a hung test, not a measurement).
    bool pumpUntil(const std::function<bool()>& done);

    mutable PlayedSounds sounds;
    mutable SetMatchedPosition history;
    mutable SetLastPosition lastPosition;
    mutable SetSpeed processor;
    std::int32_t errorMessages = 0;

private:
    BuildTimeRouteManager* routes_ = nullptr;
    std::unique_ptr<RoadMatcher> ownedMatcher_;
    RoadMatcher* matcher_ = nullptr;
};

// An atlas that routes with the capability mask the test sets.
class CapabilityAtlas final : public app::OpenedMap {
public:
    explicit CapabilityAtlas(const std::uint32_t& mask) : mask_(mask) {}
    void setLanguage(std::uint16_t) override {}
    std::vector<app::OpenedMapDescription> descriptions() override { return {}; }
    std::uint32_t routingCapabilities(const app::RouteOptions&) override { return mask_; }

private:
    const std::uint32_t& mask_;
};

class CapabilityAtlasOpener final : public app::MapOpener {
public:
    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex&, std::uint16_t, std::uint16_t) override {
        return std::make_unique<CapabilityAtlas>(mask);
    }
    std::uint32_t mask = 0;
};

// The application above with fresh settings, an open atlas of capability
// mask 0 (a test sets atlasOpener.mask), and the route calculation service
// over a scripted routing map.
class PlanningTest : public ::testing::Test {
protected:
    PlanningTest();
    // What a test fixture builds over the service is its own member, gone
    // before the service; the settings go last.
    ~PlanningTest() override;

    // The worker's next build gives a route of that length, travel time and
    // delay.
    void scriptRoute(std::int32_t length, std::int32_t seconds = 0, std::int32_t delay = 0);
    void scriptNoRoute();
    // The worker's next build waits until released or cancelled.
    void scriptBlock();
    std::size_t builds() { return atlas->routing.calls().size(); }

    PlanningApplication app;
    CapabilityAtlasOpener atlasOpener;
    app::CurrentMapModule maps{atlasOpener, nullptr};
    FakeAtlasAccess* atlas = nullptr;
    std::unique_ptr<RouteCalcService> service;
};

}  // namespace guidance::testing
