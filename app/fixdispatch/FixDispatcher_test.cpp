#include "app/fixdispatch/FixDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/host/ApplicationHost.h"
#include "app/host/TimerService.h"
#include "app/testing/HostFakes.h"
#include "base/system/Clock.h"
#include "base/system/Functor.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

constexpr std::uint32_t kStart = 100000;

// The tests' texts are ASCII.
std::string utf8(const os::String& text) {
    std::string out;
    for (const char16_t* p = text.c_str(); *p != 0; ++p) out += static_cast<char>(*p);
    return out;
}

// Logs every notification into a log shared by the listeners of a test, as
// "<name> fix <flags hex> <mode>", "<name> off 1", "<name> text <text>",
// "<name> sats <count>".
class RecordingListener final : public FixListener {
public:
    RecordingListener(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void onFix(const GpsFix& fix) override {
        char flags[16];
        std::snprintf(flags, sizeof flags, "%x", fix.flags);
        log_.push_back(name_ + " fix " + flags + " " + std::to_string(fix.fixMode));
        fixes.push_back(fix);
    }
    void onGpsStopped(bool off) override { log_.push_back(name_ + " off " + std::to_string(off)); }
    void onStatusText(const os::String& text) override { log_.push_back(name_ + " text " + utf8(text)); }
    void onSatellites(const SatelliteList& list) override {
        log_.push_back(name_ + " sats " + std::to_string(list.size()));
    }
    std::vector<GpsFix> fixes;

private:
    std::string name_;
    Log& log_;
};

class FakeTimers final : public TimerService {
public:
    std::int32_t startTimer(std::uint32_t intervalMs, os::Functor* target) override {
        interval = intervalMs;
        this->target = target;
        running = ++lastId;
        return running;
    }
    void killTimer(std::int32_t id) override {
        ++kills;
        if (id == running) running = -1;
    }
    // One expiry of the running timer.
    void fire() {
        ASSERT_NE(running, -1);
        target->invoke(running, 0);
    }
    std::int32_t lastId = 0;
    std::int32_t running = -1;
    std::int32_t kills = 0;
    std::uint32_t interval = 0;
    os::Functor* target = nullptr;
};

class FakeHistory final : public FixHistory {
public:
    bool matchFlag() override { return matched; }
    RoutePrediction predictAlongRoute() override { return prediction; }
    bool matched = false;
    RoutePrediction prediction;
};

// A receiver fix: position, 3D, date-time valid unless told otherwise.
GpsFix receiverFix(std::uint32_t unixSeconds, float lon = 10.0f, float lat = 50.0f,
                   std::int32_t mode = GpsFix::kMode3D) {
    GpsFix fix;
    fix.time = os::DateTime::fromUnixTime(unixSeconds);
    fix.longitude = lon;
    fix.latitude = lat;
    fix.fixMode = mode;
    fix.flags = GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_MODE;
    return fix;
}

// Degrees of latitude for the metres (111319.49 m a degree).
float northBy(float metres) { return 50.0f + metres / 111319.49f; }

class FixDispatcherTest : public ::testing::Test {
protected:
    FixDispatcherTest() { dispatcher.setFixHistory(&history); }

    // The device clock runs with the tick counter from 2024-05-07 10:00:00 UTC.
    os::DateTime deviceNow() {
        return os::DateTime::fromFields(2024, 5, 7, 10, 0, 0, 0, true)
            .addMilliseconds(static_cast<std::int64_t>(ticks.ticks() - kStart));
    }
    // Fixes with ten different receiver times, so the clock is trusted.
    void trustReceiverClock() {
        for (std::uint32_t i = 1; i <= 11; ++i) deliverBoth(receiverFix(1700000000 + i));
        ASSERT_TRUE(dispatcher.isClockDecided());
        ASSERT_TRUE(dispatcher.isReceiverClockUsable());
    }
    void deliverBoth(const GpsFix& fix) {
        dispatcher.deliverFix(fix, FixDispatcher::kFastStream);
        dispatcher.deliverFix(fix, FixDispatcher::kCompleteStream);
    }
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }

    os::ManualTickSource ticks{kStart};
    os::ScopedTickSource scopedTicks{ticks};
    FakeTimers timers;
    FakeHistory history;
    FixDispatcher dispatcher{&timers, [this] { return deviceNow(); }};
    Log log;
};

