/*
 * Builds the test application and the fixture for route planning tests, in which posted work waits
 * until a test pumps it. The application owns the route manager and the road matcher and keeps
 * plain pointers to both for its accessors. The fixture gives its atlas access to the service and
 * scripts the worker's builds through the pointer it kept. Teardown resets the service first, then
 * pumps what is still posted, and drops the settings last.
 */
#include "guidance/testing/PlanningFakes.h"

#include <chrono>
#include <thread>

#include "app/host/ApplicationHost.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/threads/Thread.h"

namespace guidance::testing {

// With matched set, the position is replaced and kPosition added to the flags whatever fields
// asked for; otherwise the base's fix goes out unchanged.
app::MatchedFix SetMatchedPosition::matchedFix(std::uint32_t fields) {
    app::MatchedFix out = FakeVehiclePosition::matchedFix(fields);
    if (!matched) return out;
    out.position = position;
    out.flags |= app::MatchedFix::kPosition;
    return out;
}

PlanningApplication::PlanningApplication() {
    os::Thread::isMainThread();
    auto routes = std::make_unique<BuildTimeRouteManager>();
    // Read before the move, which leaves routes empty.
    routes_ = routes.get();
    routeManager_ = std::move(routes);
    ownedMatcher_ = std::make_unique<RoadMatcher>([] { return static_cast<RoadQueries*>(nullptr); });
    matcher_ = ownedMatcher_.get();
    host().start();
}

PlanningApplication::~PlanningApplication() { host().stop(); }

void PlanningApplication::handleCommand(std::int32_t id, std::intptr_t parameter) {
    if (id == CommandErrorMessage) {
        ++errorMessages;
        delete reinterpret_cast<os::ErrorMessageReport*>(parameter);
        return;
    }
    runStatusCommand(id, parameter);
}

// Counterpart of handleCommand for messages that are dropped: the parameter owns a heap record,
// and the id tells which type it must be deleted as.
void PlanningApplication::discardMessage(std::int32_t id, std::intptr_t parameter) {
    if (id == CommandErrorMessage)
        delete reinterpret_cast<os::ErrorMessageReport*>(parameter);
    else if (id == CommandBeginStatus || id == CommandUpdateStatus || id == CommandEndStatus)
        delete reinterpret_cast<os::StatusCommand*>(parameter);
}

std::int32_t PlanningApplication::pump() { return app::testing::pumpAll(host().pump()); }

bool PlanningApplication::pumpOne() { return host().pump().pumpOnce(0); }

bool PlanningApplication::pumpUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        pump();
        // Asked before the clock, so a condition met in the last round still counts as success.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

PlanningTest::PlanningTest() {
    app::testing::freshSettings();
    EXPECT_TRUE(maps.open(u"\\maps\\atlas.ym7", 1033, 1033));
    auto access = std::make_unique<FakeAtlasAccess>();
    atlas = access.get();
    // The move passes ownership only, so atlas stays usable until the service is reset.
    service = std::make_unique<RouteCalcService>(atlas->routing, std::move(access), nullptr);
}

PlanningTest::~PlanningTest() {
    service.reset();
    app.pump();
    app::testing::dropSettings();
}

void PlanningTest::scriptRoute(std::int32_t length, std::int32_t seconds, std::int32_t delay) {
    BuildStep step;
    step.length = length;
    step.seconds = seconds;
    step.delay = delay;
    atlas->routing.script(step);
}

void PlanningTest::scriptNoRoute() {
    BuildStep step;
    step.kind = BuildStep::NoRoute;
    atlas->routing.script(step);
}

void PlanningTest::scriptBlock() {
    BuildStep step;
    step.kind = BuildStep::Block;
    atlas->routing.script(step);
}

}  // namespace guidance::testing
