/*
 * Runs a real GpsController against a fake hub and fake services that write their calls into one
 * shared log, so a test can compare a whole sequence of effects in order. The fixture builds and
 * initialises the controller, then empties the log; a test drives the controller, changes settings
 * or feeds fixes, and checks the log, the connected source and the request stack. The fakes belong
 * to the controller and the fixture keeps raw pointers to them. Posted messages are only recorded,
 * so a test runs the deferred step itself.
 */
#include "gps/controller/GpsController.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/map/CurrentMapModule.h"
#include "base/log/ComPortLog.h"
#include "base/text/Encoding.h"
#include "gps/source/FixSource.h"
#include "settings/Settings.h"

namespace gps {
namespace {

// The settings are one shared instance, so a value set by a test outlives its controller until the
// fixture's destructor resets it.
settings::Settings& options() { return settings::Settings::instance(); }

// Serves both as the hub's receiver (simulation false) and as the demo route source (simulation
// true). enable() does not look at enableable, so asking canEnable() first is left to the caller.
class NamedSource final : public FixSource {
public:
    NamedSource(std::int32_t kind, bool simulation) : kind_(kind), simulation_(simulation) {}
    os::String name() const override { return sourceKindName(kind_); }
    bool isSimulation() override { return simulation_; }
    bool isEnabled() override { return enabled; }
    bool canEnable() override { return enableable; }
    void enable() override { enabled = true; }
    bool enabled = true;
    bool enableable = false;

private:
    std::int32_t kind_;
    bool simulation_;
};

// Records what the controller does with the hub.
class FakeHub final : public ControllerHub {
public:
    // The log is held by reference and must outlive the hub; the fixture declares it before the
    // controller, which owns the hub.
    explicit FakeHub(std::vector<std::string>& log) : log_(log) {}
    void connect(FixSource* source) override {
        // A connect while connected is ignored and leaves no entry, so a change of source shows up
        // only if the controller disconnects first.
        if (connected) return;
        connected = true;
        current = source;
        log_.push_back("connect " + label(source));
    }
    void disconnect() override {
        // An idle disconnect is not logged, so expected logs hold real transitions only.
        if (!connected) return;
        connected = false;
        current = nullptr;
        log_.push_back("disconnect");
    }
    bool isConnected() const override { return connected; }
    FixSource* findSource(const os::String& name) override {
        // Knows the receiver's name only; a GpsSource naming any other kind gives null, which the
        // log shows as "connect none".
        return name == receiver.name() ? &receiver : nullptr;
    }
    FixSource* autoSource() override { return &receiver; }
    void attachSources() override { log_.push_back("attach"); }
    void detachSources() override { log_.push_back("detach"); }
    void setRawDataLog(os::RawDataLog* log) override { rawLog = log; }
    os::RawDataLog* rawDataLog() const override { return rawLog; }
    bool addProvider(GpsSourceProvider*) override { return false; }

    std::string label(FixSource* source) const {
        if (source == nullptr) return "none";
        // With null handled above, whatever is not the receiver must be the controller's own demo
        // source.
        return source == &receiver ? "receiver" : "demo";
    }

