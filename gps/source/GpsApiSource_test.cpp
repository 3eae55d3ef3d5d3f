/*
 * Exercises the GPS API source against a scripted service. In the fixture tests a record given to
 * that service wakes the source's position thread, which reads it and reports through the hub; the
 * fake application holds the reports until the test delivers them to a recording listener. The
 * source carries modes, dilutions and satellite usage from one record to the next, so the order of
 * the records within a test matters. The failure tests build a fresh hub per case and take away
 * parts of the service. The search tests call the source without a hub and move a manual clock, so
 * a search of 60 seconds does not last that long.
 */
#include "gps/source/GpsApiSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log/ComPortLog.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/threads/Progress.h"
#include "base/threads/Thread.h"
#include "platform/GpsApi.h"
#include "platform/GpsApiLibrary.h"

namespace gps {
namespace {

using app::GpsFix;
using app::SatelliteInfo;
using namespace platform;

// The GPS service as a script: the test sets the record the next read
// returns and signals the events the source handed over.
class ScriptedGpsApi final : public GpsApi {
public:
    // loads and offered have to be set before the source is attached, because attach is where it
    // loads the service and notes which calls there are.
    bool load() override { return loads; }
    void unload() override {}
    std::uint32_t calls() override { return offered; }

    // Runs on a thread of the source while the test's thread may be in deliver or waitForOpen, so
    // the handles and the device state change only under the lock.
    GpsDeviceHandle openDevice(Handle newLocation, Handle deviceState, const char16_t*,
                               std::uint32_t) override {
        std::lock_guard<std::mutex> guard(lock_);
        // Counted before the refusal below, so a failed attempt also shows up in opens and also
        // wakes waitForOpen.
        ++opens;
        opened_.notify_all();
        if (!opens_) return nullptr;
        newLocation_ = newLocation;
        deviceState_ = deviceState;
        // The device is marked on before the event is set, so a thread woken by the event finds it
        // on when it asks getDeviceState. A caller that passes no state event leaves the device
        // off.
        if (deviceState != 0 && deviceTurnsOn) {
            deviceOn_ = true;
            setEvent(deviceState);
        }
        // The object's own address serves as the device handle; closeDevice and getPosition
        // compare against it to catch a wrong one.
        return this;
    }
    std::uint32_t closeDevice(GpsDeviceHandle device) override {
        std::lock_guard<std::mutex> guard(lock_);
        EXPECT_EQ(device, this);
        ++closes;
        // os::getTickCount follows the manual clock in the search tests, so this time can be held
        // against the search limits without real delays blurring it.
        closedAt = os::getTickCount();
        return kGpsSuccess;
    }
    std::uint32_t getPosition(GpsDeviceHandle device, GpsPosition& position, std::uint32_t maximumAge,
                              std::uint32_t) override {
        std::lock_guard<std::mutex> guard(lock_);
        EXPECT_EQ(device, this);
        // 2000 is kMaximumPositionAgeMs. The caller has to fill in version and size before the
        // call, while a successful read overwrites the whole record.
        EXPECT_EQ(maximumAge, 2000u);
        EXPECT_EQ(position.version, 1u);
        EXPECT_EQ(position.size, sizeof(GpsPosition));
        // Failed reads count too, which lets a test wait for a pass that will bring no fix.
        ++reads;
        if (failReads) return kGpsInvalidParameter;
        position = record_;
        return kGpsSuccess;
    }
    std::uint32_t getDeviceState(GpsDevice& device) override {
        std::lock_guard<std::mutex> guard(lock_);
        device.serviceState = serviceOn ? kGpsStateOn : kGpsStateOff;
        device.deviceState = deviceOn_ ? kGpsStateOn : kGpsStateOff;
        return kGpsSuccess;
    }

    // The next read returns record; the new-location event is set.
    void deliver(const GpsPosition& record) {
        // The handle is copied under the lock but signalled after its release, so the position
        // thread does not wake up just to block on the lock in getPosition.
        Handle event;
        {
            std::lock_guard<std::mutex> guard(lock_);
            record_ = record;
            event = newLocation_;
        }
        // Zero means that the device has not been opened yet. Tests therefore call connect first,
        // which returns once the source has reported its connection.
        ASSERT_NE(event, 0);
        setEvent(event);
    }

