#include "gps/demo/DemoRouteSource.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/FreshSettings.h"
#include "base/log/ComPortLog.h"
#include "base/streams/FileStreams.h"
#include "base/system/Clock.h"
#include "base/system/Functor.h"
#include "base/system/Geo.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Event.h"
#include "gps/demo/DemoRouteHost.h"
#include "gps/demo/PlaybackPacer.h"
#include "gps/testing/ReceiverHarness.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;

// Map units per metre along the equator.
constexpr double kRdUnitsPerMetre = 2147483648.0 / 360.0 / 111319.49;

// The packed bits word of a route point.
std::uint32_t rdBits(std::int32_t turn, bool slow = false, bool silent = false) {
    return static_cast<std::uint32_t>(turn + 180) << 11 | (slow ? 1u << 21 : 0u) | (silent ? 1u << 23 : 0u);
}

// A point that many metres east of the origin on the equator.
DemoRoutePoint rdEast(double metres, std::int32_t speed, std::uint32_t bits = rdBits(0),
                      std::uint32_t value = 0) {
    DemoRoutePoint point;
    point.position = {static_cast<std::int32_t>(std::lround(metres * kRdUnitsPerMetre)), 0};
    point.speed = speed;
    point.bits = bits;
    point.value = value;
    return point;
}

// Metres east of the origin of a fix, as the route's lengths measure them.
double rdMetres(const GpsFix& fix) {
    return os::geo::distance(os::Point{0, 0}, os::Point{os::geo::degreesToUnits(fix.longitude), 0});
}

// The route manager, the application thread and the GPS controller of the
// demo, as a log.  Ending and resuming the demo request do what the
// controller does with them.
class RdHost final : public DemoRouteHost {
public:
    bool routePoints(std::vector<DemoRoutePoint>& out) override {
        out = points;
        return hasRoute;
    }
    bool hasPendingPoint() override { return pending; }
    void setPendingPoint(const DemoRoutePoint& point) override {
        log.push_back("pending " + std::to_string(point.position.x));
        pending = true;
    }
    void keepRoute() override { log.push_back("keep"); }
    void clearRoute() override { log.push_back("clear"); }
    void restoreRoute(std::unique_ptr<os::Functor> continuation) override {
        log.push_back(continuation ? "restore and continue" : "restore");
        if (continuation) continuation->invoke(0, 0);
    }
    void post(std::unique_ptr<os::Functor> work) override {
        std::lock_guard<std::mutex> guard(mutex_);
        posted_.push_back(std::move(work));
        arrived_.notify_all();
    }
    void endDemoRequest() override {
        log.push_back("end demo");
        if (onEnd) onEnd();
    }
    void resumeDemoRequest() override {
        log.push_back("resume demo");
        if (onResume) onResume();
    }

    // Until something was posted; false after a minute (a hung test).
    bool waitForPost() {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::minutes(1), [this] { return !posted_.empty(); });
    }
    // Runs what was posted, as the application thread would.
    int runPosted() {
        int ran = 0;
        for (;;) {
            std::unique_ptr<os::Functor> work;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                if (posted_.empty()) return ran;
                work = std::move(posted_.front());
                posted_.erase(posted_.begin());
            }
            work->invoke(0, 0);
            ++ran;
        }
    }
    std::size_t postedCount() {
        std::lock_guard<std::mutex> guard(mutex_);
        return posted_.size();
    }

    std::vector<DemoRoutePoint> points;
    bool hasRoute = true;
    bool pending = true;
    std::vector<std::string> log;
    std::function<void()> onEnd;
    std::function<void()> onResume;

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::unique_ptr<os::Functor>> posted_;
};

// The fake clock: every wait moves the tick counter on by its length at
// once.  The wait numbered stopAt (from 1) ends the player as a stop
// would, and so does the restart pause with stopRestart.
// A host with the same route, for a source of the test's own.
std::unique_ptr<RdHost> rdCopy(const RdHost& host) {
    auto copy = std::make_unique<RdHost>();
    copy->points = host.points;
    copy->hasRoute = host.hasRoute;
    copy->pending = host.pending;
    return copy;
}

