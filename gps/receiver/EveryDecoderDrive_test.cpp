// One simulated drive, sent in every form the program receives positions in,
// comes back from each decoder as the same drive: the NMEA-0183 receiver, the
// SiRF binary receiver, the Android GPS log reader in each of its position
// shapes, and the demo track playing the drive's track.  Each is held to the
// precision its form carries, and all of them to the same seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/testing/FreshSettings.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Event.h"
#include "gps/android/AndroidGpsLogReader.h"
#include "gps/demo/DemoTrackSource.h"
#include "gps/demo/PlaybackPacer.h"
#include "gps/demo/TrackReader.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/receiver/SirfReceiver.h"
#include "gps/source/GpsSourceHub.h"
#include "gps/testing/ReceiverHarness.h"
#include "gps/testing/TrajectorySimulator.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;
using testing::DriveSample;

// Half a float's step at the value: what storing a double in the fix may
// lose.
double everyDecoderFloatHalfStep(double value) {
    const float stored = static_cast<float>(value);
    if (stored == 0) return 0;
    return std::ldexp(1.0, std::ilogb(stored) - 24);
}

// How far a decoder may stray from the drive, beyond the float of the fix,
// for what its form rounds: decimals of each value, or, for a form in
// Earth-fixed axes, the distance those axes' rounding may put the position
// and the velocity away from the drive's.
struct EveryDecoderTolerance {
    double degrees = 0;  // latitude and longitude
    double metres = 0;   // altitude
    double kmh = 0;      // speed
    double heading = 0;  // degrees, while moving
    double earthFixedMetres = 0;
    double earthFixedSpeed = 0;  // metres per second
    // Relative error of the decoder's own factor from radians to degrees.
    double degreeFactor = 0;
};

// Fewest metres in a degree: of latitude anywhere on the ellipsoid (at the
// equator), and of longitude at the equator.
constexpr double kEveryDecoderMetresPerLatitudeDegree = 110574;
constexpr double kEveryDecoderMetresPerLongitudeDegree = 111319;
constexpr double kEveryDecoderRadiansPerDegree = 3.14159265358979323846 / 180;

// The complete fixes the hub delivered, without the empty ones of the start
// and the end.
std::vector<GpsFix> everyDecoderPositions(const std::vector<GpsFix>& fixes) {
    std::vector<GpsFix> positions;
    std::copy_if(fixes.begin(), fixes.end(), std::back_inserter(positions),
                 [](const GpsFix& fix) { return !fix.isEmpty(); });
    return positions;
}

std::vector<GpsFix> everyDecoderThroughNmea(const std::vector<DriveSample>& drive) {
    testing::ReceiverHarness h(&NmeaReceiver::create);
    EXPECT_TRUE(h.receiver->open());
    // Whole seconds per read: right after the open the receiver publishes
    // what it holds at the second read, which would cut a split epoch.
    for (const DriveSample& sample : drive) {
        h.advance(1000);
        h.feed(testing::nmeaEpoch(sample));
        h.deliver();
    }
    // The last epoch goes out once nothing follows it for long enough.
    h.advance(NmeaReceiver::kStaleEpoch + 1);
    h.feed(std::string("\r\n"));
    h.deliver();
    return everyDecoderPositions(h.complete.fixes);
}

std::vector<GpsFix> everyDecoderThroughSirf(const std::vector<DriveSample>& drive) {
    testing::ReceiverHarness h(&SirfReceiver::create);
    EXPECT_TRUE(h.receiver->open());
    for (const DriveSample& sample : drive) {
        h.advance(1000);
        h.feed(testing::sirfEpoch(sample));
        h.deliver();
    }
    return everyDecoderPositions(h.complete.fixes);
}

std::vector<GpsFix> everyDecoderThroughAndroid(const std::vector<DriveSample>& drive,
                                               testing::AndroidPositionForm form) {
    os::testing::FakeApplication application;  // before the settings, which post their notices to it
    app::testing::freshSettings();
    std::vector<GpsFix> fixes;
    {
        const std::string log = testing::androidLog(drive, form);
        AndroidGpsLogReader reader;
        reader.open(std::make_unique<os::CMemoryInputStream>(log.data(), std::uint32_t(log.size())));
        std::int64_t delay = 0;
        // Every line gives at most one result; more results than lines would
        // be a reader that does not move on.
        for (std::size_t results = 0; results <= log.size(); ++results) {
            const std::int32_t result = reader.next(delay);
            if (result == AndroidGpsLogReader::kEnd) break;
            if (result == AndroidGpsLogReader::kPosition) fixes.push_back(reader.fix());
        }
        EXPECT_EQ(reader.next(delay), AndroidGpsLogReader::kEnd);
    }
    app::testing::dropSettings();
    return fixes;
}

// The drive's track file: its fixes one by one; the end is told to the test.
class EveryDecoderTrackReader final : public TrackReader {
public:
    EveryDecoderTrackReader(std::vector<GpsFix> fixes, std::mutex& mutex, std::condition_variable& ended,
                            bool& atEnd)
        : fixes_(std::move(fixes)), mutex_(mutex), ended_(ended), atEnd_(atEnd) {}