    bool loads = true;
    std::uint32_t offered = kGpsAllCalls;
    // Decides whether openDevice succeeds; opens, without the underscore, counts the attempts.
    bool opens_ = true;
    bool serviceOn = true;
    bool deviceTurnsOn = false;
    bool failReads = false;
    // Atomic because the source's threads raise these while the test's thread reads them without
    // taking the lock.
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> reads{0};
    std::atomic<std::uint32_t> closedAt{0};

    // Waits until the device was asked to open; false after a minute (a
    // hung test, not a measurement).
    bool waitForOpen() {
        std::unique_lock<std::mutex> guard(lock_);
        // The condition is looked at before the first wait, so an open that came earlier is not
        // missed although its notification is long gone.
        return opened_.wait_for(guard, std::chrono::minutes(1), [&] { return opens > 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    GpsPosition record_;
    Handle newLocation_ = 0;
    Handle deviceState_ = 0;
    bool deviceOn_ = false;
};

// The hub gets its sources from providers, so the test never calls new itself. This provider
// writes the address of the new source through made, which gives the test a way to call the source
// directly; the pointer stays null until the hub has asked for a source.
class ApiTestProvider final : public GpsSourceProvider {
public:
    ApiTestProvider(GpsApi& api, GpsApiSearchWait* wait, GpsApiSource** made)
        : api_(api), wait_(wait), made_(made) {}
    FixSource* createSource() override {
        auto* source = new GpsApiSource(&api_, wait_);
        *made_ = source;
        return source;
    }

private:
    GpsApi& api_;
    GpsApiSearchWait* wait_;
    GpsApiSource** made_;
};

// Keeps what the hub delivers, for the checks. Fixes and statuses pile up in order, while the
// satellites are those of the last report.
class ApiRecordingListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String& text) override { statuses.push_back(os::testing::toUtf8(text)); }
    void onFix(const GpsFix& fix) override {
        // Stopping a source reports an empty fix. Counting it apart keeps fixes.size() a count of
        // fixes with content, which passWith relies on to notice a new one.
        if (!fix.isEmpty())
            fixes.push_back(fix);
        else
            ++emptyFixes;
    }
    void onSatellites(const SatelliteInfo* items, std::uint32_t count) override {
        // An empty report leaves an empty list. The counter tells a new report from the old one
        // even when both hold the same satellites.
        satellites.assign(items, items + count);
        ++satelliteReports;
    }

    std::vector<std::string> statuses;
    std::vector<GpsFix> fixes;
    std::vector<SatelliteInfo> satellites;
    int emptyFixes = 0;
    int satelliteReports = 0;
};

class ApiRecordingLog final : public os::RawDataLog {
public:
    bool write(const os::String& text, std::int32_t) override {
        // Protects lines from a writer on another thread. The test itself reads lines without the
        // lock, which works because it disconnects first and so has waited for the position thread
        // to end.
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(os::testing::toUtf8(text));
        return true;
    }
    bool isEnabled(const os::String&, std::int32_t) override { return true; }
    std::mutex lock;
    std::vector<std::string> lines;
};

// The common record of the tests: a 3D fix at a fixed time.
GpsPosition baseRecord() {
    GpsPosition record;
    record.validFields = kGpsValidUtcTime | kGpsValidLatitude | kGpsValidLongitude;
    // Stands for 14 June 2026, 23:56:30.250: the day is the fourth number, not the third.
    record.utcTime = {2026, 6, 0, 14, 23, 56, 30, 250};
    record.latitude = 47.5;
    record.longitude = 19.0;
    record.fixType = kGpsFixType3D;
    record.fixQuality = kGpsFixQualityGps;
    return record;
}

// One source wired to a hub, a scripted service and a listener. The tests work in passes: change
// the record, hand it over, deliver the reports until the expected one is there.
class GpsApiSourceTest : public ::testing::Test {
protected:
    // Connecting is left to the tests, since some have to prepare something first, such as the raw
    // data log, before the position thread starts.
    void SetUp() override {
        hub.addProvider(new ApiTestProvider(api, nullptr, &source));
        hub.attachSources();
        hub.addListener(&listener, os::String(), 0, false);
    }
    void TearDown() override {
        // Has to come before the members are destroyed: api and listener are declared after hub
        // and so go first, and the position thread must no longer use the service by then. A test
        // may have disconnected already, so this can be the second call.
        hub.disconnect();
        hub.removeListener(&listener);
        hub.detachSources();
    }

