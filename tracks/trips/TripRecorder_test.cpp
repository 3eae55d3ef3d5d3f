// The trip detector and recorder on simulated drives and tables of fixes, on
// a fake clock: when a trip starts and ends, what is refused, what is written
// and what survives a restart or a write error.
#include "tracks/trips/TripRecorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "gps/testing/TrajectorySimulator.h"
#include "settings/Settings.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripManager.h"

namespace tracks {
namespace {

using Fixes = std::vector<app::GpsFix>;

constexpr double kLatitude = 47.5;
constexpr double kLongitude = 19.04;
// Metres per degree of longitude at kLatitude on the flat approximation.
const double kMetresPerDegree =
    6371000.0 * 3.14159265358979 / 180.0 * std::cos(kLatitude * 3.14159265358979 / 180.0);

// The simulated drive as the receiver reports it to the recorder: a 3D fix
// with the used satellites and the dilution.
Fixes receivedFixes(const std::vector<gps::testing::DriveSample>& drive, std::int32_t satellites = 8) {
    // fixes[i] is paired with drive[i] below, so this relies on trackFixes giving one fix per
    // sample in the same order.
    Fixes fixes = gps::testing::trackFixes(drive);
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        fixes[i].satellitesUsed = satellites;
        fixes[i].hdop = static_cast<float>(drive[i].hdop);
        // Or-ed in, so the flags trackFixes has set stay. The count alone is not enough: the
        // intake refuses a fix with satellitesUsed 8 when FIX_SATELLITES_USED is missing.
        fixes[i].flags |= app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_HDOP;
    }
    return fixes;
}

// Eastwards from the start at speedKmh, standing before and after.
Fixes eastwardDrive(double metres, std::uint32_t standBefore, std::uint32_t standAfter,
                    std::uint32_t startTime, double fromLongitude = kLongitude, std::int32_t satellites = 8) {
    gps::testing::DriveOptions options;
    options.start = os::DateTime::fromUnixTime(startTime);
    gps::testing::PathDriveOptions way;
    // The speed is fixed at 50 km/h, and expectFinishBeforeTheStop relies on the same figure. 1500
    // m therefore takes about 108 s.
    way.speed = 50;
    way.secondsBefore = standBefore;
    way.secondsAfter = standAfter;
    const std::vector<gps::testing::PathPoint> path = {{kLatitude, fromLongitude},
                                                       {kLatitude,
                                                        fromLongitude + metres / kMetresPerDegree}};
    return receivedFixes(gps::testing::simulatePathDrive(path, way, options), satellites);
}

// One fix a second from startTime, standing for standSeconds (speed 0) and
// then going east at speedKmh for goSeconds.
Fixes standThenGo(float speedKmh, std::uint32_t standSeconds, std::uint32_t goSeconds,
                  std::uint32_t startTime, double fromLongitude = kLongitude) {
    Fixes fixes;
    // Summed as a double and narrowed per fix. A float near 19 degrees has steps of about 0.14 m,
    // and at 5 km/h a second covers just 1.39 m, so a float sum would gather rounding error.
    double longitude = fromLongitude;
    for (std::uint32_t i = 0; i < standSeconds + goSeconds; ++i) {
        const bool going = i >= standSeconds;
        // Stepped before the fix is built, so the first moving fix is already one second's travel
        // from the standing place: 10 m at 36 km/h.
        if (going) longitude += speedKmh / 3.6 / kMetresPerDegree;
        app::GpsFix f;
        // Fix i carries second startTime + i, which lets the tests turn an index into a time:
        // index 9 is kStart + 9.
        f.time = os::DateTime::fromUnixTime(startTime + i);
        f.longitude = static_cast<float>(longitude);
        f.latitude = static_cast<float>(kLatitude);
        f.speed = going ? speedKmh : 0.0f;
        f.hdop = 1.0f;
        // Seven satellites lie above kMinimumSatellites (5) and a dilution of 1 lies below
        // kGoodHdop (6), so a test built on these fixes varies speed and place alone.
        f.satellitesUsed = 7;
        f.fixMode = 3;
        f.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                  app::GpsFix::FIX_HDOP | app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_MODE;
        fixes.push_back(f);
    }
    return fixes;
}

std::uint32_t secondsOf(const app::GpsFix& f) { return f.time.toUnixTime(); }

// The index of the last standing fix before the first moving one.
std::size_t lastStanding(const Fixes& fixes) {
    // The speed of fixes[0] is not looked at: a drive that moves from its first fix gives 0 as
    // well. When all fixes stand, the result is the last index.
    std::size_t i = 0;
    while (i + 1 < fixes.size() && fixes[i + 1].speed == 0.0f) ++i;
    return i;
}

// The index of the last moving fix.
std::size_t lastMoving(const Fixes& fixes) {
    // Needs at least one fix, because size() - 1 wraps around on an empty list. If nothing moves,
    // the result is 0.
    std::size_t i = fixes.size() - 1;
    while (i > 0 && fixes[i].speed == 0.0f) --i;
    return i;
}

// The finish is the fix at which the vehicle last came within 150 m of where
// it stopped: at most the time that takes before the last moving fix.
void expectFinishBeforeTheStop(const TripRecord& trip, const Fixes& drive) {
    const app::GpsFix& last = drive[lastMoving(drive)];
    const std::int32_t lastTime = static_cast<std::int32_t>(secondsOf(last));
    // 150 m at 13.9 m/s takes 10.8 s, cut to 10 and raised by one. The finish may thus lie up to
    // 11 s before the last moving fix.
    const std::int32_t reach =
        static_cast<std::int32_t>(TripDetector::kAreaHalfSizeMetres / (50.0 / 3.6)) + 1;
    EXPECT_LE(trip.points[1].time, lastTime);
    EXPECT_GE(trip.points[1].time, lastTime - reach);
    // The drive's last fix stands for the stopping place, so the caller must pass a drive that
    // ends where the vehicle stopped.
    const os::Point stop{os::geo::degreesToUnits(drive.back().longitude),
                         os::geo::degreesToUnits(drive.back().latitude)};
    EXPECT_LT(os::geo::distance(stop, {trip.points[1].x, trip.points[1].y}),
              TripDetector::kAreaHalfSizeMetres);
}

// changed counts starts and discards, finished counts stored trips. A stored trip gives 1 and 1, a
// discarded one gives 2 changed and 0 finished.
struct CountingListener final : TripListener {
    void tripFinished() override { ++finished; }
    void currentTripChanged() override { ++changed; }
    int finished = 0;
    int changed = 0;
};

// Hands the recorder whatever fix the test has put in the field. It matters when a trip is
// finished from outside, since its end is then taken from the last published fix.
struct LastFixSource final : app::FixProcessorAccess {
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    void publishedFix(app::GpsFix& out) override { out = fix; }
    app::GpsFix fix;
};

// Each test builds its own TripManager on services_. The dispatcher and the place names stay null,
// so fixes reach the recorder through direct onFix calls.
class TripRecording : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        TripRoots::setBuilder(nullptr);
        TripRoots::dataFolder();
        services_.timers = &timers_;
        services_.fixProcessor = &lastFix_;
        // Reads now_ through this at every call, so a store sees the changes feed makes after the
        // store was built.
        services_.clock = [this] { return now_; };
        services_.showError = [this](const os::String& text) { errors_.push_back(text); };
    }
    // Runs after the test body, so stores local to a test are destroyed, and save their state,
    // while the settings still exist.
    void TearDown() override { app::testing::dropSettings(); }

    std::string data(const std::string& name) const { return root_.hostOf("OrvalisContent/Data/" + name); }

    // Feeds the fixes one a second, the clock following them.
    void feed(TripManager& store, const Fixes& fixes) {
        // now_ is set before onFix, so the recorder's clock shows the second of the fix it is
        // handling. The save timer does not move here: it hangs on timers_, which a test advances
        // itself.
        for (const app::GpsFix& f : fixes) {
            now_ = secondsOf(f);
            store.recorder().onFix(f);
        }
    }

    Fixes streamOf(const TripRecord& trip) {
        Fixes out;
        os::BufferedInputStream input(new os::FileInputStream(resolveTripFile(trip.streamFileName).text()),
                                      4096);
        PositionStreamReader reader(input);
        while (!reader.atEnd()) {
            app::GpsFix f;
            // A false from readNext skips that turn without ending the loop; atEnd alone ends it.
            // The result therefore counts the fixes really decoded.
            if (reader.readNext(f)) out.push_back(f);
        }
        return out;
    }

    // The order of these members matters: timers_ is built on ticks_, and services_ points to
    // timers_ and lastFix_. Destruction runs in reverse, so services_ goes before what it points
    // to.
    os::testing::TempDeviceRoot root_;
    os::ManualTickSource ticks_;
    app::testing::ClockTimers timers_{ticks_};
    LastFixSource lastFix_;
    TripServices services_;
    std::uint32_t now_ = 0;
    std::vector<os::String> errors_;
};