// --- Subscriptions ----------------------------------------------------------------------

TEST_F(FixDispatcherTest, SendNowBeforeAnyFixSendsAClearedFixGpsOffAndEmptyStateInThatOrder) {
    RecordingListener listener("a", log);
    dispatcher.subscribe(&listener, 0.5f, FixDispatcher::kCompleteStream, true);
    EXPECT_EQ(take(), (Log{"a fix 0 0", "a off 1", "a text ", "a sats 0"}));

    // Subscribing again keeps the place and sends nothing, even with sendNow.
    RecordingListener later("b", log);
    dispatcher.subscribe(&later, 0.4f, FixDispatcher::kCompleteStream, false);
    dispatcher.subscribe(&listener, 0.1f, FixDispatcher::kFastStream, true);
    EXPECT_EQ(take(), Log{});
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kCompleteStream);
    EXPECT_EQ(take(), (Log{"a fix 0 0", "b fix 0 0"}));

    // Unknown listeners, a null one and streams other than 1 and -1 change nothing.
    RecordingListener stranger("x", log);
    dispatcher.unsubscribe(&stranger);
    dispatcher.subscribe(nullptr, 1.0f, FixDispatcher::kFastStream, true);
    dispatcher.subscribe(&stranger, 1.0f, 0, true);
    dispatcher.subscribe(&stranger, 1.0f, 2, true);
    EXPECT_EQ(dispatcher.subscriberCount(), 2u);
    EXPECT_EQ(take(), Log{});

    dispatcher.unsubscribe(&listener);
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kCompleteStream);
    EXPECT_EQ(take(), Log{"b fix 0 0"});
}

TEST_F(FixDispatcherTest, SendNowGivesTheStoredStateOfTheListenersOwnStream) {
    GpsFix fast = receiverFix(0);
    fast.flags = GpsFix::FIX_POSITION;
    GpsFix complete = fast;
    complete.flags |= GpsFix::FIX_MODE;
    dispatcher.deliverFix(fast, FixDispatcher::kFastStream);
    dispatcher.deliverFix(complete, FixDispatcher::kCompleteStream);
    dispatcher.onHubGpsStopped(false);
    dispatcher.onHubStatusText(os::String(u"3D fix"));
    const SatelliteInfo sky[3] = {{5, 40, 120, 35, SatelliteInfo::kUsageUsed, 0},
                                  {12, 10, 300, 20, SatelliteInfo::kUsageInView, 0},
                                  {70, 80, 10, 44, SatelliteInfo::kUsageUsed, 1}};
    dispatcher.onHubSatellites(sky, 3);

    RecordingListener fastOne("f", log), completeOne("c", log);
    dispatcher.subscribe(&fastOne, 0.5f, FixDispatcher::kFastStream, true);
    dispatcher.subscribe(&completeOne, 0.5f, FixDispatcher::kCompleteStream, true);
    EXPECT_EQ(take(), (Log{"f fix 2 3", "f off 0", "f text 3D fix", "f sats 3", "c fix 802 3", "c off 0",
                           "c text 3D fix", "c sats 3"}));
    ASSERT_EQ(dispatcher.satellites().size(), 3u);
    EXPECT_EQ(dispatcher.satellites()[2].prn, 70);
    EXPECT_EQ(dispatcher.satellites()[1].azimuth, 300);
    EXPECT_EQ(dispatcher.satellites()[2].isGlonass, 1);
}