class RdClock final : public PlaybackPacer {
public:
    bool waitOrStop(os::Event& stop, std::uint32_t milliseconds) override {
        std::lock_guard<std::mutex> guard(mutex_);
        waits_.push_back(milliseconds);
        ticks.advance(milliseconds);
        if (onWait) onWait(static_cast<int>(waits_.size()));
        if (static_cast<int>(waits_.size()) == stopAt || (stopRestart && milliseconds == 5000)) {
            stopped_ = true;
            ended_.notify_all();
            return true;
        }
        return stop.isSet();
    }
    std::vector<std::uint32_t> waits() {
        std::lock_guard<std::mutex> guard(mutex_);
        return waits_;
    }
    bool waitForStop() {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::minutes(1), [this] { return stopped_; });
    }

    os::ManualTickSource ticks{1000};
    int stopAt = 0;
    bool stopRestart = false;
    // Called at every wait with its number (from 1).
    std::function<void(int)> onWait;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::uint32_t> waits_;
    bool stopped_ = false;
};

class RdListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String& text) override { statuses.push_back(text); }
    void onFix(const GpsFix& fix) override { fixes.push_back(fix); }
    void onSatellites(const app::SatelliteInfo*, std::uint32_t) override {}
    // The fixes with a position, in order.
    std::vector<GpsFix> positions() const {
        std::vector<GpsFix> out;
        for (const GpsFix& fix : fixes)
            if (!fix.isEmpty()) out.push_back(fix);
        return out;
    }
    std::vector<os::String> statuses;
    std::vector<GpsFix> fixes;
};

class DemoRouteSourceTest : public ::testing::Test {
protected:
    DemoRouteSourceTest() {
        app::testing::freshSettings();
        auto owned = std::make_unique<RdHost>();
        host = owned.get();
        source = std::make_unique<DemoRouteSource>(std::move(owned), &clock);
        hub.attachSources();
        hub.setRawDataLog(&log);
        hub.addListener(&listener, os::String(), 0, false);
        // The controller: ending the request disconnects the demo, resuming
        // it connects the demo again.
        host->onEnd = [this] { hub.disconnect(); };
        host->onResume = [this] { hub.connect(source.get()); };
    }
    ~DemoRouteSourceTest() override {
        hub.disconnect();
        source.reset();
        app::testing::dropSettings();
    }

    // Plays the route to its end and its restart pause, which the clock
    // cuts short unless the restart is wanted; then the player waits for
    // the restart it posted.  The demo stays connected.
    void playToTheEnd(bool restart = false) {
        clock.stopRestart = !restart;
        hub.connect(source.get());
        if (restart) {
            ASSERT_TRUE(host->waitForPost());
        } else {
            ASSERT_TRUE(clock.waitForStop());
        }
        waitForPlayer();
        application.deliver();
    }
    void waitForPlayer() {
        for (int i = 0; i < 60000 && source->isPlaying(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(source->isPlaying());
    }

    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication application;
    GpsSourceHub hub{application};
    RdClock clock;
    os::ScopedTickSource clockTicks{clock.ticks};
    testing::SharedStatusLog log;
    RdListener listener;
    RdHost* host = nullptr;
    std::unique_ptr<DemoRouteSource> source;
};

TEST_F(DemoRouteSourceTest, TheRouteIsRecordedIntoTheContentRootByteForByte) {
    host->pending = false;
    host->points = {rdEast(0, 50, rdBits(0), 0x11223344), rdEast(100, 3, rdBits(-45, true), 7),
                    rdEast(250, 120, rdBits(10, false, true), 0xFFFFFFFF)};
    clock.stopAt = 1;
    hub.connect(source.get());
    ASSERT_TRUE(clock.waitForStop());
    waitForPlayer();

    // What each point gives: its value word, its own speed (at least 5), a
    // sharp turn, the slow and no-signal bits, and the way to the next.
    const std::string bytes = root.readFile("OrvalisContent/RouteDemo.bin");
    ASSERT_EQ(bytes.size(), 3 * kRouteDemoRecordSize);
    std::string expected;
    for (std::size_t i = 0; i < 3; ++i) {
        const DemoRoutePoint& p = host->points[i];
        RouteDemoRecord record;
        record.x = p.position.x;
        record.y = p.position.y;
        record.value = p.value;
        record.speed = static_cast<std::uint8_t>(i == 1 ? 5 : p.speed);
        record.sharpTurn = i == 1;
        record.slowPoint = i == 1;
        record.noSignal = i == 2;
        if (i < 2) {
            record.segmentLength = os::geo::distance(p.position, host->points[i + 1].position);
            record.segmentBearing = os::geo::bearing(p.position, host->points[i + 1].position);
        }
        std::uint8_t out[kRouteDemoRecordSize];
        encodeRouteDemoRecord(record, out);
        expected.append(reinterpret_cast<const char*>(out), kRouteDemoRecordSize);
    }
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[12]), 50);
    EXPECT_EQ(std::string(bytes.data() + 8, 4), std::string("\x44\x33\x22\x11", 4));