    std::size_t deliveriesPosted() {
        std::size_t n = 0;
        for (std::int32_t id : application.postedIds()) n += id == hub.messageId() ? 1 : 0;
        return n;
    }
    // Delivers what the source reports until done; false when it gave up.
    bool deliverUntil(const std::function<bool()>& done) {
        for (;;) {
            // Counted before delivering. A report posted during deliver or done already makes the
            // count exceed before, so the wait below returns at once instead of sleeping through
            // it; at worst the loop goes round once more for nothing.
            const std::size_t before = deliveriesPosted();
            application.deliver();
            if (done()) return true;
            if (!application.waitForPosts(hub.messageId(), before + 1)) return false;
        }
    }
    // A failed assertion here leaves connect but not the test that called it.
    void connect() {
        hub.connect(source);
        ASSERT_TRUE(deliverUntil([&] {
            return !listener.statuses.empty() && listener.statuses.back() == "Connected (over GPS API).";
        }));
    }
    // One pass of the position thread over record; the fix it reported.
    GpsFix passWith(const GpsPosition& record) {
        // The record has to differ from the one before: the source reports no fix for an unchanged
        // record, and this would wait in vain. If no fix comes, the check fails and the last
        // earlier fix, or an empty one, is returned.
        const std::size_t before = listener.fixes.size();
        api.deliver(record);
        EXPECT_TRUE(deliverUntil([&] { return listener.fixes.size() > before; }));
        return listener.fixes.empty() ? GpsFix() : listener.fixes.back();
    }