    NamedSource receiver{kSourceComPorts, false};
    bool connected = false;
    FixSource* current = nullptr;
    os::RawDataLog* rawLog = nullptr;

private:
    std::vector<std::string>& log_;
};

// Calls whose order matters go into the shared log; pipeline resets, sounds and posted messages
// are kept apart, so expected logs need not mention them.
class FakeServices final : public ControllerServices {
public:
    explicit FakeServices(std::vector<std::string>& log) : log_(log) {}
    bool askYesNo(const os::String& text) override {
        log_.push_back("ask " + os::toUtf8String(text));
        // With no answers left the reply is No, so an unplanned question shows up as an "ask"
        // entry and changes nothing else here.
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showWarning(const os::String& text) override { log_.push_back("warn " + os::toUtf8String(text)); }
    void resetFixPipeline() override { ++resets; }
    void playGpsConnected() override { ++sounds; }
    void followPosition() override { log_.push_back("follow"); }
    void runAutodetectAuto() override {
        log_.push_back("autodetect");
        // The callback plays the part of the dialog: it may set GpsSource before control returns
        // to the controller.
        if (autodetect) autodetect();
    }
    os::DateTime now() override { return clock; }
    std::int32_t registerMessage(os::Functor*) override { return kMessage; }
    void unregisterMessage(std::int32_t) override {}
    // Records the id without calling the handler, so nothing deferred happens until a test calls
    // onDeferredApply.
    void postMessage(std::int32_t id, std::intptr_t) override { posted.push_back(id); }
    void subscribeWatcher(app::FixListener*) override {}
    void unsubscribeWatcher(app::FixListener*) override {}
    os::EventDispatcher* applicationEvents() override { return &events; }
    std::unique_ptr<os::RawDataLog> makeRawDataLog() override { return nullptr; }

    // Must differ from 0, which means that no message could be made; the shutdown test relies on
    // seeing the id become 0.
    static constexpr std::int32_t kMessage = -1234;
    std::deque<bool> answers;
    std::function<void()> autodetect;
    os::DateTime clock = os::DateTime::fromFields(2026, 5, 1, 12, 0, 0, 0, true);
    std::vector<std::int32_t> posted;
    os::EventDispatcher events;
    int resets = 0;
    int sounds = 0;

private:
    std::vector<std::string>& log_;
};

class GpsControllerTest : public ::testing::Test {
protected:
    GpsControllerTest() {
        auto hub = std::make_unique<FakeHub>(log);
        auto services = std::make_unique<FakeServices>(log);
        // Taken before the unique_ptrs are moved away; valid only as long as the controller that
        // then owns the objects.
        hub_ = hub.get();
        services_ = services.get();
        auto demo = std::make_unique<NamedSource>(kSourceDemoTrack, true);
        demo_ = demo.get();
        options().ScanCOMPorts.set(true);
        options().GpsSource.set(static_cast<std::uint32_t>(kSourceComPorts));
        controller = std::make_unique<GpsController>(std::move(hub), std::move(demo), std::move(services));
        controller->initialize(&mapEvents);
        // Initialising attaches the sources but connects none, even with the switch on and a
        // source chosen; connecting takes the start-up call or apply().
        EXPECT_EQ(log, std::vector<std::string>{"attach"});
        log.clear();
    }
    ~GpsControllerTest() override {
        // The controller goes first, while the log and mapEvents still exist and before the
        // settings fall back to their defaults.
        controller.reset();
        options().ScanCOMPorts.reset();
        options().GpsSource.reset();
    }

    // The start-up call with the settings above: the receiver connected.
    void start() {
        controller->switchOffOrResume(0);
        log.clear();
    }
    // Hands several settings over as one change. The list carries no values, so a test sets the
    // new values before calling this.
    void changed(std::initializer_list<os::Setting*> settings) {
        os::List<os::Setting*> list;
        for (os::Setting* setting : settings) list.pushBack(setting);
        controller->settingsChanged(list);
    }
    void fix(bool withPosition) {
        app::GpsFix f;
        // FIX_MODE is set either way, so a fix without position still carries something; the
        // wholly empty fix has its own test.
        f.flags = app::GpsFix::FIX_MODE | (withPosition ? app::GpsFix::FIX_POSITION : 0u);
        controller->fixWatcher().onFix(f);
    }
    void activate() {
        app::ApplicationResumedEvent event;
        // Goes through the application's event source, so it also checks that initialize hooked
        // the controller to it.
        services_->events.dispatch(event);
    }
    std::string source() const { return hub_->connected ? hub_->label(hub_->current) : "off"; }