TEST_F(FixDispatcherTest, CoreListenersGetTheirStreamInPriorityOrderAndStateGoesToAll) {
    struct Core {
        const char* name;
        FixDispatcher::CoreSubscription how;
    };
    const Core core[] = {{"tracker", FixDispatcher::kPositionTracker},
                         {"processor", FixDispatcher::kFixProcessor},
                         {"last", FixDispatcher::kLastPositionStore},
                         {"history", FixDispatcher::kFixHistory},
                         {"route", FixDispatcher::kRouteManager},
                         {"time", FixDispatcher::kGpsTimeListener}};
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    // Subscribed backwards, so that the order below comes from the priorities.
    for (int i = 5; i >= 0; --i) {
        listeners.push_back(std::make_unique<RecordingListener>(core[i].name, log));
        dispatcher.subscribe(listeners.back().get(), core[i].how.priority, core[i].how.stream,
                             core[i].how.sendNow);
    }
    // Only the four with sendNow were sent their state, each its own stream's fix.
    Log sent = take();
    EXPECT_EQ(sent.size(), 16u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "route fix 0 0"), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "tracker fix 0 0"), 1);

    GpsFix fix;
    fix.flags = GpsFix::FIX_POSITION;
    dispatcher.deliverFix(fix, FixDispatcher::kCompleteStream);
    EXPECT_EQ(take(), (Log{"tracker fix 2 0", "processor fix 2 0", "route fix 2 0"}));
    dispatcher.deliverFix(fix, FixDispatcher::kFastStream);
    EXPECT_EQ(take(), (Log{"last fix 2 0", "history fix 2 0", "time fix 2 0"}));
    dispatcher.onHubGpsStopped(true);
    EXPECT_EQ(take(), (Log{"tracker off 1", "processor off 1", "last off 1", "history off 1", "route off 1",
                           "time off 1"}));
    dispatcher.onHubStatusText(os::String(u"No fix"));
    EXPECT_EQ(take().size(), 6u);
}

TEST_F(FixDispatcherTest, EqualPrioritiesKeepTheirOrderOfSubscription) {
    RecordingListener a("a", log), b("b", log), c("c", log), top("top", log);
    dispatcher.subscribe(&a, 0.0f, FixDispatcher::kCompleteStream, false);
    dispatcher.subscribe(&b, 0.0f, FixDispatcher::kCompleteStream, false);
    dispatcher.subscribe(&top, 0.4f, FixDispatcher::kCompleteStream, false);
    dispatcher.subscribe(&c, 0.0f, FixDispatcher::kCompleteStream, false);
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kCompleteStream);
    EXPECT_EQ(take(), (Log{"top fix 0 0", "a fix 0 0", "b fix 0 0", "c fix 0 0"}));
}

// A listener that leaves, and brings another one in, while it is called.
class ReshufflingListener final : public FixListener {
public:
    ReshufflingListener(FixDispatcher& dispatcher, FixListener& newcomer, Log& log)
        : dispatcher_(dispatcher), newcomer_(newcomer), log_(log) {}
    void onFix(const GpsFix&) override {
        log_.push_back("reshuffle");
        dispatcher_.unsubscribe(this);
        dispatcher_.subscribe(&newcomer_, 0.0f, FixDispatcher::kCompleteStream, true);
    }

private:
    FixDispatcher& dispatcher_;
    FixListener& newcomer_;
    Log& log_;
};

TEST_F(FixDispatcherTest, ListenersMaySubscribeAndUnsubscribeFromInsideANotification) {
    RecordingListener newcomer("new", log), last("last", log);
    ReshufflingListener first(dispatcher, newcomer, log);
    dispatcher.subscribe(&first, 1.0f, FixDispatcher::kCompleteStream, false);
    dispatcher.subscribe(&last, 0.5f, FixDispatcher::kCompleteStream, false);
    GpsFix fix;
    fix.flags = GpsFix::FIX_POSITION;
    dispatcher.deliverFix(fix, FixDispatcher::kCompleteStream);
    // The walk goes on by position over the changed list: "last" moved up
    // into the place just handled, and the newcomer at the end still gets it.
    const Log got = take();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "reshuffle");
    EXPECT_EQ(std::count(got.begin(), got.end(), "new fix 2 0"), 2);  // sendNow, then the delivery
    EXPECT_EQ(std::count(got.begin(), got.end(), "last fix 2 0"), 0);
    EXPECT_EQ(dispatcher.subscriberCount(), 2u);
    dispatcher.deliverFix(fix, FixDispatcher::kCompleteStream);
    EXPECT_EQ(take(), (Log{"last fix 2 0", "new fix 2 0"}));
}

// --- The hub ------------------------------------------------------------------------------

class RecordingHub final : public GpsSourceHub {
public:
    void addListener(GpsSourceListener* listener, const os::String& name, std::int32_t mask,
                     bool sendNow) override {
        added.push_back({listener, utf8(name), mask, sendNow});
    }
    void removeListener(GpsSourceListener* listener) override { removed.push_back(listener); }
    struct Added {
        GpsSourceListener* listener;
        std::string name;
        std::int32_t mask;
        bool sendNow;
    };
    std::vector<Added> added;
    std::vector<GpsSourceListener*> removed;
};

