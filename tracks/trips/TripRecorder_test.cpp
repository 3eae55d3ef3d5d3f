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
#include "app/fixdispatch/FixDispatcher.h"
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
#include "tracks/trips/TrackCache.h"
#include "tracks/trips/TripManager.h"

namespace tracks {
namespace {

using DriveFixes = std::vector<app::GpsFix>;

constexpr double kDriveLatitude = 47.5;
constexpr double kDriveLongitude = 19.04;
// Metres per degree of longitude at kDriveLatitude on the flat approximation.
const double kDriveMetresPerDegree =
    6371000.0 * 3.14159265358979 / 180.0 * std::cos(kDriveLatitude * 3.14159265358979 / 180.0);

// The simulated drive as the receiver reports it to the recorder: a 3D fix
// with the used satellites and the dilution.
DriveFixes receivedFixes(const std::vector<gps::testing::DriveSample>& drive, std::int32_t satellites = 8) {
    DriveFixes fixes = gps::testing::trackFixes(drive);
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        fixes[i].satellitesUsed = satellites;
        fixes[i].hdop = static_cast<float>(drive[i].hdop);
        fixes[i].flags |= app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_HDOP;
    }
    return fixes;
}

// Eastwards from the start at speedKmh, standing before and after.
DriveFixes eastwardDrive(double metres, std::uint32_t standBefore, std::uint32_t standAfter,
                         std::uint32_t startTime, double fromLongitude = kDriveLongitude,
                         std::int32_t satellites = 8) {
    gps::testing::DriveOptions options;
    options.start = os::DateTime::fromUnixTime(startTime);
    gps::testing::PathDriveOptions way;
    way.speed = 50;
    way.secondsBefore = standBefore;
    way.secondsAfter = standAfter;
    const std::vector<gps::testing::PathPoint> path = {{kDriveLatitude, fromLongitude},
                                                       {kDriveLatitude,
                                                        fromLongitude + metres / kDriveMetresPerDegree}};
    return receivedFixes(gps::testing::simulatePathDrive(path, way, options), satellites);
}

// One fix a second from startTime, standing for standSeconds (speed 0) and
// then going east at speedKmh for goSeconds.
DriveFixes standThenGo(float speedKmh, std::uint32_t standSeconds, std::uint32_t goSeconds,
                       std::uint32_t startTime, double fromLongitude = kDriveLongitude) {
    DriveFixes fixes;
    double longitude = fromLongitude;
    for (std::uint32_t i = 0; i < standSeconds + goSeconds; ++i) {
        const bool going = i >= standSeconds;
        if (going) longitude += speedKmh / 3.6 / kDriveMetresPerDegree;
        app::GpsFix f;
        f.time = os::DateTime::fromUnixTime(startTime + i);
        f.longitude = static_cast<float>(longitude);
        f.latitude = static_cast<float>(kDriveLatitude);
        f.speed = going ? speedKmh : 0.0f;
        f.hdop = 1.0f;
        f.satellitesUsed = 7;
        f.fixMode = 3;
        f.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                  app::GpsFix::FIX_HDOP | app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_MODE;
        fixes.push_back(f);
    }
    return fixes;
}

std::uint32_t fixSecondsOf(const app::GpsFix& f) { return f.time.toUnixTime(); }

// The index of the last standing fix before the first moving one.
std::size_t lastStandingFix(const DriveFixes& fixes) {
    std::size_t i = 0;
    while (i + 1 < fixes.size() && fixes[i + 1].speed == 0.0f) ++i;
    return i;
}

// The index of the last moving fix.
std::size_t lastMovingFix(const DriveFixes& fixes) {
    std::size_t i = fixes.size() - 1;
    while (i > 0 && fixes[i].speed == 0.0f) --i;
    return i;
}

// The finish is the fix at which the vehicle last came within 150 m of where
// it stopped: at most the time that takes before the last moving fix.
void expectFinishBeforeTheStop(const TripRecord& trip, const DriveFixes& drive) {
    const app::GpsFix& last = drive[lastMovingFix(drive)];
    const std::int32_t lastTime = static_cast<std::int32_t>(fixSecondsOf(last));
    const std::int32_t reach =
        static_cast<std::int32_t>(TripDetector::kAreaHalfSizeMetres / (50.0 / 3.6)) + 1;
    EXPECT_LE(trip.points[1].time, lastTime);
    EXPECT_GE(trip.points[1].time, lastTime - reach);
    const os::Point stop{os::geo::degreesToUnits(drive.back().longitude),
                         os::geo::degreesToUnits(drive.back().latitude)};
    EXPECT_LT(os::geo::distance(stop, {trip.points[1].x, trip.points[1].y}),
              TripDetector::kAreaHalfSizeMetres);
}

struct CountingTripListener final : TripListener {
    void tripFinished() override { ++finished; }
    void currentTripChanged() override { ++changed; }
    int finished = 0;
    int changed = 0;
};

struct PublishedFixSource final : app::FixProcessorAccess {
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    void publishedFix(app::GpsFix& out) override { out = fix; }
    app::GpsFix fix;
};

class TripRecording : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        TripRoots::setBuilder(nullptr);
        TripRoots::dataFolder();
        services_.timers = &timers_;
        services_.fixProcessor = &lastFix_;
        services_.clock = [this] { return now_; };
        services_.showError = [this](const os::String& text) { errors_.push_back(text); };
    }
    void TearDown() override { app::testing::dropSettings(); }

    std::string data(const std::string& name) const { return root_.hostOf("OrvalisContent/Data/" + name); }

    // Feeds the fixes one a second, the clock following them.
    void feed(TripManager& store, const DriveFixes& fixes) {
        for (const app::GpsFix& f : fixes) {
            now_ = fixSecondsOf(f);
            store.recorder().onFix(f);
        }
    }

    DriveFixes streamOf(const TripRecord& trip) {
        DriveFixes out;
        os::BufferedInputStream input(new os::FileInputStream(resolveTripFile(trip.streamFileName).text()),
                                      4096);
        PositionStreamReader reader(input);
        while (!reader.atEnd()) {
            app::GpsFix f;
            if (reader.readNext(f)) out.push_back(f);
        }
        return out;
    }

    os::testing::TempDeviceRoot root_;
    os::ManualTickSource ticks_;
    app::testing::ClockTimers timers_{ticks_};
    PublishedFixSource lastFix_;
    TripServices services_;
    std::uint32_t now_ = 0;
    std::vector<os::String> errors_;
};