    std::vector<std::string> log;
    os::EventDispatcher mapEvents;
    FakeHub* hub_ = nullptr;
    FakeServices* services_ = nullptr;
    NamedSource* demo_ = nullptr;
    std::unique_ptr<GpsController> controller;
};

TEST_F(GpsControllerTest, StartUpConnectsTheChosenSourceOrSwitchesOffWithoutOne) {
    controller->switchOffOrResume(0);
    EXPECT_EQ(source(), "receiver");
    EXPECT_TRUE(controller->promptDone());

    // Leaves one request on the stack and the hub disconnected, so the second start-up call has
    // something to empty.
    controller->switchOnOrHold(GpsController::GPS_REQ_APPLICATION);
    options().GpsSource.set(0xFFFFFFFFu);
    controller->switchOffOrResume(0);
    EXPECT_TRUE(controller->requests().empty()) << "start-up empties the stack";
    EXPECT_FALSE(options().ScanCOMPorts.get());
    EXPECT_EQ(source(), "off");
}

// Each case starts from the receiver connected; the script runs against the
// controller and the outcome is checked.
struct Scenario {
    const char* name;
    // Replies to the questions in order; an empty list also states that no question is expected,
    // since one would appear in the log.
    std::deque<bool> answers;
    std::function<void(GpsController&)> script;
    std::vector<std::string> expectedLog;
    std::string finalSource;
    // Expected value of ScanCOMPorts. Holds and demos leave it on even while the hub is off; of
    // these scenarios only the GPS command during a demo clears it.
    bool gpsSwitchOn;
    std::uint32_t requestsLeft;
};

// The two calls swap roles by kind: for a route demo switchOffOrResume starts it and
// switchOnOrHold ends it, while for the other kinds switchOnOrHold pushes a hold and
// switchOffOrResume releases one.
TEST_F(GpsControllerTest, RequestsSwitchTheSourcesAsTheStackSays) {
    using C = GpsController;
    const std::vector<Scenario> scenarios = {
        {"a demo while connected asks, then the demo source replaces the receiver and ending it brings it "
         "back",
         {true},
         [](C& c) {
             // The demo is pushed while the receiver is connected, so ending it connects the
             // receiver again.
             c.switchOffOrResume(C::GPS_REQ_ROUTE_DEMO);
             c.switchOnOrHold(C::GPS_REQ_ROUTE_DEMO);
         },
         {"ask Turn off GPS?", "disconnect", "connect demo", "disconnect", "connect receiver"},
         "receiver",
         true,
         0},
        {"No to the question changes nothing",
         {false},
         [](C& c) { c.switchOffOrResume(C::GPS_REQ_ROUTE_DEMO); },
         {"ask Turn off GPS?"},
         "receiver",
         true,
         0},
        {"a second demo start while one runs does nothing",
         {true},
         [](C& c) {
             c.switchOffOrResume(C::GPS_REQ_ROUTE_DEMO);
             // The newest request is already a demo, so there is no second question and the stack
             // stays at one entry.
             c.switchOffOrResume(C::GPS_REQ_ROUTE_DEMO);
         },
         {"ask Turn off GPS?", "disconnect", "connect demo"},
         "demo",
         true,
         1},
        {"the GPS command during a demo ends it, switches GPS off and reconnects nothing",
         {true},
         [](C& c) {
             c.switchOffOrResume(C::GPS_REQ_ROUTE_DEMO);
             // The demo was started from a connected receiver, yet no "connect receiver" follows,
             // because this command also clears the switch.
             c.toggle();
         },
         {"ask Turn off GPS?", "disconnect", "connect demo", "disconnect"},
         "off",
         false,
         0},
        {"a demo started while held asks nothing and leaves the GPS off when it ends",
         {},
         [](C& c) {
             // The hold has already disconnected the hub, so the demo finds nothing to ask about.
             // Ending the demo pops only its own request; the hold stays and keeps the GPS off
             // with the switch still on.
             c.switchOnOrHold(C::GPS_REQ_APPLICATION);
             c.switchOffOrResume(C::GPS_REQ_ROUTE_DEMO);
             c.switchOnOrHold(C::GPS_REQ_ROUTE_DEMO);
         },
         {"disconnect", "connect demo", "disconnect"},
         "off",
         true,
         1},
        {"a hold of the search disconnects and its end reconnects",
         {},
         [](C& c) {
             c.switchOnOrHold(C::GPS_REQ_AUTODETECT);
             c.switchOffOrResume(C::GPS_REQ_AUTODETECT);
         },
         {"disconnect", "connect receiver"},
         "receiver",
         true,
         0},
        {"the first resume pops the newest hold whatever kind it names",
         {},
         [](C& c) {
             // The first hold is pushed while connected, the second while disconnected. The resume
             // names the first but pops the second, whose saved state is disconnected, so the hub
             // stays off and one request remains.
             c.switchOnOrHold(C::GPS_REQ_AUTODETECT);
             c.switchOnOrHold(C::GPS_REQ_MAP_RELOAD);
             c.switchOffOrResume(C::GPS_REQ_AUTODETECT);
         },
         {"disconnect"},
         "off",
         true,
         1},
        {"a map reload ends a running demo first and the reopened map restores the demo's hold",
         {true},
         [](C& c) {
             c.switchOffOrResume(C::GPS_REQ_ROUTE_DEMO);
             // Closing makes three entries: "disconnect" and "connect receiver" end the demo, then
             // "disconnect" is the reload's own hold. That hold was pushed with the receiver
             // connected, so opening the map connects it again.
             c.onMapClosing();
             c.onMapOpened();
         },
         {"ask Turn off GPS?", "disconnect", "connect demo", "disconnect", "connect receiver", "disconnect",
          "connect receiver"},
         "receiver",
         true,
         0},
        {"the GPS command during a map point hold ends the hold and leaves the switch alone",
         {},
         [](C& c) {
             c.switchOnOrHold(C::GPS_REQ_MAP_POINT);
             // Here the command only releases the hold: it asks nothing and ScanCOMPorts stays on.
             c.toggle();
         },
         {"disconnect", "connect receiver"},
         "receiver",
         true,
         0},
        {"ending the map point hold ends only that hold",
         {},
         [](C& c) {
             c.switchOnOrHold(C::GPS_REQ_APPLICATION);
             // The newest request is the application hold, so this call pops nothing. The later
             // one pops the map point hold, which was pushed while disconnected and so reconnects
             // nothing.
             c.endMapPointHold();
             c.switchOnOrHold(C::GPS_REQ_MAP_POINT);
             c.endMapPointHold();
         },
         {"disconnect"},
         "off",
         true,
         1},
        {"kinds outside the table do nothing",
         {},
         [](C& c) {
             // The request kinds run from 1 to 5 and 0 is the start-up call, so 6 and -1 lie just
             // outside on either side.
             c.switchOnOrHold(6);
             c.switchOffOrResume(-1);
         },
         {},
         "receiver",
         true,
         0},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // One controller serves all scenarios, so each starts with a clean-up: the switch goes
        // back on, the first start-up call empties the stack, the disconnect drops whatever source
        // is left (the fake ignores a connect while connected), and the second call connects the
        // receiver.
        options().ScanCOMPorts.set(true);
        controller->switchOffOrResume(0);
        hub_->disconnect();
        controller->switchOffOrResume(0);
        log.clear();
        services_->answers = s.answers;
        s.script(*controller);
        EXPECT_EQ(log, s.expectedLog);
        EXPECT_EQ(source(), s.finalSource);
        EXPECT_EQ(options().ScanCOMPorts.get(), s.gpsSwitchOn);
        EXPECT_EQ(controller->requests().size(), s.requestsLeft);
    }
}

TEST_F(GpsControllerTest, PopLatestGivesTheNewestRequestsConnectionWhateverItsKind) {
    start();
    EXPECT_FALSE(controller->popLatest()) << "an empty stack";
    controller->switchOnOrHold(GpsController::GPS_REQ_AUTODETECT);  // pushed while connected
    controller->switchOnOrHold(GpsController::GPS_REQ_MAP_RELOAD);  // pushed while disconnected
    // Checked first because popLatest also gives false for an empty stack; without this the first
    // false below would prove little.
    ASSERT_EQ(controller->requests().size(), 2u);
    EXPECT_TRUE(controller->isNewestRequest(GpsController::GPS_REQ_MAP_RELOAD));
    EXPECT_FALSE(controller->popLatest());
    EXPECT_TRUE(controller->popLatest());
    EXPECT_TRUE(controller->requests().empty());
}

TEST_F(GpsControllerTest, ApplyResetsThePipelineAndPromptsOnceForADisabledSource) {
    hub_->receiver.enabled = false;
    hub_->receiver.enableable = true;
    services_->answers = {true};
    // Called without start(), since the start-up call would already have used up the single
    // prompt.
    controller->apply();
    EXPECT_EQ(services_->resets, 1);
    EXPECT_TRUE(hub_->receiver.enabled);
    ASSERT_EQ(log.size(), 2u);
    // rfind from position 0 can match only at the very start, so this is a prefix test and the
    // rest of the text stays open.
    EXPECT_EQ(log[0].rfind("ask Warning! GPS is turned off.", 0), 0u);
    EXPECT_EQ(log[1], "connect receiver");

    // Once prompted, later applies only reset and connect.
    hub_->disconnect();
    hub_->receiver.enabled = false;
    log.clear();
    controller->apply();
    EXPECT_EQ(services_->resets, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"connect receiver"}));
}

TEST_F(GpsControllerTest, ASourceThatCannotBeEnabledGetsTheWarningAndIsConnectedAnyway) {
    // enableable keeps its default of false, which is what turns the question into a plain
    // warning.
    hub_->receiver.enabled = false;
    controller->apply();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("warn Please, make sure GPS is enabled", 0), 0u);
    EXPECT_EQ(log[1], "connect receiver");
}