TEST_F(FixDispatcherTest, ConnectionsRegisterInOrderAndForwardOnlyTheirOwnPart) {
    RecordingHub hub;
    dispatcher.connectHub(hub);
    ASSERT_EQ(hub.added.size(), 3u);
    const std::int32_t masks[] = {1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hub.added[i].name, "");
        EXPECT_EQ(hub.added[i].mask, masks[i]);
        EXPECT_TRUE(hub.added[i].sendNow);
    }
    GpsSourceListener* fast = hub.added[0].listener;
    GpsSourceListener* complete = hub.added[1].listener;
    GpsSourceListener* status = hub.added[2].listener;

    RecordingListener f("f", log), c("c", log);
    dispatcher.subscribe(&f, 0.5f, FixDispatcher::kFastStream, false);
    dispatcher.subscribe(&c, 0.5f, FixDispatcher::kCompleteStream, false);
    GpsFix fix;
    fix.flags = GpsFix::FIX_POSITION;
    const SatelliteInfo one[1] = {{7, 1, 2, 3, SatelliteInfo::kUsageUsed, 0}};
    for (GpsSourceListener* connection : {fast, complete, status}) {
        connection->onFix(fix);
        connection->onGpsStopped(false);
        connection->onStatusText(os::String(u"s"));
        connection->onSatellites(one, 1);
    }
    EXPECT_EQ(take(), (Log{"f fix 2 0", "c fix 2 0", "f off 0", "c off 0", "f text s", "c text s", "f sats 1",
                           "c sats 1"}));

    dispatcher.disconnectHub(hub);
    EXPECT_EQ(hub.removed, (std::vector<GpsSourceListener*>{fast, complete, status}));
}

// --- Receiver clock -------------------------------------------------------------------------

TEST_F(FixDispatcherTest, ReceiverTimesAreWithheldUntilTheTenthChangeThenPassUnchanged) {
    RecordingListener listener("a", log);
    dispatcher.subscribe(&listener, 0.5f, FixDispatcher::kFastStream, false);
    // The first fix sets the reference; the next ten change the time.
    for (std::uint32_t i = 0; i <= 10; ++i) {
        ticks.advance(1000);
        dispatcher.deliverFix(receiverFix(1700000000 + i), FixDispatcher::kFastStream);
    }
    ASSERT_EQ(listener.fixes.size(), 11u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_FALSE(listener.fixes[i].has(GpsFix::FIX_TIME)) << i;
        EXPECT_EQ(listener.fixes[i].time.year, 0) << i;
        EXPECT_TRUE(listener.fixes[i].has(GpsFix::FIX_POSITION)) << i;
    }
    EXPECT_EQ(listener.fixes[10].flags, GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_MODE);
    EXPECT_EQ(listener.fixes[10].time.toUnixTime(), 1700000010u);
    EXPECT_TRUE(dispatcher.isReceiverClockUsable());

    // Decided for the run: a stalled time later changes nothing.
    ticks.advance(60000);
    dispatcher.deliverFix(receiverFix(1700000010), FixDispatcher::kFastStream);
    EXPECT_EQ(listener.fixes.back().time.toUnixTime(), 1700000010u);
}