constexpr std::uint32_t kDriveStart = 1780000000;

TEST_F(TripRecording, ADriveWithAStopBecomesAStoredTrip) {
    TripManager store(services_);
    CountingTripListener listener;
    store.addTripListener(&listener);
    const DriveFixes drive = eastwardDrive(1500, 10, 320, kDriveStart);
    feed(store, drive);

    ASSERT_EQ(store.trips().size(), 1u);
    EXPECT_EQ(store.currentTrip(), nullptr);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(listener.changed, 1);
    const TripRecord& trip = store.tripAt(0);
    const app::GpsFix& start = drive[lastStandingFix(drive)];
    ASSERT_EQ(trip.points.size(), 2u);
    EXPECT_EQ(trip.points[0].time, static_cast<std::int32_t>(fixSecondsOf(start)));
    EXPECT_EQ(trip.points[0].x, os::geo::degreesToUnits(start.longitude));
    expectFinishBeforeTheStop(trip, drive);
    EXPECT_EQ(trip.streamFileName, TripRecord::streamNameFor(trip.points[0]));
    // Counted from the start of recording, a little after the start point.
    EXPECT_GT(trip.distance, 1200u);
    EXPECT_LE(trip.distance, 1510u);
    EXPECT_NEAR(trip.averageSpeed,
                trip.distance / static_cast<double>(trip.points[1].time - trip.points[0].time) * 3.6, 1.0);
    EXPECT_TRUE(trip.bounds.containsPoint({trip.points[1].x, trip.points[1].y}));

    // The stream holds the fixes from the start to the finish point.
    const DriveFixes stream = streamOf(trip);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(fixSecondsOf(stream.front()), fixSecondsOf(start));
    EXPECT_EQ(fixSecondsOf(stream.back()), static_cast<std::uint32_t>(trip.points[1].time));
    EXPECT_EQ(stream.size(), static_cast<std::size_t>(trip.points[1].time - trip.points[0].time) + 1);

    EXPECT_TRUE(std::filesystem::exists(data("Trips.bin")));
    EXPECT_FALSE(std::filesystem::exists(data("TripData.bin")));
    EXPECT_FALSE(store.recorder().isTimerRunning());
    EXPECT_TRUE(errors_.empty());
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
    const Case cases[] = {
        {4.9f, 200, false, 0, 0},        // creeping never starts, not even beyond the square
        {5.0f, 200, true, 10 + 108, 1},  // 150 m away after 108 s
        {150.0f, 20, true, 10 + 4, 0},   // outside after 4 s, but the start waits for 5
    };
    for (const Case& c : cases) {
        TripManager store(services_);
        const DriveFixes fixes = standThenGo(c.speed, 10, c.goSeconds, kDriveStart);
        std::size_t startedAt = 0;
        bool started = false;
        for (std::size_t i = 0; i < fixes.size() && !started; ++i) {
            now_ = fixSecondsOf(fixes[i]);
            store.recorder().onFix(fixes[i]);
            if (store.currentTrip() != nullptr) {
                started = true;
                startedAt = i;
            }
        }
        EXPECT_EQ(started, c.starts) << c.speed;
        if (!c.starts) continue;
        EXPECT_LE(startedAt, c.startedAt + c.within) << c.speed;
        EXPECT_GE(startedAt + c.within, c.startedAt) << c.speed;
        // The start point is the last fix before the transition began.
        EXPECT_EQ(store.currentTrip()->points[0].time, static_cast<std::int32_t>(kDriveStart + 9)) << c.speed;
        EXPECT_EQ(store.recorder().detector().state(), TripDetector::kMoving);
        store.discardCurrentTrip();
    }
}

