#include "app/core/Application.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/base/Splash.h"
#include "app/core/AppListener.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/KeyActionModule.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietMapWindow.h"
#include "app/testing/QuietRouteManager.h"
#include "base/memory/Memory.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/FatalError.h"
#include "base/system/Functor.h"
#include "base/testing/Printers.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Surface.h"
#include "settings/Settings.h"

namespace app {
namespace {

using Log = std::vector<std::string>;
using testing::FakeDisplay;
using testing::FakeNativeWindow;
using testing::FakePlatformWindow;

std::string utf8(const os::String& text) { return os::testing::toUtf8(text); }

// A service that logs its end.
class LoggingService : public Service {
public:
    LoggingService(std::string name, Log& log) : name_(std::move(name)), log_(log) {
        log_.push_back("new " + name_);
    }
    ~LoggingService() override { log_.push_back("delete " + name_); }

private:
    std::string name_;
    Log& log_;
};

class FakeGps final : public GpsControllerSeam {
public:
    explicit FakeGps(Log& log) : log_(log) { log_.push_back("new gps"); }
    ~FakeGps() override { log_.push_back("delete gps"); }
    bool isHubRunning() override { return hubRunning; }
    bool isSwitchedOff() override { return switchedOff; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t kind) override { log_.push_back("resume " + std::to_string(kind)); }
    void switchOnOrHold(std::int32_t kind) override { log_.push_back("hold " + std::to_string(kind)); }
    bool hasSourceFactory(const Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<Service>) override {}
    bool hubRunning = true;
    bool switchedOff = false;

private:
    Log& log_;
};

class FakeRoutes final : public testing::QuietRouteManager {
public:
    explicit FakeRoutes(Log* log = nullptr) : log_(log) {}
    bool hasRoute() override { return route; }
    void setLanguage(std::uint16_t language) override {
        if (log_ != nullptr) log_->push_back("routes language " + std::to_string(language));
    }
    void clearRoute() override { route = false; }
    bool route = false;

private:
    Log* log_;
};

template <class Tag>
class LoggingModule final : public ModuleOf<LoggingModule<Tag>> {
public:
    LoggingModule(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    ~LoggingModule() override { log_.push_back("delete " + name_); }

private:
    std::string name_;
    Log& log_;
};
struct FirstTag {};
struct SecondTag {};

// The application with the operations of the sequences that are not under
// test; status commands go where the command handler sends them.  It owns
// what a concrete application would of higher subsystems, and ends them
// among the application's parts as the program does.
class TestApp final : public Application {
public:
    explicit TestApp(Log& log, std::unique_ptr<Service> battery = nullptr,
                     std::unique_ptr<GpsControllerSeam> gps = nullptr)
        : log_(log), battery_(std::move(battery)), gps_(std::move(gps)) {}
    ~TestApp() override {
        endApplication([this] { gps_.reset(); },
                       [this] {
                           owned_.clear();
                           battery_.reset();
                           timeZones_.reset();
                       });
    }

    GpsControllerSeam* gpsController() const override { return gps_.get(); }
    RouteManagerSeam* routeManager() const override { return routes_.get(); }
    Service* batteryMonitor() const { return battery_.get(); }

    os::TrText productName() override { return {u"Orvalis Navigator", nullptr}; }
    void reportOutOfMemory(std::int64_t requested, std::size_t available) override {
        log_.push_back("reportOutOfMemory " + std::to_string(requested) + " " + std::to_string(available));
    }
    void checkInstallation() override {}
    void terminate(std::int32_t) override {}
    void initialize() override {}
    void shutdown() override {}
    void handleCommand(std::int32_t id, std::intptr_t parameter) override {
        if (runStatusCommand(id, parameter)) return;
        log_.push_back("command " + std::to_string(id) + " " + std::to_string(parameter));
    }
    void reportException(const os::Exception&) override {}
    void showException(const os::Exception&) override {}
    void onExit() override {
        log_.push_back("onExit");
        if (exitThrows) throw std::runtime_error("not an os::Exception");
    }
    std::int32_t gpsPowerPolicy() override { return policy; }
    bool loadTranslations(bool force) override {
        log_.push_back(force ? "translations forced" : "translations");
        return true;
    }
    void refreshHotelTypeFilter() override { log_.push_back("hotel types"); }
    void redrawMap() override { log_.push_back("redraw map"); }