    os::testing::FakeApplication application;
    GpsSourceHub hub{application};
    ScriptedGpsApi api;
    GpsApiSource* source = nullptr;
    ApiRecordingListener listener;
};

TEST_F(GpsApiSourceTest, RecordsBecomeFixesWithRepairedCoordinatesKnotsAndKeptModes) {
    connect();

    // Degrees-and-minutes written into the degree fields, both altitudes,
    // speed in knots, and dilutions.
    GpsPosition first = baseRecord();
    first.validFields |= kGpsValidSpeed | kGpsValidHeading | kGpsValidMagneticVariation |
                         kGpsValidAltitudeSeaLevel | kGpsValidAltitudeEllipsoid | kGpsValidHorizontalDop |
                         kGpsValidVerticalDop | kGpsValidSatelliteCount;
    // Read as 55 degrees and 30.5 minutes: 30.5 / 60 = 0.508333, which gives 55.508333. The
    // longitude keeps its sign: 12 degrees and 30.25 minutes west become -12.504167.
    first.latitude = 5530.5;
    first.longitude = -1230.25;
    first.speed = 10;
    first.heading = 271.5f;
    first.magneticVariation = -3.25f;
    first.altitudeSeaLevel = 545.5f;
    first.altitudeEllipsoid = 592.25f;
    first.horizontalDop = 1.5f;
    first.verticalDop = 2.5f;
    first.satelliteCount = 7;
    GpsFix fix = passWith(first);
    EXPECT_EQ(fix.flags, GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_SPEED | GpsFix::FIX_HEADING |
                             GpsFix::FIX_MAGNETIC_VARIATION | GpsFix::FIX_ALTITUDE |
                             GpsFix::FIX_GEOID_SEPARATION | GpsFix::FIX_SATELLITES_USED | GpsFix::FIX_MODE |
                             GpsFix::FIX_HDOP | GpsFix::FIX_VDOP);
    EXPECT_NEAR(fix.latitude, 55.508333, 1e-5);
    EXPECT_NEAR(fix.longitude, -12.504167, 1e-5);
    // The record's 10 knots times 1.852 give 18.52 km/h.
    EXPECT_FLOAT_EQ(fix.speed, 18.52f);
    EXPECT_FLOAT_EQ(fix.heading, 271.5f);
    EXPECT_FLOAT_EQ(fix.magneticVariation, -3.25f);
    EXPECT_FLOAT_EQ(fix.altitude, 545.5f);
    EXPECT_FLOAT_EQ(fix.geoidSeparation, 592.25f);
    EXPECT_EQ(fix.satellitesUsed, 7);
    EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
    EXPECT_FLOAT_EQ(fix.hdop, 1.5f);
    EXPECT_FLOAT_EQ(fix.vdop, 2.5f);
    EXPECT_EQ(fix.time.year, 2026);
    EXPECT_EQ(fix.time.month, 6);
    EXPECT_EQ(fix.time.day, 14);
    EXPECT_EQ(fix.time.hour, 23);
    EXPECT_EQ(fix.time.minute, 56);
    EXPECT_EQ(fix.time.second, 30);
    EXPECT_EQ(fix.time.millisecond, 250);
    EXPECT_TRUE(fix.time.utc);

    // Then a sequence whose modes and dilutions depend on what came before.
    const struct {
        const char* what;
        std::int32_t fixType;
        std::int32_t fixQuality;
        std::uint32_t extraFields;
        double latitude;
        std::int32_t mode;
        bool hasPosition;
        bool hasDops;
        float hdop;
        std::int32_t satellitesUsed;
    } cases[] = {
        {"no fix type but a quality keeps 3D", kGpsFixTypeUnknown, kGpsFixQualityGps, 0, 47.1,
         GpsFix::kMode3D, true, true, 1.5f, 7},
        {"2D differential", kGpsFixType2D, kGpsFixQualityDifferential, 0, 47.2, GpsFix::kMode2DDiff, true,
         true, 1.5f, 7},
        {"neither type nor quality is no fix", kGpsFixTypeUnknown, kGpsFixQualityUnknown, 0, 47.3,
         GpsFix::kModeInvalid, true, false, 0, 7},
        {"and the lost type is not kept", kGpsFixTypeUnknown, kGpsFixQualityGps, 0, 47.4,
         GpsFix::kModeInvalid, true, false, 0, 7},
        {"3D differential with new dilutions", kGpsFixType3D, kGpsFixQualityDifferential,
         kGpsValidHorizontalDop | kGpsValidSatelliteCount, 47.5, GpsFix::kMode3DDiff, true, true, 0.8f, 4},
        {"a latitude alone is no position", kGpsFixType2D, kGpsFixQualityGps, 0, 199.99, GpsFix::kMode2D,
         false, true, 0.8f, 4},
    };
    // The rows build on each other and on the 3D record above, so they cannot be reordered. The
    // first has no type and takes 3D from that record; the third has neither type nor quality and
    // wipes the kept type, which is why the fourth stays invalid despite its quality. The latitude
    // changes from row to row so that no record passes for a repeat.
    for (const auto& c : cases) {
        GpsPosition record = baseRecord();
        record.fixType = c.fixType;
        record.fixQuality = c.fixQuality;
        record.latitude = c.latitude;
        record.validFields |= c.extraFields;
        // Both values are in every record, but their valid bits are set in the fifth row alone.
        // The rows before it must still show 1.5 and 7 from the first record, which proves that
        // the source goes by the bits and not by the contents.
        record.horizontalDop = 0.8f;
        record.satelliteCount = 4;
        // With the longitude bit gone the latitude is still marked valid, yet the fix must not
        // claim a position.
        if (!c.hasPosition) record.validFields &= ~kGpsValidLongitude;
        fix = passWith(record);
        EXPECT_EQ(fix.fixMode, c.mode) << c.what;
        EXPECT_EQ(fix.has(GpsFix::FIX_POSITION), c.hasPosition) << c.what;
        if (c.hasPosition) {
            EXPECT_FLOAT_EQ(fix.latitude, float(c.latitude)) << c.what;
        }
        EXPECT_EQ(fix.has(GpsFix::FIX_HDOP | GpsFix::FIX_VDOP), c.hasDops) << c.what;
        if (c.hasDops) {
            EXPECT_FLOAT_EQ(fix.hdop, c.hdop) << c.what;
            EXPECT_FLOAT_EQ(fix.vdop, 2.5f) << c.what;  // the last given
        }
        EXPECT_EQ(fix.satellitesUsed, c.satellitesUsed) << c.what;
        EXPECT_FALSE(fix.has(GpsFix::FIX_SPEED)) << c.what;
    }
}

TEST_F(GpsApiSourceTest, DilutionsStartAtOneHundredUntilTheServiceGivesThem) {
    connect();
    GpsPosition record = baseRecord();
    record.fixType = kGpsFixType2D;
    const GpsFix fix = passWith(record);
    EXPECT_EQ(fix.fixMode, GpsFix::kMode2D);
    // The fix carries these numbers although the record has no valid bit for them. Whether it also
    // flags them as present is checked in the next test.
    EXPECT_FLOAT_EQ(fix.hdop, 100.0f);
    EXPECT_FLOAT_EQ(fix.vdop, 100.0f);
    EXPECT_EQ(fix.satellitesUsed, 0);
}

// The satellites page shows a fix's HDOP whenever the fix says it has one:
// the starting value is no measurement.
TEST_F(GpsApiSourceTest, ADilutionTheServiceNeverGaveIsNotPassedOn) {
    connect();
    GpsPosition record = baseRecord();
    GpsFix fix = passWith(record);
    EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
    EXPECT_FALSE(fix.has(GpsFix::FIX_HDOP));
    EXPECT_FALSE(fix.has(GpsFix::FIX_VDOP));
    record.validFields |= kGpsValidHorizontalDop;
    record.horizontalDop = 1.0f;
    // Moving the position makes sure that the record counts as changed and yields a fix.
    record.latitude = 47.6;
    fix = passWith(record);
    EXPECT_TRUE(fix.has(GpsFix::FIX_HDOP));
    EXPECT_FLOAT_EQ(fix.hdop, 1.0f);
    // The two dilutions are tracked separately: a horizontal one from the service does not vouch
    // for the vertical one.
    EXPECT_FALSE(fix.has(GpsFix::FIX_VDOP)) << "still never given";
    // Once given, the last value stands for a record without one.
    record.validFields &= ~kGpsValidHorizontalDop;
    record.latitude = 47.7;
    fix = passWith(record);
    EXPECT_TRUE(fix.has(GpsFix::FIX_HDOP));
    EXPECT_FLOAT_EQ(fix.hdop, 1.0f);
}

TEST_F(GpsApiSourceTest, SatellitesWithoutNumbersUsageAndTheTwelveLimit) {
    connect();
    auto satellitesOf = [&](const GpsPosition& record) {
        // Taken before the pass, because the satellite report may already be delivered while
        // passWith waits for the fix.
        const int before = listener.satelliteReports;
        passWith(record);
        EXPECT_TRUE(deliverUntil([&] { return listener.satelliteReports > before; }));
        return listener.satellites;
    };

    // No numbers, no used list: 50 plus the index, usage not reported.
    GpsPosition record = baseRecord();
    record.validFields |= kGpsValidSatellitesInView | kGpsValidSatellitesInViewSnr;
    record.satellitesInView = 3;
    record.satellitesInViewSnr[0] = 41;
    record.satellitesInViewSnr[2] = 33;
    std::vector<SatelliteInfo> satellites = satellitesOf(record);
    ASSERT_EQ(satellites.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(satellites[i].prn, 50 + std::int32_t(i));
        EXPECT_EQ(satellites[i].usage, SatelliteInfo::kUsageNotReported);
        EXPECT_EQ(satellites[i].elevation, 0);
        EXPECT_EQ(satellites[i].isGlonass, 0);
    }
    EXPECT_EQ(satellites[0].snr, 41);
    EXPECT_EQ(satellites[2].snr, 33);

    // Numbers and the used list: only the first satelliteCount entries of
    // the list count.
    record = baseRecord();
    record.validFields |= kGpsValidSatellitesInView | kGpsValidSatellitesInViewPrns |
                          kGpsValidSatellitesInViewElevation | kGpsValidSatellitesInViewAzimuth |
                          kGpsValidSatellitesUsedPrns | kGpsValidSatelliteCount;
    record.satellitesInView = 4;
    const std::uint32_t prns[] = {5, 70, 12, 96};
    for (int i = 0; i < 4; ++i) {
        record.satellitesInViewPrns[i] = prns[i];
        record.satellitesInViewElevation[i] = 10 * (i + 1);
        record.satellitesInViewAzimuth[i] = 90 * i;
    }
    // The used list is matched by number, not by index: 70 and 5 stand in the opposite order to
    // the view. 12 is third in the list, past the count of 2, and so gets usage 1 like 96, which
    // is not listed at all.
    record.satelliteCount = 2;
    record.satellitesUsedPrns[0] = 70;
    record.satellitesUsedPrns[1] = 5;
    record.satellitesUsedPrns[2] = 12;  // beyond the count
    satellites = satellitesOf(record);
    ASSERT_EQ(satellites.size(), 4u);
    const std::int32_t usage[] = {2, 2, 1, 1};
    const std::int32_t glonass[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(satellites[i].prn, std::int32_t(prns[i]));
        EXPECT_EQ(satellites[i].usage, usage[i]) << i;
        EXPECT_EQ(satellites[i].isGlonass, glonass[i]) << i;
        EXPECT_EQ(satellites[i].elevation, 10 * (i + 1));
        EXPECT_EQ(satellites[i].azimuth, 90 * i);
    }

    // Once the service gave a used list, a record without one says "in
    // view"; more than twelve in view are cut to twelve.
    record = baseRecord();
    record.validFields |= kGpsValidSatellitesInView;
    record.satellitesInView = 30;
    satellites = satellitesOf(record);
    ASSERT_EQ(satellites.size(), 12u);
    // Without numbers the last of the twelve is 50 + 11 = 61.
    EXPECT_EQ(satellites[11].prn, 61);
    for (const SatelliteInfo& s : satellites) EXPECT_EQ(s.usage, SatelliteInfo::kUsageInView);
}

TEST_F(GpsApiSourceTest, AnUnchangedOrUnreadableRecordGivesOnlyTheStatus) {
    connect();
    GpsPosition record = baseRecord();
    passWith(record);
    ASSERT_EQ(listener.fixes.size(), 1u);

    // The same record again, then a failed read: passes that report no fix.
    api.deliver(record);
    // A pass without a fix still posts a status, and that wakes deliverUntil to look at the read
    // count again.
    ASSERT_TRUE(deliverUntil([&] { return api.reads >= 2; }));
    api.failReads = true;
    api.deliver(baseRecord());
    ASSERT_TRUE(deliverUntil([&] { return api.reads >= 3; }));
    api.failReads = false;

    GpsPosition moved = baseRecord();
    moved.latitude = 47.6;
    passWith(moved);
    // Exactly two fixes means that neither the repeated record nor the failed read slipped one in
    // between.
    ASSERT_EQ(listener.fixes.size(), 2u);
    EXPECT_FLOAT_EQ(listener.fixes[1].latitude, 47.6f);
    EXPECT_EQ(listener.statuses.back(), "Connected (over GPS API).");
}

TEST_F(GpsApiSourceTest, ChangedRecordsAreLoggedWhileTheLogRecords) {
    ApiRecordingLog log;
    // Set before connecting, so that the log is in place when the position thread starts. It is a
    // local of this test and is taken out of the hub again after disconnecting, before it goes out
    // of scope.
    hub.setRawDataLog(&log);
    connect();
    GpsPosition record = baseRecord();
    record.dataFlags = kGpsDataHardwareOff;
    record.latitude = 5530.5;
    record.longitude = -7.25;
    record.validFields |= kGpsValidSatelliteCount | kGpsValidSatellitesInView;
    record.satelliteCount = 6;
    record.satellitesInView = 9;
    record.fixQuality = kGpsFixQualityDifferential;
    passWith(record);
    hub.disconnect();
    hub.setRawDataLog(nullptr);
    // The coordinates are logged as the service gave them: 5530.5 stays 5530.50000 and is not
    // turned into degrees. The valid fields are the three of baseRecord plus the satellite count
    // and the satellites in view.
    const std::string expected =
        "GPS API: flags=00000001 fields=00002807 sats=6 sv=9 fq=2 ft=2 lat=5530.50000 lon=-7.25000";
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), expected), log.lines.end());
}

