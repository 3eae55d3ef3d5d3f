#include "program/glue/HostProgramAdapter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/events/ApplicationEvents.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietHost.h"
#include "app/testing/QuietMapWindow.h"
#include "app/testing/QuietRouteManager.h"
#include "base/threads/EventQueue.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/Subsystems.h"
#include "program/testing/ServicesAccess.h"

namespace program {
namespace {

class StateHost final : public app::testing::QuietHost {
public:
    void reportState(std::int32_t state) override { states.push_back(state); }

    std::vector<std::int32_t> states;
};

class HostConnectorsModule : public ::testing::Test {
protected:
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};
};

// The program installs no host: the start-up module is never built.
TEST_F(HostConnectorsModule, WithoutAHostTheModuleIsNotBuilt) {
    ASSERT_EQ(app::HostIntegration::instance(), nullptr);
    EXPECT_EQ(subsystems.module(ModuleId::HostConnectors, navigator), nullptr);
}

TEST_F(HostConnectorsModule, AnInstalledHostIsConnectedToTheNavigator) {
    StateHost host;
    app::HostIntegration::install(&host);
    std::unique_ptr<app::Module> module = subsystems.module(ModuleId::HostConnectors, navigator);
    app::HostIntegration::install(nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->typeId(), app::HostConnectors::moduleId());
    EXPECT_EQ(static_cast<app::HostConnectors&>(*module).connectorCount(), 7u);

    app::ApplicationReadyEvent ready;
    navigator.events().dispatch(ready);
    EXPECT_EQ(host.states, (std::vector<std::int32_t>{0, 1}));

    // A host command travels through the navigator's own queue.
    ASSERT_TRUE(navigator.gesturesEnabled());
    app::HostGesturesEvent off(1);
    host.events().dispatch(off);
    EXPECT_TRUE(navigator.gesturesEnabled());
    while (navigator.eventQueue().processOne()) {
    }
    EXPECT_FALSE(navigator.gesturesEnabled());

    module.reset();
    navigator.events().dispatch(ready);
    EXPECT_EQ(host.states.size(), 2u);
}

class LoggingRoutes final : public app::testing::QuietRouteManager {
public:
    explicit LoggingRoutes(std::vector<std::string>& log) : log_(log) {}
    void addListener(app::RouteManagerListener*) override { log_.push_back("routes listened to"); }
    void removeListener(app::RouteManagerListener*) override { log_.push_back("routes left"); }
    void startCalculation(const app::RoutePlanPoint& point) override {
        log_.push_back("route to " + std::to_string(point.x) + "," + std::to_string(point.y));
    }

private:
    std::vector<std::string>& log_;
};

class LoggingMapWindow final : public app::testing::QuietMapWindow {
public:
    explicit LoggingMapWindow(std::vector<std::string>& log) : log_(log) {}
    void zoomIn() override { log_.push_back("zoom in"); }

private:
    std::vector<std::string>& log_;
};

// Whatever route manager and map window the navigator holds are the ones
// the host reaches, with nothing more asked of their classes.
TEST_F(HostConnectorsModule, TheHostReachesTheNavigatorsRouteManagerAndMapWindow) {
    std::vector<std::string> log;
    auto routes = std::make_unique<LoggingRoutes>(log);
    app::RouteManagerSeam* const held = routes.get();
    NavigatorServicesAccess::setRouteManager(navigator, std::move(routes));
    LoggingMapWindow window(log);
    navigator.setMapWindow(&window);

    HostProgramAdapter adapter(navigator);
    EXPECT_EQ(adapter.routeManager(), held);
    EXPECT_EQ(adapter.mapWindow(), &window);

    StateHost host;
    app::HostIntegration::install(&host);
    std::unique_ptr<app::Module> module = subsystems.module(ModuleId::HostConnectors, navigator);
    app::HostIntegration::install(nullptr);
    ASSERT_NE(module, nullptr);
    app::ApplicationReadyEvent ready;
    navigator.events().dispatch(ready);
    app::HostStartRouteEvent start(90.0, -45.0);
    host.events().dispatch(start);
    app::HostZoomInEvent zoom;
    host.events().dispatch(zoom);
    while (navigator.eventQueue().processOne()) {
    }
    module.reset();
    navigator.setMapWindow(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"routes listened to", "route to 536870912,-268435456", "zoom in",
                                             "routes left"}));
}

class IdleGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return false; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
};

// The connectors reach the GPS controller the navigator holds, whatever
// class the GPS subsystem makes it of.
TEST_F(HostConnectorsModule, TheConnectorsReachTheNavigatorsGpsController) {
    HostProgramAdapter adapter(navigator);
    EXPECT_NE(adapter.gpsController(), nullptr) << "the program builds its own";
    EXPECT_EQ(adapter.gpsController(), navigator.gpsController());
    auto gps = std::make_unique<IdleGps>();
    app::GpsControllerSeam* held = gps.get();
    NavigatorServicesAccess::setGpsController(navigator, std::move(gps));
    EXPECT_EQ(adapter.gpsController(), held);
}

// The host outlives the navigator here, as an embedding host does.
class HostConnectorsTeardown : public ::testing::Test {
protected:
    StateHost host;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>(subsystems);
};

// A run that ends without its shut-down (a start-up that threw after the
// program became ready) leaves the connectors to the module table, which
// the application empties after its fix dispatcher has gone.
TEST_F(HostConnectorsTeardown, ConnectorsLeftToTheModuleTableDoNotCallTheGoneFixDispatcher) {
    app::HostIntegration::install(&host);
    std::unique_ptr<app::Module> module = subsystems.module(ModuleId::HostConnectors, *navigator);
    app::HostIntegration::install(nullptr);
    ASSERT_NE(module, nullptr);
    navigator->modules().enter(std::move(module));
    app::ApplicationReadyEvent ready;
    navigator->events().dispatch(ready);
    ASSERT_EQ(navigator->fixDispatcher()->subscriberCount(), 1u);
    navigator.reset();
    EXPECT_EQ(host.states, (std::vector<std::int32_t>{0, 1}));
}

}  // namespace
}  // namespace program