    // What the start-up sequence would fill.
    void fill(Log& log) {
        timeZones_ = std::make_unique<LoggingService>("time zones", log);
        owned_.push_back(std::make_unique<LoggingService>("owned", log));
        modules_.enter(std::make_unique<LoggingModule<SecondTag>>("second module", log));
        modules_.enter(std::make_unique<LoggingModule<FirstTag>>("first module", log));
        log.clear();
    }
    void setRoutes(std::unique_ptr<RouteManagerSeam> routes) { routes_ = std::move(routes); }

    std::int32_t policy = 0;
    bool exitThrows = false;

private:
    Log& log_;
    std::unique_ptr<Service> battery_;
    std::unique_ptr<GpsControllerSeam> gps_;
    std::unique_ptr<RouteManagerSeam> routes_;
    std::unique_ptr<Service> timeZones_;
    std::vector<std::unique_ptr<Service>> owned_;
};

// The screen an application of a test runs on.
struct TestScreen {
    FakeNativeWindow nativeWindow{800, 480};
    FakeDisplay display{nativeWindow, {800, 480, 160}, Display::kFormat565};
    FakePlatformWindow platform{&display};
};

// A window that logs what it is told of status entries.
class StatusWindow final : public Window {
public:
    StatusWindow(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void dimColor(std::uint32_t& colour, std::int32_t) override { colour = 0; }
    void beginStatus(const os::String& text, const os::String& caption, const os::StatusFlagsRef&) override {
        note("begin " + utf8(caption) + "/" + utf8(text));
    }
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef&) override {
        note("value " + std::to_string(value));
    }
    void setStatusText(const os::String& text) override { note("text " + utf8(text)); }
    void endStatus() override { note("end"); }

private:
    void note(const std::string& what) { log_.push_back(name_ + " " + what); }
    std::string name_;
    Log& log_;
};

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() {
        // The test's thread is the application thread.
        os::Thread::isMainThread();
        app.host().start();
    }
    // Every test works with the fixture's application alone.
    void TearDown() override { EXPECT_EQ(Application::instance(), &app); }
    std::int32_t pump() { return testing::pumpAll(app.host().pump()); }
    Log take() {
        Log taken;
        taken.swap(log);
        return taken;
    }

    Log log;
    FakeNativeWindow nativeWindow{800, 480};
    FakeDisplay display{nativeWindow, {800, 480, 160}, Display::kFormat565};
    FakePlatformWindow platform{&display};
    TestApp app{log};
    os::StatusFlagsRef flags = os::StatusFlags::make();
};

TEST_F(ApplicationTest, StatusEntriesFromSeveralThreadsGetUniqueIdsAndOnlyTheNewestReachesTheWindow) {
    StatusWindow window("w", log);
    app.windowStack().push(&window);

    std::vector<std::int32_t> ids(4);
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([this, &ids, i] {
            const std::u16string caption = std::u16string(u"c") + char16_t(u'0' + i);
            const std::u16string text = std::u16string(u"t") + char16_t(u'0' + i);
            ids[i] = app.beginStatus(caption.c_str(), text.c_str(), flags);
        });
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), 4u);
    // The texts appear only once the application thread ran the commands.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.statusList().count(), 0u);
    pump();
    ASSERT_EQ(app.statusList().count(), 4u);
    EXPECT_EQ(log.size(), 4u);
    take();