// Unix seconds. The value stays below 2147483647, so the casts to the signed time of a trip point
// keep it intact.
constexpr std::uint32_t kStart = 1780000000;

TEST_F(TripRecording, ADriveWithAStopBecomesAStoredTrip) {
    TripManager store(services_);
    CountingListener listener;
    store.addTripListener(&listener);
    // Standing for 320 s passes kStopSeconds (300) with 20 s to spare, so the trip ends within the
    // drive and nothing more has to be fed.
    const Fixes drive = eastwardDrive(1500, 10, 320, kStart);
    feed(store, drive);

    ASSERT_EQ(store.trips().size(), 1u);
    EXPECT_EQ(store.currentTrip(), nullptr);
    EXPECT_EQ(listener.finished, 1);
    // The start is the one change reported here; finishing a trip goes out as tripFinished alone.
    EXPECT_EQ(listener.changed, 1);
    const TripRecord& trip = store.tripAt(0);
    const app::GpsFix& start = drive[lastStanding(drive)];
    ASSERT_EQ(trip.points.size(), 2u);
    EXPECT_EQ(trip.points[0].time, static_cast<std::int32_t>(secondsOf(start)));
    EXPECT_EQ(trip.points[0].x, os::geo::degreesToUnits(start.longitude));
    expectFinishBeforeTheStop(trip, drive);
    EXPECT_EQ(trip.streamFileName, TripRecord::streamNameFor(trip.points[0]));
    // Counted from the start of recording, a little after the start point.
    EXPECT_GT(trip.distance, 1200u);
    // The upper bound leaves 10 m for rounding. The lower one gives up 300 m, twice the half size
    // of the square the vehicle must leave before recording starts.
    EXPECT_LE(trip.distance, 1510u);
    // Metres per second times 3.6 gives km/h: 1300 m in 100 s would be 46.8. The time runs from
    // the start point although the distance is counted from later, so the average can fall below
    // the 50 driven.
    EXPECT_NEAR(trip.averageSpeed,
                trip.distance / static_cast<double>(trip.points[1].time - trip.points[0].time) * 3.6, 1.0);
    EXPECT_TRUE(trip.bounds.containsPoint({trip.points[1].x, trip.points[1].y}));

    // The stream holds the fixes from the start to the finish point.
    const Fixes stream = streamOf(trip);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(secondsOf(stream.front()), secondsOf(start));
    EXPECT_EQ(secondsOf(stream.back()), static_cast<std::uint32_t>(trip.points[1].time));
    // One record a second with both ends included, hence the + 1: from second 9 to second 110
    // there are 102 records. A fix lost or written twice changes the count.
    EXPECT_EQ(stream.size(), static_cast<std::size_t>(trip.points[1].time - trip.points[0].time) + 1);

    EXPECT_TRUE(std::filesystem::exists(data("Trips.bin")));
    EXPECT_FALSE(std::filesystem::exists(data("TripData.bin")));
    EXPECT_FALSE(store.recorder().isTimerRunning());
    EXPECT_TRUE(errors_.empty());
    // The store keeps a plain pointer and, being declared first, outlives the listener, so the
    // listener must be taken out before the test ends.
    store.removeTripListener(&listener);
}