TEST_F(FixDispatcherTest, AReceiverTimeStalledForMoreThanFiveSecondsIsReplacedByTheDeviceClock) {
    struct Case {
        const char* name;
        std::uint32_t startTick;
        std::uint32_t stalledFor;
        bool distrusted;
    };
    const Case cases[] = {
        {"exactly 5000 ms is not yet stalled", kStart, 5000, false},
        {"5001 ms is stalled", kStart, 5001, true},
        {"across the counter's wrap", 0xFFFFF000u, 5001, true},
        {"just before the wrap, not yet", 0xFFFFF000u, 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ticks.set(c.startTick);
        FixDispatcher fresh(&timers, [this] { return deviceNow(); });
        RecordingListener listener("a", log);
        fresh.subscribe(&listener, 0.5f, FixDispatcher::kCompleteStream, false);
        fresh.deliverFix(receiverFix(1700000000), FixDispatcher::kCompleteStream);
        ticks.advance(c.stalledFor);
        fresh.deliverFix(receiverFix(1700000000), FixDispatcher::kCompleteStream);
        EXPECT_EQ(fresh.isClockDecided(), c.distrusted);
        ticks.advance(1000);
        fresh.deliverFix(receiverFix(1700000001), FixDispatcher::kCompleteStream);
        const GpsFix& got = listener.fixes.back();
        if (c.distrusted) {
            EXPECT_FALSE(fresh.isReceiverClockUsable());
            EXPECT_EQ(got.flags & (GpsFix::FIX_TIME | GpsFix::FIX_TIME_FROM_CLOCK),
                      GpsFix::FIX_TIME | GpsFix::FIX_TIME_FROM_CLOCK);
            EXPECT_EQ(got.time.toUnixTime(), deviceNow().toUnixTime());
            EXPECT_EQ(got.time.millisecond, deviceNow().millisecond);
        } else {
            EXPECT_FALSE(got.has(GpsFix::FIX_TIME));
            EXPECT_FALSE(got.has(GpsFix::FIX_TIME_FROM_CLOCK));
        }
    }
}

TEST_F(FixDispatcherTest, SimulatedFixesKeepTheirTimeAndTakeNoPartInTheClockCheck) {
    RecordingListener listener("a", log);
    dispatcher.subscribe(&listener, 0.5f, FixDispatcher::kFastStream, false);
    GpsFix demo = receiverFix(1600000000);
    demo.flags |= GpsFix::FIX_SIMULATED;
    for (int i = 0; i < 20; ++i) {
        ticks.advance(6000);  // the same time, long stalled: still no verdict
        dispatcher.deliverFix(demo, FixDispatcher::kFastStream);
    }
    EXPECT_FALSE(dispatcher.isClockDecided());
    EXPECT_EQ(listener.fixes.back().flags, demo.flags);
    EXPECT_EQ(listener.fixes.back().time.toUnixTime(), 1600000000u);
}

// --- Hold filter ------------------------------------------------------------------------------

TEST_F(FixDispatcherTest, HoldFilterIsIdleWhileThePositionIsNotMatchedToTheRoute) {
    RecordingListener listener("a", log);
    dispatcher.subscribe(&listener, 0.5f, FixDispatcher::kCompleteStream, false);
    GpsFix lost;
    lost.flags = GpsFix::FIX_MODE;
    dispatcher.deliverFix(lost, FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 0);
    EXPECT_EQ(listener.fixes.size(), 1u);
}

TEST_F(FixDispatcherTest, AfterTheQualityDropsTheGateHoldsBothStreamsUntilFiveSecondsAndHundredMetres) {
    history.matched = true;
    RecordingListener fast("f", log), complete("c", log);
    dispatcher.subscribe(&fast, 0.5f, FixDispatcher::kFastStream, false);
    dispatcher.subscribe(&complete, 0.5f, FixDispatcher::kCompleteStream, false);

    // A 3D position is the reference; a 2D one closes the gate for both streams.
    deliverBoth(receiverFix(0, 10.0f, 50.0f));
    EXPECT_EQ(dispatcher.holdState(), 0);
    deliverBoth(receiverFix(0, 10.0f, northBy(10), GpsFix::kMode2D));
    EXPECT_EQ(dispatcher.holdState(), 1);
    // The fast copy came first and passed; the complete one closed the gate.
    EXPECT_EQ(take(), (Log{"f fix 802 3", "c fix 802 3", "f fix 802 2"}));
    deliverBoth(receiverFix(0, 10.0f, northBy(10)));
    EXPECT_EQ(dispatcher.holdState(), 2);

    // Near the reference it stays closed however long that lasts.
    ticks.advance(60000);
    deliverBoth(receiverFix(0, 10.0f, northBy(99)));
    EXPECT_EQ(dispatcher.holdState(), 2);
    // A lost position goes back to waiting; a position starts the five seconds again.
    GpsFix lost;
    lost.flags = GpsFix::FIX_MODE;
    deliverBoth(lost);
    EXPECT_EQ(dispatcher.holdState(), 1);
    deliverBoth(receiverFix(0, 10.0f, northBy(150)));
    EXPECT_EQ(dispatcher.holdState(), 2);
    ticks.advance(4999);
    deliverBoth(receiverFix(0, 10.0f, northBy(150)));
    EXPECT_EQ(dispatcher.holdState(), 2);
    EXPECT_EQ(take(), Log{});

    // Far enough and late enough: the complete fix passes; the fast stream
    // is held until then, so its copy of the same fix went nowhere.
    ticks.advance(1);
    deliverBoth(receiverFix(0, 10.0f, northBy(150)));
    EXPECT_EQ(dispatcher.holdState(), 0);
    EXPECT_EQ(take(), Log{"c fix 802 3"});
    deliverBoth(receiverFix(0, 10.0f, northBy(160)));
    EXPECT_EQ(take(), (Log{"f fix 802 3", "c fix 802 3"}));
}

TEST_F(FixDispatcherTest, WithoutAReferenceTheGateOpensOnTheFirstPositionFiveSecondsAfterSettlingBegan) {
    history.matched = true;
    RecordingListener complete("c", log);
    dispatcher.subscribe(&complete, 0.5f, FixDispatcher::kCompleteStream, false);
    // An empty fix resets the filter (no reference) and, matched, closes it.
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 1);
    const GpsFix here = receiverFix(0, 10.0f, 50.0f, GpsFix::kMode2D);
    dispatcher.deliverFix(here, FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 2);
    ticks.advance(4999);
    dispatcher.deliverFix(here, FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 2);
    ticks.advance(1);
    dispatcher.deliverFix(here, FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 0);
    EXPECT_EQ(take(), Log{"c fix 802 2"});

    // Estimated fixes pass a closed gate and leave its state alone.
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kCompleteStream);
    GpsFix estimated;
    estimated.flags = GpsFix::FIX_MODE;
    estimated.fixMode = GpsFix::kModeEstimated;
    dispatcher.deliverFix(estimated, FixDispatcher::kFastStream);
    dispatcher.deliverFix(estimated, FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 1);
    EXPECT_EQ(take(), Log{"c fix 800 9"});
}