    // The newest is the one whose command arrived last.
    const StatusEntry* newest = const_cast<StatusList&>(app.statusList()).newest();
    ASSERT_NE(newest, nullptr);
    const std::int32_t newestId = newest->id;
    const std::int32_t olderId = ids[0] == newestId ? ids[1] : ids[0];
    std::thread worker([&] {
        app.setStatusValue(olderId, 10, flags);
        app.setStatusText(olderId, u"older text");
        app.setStatusValue(newestId, 20, flags);
        app.setStatusText(newestId, u"newest text");
        app.setStatusValue(9999, 30, flags);  // no such entry
    });
    worker.join();
    pump();
    EXPECT_EQ(take(), (Log{"w value 20", "w text newest text"}));
    auto& list = const_cast<StatusList&>(app.statusList());
    EXPECT_EQ(list.find(olderId)->value, 10);
    EXPECT_EQ(utf8(list.find(olderId)->text), "older text");
    EXPECT_EQ(list.find(9999), nullptr);

    // Ending an older entry leaves the screen alone; ending the newest
    // gives the screen back to the one before it.
    std::thread ender([&] {
        app.endStatus(olderId);
        app.endStatus(newestId);
    });
    ender.join();
    pump();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "w end");
    EXPECT_EQ(log[1].rfind("w begin c", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "w value 0");
    EXPECT_EQ(app.statusList().count(), 2u);
    app.windowStack().clear();
}

TEST_F(ApplicationTest, AWindowRunModallyTakesTheStatusAlongAndTheWindowBelowGetsItBack) {
    StatusWindow below("below", log);
    app.windowStack().push(&below);
    const std::int32_t id = app.beginStatus(u"Loading", u"maps", flags);
    app.setStatusValue(id, 40, flags);
    EXPECT_EQ(take(), (Log{"below begin Loading/maps", "below value 40"}));

    StatusWindow dialog("dialog", log);
    // The dialog's run ends at the first pump step.
    struct Close final : os::Functor {
        explicit Close(Window& window) : window(window) {}
        void invoke(std::int32_t, std::intptr_t) override { window.closed = true; }
        Window& window;
    };
    app.postToHandler(new Close(dialog));
    app.runModal(&dialog);
    EXPECT_EQ(take(), (Log{"below end", "dialog begin Loading/maps", "dialog value 40",
                           "below begin Loading/maps", "below value 40"}));

    // Without entries nothing is said to either window.
    app.endStatus(id);
    take();
    StatusWindow quiet("quiet", log);
    quiet.closed = true;
    app.runModal(&quiet);
    EXPECT_TRUE(log.empty());
    app.windowStack().clear();
}

TEST_F(ApplicationTest, AClosedTopWindowIsToldNothing) {
    StatusWindow window("w", log);
    window.closed = true;
    app.windowStack().push(&window);
    const std::int32_t id = app.beginStatus(u"c", u"t", flags);
    app.setStatusValue(id, 5, flags);
    app.endStatus(id);
    EXPECT_TRUE(log.empty());
    app.windowStack().clear();
}

class FakeMap final : public OpenedMap {
public:
    explicit FakeMap(Log* log) : log_(log) {}
    void setLanguage(std::uint16_t language) override {
        if (log_ != nullptr) log_->push_back("map language " + std::to_string(language));
    }
    std::vector<OpenedMapDescription> descriptions() override { return {}; }

private:
    Log* log_;
};
class FakeOpener final : public MapOpener {
public:
    explicit FakeOpener(Log* log = nullptr) : log_(log) {}
    std::unique_ptr<OpenedMap> open(const PathAndIndex&, std::uint16_t, std::uint16_t) override {
        return std::make_unique<FakeMap>(log_);
    }

private:
    Log* log_;
};