TEST_F(GpsControllerTest, ASourceNoneHasConnectsNothing) {
    // The fake hub has no source of this kind. The controller passes the null on to connect
    // instead of falling back to autoSource().
    options().GpsSource.set(static_cast<std::uint32_t>(kSourceKeyboard));
    controller->apply();
    EXPECT_EQ(log, (std::vector<std::string>{"connect none"}));
}

TEST_F(GpsControllerTest, SettingChangesDisconnectReapplyAndDeferTheSwitch) {
    start();
    // A source of none while connected: off, and no deferred apply.
    options().GpsSource.set(0xFFFFFFFFu);
    options().ScanCOMPorts.set(false);
    changed({&options().GpsSource, &options().ScanCOMPorts});
    EXPECT_EQ(source(), "off");
    EXPECT_FALSE(options().ScanCOMPorts.get());
    EXPECT_TRUE(services_->posted.empty());

    // The switch on with no source: the deferred apply runs the automatic
    // search, which chooses one, and connects it.
    options().ScanCOMPorts.set(true);
    // Only posts the message; the search and the connection wait for onDeferredApply, which the
    // test calls below.
    changed({&options().ScanCOMPorts});
    EXPECT_EQ(services_->posted, std::vector<std::int32_t>{FakeServices::kMessage});
    services_->autodetect = [] { options().GpsSource.set(static_cast<std::uint32_t>(kSourceComPorts)); };
    log.clear();
    controller->onDeferredApply();
    EXPECT_EQ(log, (std::vector<std::string>{"autodetect", "connect receiver", "follow"}));

    // A search that finds nothing switches the GPS off again.
    hub_->disconnect();
    options().GpsSource.set(0xFFFFFFFFu);
    services_->autodetect = nullptr;
    controller->onDeferredApply();
    EXPECT_FALSE(options().ScanCOMPorts.get());
    EXPECT_EQ(source(), "off");

    // Another source while connected: reconnected at once.
    options().ScanCOMPorts.set(true);
    options().GpsSource.set(static_cast<std::uint32_t>(kSourceComPorts));
    controller->apply();
    log.clear();
    // GpsSource still names the connected source; its place in the list is enough to force the
    // reconnect.
    changed({&options().GpsSource});
    EXPECT_EQ(log, (std::vector<std::string>{"disconnect", "connect receiver"}));

    // The switch off: the deferred apply disconnects.
    options().ScanCOMPorts.set(false);
    controller->onDeferredApply();
    EXPECT_EQ(source(), "off");
}