// The reference distance is measured from the fix, with the cosine of the
// fix's latitude: mostly east-west near 50 degrees, a fix a little south of
// the reference is exactly 100 m away that way, but not the other way round
// nor with the mean latitude.
TEST_F(FixDispatcherTest, TheGateOpensAtExactlyHundredMetresMeasuredFromTheFix) {
    history.matched = true;
    dispatcher.deliverFix(receiverFix(0, 0.0f, 50.0f), FixDispatcher::kCompleteStream);
    dispatcher.deliverFix(receiverFix(0, 0.0f, 50.0f, GpsFix::kMode2D), FixDispatcher::kCompleteStream);
    dispatcher.deliverFix(receiverFix(0, 0.0f, 50.0f), FixDispatcher::kCompleteStream);
    ASSERT_EQ(dispatcher.holdState(), 2);
    ticks.advance(FixDispatcher::kSettleMs);

    const float lat = 49.9999886f;
    // One float step short of 100 m.
    dispatcher.deliverFix(receiverFix(0, 0.00139741658f, lat), FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 2);
    dispatcher.deliverFix(receiverFix(0, 0.00139741669f, lat), FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 0);
}

TEST_F(FixDispatcherTest, TheFiveSecondsOfSettlingAreCountedRightAcrossTheTickCountersWrap) {
    history.matched = true;
    ticks.set(0xFFFFF000u);  // the deadline lands past the wrap
    const GpsFix here = receiverFix(0, 10.0f, 50.0f, GpsFix::kMode2D);
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kCompleteStream);
    dispatcher.deliverFix(here, FixDispatcher::kCompleteStream);
    ASSERT_EQ(dispatcher.holdState(), 2);
    for (const std::uint32_t step : {1000u, 3999u}) {
        ticks.advance(step);
        dispatcher.deliverFix(here, FixDispatcher::kCompleteStream);
        EXPECT_EQ(dispatcher.holdState(), 2) << ticks.ticks();
    }
    ticks.advance(1);
    dispatcher.deliverFix(here, FixDispatcher::kCompleteStream);
    EXPECT_EQ(dispatcher.holdState(), 0);
}

// --- Extrapolation -------------------------------------------------------------------------------