TEST_F(TripRecording, StartsNeedFiveSecondsOutsideAtWalkingSpeedOrMore) {
    struct Case {
        float speed;
        std::uint32_t goSeconds;
        bool starts;
        std::size_t startedAt;  // index of the fix that starts the trip
        std::size_t within;     // fixes either way: the edge of the square
    };
    // Indices 0 to 9 stand and 10 is the first moving fix. At 150 km/h (41.7 m a second, under the
    // 50 m jump limit) index 13 is already 167 m away, but the fifth moving fix, index 14, starts
    // the trip. At 4.9 km/h 200 s cover 272 m and still start nothing.
    const Case cases[] = {
        {4.9f, 200, false, 0, 0},        // creeping never starts, not even beyond the square
        {5.0f, 200, true, 10 + 108, 1},  // 150 m away after 108 s
        {150.0f, 20, true, 10 + 4, 0},   // outside after 4 s, but the start waits for 5
    };
    for (const Case& c : cases) {
        TripManager store(services_);
        const Fixes fixes = standThenGo(c.speed, 10, c.goSeconds, kStart);
        std::size_t startedAt = 0;
        bool started = false;
        for (std::size_t i = 0; i < fixes.size() && !started; ++i) {
            now_ = secondsOf(fixes[i]);
            store.recorder().onFix(fixes[i]);
            if (store.currentTrip() != nullptr) {
                started = true;
                startedAt = i;
            }
        }
        EXPECT_EQ(started, c.starts) << c.speed;
        if (!c.starts) continue;
        EXPECT_LE(startedAt, c.startedAt + c.within) << c.speed;
        // The tolerance is added on the left because the indices are unsigned and a subtraction
        // could wrap below zero.
        EXPECT_GE(startedAt + c.within, c.startedAt) << c.speed;
        // The start point is the last fix before the transition began.
        EXPECT_EQ(store.currentTrip()->points[0].time, static_cast<std::int32_t>(kStart + 9)) << c.speed;
        EXPECT_EQ(store.recorder().detector().state(), TripDetector::kMoving);
        // A store destroyed with a trip in progress saves it to TripData.bin, and the store of the
        // next case would restore it.
        store.discardCurrentTrip();
    }
}