TEST_F(GpsApiSourceTest, StoppingClosesTheDeviceAndReportsNoConnection) {
    connect();
    passWith(baseRecord());
    hub.disconnect();
    EXPECT_EQ(api.opens, 1);
    EXPECT_EQ(api.closes, 1);
    // Nothing is delivered after disconnect, so the closing status and the empty fix must have
    // reached the listener by the time it returns.
    EXPECT_EQ(listener.statuses.back(), "No connection to GPS receiver.");
    EXPECT_EQ(listener.emptyFixes, 1);
    EXPECT_TRUE(listener.satellites.empty());
}

TEST(GpsApiSourceFailures, MissingLibraryCallsOrDevice) {
    const struct {
        const char* what;
        bool loads;
        std::uint32_t calls;
        bool opens;
        bool available;
        const char* status;  // after start and a full stop of the thread
        int deviceOpens;
    } cases[] = {
        {"no library", false, kGpsAllCalls, true, false, "GPS API initialization error.", 0},
        {"no open call", true, kGpsAllCalls & ~kGpsCallOpenDevice, true, true,
         "GPS API initialization error.", 0},
        {"no position call", true, kGpsAllCalls & ~kGpsCallGetPosition, true, true,
         "No connection to GPS receiver.", 0},
        {"the device does not open", true, kGpsAllCalls, false, true, "No connection to GPS receiver.", 1},
    };
    // Hub, service and source are made anew for each case, as the source asks for the library and
    // its calls when it is attached.
    for (const auto& c : cases) {
        os::testing::FakeApplication application;
        GpsSourceHub hub{application};
        ScriptedGpsApi api;
        api.loads = c.loads;
        api.offered = c.calls;
        api.opens_ = c.opens;
        GpsApiSource* source = nullptr;
        hub.addProvider(new ApiTestProvider(api, nullptr, &source));
        hub.attachSources();
        // Availability follows the library alone: with a call missing the source still counts as
        // available, and the trouble shows when it is started.
        EXPECT_EQ(source->isAvailable(), c.available) << c.what;
        EXPECT_FALSE(source->isSimulation());
        EXPECT_EQ(os::testing::toUtf8(source->name()), "Operating system (GPS API)");
        ApiRecordingListener listener;
        hub.addListener(&listener, os::String(), 0, false);
        hub.connect(source);
        // Without this wait, disconnect could stop the position thread before it has tried the
        // device, and the count of opens would depend on timing.
        if (c.deviceOpens > 0) {
            ASSERT_TRUE(api.waitForOpen()) << c.what;
        }
        application.deliver();
        // Stopping waits for the position thread, so whatever it reported
        // is in by then.
        hub.disconnect();
        EXPECT_EQ(api.opens, c.deviceOpens) << c.what;
        ASSERT_FALSE(listener.statuses.empty()) << c.what;
        // The first status is the one to check, since stopping adds its own after an
        // initialization error.
        EXPECT_EQ(listener.statuses.front(), c.status) << c.what;
        for (const std::string& status : listener.statuses)
            EXPECT_NE(status, "Connected (over GPS API).") << c.what;
        EXPECT_TRUE(listener.fixes.empty()) << c.what;
        hub.removeListener(&listener);
        hub.detachSources();
    }
}