TEST_F(FixDispatcherTest, AnEmptyFastFixWhileMatchedStartsEstimatedFixesAlongTheRoute) {
    RecordingListener fast("f", log), complete("c", log);
    dispatcher.subscribe(&fast, 0.5f, FixDispatcher::kFastStream, false);
    dispatcher.subscribe(&complete, 0.5f, FixDispatcher::kCompleteStream, false);
    trustReceiverClock();
    history.matched = true;
    deliverBoth(receiverFix(1700000100));  // the last complete fix, with its time
    const os::DateTime lastTime = os::DateTime::fromUnixTime(1700000100);
    take();

    // Reception ends: the fast copy starts the timer, the complete copy closes the gate.
    ticks.advance(200);
    deliverBoth(GpsFix{});
    EXPECT_EQ(timers.interval, 1500u);
    EXPECT_EQ(timers.target, &dispatcher);
    EXPECT_TRUE(dispatcher.isExtrapolating());
    EXPECT_EQ(dispatcher.holdState(), 1);
    EXPECT_EQ(take(), Log{"f fix 0 0"});

    history.prediction = {1 << 27, -(1 << 26), 48.5f, 271.0f};
    for (int tick = 1; tick <= 2; ++tick) {
        ticks.advance(1500);
        timers.fire();
        ASSERT_EQ(take(), Log{"c fix 943 9"});
        const GpsFix& got = complete.fixes.back();
        EXPECT_FLOAT_EQ(got.longitude, 22.5f);
        EXPECT_FLOAT_EQ(got.latitude, -11.25f);
        EXPECT_FLOAT_EQ(got.speed, 48.5f);
        EXPECT_FLOAT_EQ(got.heading, 271.0f);
        // The stored time moved on by the time since it was stored.
        const os::DateTime expected = lastTime.addMilliseconds(200 + 1500 * tick);
        EXPECT_EQ(got.time.toUnixTime(), expected.toUnixTime()) << tick;
        EXPECT_EQ(got.time.millisecond, expected.millisecond) << tick;
    }
    EXPECT_TRUE(dispatcher.isExtrapolating());

    // Real positions come back; once the gate opens the timer stops.
    deliverBoth(receiverFix(1700000200, 10.5f, 50.0f));
    ticks.advance(5000);
    deliverBoth(receiverFix(1700000205, 10.5f, 50.0f));
    EXPECT_EQ(dispatcher.holdState(), 0);
    EXPECT_FALSE(dispatcher.isExtrapolating());
    EXPECT_EQ(timers.running, -1);
}

TEST_F(FixDispatcherTest, AnEstimatedFixAfterTimelessFixesCarriesNoTime) {
    RecordingListener complete("c", log);
    dispatcher.subscribe(&complete, 0.5f, FixDispatcher::kCompleteStream, false);
    history.matched = true;
    deliverBoth(receiverFix(1700000000));  // its time is withheld: the clock is undecided
    deliverBoth(GpsFix{});
    ticks.advance(1500);
    timers.fire();
    EXPECT_EQ(complete.fixes.back().flags,
              GpsFix::FIX_POSITION | GpsFix::FIX_HEADING | GpsFix::FIX_SPEED | GpsFix::FIX_MODE);
    EXPECT_EQ(complete.fixes.back().time.year, 0);
}

TEST_F(FixDispatcherTest, RemovingTheHistoryEndsTheEstimatedFixes) {
    RecordingListener complete("c", log);
    dispatcher.subscribe(&complete, 0.5f, FixDispatcher::kCompleteStream, false);
    history.matched = true;
    history.prediction = {1 << 27, -(1 << 26), 48.5f, 271.0f};
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kFastStream);
    ASSERT_TRUE(dispatcher.isExtrapolating());
    timers.fire();
    ASSERT_EQ(complete.fixes.size(), 1u);
    const std::int32_t timer = timers.running;

    dispatcher.setFixHistory(nullptr);
    EXPECT_FALSE(dispatcher.isExtrapolating());
    EXPECT_EQ(timers.running, -1);
    // A tick that was already on its way brings no position from nowhere.
    dispatcher.invoke(timer, 0);
    EXPECT_EQ(complete.fixes.size(), 1u);
    EXPECT_FALSE(dispatcher.isExtrapolating());

    // Setting a history again does not start the timer by itself; the next
    // empty fix while matched does.
    dispatcher.setFixHistory(&history);
    EXPECT_FALSE(dispatcher.isExtrapolating());
    dispatcher.deliverFix(GpsFix{}, FixDispatcher::kFastStream);
    EXPECT_TRUE(dispatcher.isExtrapolating());
}