TEST_F(ApplicationTest, ControlCClosesTheOpenMapAndOtherKeysPassOn) {
    // Without the key action module nothing is taken.
    EXPECT_FALSE(app.dispatchKeyAction('C', 2));

    FakeOpener opener;
    auto* maps = static_cast<CurrentMapModule*>(
        app.modules().enter(std::make_unique<CurrentMapModule>(opener, nullptr)));
    auto* keys = static_cast<KeyActionModule*>(app.modules().enter(std::make_unique<KeyActionModule>(app)));
    ASSERT_TRUE(maps->open(u"atlas", 1, 2));

    struct Case {
        std::int32_t code;
        std::int32_t modifiers;
        bool taken;
    };
    for (const Case& c : {Case{'C', 0, false}, Case{'C', 6, false}, Case{'C', 4, false}, Case{'D', 2, false},
                          Case{'C' + 256, 2, false}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keys->dispatch(c.code, c.modifiers), c.taken);
        EXPECT_NE(maps->map(), nullptr);
    }
    EXPECT_TRUE(app.dispatchKeyAction('C', 2));
    EXPECT_EQ(maps->map(), nullptr);
    // With no map open the key is still taken, and nothing else happens.
    EXPECT_TRUE(app.dispatchKeyAction('C', 2));
    EXPECT_EQ(keys->bindings().size(), 1u);
}

class FakeMapWindow final : public testing::QuietMapWindow {
public:
    explicit FakeMapWindow(Log& log) : log_(log) {}
    void flushMapView() override { log_.push_back("flush map view"); }

private:
    Log& log_;
};

// Sets MapLanguage for the test and puts the former value back.
class MapLanguageScope {
public:
    explicit MapLanguageScope(std::uint32_t language)
        : former_(settings::Settings::instance().MapLanguage.get()) {
        settings::Settings::instance().MapLanguage.set(language);
    }
    ~MapLanguageScope() { settings::Settings::instance().MapLanguage.set(former_); }
    MapLanguageScope(const MapLanguageScope&) = delete;
    MapLanguageScope& operator=(const MapLanguageScope&) = delete;

private:
    std::uint32_t former_;
};

TEST_F(ApplicationTest, ANewLanguageReachesTheMapAndTheRoutesBeforeTheMapIsDrawnAfresh) {
    MapLanguageScope language(1031);
    FakeOpener opener(&log);
    auto* maps = static_cast<CurrentMapModule*>(
        app.modules().enter(std::make_unique<CurrentMapModule>(opener, nullptr)));
    ASSERT_TRUE(maps->open(u"atlas", 1, 2));
    app.setRoutes(std::make_unique<FakeRoutes>(&log));
    FakeMapWindow window(log);
    app.setMapWindow(&window);
    log.clear();

    app.applyLanguage();
    EXPECT_EQ(take(), (Log{"translations", "map language 1031", "hotel types", "routes language 1031",
                           "flush map view", "redraw map"}));

    // The map and the routes follow a later change of the setting.
    settings::Settings::instance().MapLanguage.set(1036);
    app.applyLanguage();
    EXPECT_EQ(take(), (Log{"translations", "map language 1036", "hotel types", "routes language 1036",
                           "flush map view", "redraw map"}));
    app.setMapWindow(nullptr);
}

TEST_F(ApplicationTest, ANewLanguageLeavesOutWhatIsNotBuiltOrNotOpen) {
    MapLanguageScope language(1031);
    FakeMapWindow window(log);
    struct Case {
        const char* name;
        bool mapModule;
        bool mapWindow;
        Log expected;
    };
    const Case cases[] = {
        {"nothing built", false, false, {"translations", "redraw map"}},
        {"map window only", false, true, {"translations", "flush map view", "redraw map"}},
        {"map module without a map", true, true, {"translations", "flush map view", "redraw map"}},
    };
    FakeOpener opener(&log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mapModule && app.modules().find<CurrentMapModule>() == nullptr)
            app.modules().enter(std::make_unique<CurrentMapModule>(opener, nullptr));
        app.setMapWindow(c.mapWindow ? &window : nullptr);
        log.clear();
        app.applyLanguage();
        EXPECT_EQ(take(), c.expected);
    }
    app.setMapWindow(nullptr);
}