TEST_F(TripRecording, StopsEndTripsAfterFiveMinutesAndGapsAtOnce) {
    // A 4-minute light in the middle does not end the trip.
    {
        TripManager store(services_);
        const Fixes first = eastwardDrive(800, 10, 240, kStart);
        // Joined to the first drive without a seam: one second later and at the same longitude, so
        // neither a gap nor a jump arises. The light lasts 240 s, under the 300 that end a trip.
        const Fixes second = eastwardDrive(800, 0, 320, secondsOf(first.back()) + 1, first.back().longitude);
        feed(store, first);
        EXPECT_NE(store.currentTrip(), nullptr);
        feed(store, second);
        ASSERT_EQ(store.trips().size(), 1u);
        EXPECT_EQ(store.tripAt(0).points[0].time,
                  static_cast<std::int32_t>(secondsOf(first[lastStanding(first)])));
        expectFinishBeforeTheStop(store.tripAt(0), second);
    }
    // Keeps the trip just stored out of the counts of the stores built below.
    std::filesystem::remove(data("Trips.bin"));
    // After more than an hour without fixes the trip ends at once, even
    // where the next fix is far and fast.
    for (std::uint32_t gap : {3600u, 3601u}) {
        {
            TripManager store(services_);
            const Fixes first = eastwardDrive(1000, 10, 0, kStart);
            const Fixes later = eastwardDrive(100, 0, 0, secondsOf(first.back()) + gap,
                                              first.back().longitude + 1000 / kMetresPerDegree);
            feed(store, first);
            feed(store, {later.front()});
            if (gap > TripDetector::kGapSeconds) {
                ASSERT_EQ(store.trips().size(), 1u) << gap;
                expectFinishBeforeTheStop(store.tripAt(0), first);
                EXPECT_EQ(store.currentTrip(), nullptr);
            } else {
                EXPECT_TRUE(store.trips().empty()) << gap;
                EXPECT_NE(store.currentTrip(), nullptr) << gap;
            }
            // With the 3600 s gap the trip is still open here. Left alone, it would be saved on
            // destruction and turn up in the store of the next round.
            store.discardCurrentTrip();
        }
        std::filesystem::remove(data("Trips.bin"));
    }
}