// The library flag follows the process-wide library handle, not the
// service: a source attached through the service still has no library, and
// the library the flag stands for is not on this system.
TEST(GpsApiSourceFailures, TheLibraryFlagIsTheLibraryHandleNotTheService) {
    os::testing::FakeApplication application;
    GpsSourceHub hub{application};
    ScriptedGpsApi api;
    GpsApiSource* source = nullptr;
    hub.addProvider(new ApiTestProvider(api, nullptr, &source));
    hub.attachSources();
    ASSERT_TRUE(source->isAvailable());
    EXPECT_FALSE(source->isLibraryLoaded());
    EXPECT_FALSE(GpsApiSource::loadLibrary());
    EXPECT_FALSE(source->isLibraryLoaded());
    // Loaded under another name, the handle is shared by every source.
    ASSERT_TRUE(platform::GpsApiLibrary::load("libz.so.1"));
    EXPECT_TRUE(source->isLibraryLoaded());
    // Never attached, yet it reports the library as loaded, because the handle belongs to the
    // process and not to a source.
    GpsApiSource other(&api);
    EXPECT_TRUE(other.isLibraryLoaded());
    // Also needed as cleanup: a handle left loaded would carry over into later tests of the same
    // process.
    GpsApiSource::unloadLibrary();
    EXPECT_FALSE(source->isLibraryLoaded());
    EXPECT_FALSE(other.isLibraryLoaded());
    hub.detachSources();
}