TEST_F(TripRecording, StopsEndTripsAfterFiveMinutesAndGapsAtOnce) {
    // A 4-minute light in the middle does not end the trip.
    {
        TripManager store(services_);
        const DriveFixes first = eastwardDrive(800, 10, 240, kDriveStart);
        const DriveFixes second =
            eastwardDrive(800, 0, 320, fixSecondsOf(first.back()) + 1, first.back().longitude);
        feed(store, first);
        EXPECT_NE(store.currentTrip(), nullptr);
        feed(store, second);
        ASSERT_EQ(store.trips().size(), 1u);
        EXPECT_EQ(store.tripAt(0).points[0].time,
                  static_cast<std::int32_t>(fixSecondsOf(first[lastStandingFix(first)])));
        expectFinishBeforeTheStop(store.tripAt(0), second);
    }
    std::filesystem::remove(data("Trips.bin"));
    // After more than an hour without fixes the trip ends at once, even
    // where the next fix is far and fast.
    for (std::uint32_t gap : {3600u, 3601u}) {
        {
            TripManager store(services_);
            const DriveFixes first = eastwardDrive(1000, 10, 0, kDriveStart);
            const DriveFixes later = eastwardDrive(100, 0, 0, fixSecondsOf(first.back()) + gap,
                                                   first.back().longitude + 1000 / kDriveMetresPerDegree);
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
            store.discardCurrentTrip();
        }
        std::filesystem::remove(data("Trips.bin"));
    }
}