    // The route's first point became the pending point, then the route was
    // kept aside.
    EXPECT_EQ(host->log, (std::vector<std::string>{"pending 0", "keep"}));
    EXPECT_TRUE(log.has(u"STATUS: Demo route started."));

    // Stopping clears the demo's route, deletes the file and restores the
    // route on the application thread.
    hub.disconnect();
    EXPECT_FALSE(root.existsOnHost("OrvalisContent/RouteDemo.bin"));
    EXPECT_EQ(host->log, (std::vector<std::string>{"pending 0", "keep", "clear"}));
    EXPECT_EQ(host->runPosted(), 1);
    EXPECT_EQ(host->log.back(), "restore");
}

TEST_F(DemoRouteSourceTest, TheVehicleSettingChoosesTheSpeedOfEveryPoint) {
    struct Case {
        std::int32_t vehicle;
        std::uint8_t first, second;
    };
    for (const Case& c : {Case{0, 5, 5}, Case{1, 15, 15}, Case{2, 90, 30}, Case{7, 90, 30}}) {
        settings::Settings::instance().RoutingVehicle.set(c.vehicle);
        host->points = {rdEast(0, 90), rdEast(100, 30)};
        RdClock stopping;
        stopping.stopAt = 1;
        DemoRouteSource demo(rdCopy(*host), &stopping);
        hub.connect(&demo);
        ASSERT_TRUE(stopping.waitForStop());
        for (int i = 0; i < 60000 && demo.isPlaying(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string bytes = root.readFile("OrvalisContent/RouteDemo.bin");
        ASSERT_EQ(bytes.size(), 2 * kRouteDemoRecordSize);
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[12]), c.first) << c.vehicle;
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[kRouteDemoRecordSize + 12]), c.second) << c.vehicle;
        hub.disconnect();
    }
}

TEST_F(DemoRouteSourceTest, TheVehicleStartsAtTheFirstPointAndSpeedsUpByAtMost16KmhASecond) {
    host->points = {rdEast(0, 50), rdEast(100, 50)};
    playToTheEnd();

    const std::vector<GpsFix> fixes = listener.positions();
    ASSERT_GE(fixes.size(), 8u);
    const GpsFix& first = fixes.front();
    EXPECT_NEAR(rdMetres(first), 0.0, 0.01);
    EXPECT_EQ(first.speed, 25.0f);
    EXPECT_NEAR(first.heading, 90.0f, 0.01f);
    EXPECT_EQ(first.fixMode, GpsFix::kMode3D);
    EXPECT_EQ(first.horizontalError, 2.0f);
    EXPECT_TRUE(first.has(GpsFix::FIX_MODE | GpsFix::FIX_TIME | GpsFix::FIX_HORIZONTAL_ERROR |
                          GpsFix::FIX_POSITION | GpsFix::FIX_HEADING | GpsFix::FIX_SPEED |
                          GpsFix::FIX_SIMULATED));
    EXPECT_FALSE(first.has(GpsFix::FIX_REPLAYED));
    std::vector<float> speeds;
    for (const GpsFix& fix : fixes) speeds.push_back(fix.speed);
    EXPECT_EQ(std::vector<float>(speeds.begin(), speeds.begin() + 4), (std::vector<float>{25, 41, 50, 50}));
    // Each second the vehicle moves as far as its speed of the second
    // before takes it, until it reaches the end.
    for (std::size_t i = 1; i + 1 < fixes.size(); ++i)
        EXPECT_NEAR(rdMetres(fixes[i]) - rdMetres(fixes[i - 1]), fixes[i - 1].speed / 3.6, 0.05) << i;
    EXPECT_NEAR(rdMetres(fixes.back()), 100.0, 0.05);
    EXPECT_EQ(fixes.back().heading, 0.0f);

    // After the last point: the empty fix, then five seconds of silence.
    EXPECT_TRUE(listener.fixes.back().isEmpty());
    std::vector<std::uint32_t> expectedWaits(fixes.size(), 1000);
    expectedWaits.push_back(5000);
    EXPECT_EQ(clock.waits(), expectedWaits);
}