TEST_F(TripRecording, ShortTripsAreDiscardedWithTheirFiles) {
    TripManager store(services_);
    CountingListener listener;
    store.addTripListener(&listener);
    // 450 m is enough to leave the 150 m square and start a trip, but stays under
    // kMinimumTripMetres (500).
    const Fixes drive = eastwardDrive(450, 10, 320, kStart);
    std::string stream;
    for (const app::GpsFix& f : drive) {
        now_ = secondsOf(f);
        store.recorder().onFix(f);
        // The name has to be caught while the trip runs, as the record is gone once the trip is
        // discarded.
        if (store.currentTrip() != nullptr && stream.empty())
            stream = os::testing::toUtf8(store.currentTrip()->streamFileName);
    }
    // Proves that a trip did start; without it the checks below would also pass if nothing had
    // ever been recorded.
    ASSERT_FALSE(stream.empty());
    EXPECT_TRUE(store.trips().empty());
    EXPECT_EQ(store.currentTrip(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(data(stream)));
    EXPECT_FALSE(std::filesystem::exists(data("Trips.bin")));
    EXPECT_EQ(listener.finished, 0);
    EXPECT_EQ(listener.changed, 2);  // started, then discarded
    store.removeTripListener(&listener);
}

TEST_F(TripRecording, TheIntakeRefusesWhatCannotBeRecorded) {
    struct Case {
        const char* what;
        std::int32_t satellites;
        std::uint32_t addFlags;
        std::uint32_t dropFlags;
        bool recordTrip;
        bool records;
    };
    // Each row alters one thing in a drive that otherwise gives a stored trip, so a refusal can be
    // put down to that change. The first two rows mark the edge: five satellites pass, four do
    // not.
    const Case cases[] = {
        {"five satellites", 5, 0, 0, true, true},
        {"four satellites", 4, 0, 0, true, false},
        {"no satellite count", 8, 0, app::GpsFix::FIX_SATELLITES_USED, true, false},
        {"simulated", 8, app::GpsFix::FIX_SIMULATED, 0, true, false},
        {"no time", 8, 0, app::GpsFix::FIX_TIME, true, false},
        {"no position", 8, 0, app::GpsFix::FIX_POSITION, true, false},
        {"recording off", 8, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // Set on every round because the settings are shared by all stores, and before the store
        // is built so that it starts with the value.
        settings::Settings::instance().RecordTrip.set(c.recordTrip);
        {
            TripManager store(services_);
            Fixes drive = eastwardDrive(1500, 10, 320, kStart, kLongitude, c.satellites);
            // Flags are added first and dropped last, so a flag named in both masks would end up
            // cleared.
            for (app::GpsFix& f : drive) f.flags = (f.flags | c.addFlags) & ~c.dropFlags;
            feed(store, drive);
            EXPECT_EQ(store.trips().size(), c.records ? 1u : 0u) << c.what;
            // What passes leaves at most the last parked fix waiting.
            EXPECT_EQ(store.recorder().pendingFixes().size(), c.records ? 1u : 0u) << c.what;
        }
        std::filesystem::remove(data("Trips.bin"));
    }
}

TEST_F(TripRecording, DetectorRefusesDuplicatesAndJumps) {
    // Used bare, without a recorder or a listener, so the results come from the detector's own
    // checks and not from the intake.
    TripDetector detector;
    Fixes fixes = standThenGo(36.0f, 3, 4, kStart);  // 10 m a second
    ASSERT_TRUE(detector.accept(fixes[0]));
    ASSERT_TRUE(detector.accept(fixes[1]));
    // The same second again: refused.
    EXPECT_FALSE(detector.accept(fixes[1]));
    // 60 m in a second is a jump, and so is the way back from it.
    app::GpsFix jump = fixes[2];
    jump.longitude += static_cast<float>(60.0 / kMetresPerDegree);
    EXPECT_FALSE(detector.accept(jump));
    // This fix lies 10 m from the last accepted one, two seconds older, and would pass against
    // that. It is refused because the refused jump, 50 m away and one second older, is what it is
    // measured against.
    EXPECT_FALSE(detector.accept(fixes[3]));
    EXPECT_TRUE(detector.accept(fixes[4]));
    // 49 m in a second passes.
    app::GpsFix quick = fixes[5];
    // Placed from fixes[4], the fix received just before, so the step is 49 m in one second, just
    // under the limit of 50.
    quick.longitude = fixes[4].longitude + static_cast<float>(49.0 / kMetresPerDegree);
    EXPECT_TRUE(detector.accept(quick));
}

TEST_F(TripRecording, ParkedFixesDoNotPileUp) {
    TripManager store(services_);
    feed(store, standThenGo(0.0f, 2000, 0, kStart));
    EXPECT_LE(store.recorder().pendingFixes().size(), 1u);
    EXPECT_TRUE(store.recorder().recentPoints().empty());
    // In a transition only the fixes from its candidate on are kept.
    feed(store, standThenGo(5.0f, 0, 20, kStart + 2000));
    // 20 s at 5 km/h cover about 28 m, still inside the square, so the transition has begun but no
    // trip has started.
    ASSERT_TRUE(store.recorder().detector().inTransition());
    // The 20 moving fixes plus the candidate, which is the last of the 2000 standing ones, at
    // second 1999.
    EXPECT_EQ(store.recorder().pendingFixes().size(), 21u);
    EXPECT_EQ(secondsOf(store.recorder().pendingFixes().front()), kStart + 1999);
}

TEST_F(TripRecording, TheTripInProgressIsSavedAndSurvivesARestart) {
    const Fixes drive = eastwardDrive(3000, 10, 0, kStart);
    std::int32_t startTime = 0;
    {
        TripManager store(services_);
        store.start();
        // About 90 s of the drive are under way, some 1250 m, so the first store is destroyed in
        // the middle of a moving trip.
        feed(store, Fixes(drive.begin(), drive.begin() + 100));
        ASSERT_NE(store.currentTrip(), nullptr);
        ASSERT_TRUE(store.recorder().isTimerRunning());
        startTime = store.currentTrip()->points[0].time;
        // Exactly one save interval, so the timer expires and the pending fixes go to the stream,
        // which leaves the list empty.
        timers_.advance(TripRecorder::kSaveIntervalMs);
        EXPECT_TRUE(std::filesystem::exists(data("TripData.bin")));
        EXPECT_TRUE(store.recorder().pendingFixes().empty());
    }
    TripManager again(services_);
    // The trip is back before start() is called: building the store restores it.
    ASSERT_NE(again.currentTrip(), nullptr);
    EXPECT_EQ(again.currentTrip()->points[0].time, startTime);
    EXPECT_GT(again.currentTrip()->distance, 0u);
    // The last fixes rebuilt the detector: the vehicle is still moving.
    EXPECT_TRUE(again.recorder().detector().isMoving());
    again.start();
    EXPECT_FALSE(std::filesystem::exists(data("TripData.bin")));

    // Goes on with the fix after the last one fed to the first store, so the restart leaves no gap
    // in time.
    feed(again, Fixes(drive.begin() + 100, drive.end()));
    feed(again, standThenGo(0.0f, 320, 0, secondsOf(drive.back()) + 1, drive.back().longitude));
    ASSERT_EQ(again.trips().size(), 1u);
    EXPECT_EQ(again.tripAt(0).points[0].time, startTime);
    // The fixes fed after the restart cover only about 1750 m, so passing 2500 shows that the
    // distance saved before it was carried over.
    EXPECT_GT(again.tripAt(0).distance, 2500u);
}

TEST_F(TripRecording, SwitchingRecordingOffFinishesTheTrip) {
    TripManager store(services_);
    const Fixes drive = eastwardDrive(1500, 10, 0, kStart);
    feed(store, drive);
    ASSERT_NE(store.currentTrip(), nullptr);
    // Must be in place before onRecordTripChanged, which ends the trip at the last published fix.
    lastFix_.fix = drive.back();
    settings::Settings::instance().RecordTrip.set(false);
    store.onRecordTripChanged();
    ASSERT_EQ(store.trips().size(), 1u);
    // The end is exactly the published fix; it is not moved back to the edge of the stopping area
    // as after a detected stop.
    EXPECT_EQ(store.tripAt(0).points[1].time, static_cast<std::int32_t>(secondsOf(drive.back())));
    EXPECT_EQ(store.currentTrip(), nullptr);
}

TEST_F(TripRecording, AWriteErrorStopsRecordingOnceAndDiscardsTheTrip) {
    ASSERT_TRUE(std::filesystem::exists("/dev/full")) << "the test needs /dev/full to stand for a full card";
    const Fixes drive = eastwardDrive(1500, 10, 320, kStart);
    const app::GpsFix& start = drive[lastStanding(drive)];
    // The stream's name derives from the start point, so the test works out the same point
    // beforehand to know which file the recorder will open.
    TripPoint point;
    point.time = static_cast<std::int32_t>(secondsOf(start));
    point.x = os::geo::degreesToUnits(start.longitude);
    point.y = os::geo::degreesToUnits(start.latitude);
    const std::string stream = os::testing::toUtf8(TripRecord::streamNameFor(point));
    std::filesystem::create_directories(data(""));
    // /dev/full can be opened but refuses every write as if the disk had no space, so the recorder
    // gets a real write error. The link must exist before the trip starts.
    std::filesystem::create_symlink("/dev/full", data(stream));

    TripManager store(services_);
    feed(store, drive);
    // The whole drive is fed although writing fails on the way; a single message shows that later
    // fixes do not raise the error again.
    EXPECT_EQ(errors_.size(), 1u);
    ASSERT_FALSE(errors_.empty());
    // rfind from position 0 yields 0 only when the text begins with this string; what follows it
    // depends on the error and is left unchecked.
    EXPECT_EQ(os::testing::toUtf8(errors_[0])
                  .rfind("Track writer has encountered an error and needs to stop. Error message:\n", 0),
              0u);
    EXPECT_EQ(store.state(), TripManager::kStopped);
    // The store has switched the setting off itself; the test has not touched it.
    EXPECT_FALSE(settings::Settings::instance().RecordTrip.get());
    EXPECT_TRUE(store.trips().empty());

    // The change of the setting arrives: the trip goes and the store works.
    store.onRecordTripChanged();
    EXPECT_EQ(store.currentTrip(), nullptr);
    EXPECT_EQ(store.state(), TripManager::kWorking);
    // Still one: dropping the trip with its unwritable stream brings up no second message.
    EXPECT_EQ(errors_.size(), 1u);
}

}  // namespace
}  // namespace tracks