TEST_F(FixDispatcherTest, DisconnectingOrDestroyingStopsTheExtrapolation) {
    history.matched = true;
    RecordingHub hub;
    {
        FixDispatcher other(&timers, [this] { return deviceNow(); });
        other.setFixHistory(&history);
        other.connectHub(hub);
        other.deliverFix(GpsFix{}, FixDispatcher::kFastStream);
        ASSERT_NE(timers.running, -1);
        other.disconnectHub(hub);
        EXPECT_EQ(timers.running, -1);
        other.deliverFix(GpsFix{}, FixDispatcher::kFastStream);
        ASSERT_NE(timers.running, -1);
    }
    EXPECT_EQ(timers.running, -1);
}

// --- On the application thread ---------------------------------------------------------------------

// A hub as the GPS subsystem runs one: sources push from their own threads,
// the hub queues under its lock and posts one application message, and
// delivers on the application thread.  Complete fixes only, to both masks.
class PostingHub final : public GpsSourceHub, private os::Functor {
public:
    explicit PostingHub(ApplicationBase& app) : app_(app) { message_ = app.registerMessage(this); }
    ~PostingHub() override { app_.unregisterMessage(message_); }
    void addListener(GpsSourceListener* listener, const os::String&, std::int32_t, bool) override {
        listeners_.push_back(listener);
    }
    void removeListener(GpsSourceListener*) override {}
    // Any thread.
    void push(const GpsFix& fix) {
        std::lock_guard<std::mutex> guard(mutex_);
        queued_.push_back(fix);
        if (!posted_) app_.postMessage(message_, 0);
        posted_ = true;
    }

private:
    void invoke(std::int32_t, std::intptr_t) override {
        std::deque<GpsFix> fixes;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            fixes.swap(queued_);
            posted_ = false;
        }
        for (const GpsFix& fix : fixes)
            for (GpsSourceListener* listener : listeners_) listener->onFix(fix);
    }

    ApplicationBase& app_;
    std::int32_t message_ = 0;
    std::mutex mutex_;
    std::deque<GpsFix> queued_;
    bool posted_ = false;
    std::vector<GpsSourceListener*> listeners_;
};

class ThreadRecordingListener final : public FixListener {
public:
    void onFix(const GpsFix& fix) override {
        threads.push_back(std::this_thread::get_id());
        fixes.push_back(fix);
    }
    std::vector<std::thread::id> threads;
    std::vector<GpsFix> fixes;
};

class FixDispatcherOnHostTest : public testing::HostTest {
protected:
    os::ManualTickSource ticks{kStart};
    os::ScopedTickSource scopedTicks{ticks};
};

TEST_F(FixDispatcherOnHostTest, FixesFromASourceThreadAndTimerTicksReachListenersOnThePumpingThread) {
    FixDispatcher dispatcher;  // the application's timers and the system clock
    FakeHistory history;
    dispatcher.setFixHistory(&history);
    PostingHub hub(app);
    dispatcher.connectHub(hub);
    ThreadRecordingListener fast, complete;
    dispatcher.subscribe(&fast, 0.85f, FixDispatcher::kFastStream, false);
    dispatcher.subscribe(&complete, 0.9f, FixDispatcher::kCompleteStream, false);

    std::thread source([&] {
        for (std::uint32_t i = 0; i < 5; ++i) hub.push(receiverFix(0, 10.0f + static_cast<float>(i)));
    });
    source.join();
    EXPECT_EQ(complete.fixes.size(), 0u);  // nothing before the pump runs
    pump();
    ASSERT_EQ(fast.fixes.size(), 5u);
    ASSERT_EQ(complete.fixes.size(), 5u);
    EXPECT_FLOAT_EQ(complete.fixes[4].longitude, 14.0f);
    for (const auto& id : fast.threads) EXPECT_EQ(id, std::this_thread::get_id());

    // Matched to the route, an empty fix starts the application's timer,
    // whose ticks bring estimated fixes through the pump.
    history.matched = true;
    hub.push(GpsFix{});
    pump();
    ASSERT_TRUE(dispatcher.isExtrapolating());
    const std::size_t before = complete.fixes.size();
    ticks.advance(1500);
    for (int i = 0; i < 600 && complete.fixes.size() == before; ++i) app.host().pump().pumpOnce(100);
    ASSERT_GT(complete.fixes.size(), before);
    EXPECT_EQ(complete.fixes.back().fixMode, GpsFix::kModeEstimated);
    EXPECT_EQ(complete.threads.back(), std::this_thread::get_id());
    dispatcher.disconnectHub(hub);
    EXPECT_FALSE(dispatcher.isExtrapolating());
}

}  // namespace
}  // namespace app