// A stop ahead within the look-ahead: at 50 km/h the vehicle is down to
// 25 km/h (10 km/h before a slow point) within the last second before it,
// and no slower far from it.
TEST_F(DemoRouteSourceTest, TheVehicleSlowsDownBeforeASharpTurnOrASlowPoint) {
    struct Case {
        const char* what;
        std::uint32_t bits;
        float slowest;
        float error;
    };
    for (const Case& c :
         {Case{"sharp turn", rdBits(90), 25.0f, 2.0f}, Case{"slow point", rdBits(0, true), 10.0f, 50.0f},
          Case{"gentle turn", rdBits(20), 50.0f, 2.0f}}) {
        listener.fixes.clear();
        // A long segment after the point: an ordinary point is no reason
        // to slow down even when nothing else lies within the look-ahead.
        host->points = {rdEast(0, 50), rdEast(600, 50, c.bits), rdEast(1000, 50), rdEast(1200, 50)};
        RdClock pacing;
        pacing.stopRestart = true;
        os::ScopedTickSource ticks(pacing.ticks);
        DemoRouteSource demo(rdCopy(*host), &pacing);
        hub.connect(&demo);
        ASSERT_TRUE(pacing.waitForStop());
        hub.disconnect();
        application.deliver();

        const std::vector<GpsFix> fixes = listener.positions();
        const GpsFix* lastBefore = nullptr;
        for (const GpsFix& fix : fixes) {
            const double toStop = 600.0 - rdMetres(fix);
            if (toStop <= 0.01) break;
            lastBefore = &fix;
            // Far ahead of the stop nothing slows the vehicle.
            if (toStop > 300.0 + 50.0 && rdMetres(fix) > 20.0) {
                EXPECT_EQ(fix.speed, 50.0f) << c.what;
            }
        }
        ASSERT_NE(lastBefore, nullptr);
        EXPECT_EQ(lastBefore->speed, c.slowest) << c.what;
        EXPECT_EQ(lastBefore->horizontalError, c.error) << c.what;
        for (std::size_t i = 1; i < fixes.size(); ++i)
            EXPECT_LE(fixes[i].speed - fixes[i - 1].speed, 16.0f) << c.what << " " << i;
    }
}

TEST_F(DemoRouteSourceTest, ThreePassesWithoutSignalSilenceTheFixesUntilAPointWithSignal) {
    // Every point at 15 km/h: 4.17 m a second over 11 m segments; points 2
    // to 4 (22 to 55 m) have no signal, which the vehicle spends passes 6
    // to 13 in.
    settings::Settings::instance().RoutingVehicle.set(1);
    for (int i = 0; i < 9; ++i)
        host->points.push_back(rdEast(11.0 * i, 0, rdBits(0, false, i >= 2 && i <= 4)));
    playToTheEnd();

    const std::vector<GpsFix> fixes = listener.positions();
    const std::size_t passes = clock.waits().size() - 1;
    EXPECT_EQ(passes - fixes.size(), 6u);
    // The two first passes at such points still report; the silence
    // covers the six after them and ends at the first point with signal.
    int gaps = 0;
    for (std::size_t i = 1; i < fixes.size(); ++i) {
        const double step = rdMetres(fixes[i]) - rdMetres(fixes[i - 1]);
        if (step < 5.0) continue;
        ++gaps;
        EXPECT_NEAR(rdMetres(fixes[i - 1]), 7 * 15.0 / 3.6, 0.1);
        EXPECT_NEAR(step, 7 * 15.0 / 3.6, 0.1);
    }
    EXPECT_EQ(gaps, 1);
}