TEST_F(TripRecording, ShortTripsAreDiscardedWithTheirFiles) {
    TripManager store(services_);
    CountingTripListener listener;
    store.addTripListener(&listener);
    const DriveFixes drive = eastwardDrive(450, 10, 320, kDriveStart);
    std::string stream;
    for (const app::GpsFix& f : drive) {
        now_ = fixSecondsOf(f);
        store.recorder().onFix(f);
        if (store.currentTrip() != nullptr && stream.empty())
            stream = os::testing::toUtf8(store.currentTrip()->streamFileName);
    }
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
        settings::Settings::instance().RecordTrip.set(c.recordTrip);
        {
            TripManager store(services_);
            DriveFixes drive = eastwardDrive(1500, 10, 320, kDriveStart, kDriveLongitude, c.satellites);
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
    TripDetector detector;
    DriveFixes fixes = standThenGo(36.0f, 3, 4, kDriveStart);  // 10 m a second
    ASSERT_TRUE(detector.accept(fixes[0]));
    ASSERT_TRUE(detector.accept(fixes[1]));
    // The same second again: refused.
    EXPECT_FALSE(detector.accept(fixes[1]));
    // 60 m in a second is a jump, and so is the way back from it.
    app::GpsFix jump = fixes[2];
    jump.longitude += static_cast<float>(60.0 / kDriveMetresPerDegree);
    EXPECT_FALSE(detector.accept(jump));
    EXPECT_FALSE(detector.accept(fixes[3]));
    EXPECT_TRUE(detector.accept(fixes[4]));
    // 49 m in a second passes.
    app::GpsFix quick = fixes[5];
    quick.longitude = fixes[4].longitude + static_cast<float>(49.0 / kDriveMetresPerDegree);
    EXPECT_TRUE(detector.accept(quick));
}

TEST_F(TripRecording, ParkedFixesDoNotPileUp) {
    TripManager store(services_);
    feed(store, standThenGo(0.0f, 2000, 0, kDriveStart));
    EXPECT_LE(store.recorder().pendingFixes().size(), 1u);
    EXPECT_TRUE(store.recorder().recentPoints().empty());
    // In a transition only the fixes from its candidate on are kept.
    feed(store, standThenGo(5.0f, 0, 20, kDriveStart + 2000));
    ASSERT_TRUE(store.recorder().detector().inTransition());
    EXPECT_EQ(store.recorder().pendingFixes().size(), 21u);
    EXPECT_EQ(fixSecondsOf(store.recorder().pendingFixes().front()), kDriveStart + 1999);
}

TEST_F(TripRecording, TheTripInProgressIsSavedAndSurvivesARestart) {
    const DriveFixes drive = eastwardDrive(3000, 10, 0, kDriveStart);
    std::int32_t startTime = 0;
    {
        TripManager store(services_);
        store.start();
        feed(store, DriveFixes(drive.begin(), drive.begin() + 100));
        ASSERT_NE(store.currentTrip(), nullptr);
        ASSERT_TRUE(store.recorder().isTimerRunning());
        startTime = store.currentTrip()->points[0].time;
        timers_.advance(TripRecorder::kSaveIntervalMs);
        EXPECT_TRUE(std::filesystem::exists(data("TripData.bin")));
        EXPECT_TRUE(store.recorder().pendingFixes().empty());
    }
    TripManager again(services_);
    ASSERT_NE(again.currentTrip(), nullptr);
    EXPECT_EQ(again.currentTrip()->points[0].time, startTime);
    EXPECT_GT(again.currentTrip()->distance, 0u);
    // The last fixes rebuilt the detector: the vehicle is still moving.
    EXPECT_TRUE(again.recorder().detector().isMoving());
    again.start();
    EXPECT_FALSE(std::filesystem::exists(data("TripData.bin")));

    feed(again, DriveFixes(drive.begin() + 100, drive.end()));
    feed(again, standThenGo(0.0f, 320, 0, fixSecondsOf(drive.back()) + 1, drive.back().longitude));
    ASSERT_EQ(again.trips().size(), 1u);
    EXPECT_EQ(again.tripAt(0).points[0].time, startTime);
    EXPECT_GT(again.tripAt(0).distance, 2500u);
}

std::uint32_t polylinePointCount(TrackPolyline line) {
    std::uint32_t n = 0;
    for (; line.hasPoint(); line.next()) ++n;
    return n;
}

TEST_F(TripRecording, TheMapDrawsTheTripsStoredAndRecentPoints) {
    TripManager store(services_);
    EXPECT_EQ(polylinePointCount(store.currentTripPolyline(0)), 0u);
    const DriveFixes drive = eastwardDrive(3000, 10, 320, kDriveStart);
    feed(store, DriveFixes(drive.begin(), drive.begin() + 60));
    ASSERT_NE(store.currentTrip(), nullptr);
    EXPECT_TRUE(store.isCurrentTrip(*store.currentTrip()));
    const std::uint32_t recent = static_cast<std::uint32_t>(store.recorder().recentPoints().size());
    EXPECT_GT(recent, 40u);
    EXPECT_EQ(polylinePointCount(store.currentTripPolyline(0)), recent);

    // Shown, the trip's fixes go to its stream and cache; the recent points
    // start again.
    store.toggleCurrentTripVisible();
    EXPECT_TRUE(store.currentTrip()->visible);
    EXPECT_TRUE(store.recorder().recentPoints().empty());
    EXPECT_TRUE(store.recorder().pendingFixes().empty());
    const std::uint32_t cached = polylinePointCount(store.currentTripPolyline(0));
    EXPECT_GE(cached, 2u);
    EXPECT_EQ(store.currentTrip()->cache()->total(),
              static_cast<std::uint32_t>(streamOf(*store.currentTrip()).size()));
    feed(store, DriveFixes(drive.begin() + 60, drive.begin() + 70));
    EXPECT_EQ(polylinePointCount(store.currentTripPolyline(0)), cached + 10);

    feed(store, DriveFixes(drive.begin() + 70, drive.end()));
    ASSERT_EQ(store.trips().size(), 1u);
    EXPECT_FALSE(store.isCurrentTrip(store.tripAt(0)));
    // A shown trip is loaded with its cache up to its whole stream.
    const std::uint32_t records = static_cast<std::uint32_t>(streamOf(store.tripAt(0)).size());
    store.tripAt(0).setVisible(true);
    ASSERT_TRUE(store.saveTrips(false));
    TripManager again(services_);
    ASSERT_EQ(again.trips().size(), 1u);
    ASSERT_NE(again.tripAt(0).cache(), nullptr);
    EXPECT_EQ(again.tripAt(0).cache()->total(), records);
    EXPECT_GE(polylinePointCount(again.tripAt(0).polyline(20)), 2u);
    again.selectTrip(&again.tripAt(0));
    EXPECT_EQ(again.selectedTrip(), &again.tripAt(0));
}

TEST_F(TripRecording, StartTakesTheFixesUntilTheStoreGoes) {
    app::FixDispatcher fixes(&timers_, [this] { return os::DateTime::fromUnixTime(now_); });
    services_.fixes = &fixes;
    {
        TripManager store(services_);
        EXPECT_EQ(fixes.subscriberCount(), 0u);
        store.start();
        EXPECT_EQ(fixes.subscriberCount(), 1u);
    }
    EXPECT_EQ(fixes.subscriberCount(), 0u);
}

TEST_F(TripRecording, SwitchingRecordingOffFinishesTheTrip) {
    TripManager store(services_);
    const DriveFixes drive = eastwardDrive(1500, 10, 0, kDriveStart);
    feed(store, drive);
    ASSERT_NE(store.currentTrip(), nullptr);
    lastFix_.fix = drive.back();
    settings::Settings::instance().RecordTrip.set(false);
    store.onRecordTripChanged();
    ASSERT_EQ(store.trips().size(), 1u);
    EXPECT_EQ(store.tripAt(0).points[1].time, static_cast<std::int32_t>(fixSecondsOf(drive.back())));
    EXPECT_EQ(store.currentTrip(), nullptr);
}

TEST_F(TripRecording, AWriteErrorStopsRecordingOnceAndDiscardsTheTrip) {
    ASSERT_TRUE(std::filesystem::exists("/dev/full")) << "the test needs /dev/full to stand for a full card";
    const DriveFixes drive = eastwardDrive(1500, 10, 320, kDriveStart);
    const app::GpsFix& start = drive[lastStandingFix(drive)];
    TripPoint point;
    point.time = static_cast<std::int32_t>(fixSecondsOf(start));
    point.x = os::geo::degreesToUnits(start.longitude);
    point.y = os::geo::degreesToUnits(start.latitude);
    const std::string stream = os::testing::toUtf8(TripRecord::streamNameFor(point));
    std::filesystem::create_directories(data(""));
    std::filesystem::create_symlink("/dev/full", data(stream));

    TripManager store(services_);
    struct StateEvents final : os::EventObserver {
        void onEvent(os::EventBase&) override { ++count; }
        int count = 0;
    } events;
    store.events().subscribe(TripManagerStateEvent::staticClassId(), &events);
    feed(store, drive);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(errors_.size(), 1u);
    ASSERT_FALSE(errors_.empty());
    EXPECT_EQ(os::testing::toUtf8(errors_[0])
                  .rfind("Track writer has encountered an error and needs to stop. Error message:\n", 0),
              0u);
    EXPECT_EQ(store.state(), TripManager::kStopped);
    EXPECT_FALSE(settings::Settings::instance().RecordTrip.get());
    EXPECT_TRUE(store.trips().empty());

    // The change of the setting arrives: the trip goes and the store works.
    store.onRecordTripChanged();
    EXPECT_EQ(store.currentTrip(), nullptr);
    EXPECT_EQ(store.state(), TripManager::kWorking);
    EXPECT_EQ(errors_.size(), 1u);
    store.events().unsubscribe(TripManagerStateEvent::staticClassId(), &events);
}

}  // namespace
}  // namespace tracks