// The watcher's sound: the switch-on time set by the activation (or by the
// switch when GPS was off at activation) against the construction time.
TEST_F(GpsControllerTest, GpsConnectedPlaysOnceAndOnlyWellAwayFromTheSwitchOn) {
    struct Case {
        const char* name;
        std::int32_t activateAfter;  // seconds after construction; -1 none
        // Decides what sets the switch-on time: with GPS on, the activation does and a later
        // switch is ignored; with GPS off, the later switch does.
        bool onAtActivation;
        std::int32_t switchOnAfter;  // -1 no switch
        std::int32_t fixAfter;
        int sounds;
    };
    // The sound needs more than 30 seconds between construction and the switch-on time. Activation
    // at 30 s stays silent and at 31 s plays, both with the fix at 40 s, so the time of the fix
    // does not decide.
    const Case cases[] = {
        {"no activation: the switch-on time is still 1970", -1, true, -1, 5, 1},
        {"activated with GPS on within 30 s", 20, true, -1, 25, 0},
        {"activated with GPS on at exactly 30 s", 30, true, -1, 40, 0},
        {"activated with GPS on at 31 s", 31, true, -1, 40, 1},
        {"GPS off at activation, switched on a minute later", 1, false, 60, 70, 1},
        {"GPS off at activation, switched on after 10 s", 1, false, 10, 15, 0},
        {"GPS on at activation: a later switch does not move the time", 1, true, 60, 70, 0},
    };
    const os::DateTime base = services_->clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services_->clock = base;
        services_->sounds = 0;
        // A fresh controller: the watcher's times start at its construction.
        controller.reset();
        // Cleared after the old controller is gone, since its destruction may still write to the
        // log.
        log.clear();
        auto hub = std::make_unique<FakeHub>(log);
        auto services = std::make_unique<FakeServices>(log);
        // The new fake must have the base time before the controller is built, because the other
        // times are measured from that moment.
        services->clock = base;
        hub_ = hub.get();
        services_ = services.get();
        controller = std::make_unique<GpsController>(std::move(hub), nullptr, std::move(services));
        controller->initialize(&mapEvents);
        options().ScanCOMPorts.set(c.onAtActivation);
        if (c.activateAfter >= 0) {
            services_->clock = base.addSeconds(c.activateAfter);
            activate();
        }
        if (c.switchOnAfter >= 0) {
            services_->clock = base.addSeconds(c.switchOnAfter);
            options().ScanCOMPorts.set(true);
            changed({&options().ScanCOMPorts});
        }
        services_->clock = base.addSeconds(c.fixAfter);
        // A fix without position first makes the next one a change to having a position. The later
        // pairs repeat that change, the last an hour on, to show that the sound stays spent.
        fix(false);
        fix(true);
        EXPECT_EQ(services_->sounds, c.sounds);
        // Later positions in the run never play it again.
        fix(false);
        fix(true);
        services_->clock = base.addSeconds(c.fixAfter + 3600);
        fix(false);
        fix(true);
        EXPECT_EQ(services_->sounds, c.sounds);
    }
}

TEST_F(GpsControllerTest, AnEmptyFixCountsAsOneWithoutPosition) {
    app::GpsFix position;
    position.flags = app::GpsFix::FIX_POSITION;
    app::GpsFix empty;
    // An empty fix stands for one without position, so the position after
    // it is the first one.
    controller->fixWatcher().onFix(empty);
    controller->fixWatcher().onFix(position);
    // No activation took place, so the switch-on time is still 1970 and the 30 second rule does
    // not hold the sound back.
    EXPECT_EQ(services_->sounds, 1);
}

TEST_F(GpsControllerTest, ShutdownDisconnectsAndDetaches) {
    start();
    controller->shutdown();
    // The order matters here: the source is disconnected before the hub detaches its sources.
    EXPECT_EQ(log, (std::vector<std::string>{"disconnect", "detach"}));
    EXPECT_EQ(controller->messageId(), 0);
}

}  // namespace
}  // namespace gps