// --- The receiver search --------------------------------------------------------

// Waits on the fake clock: each wait moves it by the whole step.  A thread
// that will end (the device answers, or it was told to stop) is waited for
// really, so that the outcome does not depend on the machine's speed.
class FakeSearchWait final : public GpsApiSearchWait {
public:
    FakeSearchWait(os::ManualTickSource& ticks, bool threadEnds) : ticks_(ticks), threadEnds_(threadEnds) {}
    bool waitForThread(os::Thread& thread, std::uint32_t milliseconds) override {
        // waitFor(-1) blocks until the thread has ended, waitFor(0) just looks. A thread that was
        // not told to stop and will not end by itself must get the second, or the test would hang.
        const bool ended = threadEnds_ || thread.isStopRequested() ? thread.waitFor(-1) : thread.waitFor(0);
        // The clock moves after the wait. A device closed while the thread was waited for
        // therefore carries the time before this step.
        ticks_.advance(milliseconds);
        ++waits;
        return ended;
    }
    int waits = 0;

private:
    os::ManualTickSource& ticks_;
    bool threadEnds_;
};

// Records what the search shows and answers its question about cancelling with a fixed value, so a
// cancelled search is cancelled from the start.
class SearchProgress final : public os::ProgressBase {
public:
    SearchProgress() : os::ProgressBase(os::String(), 0, 100) {}
    void setValue(std::int32_t value, bool) override { values.push_back(value); }
    void setText(const os::String& text) override { texts.push_back(os::testing::toUtf8(text)); }
    bool isCancelled() const override { return cancelled; }
    bool cancelled = false;
    std::vector<std::int32_t> values;
    std::vector<std::string> texts;
};

