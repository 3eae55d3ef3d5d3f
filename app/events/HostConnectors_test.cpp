#include "app/events/HostConnectors.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/content/ContentFolders.h"
#include "app/events/ApplicationEvents.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/QuietMapWindow.h"
#include "app/testing/QuietRouteManager.h"
#include "app/testing/TwoCards.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/EventQueue.h"
#include "settings/Settings.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

std::string point(const double* p) {
    if (p == nullptr) return "none";
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", p[0], p[1]);
    return text;
}

std::string fixText(const GpsFix& fix) {
    char text[64];
    std::snprintf(text, sizeof text, "mode %d flags %x", fix.fixMode, fix.flags);
    return text;
}

class FakeHost final : public HostIntegration {
public:
    explicit FakeHost(Log& log) : log_(log) {}
    void reportState(std::int32_t state) override { log_.push_back("host state " + std::to_string(state)); }
    void routeNotice(const double* p) override { log_.push_back("host routeNotice " + point(p)); }
    void routeClearedSet(std::int32_t flag, std::intptr_t argument) override {
        log_.push_back("host clearedSet " + std::to_string(flag) + " " + std::to_string(argument));
    }
    void routeClearedUnset(std::int32_t flag, std::intptr_t argument) override {
        log_.push_back("host clearedUnset " + std::to_string(flag) + " " + std::to_string(argument));
    }
    void routeNotice2(std::int32_t kind, const double* p) override {
        log_.push_back("host routeNotice2 " + std::to_string(kind) + " " + point(p));
    }
    void reportPosition(const GpsFix& fix) override { log_.push_back("host position " + fixText(fix)); }
    void fixGained(const GpsFix& fix) override { log_.push_back("host gained " + fixText(fix)); }
    void fixLost(const GpsFix& fix) override { log_.push_back("host lost " + fixText(fix)); }
    void languageChanged(std::uint16_t language) override {
        log_.push_back("host language " + std::to_string(language));
    }
    void mapWindowNotice(std::int32_t value) override {
        log_.push_back("host mapWindow " + std::to_string(value));
    }
    void keyClick() override { log_.push_back("host keyClick"); }
    void reportMute(bool muted, std::int32_t first) override {
        log_.push_back("host mute " + std::to_string(muted) + " " + std::to_string(first));
    }
    void reportMaps(const os::String& version, const std::vector<MapListEntry>& maps) override {
        std::string text = "host maps " + os::testing::toUtf8(version);
        for (const MapListEntry& m : maps)
            text += " [" + os::testing::toUtf8(m.identifier) + "|" + os::testing::toUtf8(m.name) + "|" +
                    os::testing::toUtf8(m.secondName) + "|" + os::testing::toUtf8(m.lastText) + "]";
        log_.push_back(text);
    }

private:
    Log& log_;
};