    bool readFix(GpsFix& fix) override {
        if (next_ == fixes_.size()) {
            std::lock_guard<std::mutex> guard(mutex_);
            atEnd_ = true;
            ended_.notify_all();
            return false;
        }
        const GpsFix& point = fixes_[next_++];
        fix.flags |= point.flags;
        fix.time = point.time;
        fix.latitude = point.latitude;
        fix.longitude = point.longitude;
        fix.altitude = point.altitude;
        fix.geoidSeparation = point.geoidSeparation;
        fix.speed = point.speed;
        fix.heading = point.heading;
        return true;
    }
    std::int32_t progressPercent() override { return std::int32_t(next_ * 100 / fixes_.size()); }
    void rewind() override { next_ = 0; }

private:
    std::vector<GpsFix> fixes_;
    std::size_t next_ = 0;
    std::mutex& mutex_;
    std::condition_variable& ended_;
    bool& atEnd_;
};

class EveryDecoderTrackFormats final : public TrackFormats {
public:
    explicit EveryDecoderTrackFormats(std::vector<GpsFix> fixes) : fixes_(std::move(fixes)) {}

    std::unique_ptr<TrackReader> open(const os::String&) override {
        return std::make_unique<EveryDecoderTrackReader>(fixes_, mutex_, ended_, atEnd_);
    }
    // Until the playback has read past the last fix; false after a minute
    // (a hung playback, not a measurement).
    bool waitForEnd() {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::minutes(1), [this] { return atEnd_; });
    }

private:
    std::vector<GpsFix> fixes_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool atEnd_ = false;
};

// Notes the waits instead of waiting.
class EveryDecoderRecordingPacer final : public PlaybackPacer {
public:
    bool waitOrStop(os::Event& stop, std::uint32_t milliseconds) override {
        std::lock_guard<std::mutex> guard(mutex_);
        waits_.push_back(milliseconds);
        return stop.isSet();
    }
    std::vector<std::uint32_t> waits() {
        std::lock_guard<std::mutex> guard(mutex_);
        return waits_;
    }

private:
    std::mutex mutex_;
    std::vector<std::uint32_t> waits_;
};

std::vector<GpsFix> everyDecoderThroughDemoTrack(const std::vector<DriveSample>& drive) {
    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication application;
    app::testing::freshSettings();
    root.writeFile("drive.gpx", "points");
    settings::Settings& options = settings::Settings::instance();
    options.GpsDemoTrack.set(os::String(u"\\drive.gpx"));
    options.GpsDemoLoop.set(false);
    EveryDecoderTrackFormats formats(testing::trackFixes(drive));
    installTrackFormats(&formats);
    EveryDecoderRecordingPacer pacer;
    testing::RecordingHubListener listener;
    std::vector<GpsFix> fixes;
    {
        GpsSourceHub hub(application);
        DemoTrackSource source(&pacer);
        hub.attachSources();
        hub.addListener(&listener, os::String(), app::GpsSourceHub::kCompleteFixes, false);
        hub.connect(&source);
        EXPECT_TRUE(formats.waitForEnd());
        hub.disconnect();
        application.deliver();
        hub.removeListener(&listener);
        hub.detachSources();
    }
    // Played as recorded: a second before every fix.
    EXPECT_EQ(pacer.waits(), std::vector<std::uint32_t>(drive.size(), 1000));
    for (const GpsFix& fix : listener.fixes) {
        if (!fix.isEmpty()) {
            EXPECT_TRUE(fix.has(GpsFix::FIX_SIMULATED | GpsFix::FIX_REPLAYED));
        }
    }
    installTrackFormats(nullptr);
    app::testing::dropSettings();
    return everyDecoderPositions(listener.fixes);
}

enum class Altitude { SeaLevel, Ellipsoid };
// Kmh: the drive's speed over ground.  WithClimb: the whole velocity, the
// climb included, in km/h.  MetresPerSecond: over ground, as logged.
enum class Speed { Kmh, WithClimb, MetresPerSecond };

struct EveryDecoderCase {
    const char* name;
    std::function<std::vector<GpsFix>(const std::vector<DriveSample>&)> decode;
    EveryDecoderTolerance tolerance;
    Altitude altitude = Altitude::SeaLevel;
    Speed speed = Speed::Kmh;
    // The form tells the satellites used and the HDOP (a track does not).
    bool sky = true;
};