TEST(GpsApiSourceSearch, FindsTheRunningReceiverOrTimesOut) {
    // closedFrom and closedBy count from the start of the search. Giving up may take one step
    // beyond the limit, and a step is the limit divided by the 20 search steps: 15000 / 20 = 750
    // allows up to 15750, and 60000 / 20 = 3000 allows up to 63000. A cancelled search has to
    // close the device within the first step.
    const struct {
        const char* what;
        bool automatic;
        bool serviceOn;
        bool deviceTurnsOn;
        bool cancelled;
        bool found;
        int deviceOpens;
        std::uint32_t closedFrom;  // the device was closed at this time
        std::uint32_t closedBy;    // or later, no later than this
    } cases[] = {
        {"the receiver runs", false, true, true, false, true, 1, 0, 3000},
        {"the service is off", true, false, false, false, false, 0, 0, 0},
        {"an automatic search gives up after 15 s", true, true, false, false, false, 1, 15001, 15750},
        {"a search by hand after 60 s", false, true, false, false, false, 1, 60001, 63000},
        {"cancelled", true, true, false, true, false, 1, 0, 750},
    };
    for (const auto& c : cases) {
        // Starts at 5000 and not at zero, so the checks below subtract 5000 to get the time since
        // the search began.
        os::ManualTickSource ticks(5000);
        os::ScopedTickSource clock(ticks);
        ScriptedGpsApi api;
        api.serviceOn = c.serviceOn;
        api.deviceTurnsOn = c.deviceTurnsOn;
        // The device-state thread ends by itself when the receiver answers or the service is off.
        // In the other cases it runs until the search tells it to stop.
        FakeSearchWait wait(ticks, c.deviceTurnsOn || !c.serviceOn);
        GpsApiSource source(&api, &wait);
        ASSERT_TRUE(source.attach());
        EXPECT_EQ(source.searchSteps(), 20);

        SearchProgress progress;
        progress.cancelled = c.cancelled;
        GpsSourceConfig result(source.name());
        // Set to a kind other than the expected 2, so that the check after a successful search
        // proves that the search wrote it.
        result.kind = 0;
        GpsSourceConfigList found;
        // Starts above zero to show that the search adds to the position it is given, as one part
        // of a longer progress.
        std::int32_t position = 40;
        EXPECT_EQ(source.search(&progress, result, position, source.searchSteps(), found, c.automatic),
                  c.found)
            << c.what;
        EXPECT_EQ(api.opens, c.deviceOpens) << c.what;
        EXPECT_EQ(api.closes, c.deviceOpens) << c.what;
        if (c.deviceOpens > 0) {
            EXPECT_GE(api.closedAt - 5000, c.closedFrom) << c.what;
            EXPECT_LE(api.closedAt - 5000, c.closedBy) << c.what;
        }
        // One progress step per wait.
        EXPECT_EQ(position, 40 + wait.waits) << c.what;
        ASSERT_FALSE(progress.values.empty()) << c.what;
        // Even a cancelled search and one with the service off take a first step, from 40 to 41.
        EXPECT_EQ(progress.values.front(), 41) << c.what;
        // The text belongs to cancelling: a search that finds the receiver or runs out of time
        // sets none.
        EXPECT_EQ(progress.texts,
                  c.cancelled ? std::vector<std::string>{"Finishing search..."} : std::vector<std::string>{})
            << c.what;
        if (c.found) {
            EXPECT_EQ(result.kind, 2) << c.what;
            ASSERT_EQ(found.size(), 1u) << c.what;
            EXPECT_EQ(found[0].kind, 2) << c.what;
        } else {
            EXPECT_EQ(found.size(), 0u) << c.what;
        }
        source.detach();
    }
}

}  // namespace
}  // namespace gps