TEST(ApplicationLifetimeTest, EndsItsPartsInTheReverseOfTheSequenceWithTheProgramsMembersInTheirPlaces) {
    Log log;
    FakeNativeWindow nativeWindow{800, 480};
    FakeDisplay display{nativeWindow, {800, 480, 160}, Display::kFormat32};
    FakePlatformWindow platform{&display};
    {
        auto battery = std::make_unique<LoggingService>("battery", log);
        auto gps = std::make_unique<FakeGps>(log);
        TestApp app(log, std::move(battery), std::move(gps));
        EXPECT_EQ(Application::instance(), &app);
        EXPECT_NE(app.batteryMonitor(), nullptr);
        // The application builds its own fix dispatcher.
        EXPECT_NE(app.fixDispatcher(), nullptr);
        EXPECT_EQ(app.startupOptions(), nullptr);
        EXPECT_NE(app.gpsController(), nullptr);
        EXPECT_TRUE(app.isSuspended());
        EXPECT_TRUE(app.splashEnabled());
        // Modules are looked up by class; those not built are null.
        EXPECT_EQ(app.modules().slotCount(), os::moduleClassCount());
        EXPECT_EQ(app.modules().find<KeyActionModule>(), nullptr);
        app.fill(log);
    }
    EXPECT_EQ(log, (Log{"delete gps", "delete first module", "delete second module", "delete owned",
                        "delete battery", "delete time zones"}));
    EXPECT_EQ(Application::instance(), nullptr);

    // An application given none answers null for them.
    TestApp bare(log);
    EXPECT_NE(bare.fixDispatcher(), nullptr);
    EXPECT_EQ(bare.gpsController(), nullptr);
    EXPECT_EQ(bare.batteryMonitor(), nullptr);
}

TEST_F(ApplicationTest, RedrawRequestsWaitForTheFirstResumeOrSuspend) {
    StatusWindow window("w", log);
    // Without a window on top there is nothing to redraw.
    app.onResume();
    app.requestUpdate();
    EXPECT_EQ(pump(), 0);

    TestApp* same = &app;
    Application::requestUpdateOf(nullptr);
    app.windowStack().push(&window);
    Application::requestUpdateOf(same);
    app.requestUpdate();
    EXPECT_EQ(pump(), 1);  // one message for both requests
    app.windowStack().clear();
}

TEST(ApplicationRedrawTest, AnApplicationNeverResumedOrSuspendedDoesNotRedraw) {
    Log log;
    TestScreen screen;
    TestApp fresh(log);
    os::Thread::isMainThread();
    fresh.host().start();
    StatusWindow window("w", log);
    fresh.windowStack().push(&window);
    fresh.requestUpdate();
    std::thread worker([&] { fresh.requestUpdate(); });
    worker.join();
    EXPECT_EQ(testing::pumpAll(fresh.host().pump()), 0);
    fresh.windowStack().clear();
}

TEST_F(ApplicationTest, RequestsFromOtherThreadsLeaveTheWindowStackToTheApplicationThread) {
    app.onResume();
    // Another thread posts without looking at the stack; the message finds
    // no window on top and drops the request.
    std::thread first([&] { app.requestUpdate(); });
    first.join();
    EXPECT_EQ(pump(), 1);
    // Dropped rather than left pending: the next request posts again.
    StatusWindow window("w", log);
    app.windowStack().push(&window);
    app.requestUpdate();
    EXPECT_EQ(pump(), 1);
    app.windowStack().clear();

    // Requests while the application thread pushes and pops windows.
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> requests{0};
    std::thread worker([&] {
        while (!stop.load()) {
            app.requestUpdate();
            requests.fetch_add(1);
        }
    });
    StatusWindow other("other", log);
    for (int i = 0; i < 500 || requests.load() < 100; ++i) {
        app.windowStack().push(&window);
        app.windowStack().push(&other);
        app.windowStack().pop(800, 480);
        pump();
        app.windowStack().pop(800, 480);
        pump();
    }
    stop.store(true);
    worker.join();
    pump();
    EXPECT_EQ(app.topWindow(), nullptr);
    EXPECT_GE(requests.load(), 100);
}