class FakeRoutes final : public testing::QuietRouteManager {
public:
    explicit FakeRoutes(Log& log) : log_(log) {}
    void startCalculation(const RoutePlanPoint& p) override {
        if (throws) throw os::Exception(u"no route");
        log_.push_back("route start " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    void routeToPoint(const RoutePlanPoint& p) override {
        log_.push_back("route to " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    void clearRoute() override { log_.push_back("route clear"); }
    void addListener(RouteManagerListener* l) override {
        listener = l;
        log_.push_back("route addListener");
    }
    void removeListener(RouteManagerListener* l) override {
        if (listener == l) listener = nullptr;
        log_.push_back("route removeListener");
    }
    bool firstRoutePoint(double p[2]) override {
        if (!hasPoint) return false;
        p[0] = 12.5;
        p[1] = 48.25;
        return true;
    }
    void repeatPrompt() override { log_.push_back("route repeatPrompt"); }

    RouteManagerListener* listener = nullptr;
    bool hasPoint = true;
    bool throws = false;

private:
    Log& log_;
};

class FakeGps final : public GpsControllerSeam {
public:
    explicit FakeGps(Log& log) : log_(log) {}
    bool isHubRunning() override { return true; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return demo; }
    bool hasLiveSource() override { return live; }
    void switchOffOrResume(std::int32_t kind) override {
        log_.push_back("gps resume " + std::to_string(kind));
    }
    void switchOnOrHold(std::int32_t kind) override { log_.push_back("gps hold " + std::to_string(kind)); }
    bool hasSourceFactory(const Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<Service>) override {}
    bool demo = false;
    bool live = true;

private:
    Log& log_;
};

class FakeMapWindow final : public testing::QuietMapWindow {
public:
    explicit FakeMapWindow(Log& log) : log_(log) {}
    bool isOnTop() override { return onTop; }
    void zoomIn() override { log_.push_back("window zoomIn"); }
    void zoomOut() override { log_.push_back("window zoomOut"); }
    void showOnTop() override { log_.push_back("window showOnTop"); }
    void showMainMenu() override { log_.push_back("window mainMenu"); }
    void showFindMenu() override { log_.push_back("window findMenu"); }
    bool onCursorCommand(std::int32_t c) override {
        log_.push_back("window cursor " + std::to_string(c));
        return true;
    }
    void keepVisible() override {
        if (throws) throw os::Exception(u"busy");
        log_.push_back("window keepVisible");
    }
    void followStep() override { log_.push_back("window follow"); }
    void clearPressedControl() override { log_.push_back("window clearPressed"); }
    bool onTop = true;
    bool throws = false;

private:
    Log& log_;
};

// A map that lists count descriptions for the host; the one at failAt is
// unreadable.
class FakeMap final : public OpenedMap {
public:
    FakeMap(std::uint32_t count, std::uint32_t failAt) : count_(count), failAt_(failAt) {}
    void setLanguage(std::uint16_t) override {}
    std::vector<OpenedMapDescription> descriptions() override { return {}; }
    void listMaps(std::vector<MapListEntry>& entries) override {
        for (std::uint32_t i = 0; i < count_; ++i) {
            if (i == failAt_) throw os::IOException(u"unreadable");
            const std::u16string n = u"m" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            entries.push_back({os::String((n + u"id").c_str()), os::String((n + u"name").c_str()),
                               os::String((n + u"second").c_str()), os::String((n + u"last").c_str())});
        }
    }

private:
    std::uint32_t count_;
    std::uint32_t failAt_;
};

// A map of another format, which lists nothing for the host.
class PlainMap final : public OpenedMap {
public:
    void setLanguage(std::uint16_t) override {}
    std::vector<OpenedMapDescription> descriptions() override { return {{1, 2}}; }
};

class FakeOpener final : public MapOpener {
public:
    std::unique_ptr<OpenedMap> open(const PathAndIndex&, std::uint16_t, std::uint16_t) override {
        if (plain) return std::make_unique<PlainMap>();
        return std::make_unique<FakeMap>(count, failAt);
    }
    bool plain = false;
    std::uint32_t count = 0;
    std::uint32_t failAt = 99;
};

// The program around the connectors: a real application message loop (the
// fake application), a queue pumped by hand standing for the application's,
// real settings, fix dispatcher and current map module, fakes for the rest.
class FakeProgram final : public HostProgram {
public:
    explicit FakeProgram(Log& log) : routes(log), gps(log), window(log), log_(log) {
        root.makeFolder("Settings");
        settings_ = std::make_unique<settings::Settings>(registry_);
        settings_->openStore();
    }

    os::EventDispatcher& events() override { return events_; }
    os::EventQueue& eventQueue() override { return queue_; }
    void postMessage(std::int32_t id, std::intptr_t parameter) override {
        if (id <= os::ApplicationBaseSeam::FirstRegisteredMessage)
            application.postMessage(id, parameter);
        else
            log_.push_back("post " + std::to_string(id) + " " + std::to_string(parameter));
    }
    std::int32_t registerMessage(os::Functor* handler) override {
        return application.registerMessage(handler);
    }
    void unregisterMessage(std::int32_t& id) override {
        ++unregistered;
        application.unregisterMessage(id);
    }
    void terminate(std::int32_t code) override { log_.push_back("terminate " + std::to_string(code)); }
    void redraw(bool force) override { log_.push_back("redraw " + std::to_string(force)); }
    void showMainWindow() override { log_.push_back("showMainWindow"); }
    void hideMainWindow() override { log_.push_back("hideMainWindow"); }
    void setGesturesEnabled(bool on) override { log_.push_back("gestures " + std::to_string(on)); }
    void soundStep() override { log_.push_back("soundStep"); }
    os::String versionText() override { return os::String(u"9.1"); }
    settings::Settings& settings() override { return *settings_; }
    FixDispatcher* fixDispatcher() override { return withFixes ? &fixes : nullptr; }
    CurrentMapModule* currentMapModule() override { return &maps; }
    RouteManagerSeam* routeManager() override { return withRoutes ? &routes : nullptr; }
    GpsControllerSeam* gpsController() override { return withGps ? &gps : nullptr; }
    MapWindowSeam* mapWindow() override { return withWindow ? &window : nullptr; }
    // Runs what the host raised, as the application thread would.
    void pump() {
        while (queue_.processOne()) {
        }
    }
    void openMap() { maps.open(os::String(u"\\Maps\\atlas"), 1033, 1033); }

    os::testing::FakeApplication application;
    FixDispatcher fixes;
    FakeOpener opener;
    CurrentMapModule maps{opener, nullptr};
    FakeRoutes routes;
    FakeGps gps;
    FakeMapWindow window;
    bool withFixes = true;
    bool withRoutes = true;
    bool withGps = true;
    bool withWindow = true;
    std::int32_t unregistered = 0;
    // Declared before the settings, which live in it.
    os::testing::TempDeviceRoot root;

private:
    Log& log_;
    os::SettingsRegistry registry_;
    std::unique_ptr<settings::Settings> settings_;
    os::EventDispatcher events_;
    os::EventQueue queue_{nullptr};
};

template <class E>
void raise(os::EventDispatcher& dispatcher, E event = E{}) {
    dispatcher.dispatch(event);
}

class HostConnectorsTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = HostIntegration::install(&host); }
    void TearDown() override {
        connectors.reset();
        HostIntegration::install(previous_);
    }

    void build() {
        connectors = HostConnectors::create(program);
        ASSERT_NE(connectors, nullptr);
        log.clear();
    }
    // Raised by the host, delivered on the application thread.
    template <class E>
    void fromHost(E event = E{}) {
        host.events().dispatch(event);
        program.pump();
    }
    template <class E>
    void fromApp(E event = E{}) {
        program.events().dispatch(event);
    }
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    // What reached the route manager and the GPS controller.
    Log takeRouteCommands() {
        Log out;
        for (const std::string& line : take())
            if (line.rfind("route start", 0) == 0 || line.rfind("route to", 0) == 0 ||
                line.rfind("route clear", 0) == 0 || line.rfind("gps", 0) == 0)
                out.push_back(line);
        return out;
    }

    Log log;
    FakeHost host{log};
    FakeProgram program{log};
    std::unique_ptr<HostConnectors> connectors;

private:
    HostIntegration* previous_ = nullptr;
};

// --- The module ---------------------------------------------------------------

TEST_F(HostConnectorsTest, WithoutAHostNothingIsBuiltOrConnected) {
    HostIntegration::install(nullptr);
    EXPECT_EQ(HostConnectors::create(program), nullptr);
    HostConnectors empty(program);
    EXPECT_EQ(empty.connectorCount(), 0u);
    EXPECT_EQ(program.events().observerCount(ApplicationReadyEvent::staticClassId()), 0);
    fromApp<ApplicationReadyEvent>();
    fromHost<HostQuitEvent>();
    EXPECT_TRUE(log.empty());
}

TEST_F(HostConnectorsTest, TheConnectorsSubscribeWithTheModuleAndLeaveWithIt) {
    connectors = HostConnectors::create(program);
    ASSERT_NE(connectors, nullptr);
    EXPECT_EQ(connectors->typeId(), HostConnectors::moduleId());
    ASSERT_EQ(connectors->connectorCount(), 7u);
    EXPECT_NE(dynamic_cast<HostRouteCommandRelay*>(connectors->connector(0)), nullptr);
    EXPECT_NE(dynamic_cast<HostAppStateReporter*>(connectors->connector(6)), nullptr);
    // The state reporter tells the host at once that the program starts.
    EXPECT_EQ(take(), (Log{"host state 0"}));

    // Readiness: relay, route and fix reporter, command and wipe connector,
    // state reporter.
    EXPECT_EQ(program.events().observerCount(ApplicationReadyEvent::staticClassId()), 6);
    EXPECT_EQ(program.events().observerCount(MainWindowShownEvent::staticClassId()), 1);
    EXPECT_EQ(host.events().observerCount(HostQuitEvent::staticClassId()), 1);
    EXPECT_EQ(host.events().observerCount(ApplicationQuittingEvent::staticClassId()), 1);

    connectors.reset();
    for (std::uint32_t id :
         {ApplicationReadyEvent::staticClassId(), ApplicationQuittingEvent::staticClassId(),
          MainWindowShownEvent::staticClassId(), ApplicationExitEvent::staticClassId(),
          ApplicationShutdownEvent::staticClassId()})
        EXPECT_EQ(program.events().observerCount(id), 0) << id;
    for (std::uint32_t id : {HostQuitEvent::staticClassId(), HostStartRouteEvent::staticClassId(),
                             HostWipeDataEvent::staticClassId(), HostMuteEvent::staticClassId(),
                             ApplicationQuittingEvent::staticClassId()})
        EXPECT_EQ(host.events().observerCount(id), 0) << id;
    EXPECT_EQ(program.unregistered, 1);
    fromHost<HostQuitEvent>();
    fromApp<ApplicationReadyEvent>();
    EXPECT_TRUE(log.empty());
}

TEST_F(HostConnectorsTest, HostEventsRaisedOnAnotherThreadRunWhenTheApplicationPumps) {
    build();
    std::thread raiser([&] { host.events().dispatch(*std::make_unique<HostRedrawEvent>()); });
    raiser.join();
    EXPECT_TRUE(log.empty());
    program.pump();
    EXPECT_EQ(take(), (Log{"redraw 1"}));
}

// --- Route commands -------------------------------------------------------------

TEST_F(HostConnectorsTest, RouteCommandsWaitForReadinessAndRunInArrivalOrder) {
    build();
    fromHost(HostStartRouteEvent(90.0, -45.0));
    fromHost(HostRouteToPointEvent(180.0, 0.0));
    EXPECT_TRUE(log.empty());
    fromApp<ApplicationReadyEvent>();
    EXPECT_EQ(takeRouteCommands(), (Log{"route start 536870912 -268435456", "route to 1073741824 0"}));
    // Ready: at once.
    fromHost(HostStartRouteEvent(-180.0, 0.0));
    EXPECT_EQ(take(), (Log{"route start -1073741824 0"}));
    // The host's quitting makes later commands wait again.
    host.events().dispatch(*std::make_unique<ApplicationQuittingEvent>());
    program.pump();
    fromHost(HostRouteToPointEvent(0.0, 0.0));
    EXPECT_TRUE(log.empty());
    fromApp<ApplicationReadyEvent>();
    EXPECT_EQ(takeRouteCommands(), (Log{"route to 0 0"}));
}

TEST_F(HostConnectorsTest, ClearingBeforeReadinessDropsWhatWaitedAndWaitsItself) {
    build();
    program.gps.demo = true;
    fromHost(HostStartRouteEvent(1.0, 1.0));
    fromHost<HostClearRouteEvent>();
    fromHost(HostRouteToPointEvent(0.0, 0.0));
    fromApp<ApplicationReadyEvent>();
    // A playing route demo is held first, as the map window does.
    EXPECT_EQ(takeRouteCommands(), (Log{"gps hold 1", "route clear", "route to 0 0"}));
    program.gps.demo = false;
    fromHost<HostClearRouteEvent>();
    EXPECT_EQ(take(), (Log{"route clear"}));
}

TEST_F(HostConnectorsTest, AFailingRouteCommandIsSwallowedAndTheNextOneRuns) {
    build();
    fromApp<ApplicationReadyEvent>();
    take();
    program.routes.throws = true;
    fromHost(HostStartRouteEvent(0.0, 0.0));
    fromHost(HostRouteToPointEvent(0.0, 0.0));
    EXPECT_EQ(take(), (Log{"route to 0 0"}));
}

TEST_F(HostConnectorsTest, RoutePointsThatAreNoPlaceAreDropped) {
    build();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double longitude;
        double latitude;
        bool runs;
    } points[] = {
        {180.0, -90.0, true},        {-180.0, 90.0, true}, {std::nan(""), 10.0, false},
        {10.0, std::nan(""), false}, {inf, 0.0, false},    {0.0, -inf, false},
        {180.5, 0.0, false},         {0.0, 90.5, false},   {-1e9, 0.0, false},
    };
    // Waiting for readiness or at once: neither keeps a point that is no place.
    for (bool ready : {false, true}) {
        if (ready) {
            fromApp<ApplicationReadyEvent>();
            take();
        }
        for (const auto& p : points) {
            fromHost(HostStartRouteEvent(p.longitude, p.latitude));
            fromHost(HostRouteToPointEvent(p.longitude, p.latitude));
            const auto* relay = dynamic_cast<HostRouteCommandRelay*>(connectors->connector(0));
            // The clearing between the points waits itself: only the points count.
            std::size_t kept = 0;
            if (ready)
                kept = takeRouteCommands().size();
            else
                for (const HostRouteCommandRelay::Pending& c : relay->pending())
                    kept += c.command != 2 ? 1 : 0;
            EXPECT_EQ(kept, p.runs ? 2u : 0u) << p.longitude << "," << p.latitude << " ready " << ready;
            if (!ready) fromHost<HostClearRouteEvent>();
        }
        take();
    }
}

TEST(HostDegrees, DegreesBecomeMapUnitsClampedAtTheEnds) {
    const struct {
        double degrees;
        std::int32_t units;
    } cases[] = {{0.0, 0},
                 {90.0, 536870912},
                 {-90.0, -536870912},
                 {180.0, 1073741824},
                 {-180.0, -1073741824},
                 {360.0, INT32_MAX},
                 {1e9, INT32_MAX},
                 {-1e9, INT32_MIN},
                 {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(os::geo::degreesToUnits(c.degrees), c.units) << c.degrees;
}

// --- Route reports ------------------------------------------------------------------

TEST_F(HostConnectorsTest, RouteNoticesReachTheHostBetweenReadinessAndQuitting) {
    build();
    EXPECT_EQ(program.routes.listener, nullptr);
    fromApp<ApplicationReadyEvent>();
    RouteManagerListener* listener = program.routes.listener;
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(take(), (Log{"route addListener", "host state 1"}));

    listener->onRouteChanged();
    listener->onRouteAdvanced(7, 3);
    listener->onRouteAdvanced(0, 3);
    listener->onRouteCleared(true);
    listener->onRouteCleared(false);
    program.routes.hasPoint = false;
    listener->onRouteChanged();
    listener->onRouteAdvanced(2, 0);
    EXPECT_EQ(take(),
              (Log{"host routeNotice 12.5,48.25", "host routeNotice2 7 12.5,48.25", "host clearedSet 1 0",
                   "host clearedUnset 0 0", "host routeNotice none", "host routeNotice2 2 none"}));

    fromApp<ApplicationQuittingEvent>();
    EXPECT_EQ(program.routes.listener, nullptr);
    EXPECT_EQ(take(), (Log{"route removeListener", "host state 2"}));
}

TEST_F(HostConnectorsTest, ARouteListenerStillRegisteredLeavesWithTheModule) {
    build();
    fromApp<ApplicationReadyEvent>();
    ASSERT_NE(program.routes.listener, nullptr);
    connectors.reset();
    EXPECT_EQ(program.routes.listener, nullptr);
}

// The application deletes its route manager and its fix dispatcher before
// the module table; connectors still listening must not call them then.
TEST_F(HostConnectorsTest, AManagerOrDispatcherThatHasGoneIsNotCalledAtTheEnd) {
    for (bool routesGone : {true, false}) {
        build();
        fromApp<ApplicationReadyEvent>();
        ASSERT_NE(program.routes.listener, nullptr);
        ASSERT_EQ(program.fixes.subscriberCount(), 1u);
        take();
        (routesGone ? program.withRoutes : program.withFixes) = false;
        connectors.reset();
        // The one still offered is left; the one gone is not touched.
        EXPECT_EQ(program.routes.listener != nullptr, routesGone);
        EXPECT_EQ(program.fixes.subscriberCount(), routesGone ? 0u : 1u);
        EXPECT_EQ(take(), routesGone ? Log{} : Log{"route removeListener"});
        program.withRoutes = program.withFixes = true;
        program.routes.listener = nullptr;
    }
}

// --- Fixes -----------------------------------------------------------------------------

GpsFix fixOf(std::int32_t mode, bool modeValid = true) {
    GpsFix fix;
    fix.fixMode = mode;
    fix.flags = modeValid ? GpsFix::FIX_MODE : 0;
    return fix;
}

TEST_F(HostConnectorsTest, OnlyChangesOfValidityAreReported) {
    build();
    fromApp<ApplicationReadyEvent>();
    EXPECT_EQ(program.fixes.subscriberCount(), 1u);
    take();
    const struct {
        GpsFix fix;
        const char* expected;  // "" for nothing
    } steps[] = {
        {fixOf(2), ""},                                 // 2D is no position for the host
        {fixOf(3), "host gained mode 3 flags 800"},     // the first valid fix
        {fixOf(5), ""},                                 // stays valid
        {fixOf(3, false), "host lost mode 3 flags 0"},  // mode not known
        {fixOf(9), ""},                                 // stays invalid
        {fixOf(5), "host gained mode 5 flags 800"},
        {fixOf(4), "host lost mode 4 flags 800"},
    };
    for (const auto& step : steps) {
        program.fixes.deliverFix(step.fix, FixDispatcher::kCompleteStream);
        const Log got = take();
        if (*step.expected == 0) {
            EXPECT_TRUE(got.empty()) << fixText(step.fix);
        } else
            EXPECT_EQ(got, (Log{step.expected})) << fixText(step.fix);
    }
    fromApp<ApplicationQuittingEvent>();
    EXPECT_EQ(program.fixes.subscriberCount(), 0u);
    take();
    program.fixes.deliverFix(fixOf(3), FixDispatcher::kCompleteStream);
    EXPECT_TRUE(log.empty());
}

TEST_F(HostConnectorsTest, APositionRequestGetsTheLastFixOnlyFromALiveSource) {
    build();
    fromApp<ApplicationReadyEvent>();
    program.fixes.deliverFix(fixOf(3), FixDispatcher::kCompleteStream);
    take();
    fromHost<HostPositionRequestEvent>();
    program.gps.live = false;
    fromHost<HostPositionRequestEvent>();
    program.withGps = false;
    fromHost<HostPositionRequestEvent>();
    EXPECT_EQ(take(), (Log{"host position mode 3 flags 800", "host position mode 0 flags 0",
                           "host position mode 0 flags 0"}));
}

TEST_F(HostConnectorsTest, AFixSubscriptionStillOpenEndsWithTheModule) {
    build();
    fromApp<ApplicationReadyEvent>();
    connectors.reset();
    EXPECT_EQ(program.fixes.subscriberCount(), 0u);
}

// --- Sound -------------------------------------------------------------------------------

TEST_F(HostConnectorsTest, MuteAndVolumeFromTheHostAndMuteReportsToIt) {
    build();
    settings::Settings& s = program.settings();
    const struct {
        std::int32_t value;
        bool before;
        bool after;
    } mutes[] = {{0, false, true}, {1, true, false}, {2, false, false}, {2, true, true}, {-1, true, true}};
    for (const auto& c : mutes) {
        s.SoundMute.set(c.before);
        fromHost(HostMuteEvent(c.value));
        EXPECT_EQ(s.SoundMute.get(), c.after) << c.value;
    }
    fromHost(HostVolumeEvent(37));
    EXPECT_EQ(s.LastSoundVolume.get(), 37u);
    program.application.deliver();
    // No mute reports before the main window shows.
    EXPECT_TRUE(log.empty());

    fromApp<MainWindowShownEvent>();
    EXPECT_EQ(take(), (Log{"host mute 1 1"}));
    fromHost(HostMuteEvent(1));
    program.application.deliver();
    fromHost(HostMuteEvent(0));
    program.application.deliver();
    EXPECT_EQ(take(), (Log{"host mute 0 0", "host mute 1 0"}));

    connectors.reset();
    s.SoundMute.set(false);
    program.application.deliver();
    EXPECT_TRUE(log.empty());
}

TEST_F(HostConnectorsTest, AVolumeOutsideTheProgramsRangeIsStoredAtItsEnd) {
    build();
    const struct {
        std::int32_t value;
        std::uint32_t stored;
    } volumes[] = {{0, 0},  {37, 37},      {65535, 65535}, {65536, 65535}, {INT32_MAX, 65535},
                   {-1, 0}, {INT32_MIN, 0}};
    for (const auto& c : volumes) {
        fromHost(HostVolumeEvent(c.value));
        EXPECT_EQ(program.settings().LastSoundVolume.get(), c.stored) << c.value;
    }
}

// --- Commands --------------------------------------------------------------------------------

TEST_F(HostConnectorsTest, CommandsThatNeedNoReadinessRunAtOnce) {
    build();
    fromHost<HostSoundStepEvent>();
    fromHost(HostLanguageEvent(0x70407));
    fromHost<HostShowWindowEvent>();
    fromHost<HostHideWindowEvent>();
    fromHost(HostGesturesEvent(0));
    fromHost(HostGesturesEvent(1));
    fromHost<HostQuitEvent>();
    fromHost<HostRedrawEvent>();
    EXPECT_EQ(take(), (Log{"soundStep", "post -34 1031", "showMainWindow", "hideMainWindow", "gestures 1",
                           "gestures 0", "terminate 1", "redraw 1"}));
    settings::Settings& s = program.settings();
    s.ClockFormat24H.set(false);
    fromHost(HostClockFormatEvent(0));
    EXPECT_TRUE(s.ClockFormat24H.get());
    fromHost(HostClockFormatEvent(5));
    EXPECT_FALSE(s.ClockFormat24H.get());
}

TEST_F(HostConnectorsTest, MapWindowCommandsWaitForReadinessAWindowAndAMap) {
    build();
    program.openMap();
    fromHost<HostZoomInEvent>();
    fromHost(HostShowPageEvent(2));
    fromHost<HostKeepVisibleEvent>();
    fromHost<HostRepeatPromptEvent>();
    EXPECT_TRUE(log.empty());

    fromApp<ApplicationReadyEvent>();
    take();
    fromHost<HostZoomInEvent>();
    fromHost<HostZoomOutEvent>();
    fromHost<HostRepeatPromptEvent>();
    fromHost<HostKeepVisibleEvent>();
    EXPECT_EQ(take(), (Log{"window zoomIn", "window zoomOut", "route repeatPrompt", "window showOnTop",
                           "window keepVisible", "window follow", "window clearPressed"}));

    // Zooming needs the map window on top.
    program.window.onTop = false;
    fromHost<HostZoomInEvent>();
    EXPECT_TRUE(log.empty());
    // Keeping visible swallows the window's failure.
    program.window.throws = true;
    fromHost<HostKeepVisibleEvent>();
    EXPECT_EQ(take(), (Log{"window showOnTop"}));
    // No map: no page and no keep-visible.
    program.maps.close();
    fromHost(HostShowPageEvent(2));
    fromHost<HostKeepVisibleEvent>();
    EXPECT_TRUE(log.empty());
    // After quitting, nothing that needs the user interface.
    program.openMap();
    program.window.onTop = true;
    fromApp<ApplicationQuittingEvent>();
    take();
    fromHost<HostZoomInEvent>();
    fromHost(HostShowPageEvent(2));
    fromHost<HostRepeatPromptEvent>();
    EXPECT_TRUE(log.empty());
}

TEST_F(HostConnectorsTest, APageOpensThroughTheConnectorsOwnMessageAfterTheMapWindowIsOnTop) {
    build();
    program.openMap();
    fromApp<ApplicationReadyEvent>();
    take();
    const struct {
        std::int32_t page;
        Log expected;
    } pages[] = {{1, {"post 19 0"}},
                 {2, {"window mainMenu"}},
                 {3, {"window findMenu"}},
                 {4, {"post 20 0"}},
                 {5, {"window cursor 14"}},
                 {6, {}},
                 {0, {}}};
    for (const auto& c : pages) {
        fromHost(HostShowPageEvent(c.page));
        EXPECT_EQ(take(), (Log{"window showOnTop"})) << c.page;
        EXPECT_EQ(program.application.deliver(), 1u) << c.page;
        EXPECT_EQ(take(), c.expected) << c.page;
    }
    const std::int32_t message = dynamic_cast<HostCommandConnector*>(connectors->connector(4))->pageMessage();
    EXPECT_LE(message, os::ApplicationBaseSeam::FirstRegisteredMessage);
}

// --- Data wipe ----------------------------------------------------------------------------------

class HostDataWipeTest : public HostConnectorsTest {
protected:
    void SetUp() override {
        HostConnectorsTest::SetUp();
        for (const char* folder :
             {"Documents", "Documents/GPS Tracks and Waypoints", "OrvalisContent", "OrvalisContent/Maps",
              "OrvalisContent/Download", "OrvalisContent/Voices", "Card", "Card/OrvalisContent",
              "Card/OrvalisContent/maps.old", "Card/OrvalisContent/Skins"})
            program.root.makeFolder(folder);
        ASSERT_TRUE(os::Path::setDocumentsFolder(u"\\Documents"));
        ContentFolders::setStorage(&cards_);
        for (const char* file :
             {"Documents/GPS Tracks and Waypoints/trip.gpx", "OrvalisContent/Maps/atlas.map",
              "OrvalisContent/Download/part.bin", "OrvalisContent/Voices/v.zip", "OrvalisContent/notes.txt",
              "Card/OrvalisContent/maps.old/a.map", "Card/OrvalisContent/Skins/s.zip",
              "Card/OrvalisContent/keep.txt"})
            program.root.writeFile(file, "x");
    }
    void TearDown() override {
        HostConnectorsTest::TearDown();
        ContentFolders::setStorage(nullptr);
        settings::Settings::instance().DownloadFolder.reset();
    }
    bool has(const char* relative) const { return program.root.existsOnHost(relative); }

    testing::TwoCards cards_;
};

TEST_F(HostDataWipeTest, AWipeBeforeReadinessQuitsOnReadinessAndClearsEverythingButTheMaps) {
    build();
    settings::Settings& s = program.settings();
    s.SoundMute.set(true);
    ASSERT_TRUE(s.registry().saveProfile(os::String(u"Walk")));
    fromHost<HostWipeDataEvent>();
    EXPECT_TRUE(log.empty());
    fromApp<ApplicationReadyEvent>();
    EXPECT_EQ(take(), (Log{"route addListener", "post -30 0", "host state 1"}));
    // Once is enough.
    fromHost<HostWipeDataEvent>();
    EXPECT_TRUE(log.empty());

    fromApp<ApplicationQuittingEvent>();
    EXPECT_FALSE(s.SoundMute.get());
    EXPECT_FALSE(s.registry().loadProfile(os::String(u"Walk")));
    // Nothing is deleted while the program still runs.
    EXPECT_TRUE(has("OrvalisContent/Voices/v.zip"));

    connectors.reset();
    EXPECT_FALSE(has("Documents/GPS Tracks and Waypoints"));
    EXPECT_FALSE(has("OrvalisContent/Voices"));
    EXPECT_FALSE(has("OrvalisContent/Download"));
    EXPECT_FALSE(has("OrvalisContent/notes.txt"));
    EXPECT_FALSE(has("Card/OrvalisContent/Skins"));
    EXPECT_TRUE(has("OrvalisContent/Maps/atlas.map"));
    EXPECT_TRUE(has("Card/OrvalisContent/maps.old/a.map"));
    // Files at the top of a card's content root are not the wipe's.
    EXPECT_TRUE(has("Card/OrvalisContent/keep.txt"));
}

TEST_F(HostDataWipeTest, WithoutAWipeQuittingAndTheEndKeepEverything) {
    build();
    program.settings().SoundMute.set(true);
    fromApp<ApplicationReadyEvent>();
    fromApp<ApplicationQuittingEvent>();
    connectors.reset();
    EXPECT_TRUE(program.settings().SoundMute.get());
    EXPECT_TRUE(has("Documents/GPS Tracks and Waypoints/trip.gpx"));
    EXPECT_TRUE(has("OrvalisContent/Voices/v.zip"));
    EXPECT_TRUE(has("Card/OrvalisContent/Skins/s.zip"));
}

TEST_F(HostDataWipeTest, AWipeWhenReadyQuitsAtOnce) {
    build();
    fromApp<ApplicationReadyEvent>();
    take();
    fromHost<HostWipeDataEvent>();
    EXPECT_EQ(take(), (Log{"post -30 0"}));
}

// --- Application state --------------------------------------------------------------------------

TEST_F(HostConnectorsTest, TheStateFollowsTheApplicationAndIsToldOnRequest) {
    build();
    fromHost<HostStateRequestEvent>();
    fromApp<ApplicationReadyEvent>();
    fromHost<HostStateRequestEvent>();
    fromApp<ApplicationQuittingEvent>();
    fromApp<ApplicationExitEvent>();
    fromApp<ApplicationShutdownEvent>();
    fromHost<HostStateRequestEvent>();
    Log states;
    for (const std::string& line : take())
        if (line.rfind("host state", 0) == 0) states.push_back(line);
    EXPECT_EQ(states, (Log{"host state 0", "host state 1", "host state 1", "host state 2", "host state 3",
                           "host state 4", "host state 4"}));
}

TEST_F(HostConnectorsTest, TheMapListIsEmptyUnlessReadyWithAMapOpen) {
    build();
    program.opener.count = 2;
    program.openMap();
    fromHost<HostMapListRequestEvent>();  // starting
    EXPECT_EQ(take(), (Log{"host maps 9.1"}));
    fromApp<ApplicationReadyEvent>();
    take();
    fromHost<HostMapListRequestEvent>();
    EXPECT_EQ(take(), (Log{"host maps 9.1 [m0id|m0name|m0second|m0last] [m1id|m1name|m1second|m1last]"}));
    program.maps.close();
    program.opener.failAt = 1;
    program.openMap();
    fromHost<HostMapListRequestEvent>();
    EXPECT_EQ(take(), (Log{"host maps 9.1 [m0id|m0name|m0second|m0last]"}));
    program.maps.close();
    program.opener.plain = true;
    program.openMap();
    fromHost<HostMapListRequestEvent>();
    EXPECT_EQ(take(), (Log{"host maps 9.1"}));
    program.maps.close();
    fromHost<HostMapListRequestEvent>();
    EXPECT_EQ(take(), (Log{"host maps 9.1"}));
    program.openMap();
    fromApp<ApplicationQuittingEvent>();
    take();
    fromHost<HostMapListRequestEvent>();
    EXPECT_EQ(take(), (Log{"host maps 9.1"}));
}

}  // namespace
}  // namespace app