TEST(EveryDecoderDrive, EachDecoderGivesTheDrivesPositionEverySecond) {
    const std::vector<DriveSample> drive = testing::simulateDrive();
    ASSERT_EQ(drive.size(), 220u);
    ASSERT_NE(drive.front().time.day, drive.back().time.day);

    // NMEA: minutes to 5 decimals, metres to 1, knots to 3, degrees of
    // heading to 2.  Android: 6 decimals of everything.  The track's fixes
    // are the drive in floats.  SiRF: whole metres and eighths of a metre per
    // second on each Earth-fixed axis (so up to half the diagonal of those
    // cubes away), and a degree factor 2.8e-8 short of 180/pi.
    const EveryDecoderTolerance nmea{.degrees = 0.5e-5 / 60,
                                     .metres = 0.05,
                                     .kmh = 0.0005 * 1.852,
                                     .heading = 0.005};
    const EveryDecoderTolerance sirf{.earthFixedMetres = std::sqrt(3.0) / 2,
                                     .earthFixedSpeed = std::sqrt(3.0) / 16,
                                     .degreeFactor = 2.8e-8};
    const EveryDecoderTolerance android{.degrees = 0.5e-6,
                                        .metres = 0.5e-6,
                                        .kmh = 0.5e-6 * 3.6,
                                        .heading = 0.5e-6};
    const auto throughAndroid = [](testing::AndroidPositionForm form) {
        return [form](const std::vector<DriveSample>& d) { return everyDecoderThroughAndroid(d, form); };
    };
    const EveryDecoderCase cases[] = {
        {"NMEA-0183", everyDecoderThroughNmea, nmea},
        {"SiRF", everyDecoderThroughSirf, sirf, Altitude::SeaLevel, Speed::WithClimb},
        {"Android tabs", throughAndroid(testing::AndroidPositionForm::Tabs), android, Altitude::Ellipsoid,
         Speed::MetresPerSecond},
        {"Android tabs with mask", throughAndroid(testing::AndroidPositionForm::TabsWithMask), android,
         Altitude::Ellipsoid, Speed::MetresPerSecond},
        {"Android blanks", throughAndroid(testing::AndroidPositionForm::Blanks), android, Altitude::Ellipsoid,
         Speed::MetresPerSecond},
        {"demo track", everyDecoderThroughDemoTrack, {}, Altitude::SeaLevel, Speed::Kmh, false},
    };

    for (const EveryDecoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GpsFix> fixes = c.decode(drive);
        ASSERT_EQ(fixes.size(), drive.size());
        const EveryDecoderTolerance& t = c.tolerance;
        for (std::size_t i = 0; i < drive.size(); ++i) {
            SCOPED_TRACE(i);
            const DriveSample& s = drive[i];
            const GpsFix& fix = fixes[i];
            ASSERT_TRUE(fix.has(GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_ALTITUDE |
                                GpsFix::FIX_SPEED | GpsFix::FIX_HEADING | GpsFix::FIX_MODE));
            EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
            EXPECT_EQ(fix.time.toUnixTime(), s.time.toUnixTime());
            EXPECT_EQ(fix.time.millisecond, 0);
            const double latitudeError = t.degrees +
                                         t.earthFixedMetres / kEveryDecoderMetresPerLatitudeDegree +
                                         std::abs(s.latitude) * t.degreeFactor;
            const double longitudeError =
                t.degrees +
                t.earthFixedMetres / (kEveryDecoderMetresPerLongitudeDegree *
                                      std::cos(s.latitude * kEveryDecoderRadiansPerDegree)) +
                std::abs(s.longitude) * t.degreeFactor;
            EXPECT_NEAR(fix.latitude, s.latitude, latitudeError + everyDecoderFloatHalfStep(s.latitude));
            EXPECT_NEAR(fix.longitude, s.longitude, longitudeError + everyDecoderFloatHalfStep(s.longitude));
            const double altitude = c.altitude == Altitude::Ellipsoid ? s.ellipsoidHeight() : s.altitude;
            EXPECT_NEAR(fix.altitude, altitude,
                        t.metres + t.earthFixedMetres + everyDecoderFloatHalfStep(altitude));
            const double unit = c.speed == Speed::MetresPerSecond ? 3.6 : 1;
            const double speed =
                c.speed == Speed::WithClimb ? std::hypot(s.speed / 3.6, s.verticalSpeed) * 3.6 : s.speed;
            EXPECT_NEAR(fix.speed * unit, speed,
                        t.kmh + t.earthFixedSpeed * 3.6 + everyDecoderFloatHalfStep(speed / unit) * unit);
            if (s.speed > 0) {
                // A velocity off by e turns its way by up to asin(e / speed).
                const double across = std::min(1.0, t.earthFixedSpeed / (s.speed / 3.6));
                const double turn = std::asin(across) / kEveryDecoderRadiansPerDegree;
                EXPECT_NEAR(fix.heading, s.heading, t.heading + turn + everyDecoderFloatHalfStep(s.heading));
            }
            if (c.sky) {
                ASSERT_TRUE(fix.has(GpsFix::FIX_SATELLITES_USED | GpsFix::FIX_HDOP));
                EXPECT_EQ(fix.satellitesUsed, s.satellitesUsed());
                EXPECT_NEAR(fix.hdop, s.hdop, everyDecoderFloatHalfStep(s.hdop));
            }
        }
    }
}

}  // namespace
}  // namespace gps