TEST_F(ApplicationTest, SuspendAndResumeKeepTheStateAndTheGpsAsThePolicySays) {
    os::ManualTickSource clock(5000);
    os::ScopedTickSource useClock(clock);
    app.onSuspend();
    EXPECT_TRUE(app.isSuspended());
    EXPECT_EQ(app.suspendTick(), 5000u);
    EXPECT_TRUE(app.updateRequest().isEnabled());
    app.onResume();
    EXPECT_FALSE(app.isSuspended());
    EXPECT_EQ(app.suspendTick(), 0u);
    // Without a GPS controller there is nothing to release.
    EXPECT_TRUE(log.empty());
}

// Each case builds its own application, one at a time.
TEST(ApplicationGpsPolicyTest, TheGpsIsReleasedInTheBackgroundAsThePolicySays) {
    TestScreen screen;
    struct Case {
        const char* name;
        std::int32_t policy;
        bool hubRunning;
        bool switchedOff;
        bool route;
        Log expected;
    };
    const Case cases[] = {
        {"this platform keeps the GPS", 0, true, false, false, {}},
        {"released", 1, true, false, false, {"hold 4", "resume 4"}},
        {"released without a route", 2, true, false, false, {"hold 4", "resume 4"}},
        {"kept for the route", 2, true, false, true, {}},
        {"switched off by the user", 1, true, true, false, {}},
        {"GPS not running", 1, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log gpsLog;
        TestApp other(gpsLog, nullptr, std::make_unique<FakeGps>(gpsLog));
        EXPECT_EQ(Application::instance(), &other);
        auto* fake = static_cast<FakeGps*>(other.gpsController());
        auto routes = std::make_unique<FakeRoutes>();
        routes->route = c.route;
        other.setRoutes(std::move(routes));
        other.policy = c.policy;
        fake->hubRunning = c.hubRunning;
        fake->switchedOff = c.switchedOff;
        gpsLog.clear();
        other.onSuspend();
        // The hold disconnected the GPS.
        if (!gpsLog.empty()) fake->hubRunning = false;
        other.onResume();
        EXPECT_EQ(gpsLog, c.expected);
        // A second resume finds nothing to resume.
        gpsLog.clear();
        other.onResume();
        EXPECT_TRUE(gpsLog.empty());
    }
}

TEST_F(ApplicationTest, DeferredMessagesArePostedInOrderOnce) {
    app.deferMessage(101, 1);
    app.deferMessage(102, 2);
    app.deferMessage(103, 3);
    pump();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.deferredMessageCount(), 3u);
    app.postDeferredMessages();
    EXPECT_EQ(app.deferredMessageCount(), 0u);
    pump();
    EXPECT_EQ(take(), (Log{"command 101 1", "command 102 2", "command 103 3"}));
    app.postDeferredMessages();
    EXPECT_EQ(pump(), 0);
}