TEST_F(DemoRouteSourceTest, WithoutExtrapolationTheDemoSpeedShortensTheWaitNotTheStep) {
    struct Case {
        bool extrapolation;
        std::int32_t demoSpeed;
        std::uint32_t wait;
    };
    settings::Settings::instance().RoutingVehicle.set(1);
    for (const Case& c :
         {Case{true, 1, 1000}, Case{false, 1, 500}, Case{false, 2, 250}, Case{false, 0, 1000}}) {
        settings::Settings::instance().GpsEnableExtrapolation.set(c.extrapolation);
        settings::Settings::instance().GpsDemoSpeed.set(c.demoSpeed);
        listener.fixes.clear();
        host->points = {rdEast(0, 0), rdEast(200, 0)};
        RdClock pacing;
        pacing.stopAt = 5;
        os::ScopedTickSource ticks(pacing.ticks);
        DemoRouteSource demo(rdCopy(*host), &pacing);
        hub.connect(&demo);
        ASSERT_TRUE(pacing.waitForStop());
        hub.disconnect();
        application.deliver();

        EXPECT_EQ(pacing.waits(), std::vector<std::uint32_t>(5, c.wait));
        const std::vector<GpsFix> fixes = listener.positions();
        ASSERT_EQ(fixes.size(), 5u);
        // Every pass drives a second of the route however short its wait:
        // at 500 ms twice as far per second of the clock.
        for (std::size_t i = 1; i < fixes.size(); ++i)
            EXPECT_NEAR(rdMetres(fixes[i]) - rdMetres(fixes[i - 1]), 15 / 3.6, 0.05) << c.demoSpeed;
    }
}

TEST_F(DemoRouteSourceTest, AtTheEndTheDemoStartsAgainFromTheFirstPointOnceTheRouteIsBack) {
    host->points = {rdEast(0, 30), rdEast(30, 30)};
    playToTheEnd(true);
    const std::size_t firstRun = listener.positions().size();
    EXPECT_EQ(host->log, (std::vector<std::string>{"keep"}));

    // The restart step: the controller ends the demo (the route is cleared
    // and the player stopped), the kept route comes back, and the
    // continuation has the controller start the demo anew.
    EXPECT_EQ(clock.waits().back(), 5000u);
    clock.stopAt = static_cast<int>(clock.waits().size()) + 1;
    EXPECT_EQ(host->runPosted(), 2);
    EXPECT_EQ(host->log, (std::vector<std::string>{"keep", "end demo", "clear", "restore and continue",
                                                   "resume demo", "keep"}));
    ASSERT_TRUE(clock.waitForStop());
    waitForPlayer();
    application.deliver();
    const std::vector<GpsFix> fixes = listener.positions();
    ASSERT_EQ(fixes.size(), firstRun + 1);
    EXPECT_NEAR(rdMetres(fixes[firstRun]), 0.0, 0.01);
    EXPECT_EQ(fixes[firstRun].speed, 25.0f);
}