class SkinListener final : public AppListener {
public:
    SkinListener(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void onSkinChanged() override {
        log_.push_back(name_);
        if (onChange) onChange();
    }
    std::function<void()> onChange;

private:
    std::string name_;
    Log& log_;
};

TEST_F(ApplicationTest, SkinListenersAreToldInOrderAndMayLeaveWhileBeingTold) {
    StatusWindow window("w", log);
    app.windowStack().push(&window);
    app.onResume();
    SkinListener first("first", log);
    auto second = std::make_unique<SkinListener>("second", log);
    auto third = std::make_unique<SkinListener>("third", log);
    first.onChange = [&] { third.reset(); };
    app.notifySkinChanged();
    EXPECT_EQ(take(), (Log{"first", "second"}));
    EXPECT_EQ(pump(), 1);  // the redraw request
    second.reset();
    first.onChange = nullptr;
    app.notifySkinChanged();
    EXPECT_EQ(take(), (Log{"first"}));
    app.windowStack().clear();
}

TEST_F(ApplicationTest, TheBaseLibrarysHooksReachTheApplication) {
    os::OutOfMemoryInfo info{4096, 1234};
    EXPECT_EQ(os::Memory::callOutOfMemoryHandler(&info), 0);
    app.reportOutOfMemoryAgain(77, 88);
    // The fatal-error handler runs the exit operation; the process end that
    // follows it is the base library's.
    os::FatalErrorHandler handler = os::setFatalErrorHandler(nullptr);
    os::setFatalErrorHandler(handler);
    ASSERT_NE(handler, nullptr);
    handler(1);
    EXPECT_EQ(take(), (Log{"reportOutOfMemory 4096 1234", "reportOutOfMemory 77 88", "onExit"}));
    // Whatever onExit throws stays inside the handler.
    app.exitThrows = true;
    EXPECT_NO_THROW(handler(1));
    EXPECT_EQ(take(), (Log{"onExit"}));
}

class CountingSplash final : public Splash {
public:
    explicit CountingSplash(Log& log) : log_(log) {}
    ~CountingSplash() override { log_.push_back("splash deleted"); }
    void setSize(std::int32_t, std::int32_t) override { log_.push_back("splash sized"); }
    void setMode(std::int32_t, std::intptr_t) override {}
    void setStatus(const os::String&, std::intptr_t) override {}
    void paint(graphics::Painter&) override {}
    void onResize(std::int32_t, std::int32_t) override {}
    void setHidden(bool hidden) override { log_.push_back(hidden ? "hidden" : "shown"); }
    std::uint32_t backgroundColour() override { return 0; }

private:
    Log& log_;
};

TEST_F(ApplicationTest, ShowSplashIgnoresItsArgumentWithoutLeakingIt) {
    app.showSplash(new CountingSplash(log));
    EXPECT_EQ(take(), (Log{"splash deleted"}));
    EXPECT_EQ(app.splash(), nullptr);
}

TEST_F(ApplicationTest, BringingTheSplashBackRedraws) {
    StatusWindow window("w", log);
    app.onResume();
    app.windowStack().push(&window);
    app.showSplash(nullptr);
    EXPECT_EQ(pump(), 1);
    app.windowStack().clear();
}

TEST_F(ApplicationTest, TheScreenModeRecordCarriesThePlatformCodeFromTheStart) {
    // Before any screen mode is set.
    EXPECT_EQ(screenMode().platformCode, 20);
    EXPECT_EQ(Application::kPlatformCode, 20);
}

TEST_F(ApplicationTest, TheCommandLineReplacesTheOptionsOfTheRun) {
    EXPECT_EQ(app.startupOptions(), nullptr);
    os::Vector<os::String> arguments;
    ASSERT_TRUE(arguments.pushBack(u"-sandbox"));
    ASSERT_TRUE(arguments.pushBack(u"\\Maps\\Europe"));
    app.parseCommandLine(arguments);
    ASSERT_NE(app.startupOptions(), nullptr);
    EXPECT_TRUE(app.startupOptions()->sandbox());
    EXPECT_EQ(utf8(app.startupOptions()->mapPath()), "\\Maps\\Europe");

    // A new list starts from a fresh record: nothing of the old one stays.
    os::Vector<os::String> second;
    ASSERT_TRUE(second.pushBack(u"-mute"));
    app.parseCommandLine(second);
    ASSERT_NE(app.startupOptions(), nullptr);
    EXPECT_TRUE(app.startupOptions()->mute());
    EXPECT_FALSE(app.startupOptions()->sandbox());
    EXPECT_TRUE(app.startupOptions()->mapPath().isEmpty());
}

TEST_F(ApplicationTest, TheScreenSurfaceHasTheScreensFormatAndIsMadeOnce) {
    os::RefPtr<graphics::Surface> first = app.screenSurface();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get()->format, Display::kFormat565);
    EXPECT_EQ(app.screenSurface().get(), first.get());

    app.setScreenMode(800, 480, 2);
    const ScreenMode mode = screenMode();
    EXPECT_EQ(mode.platformCode, Application::kPlatformCode);
    EXPECT_EQ(mode.width, 800);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.scale, 2);
    EXPECT_EQ(app.screenScale(), 2);
}

}  // namespace
}  // namespace app