TEST_F(DemoRouteSourceTest, AStopBeforeTheRestartRunsKeepsTheDemoStopped) {
    host->points = {rdEast(0, 30), rdEast(30, 30)};
    playToTheEnd(true);
    // The user ends the demo while the restart is on its way.
    hub.disconnect();
    EXPECT_EQ(host->runPosted(), 2);
    EXPECT_EQ(host->log, (std::vector<std::string>{"keep", "clear", "restore"}));
    EXPECT_FALSE(hub.isConnected());

    // A stop during the pause after the end posts no restart at all.
    RdClock pausing;
    pausing.stopRestart = true;
    os::ScopedTickSource ticks(pausing.ticks);
    std::unique_ptr<RdHost> copy = rdCopy(*host);
    RdHost* other = copy.get();
    DemoRouteSource demo(std::move(copy), &pausing);
    hub.connect(&demo);
    ASSERT_TRUE(pausing.waitForStop());
    for (int i = 0; i < 60000 && demo.isPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(other->postedCount(), 0u);
    hub.disconnect();
    EXPECT_EQ(other->runPosted(), 1);
    EXPECT_EQ(other->log, (std::vector<std::string>{"keep", "clear", "restore"}));
}

TEST_F(DemoRouteSourceTest, WithoutARouteOnlyTheStatusSaysSo) {
    host->hasRoute = false;
    hub.connect(source.get());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log.last(), os::String(u"STATUS: Couldn't find route."));
    application.deliver();
    EXPECT_EQ(listener.statuses.back(), os::String(u"Couldn't find route."));
    // A route the user makes meanwhile is not the demo's to clear.
    hub.disconnect();
    EXPECT_TRUE(host->log.empty());
    EXPECT_EQ(host->postedCount(), 0u);
    EXPECT_TRUE(clock.waits().empty());

    // A route of one point is recorded but gives nothing to drive.
    host->hasRoute = true;
    host->points = {rdEast(0, 30)};
    hub.connect(source.get());
    waitForPlayer();
    application.deliver();
    EXPECT_TRUE(listener.positions().empty());
    EXPECT_TRUE(clock.waits().empty());
}

TEST_F(DemoRouteSourceTest, AFileThatCannotBeWrittenKeepsThePlayerFromRunning) {
    const os::FileWriter::PauseFunction previous = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    auto owned = rdCopy(*host);
    owned->points = {rdEast(0, 30), rdEast(30, 30)};
    DemoRouteSource demo(std::move(owned), &clock, os::Path(u"\\no such folder\\RouteDemo.bin"));
    hub.connect(&demo);
    for (int i = 0; i < 60000 && demo.isPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(demo.isPlaying());
    EXPECT_TRUE(clock.waits().empty());
    EXPECT_EQ(log.last(), os::String(u"STATUS: Demo route started."));
    hub.disconnect();
    os::FileWriter::setOpenFailurePause(previous);
}

TEST_F(DemoRouteSourceTest, AFileDamagedDuringTheDemoEndsItWithTheEmptyFix) {
    // 200 points 5 m apart; once the player drives, the records from 180
    // on (beyond the reader's first block) are zeroed in place.
    for (int i = 0; i < 200; ++i) host->points.push_back(rdEast(5.0 * i, 30));
    const std::string file = root.hostOf("OrvalisContent/RouteDemo.bin");
    clock.onWait = [file](int wait) {
        if (wait != 1) return;
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(180 * kRouteDemoRecordSize);
        const std::string zeros(20 * kRouteDemoRecordSize, '\0');
        bytes.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    };
    clock.stopRestart = true;
    hub.connect(source.get());
    waitForPlayer();
    application.deliver();
    ASSERT_FALSE(clock.waits().empty());
    EXPECT_NE(clock.waits().back(), 5000u);
    EXPECT_TRUE(listener.fixes.back().isEmpty());
    // The look-ahead met the damage some 300 m before it.
    const double reached = rdMetres(listener.positions().back());
    EXPECT_GT(reached, 500.0);
    EXPECT_LT(reached, 900.0);
    EXPECT_EQ(host->postedCount(), 0u);
}

TEST_F(DemoRouteSourceTest, TheSourceIsASimulationNamedRouteDemo) {
    EXPECT_EQ(source->name(), os::String(u"Route Demo"));
    EXPECT_TRUE(source->isSimulation());
    EXPECT_TRUE(source->isAvailable());
    EXPECT_TRUE(source->isEnabled());
    EXPECT_FALSE(source->canEnable());
    EXPECT_EQ(source->searchSteps(), 0);
    // The hub's own list never finds it.
    EXPECT_EQ(hub.findSource(os::String(u"Route Demo")), nullptr);
}

}  // namespace
}  // namespace gps
