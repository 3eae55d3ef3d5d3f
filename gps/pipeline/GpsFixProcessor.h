// The fix processor: the fix listener that turns the receivers' complete
// fixes into the fix the rest of the program reads:
// the vertical speed where the receiver gives none, running speed averages
// and a smoothed heading, whether the position was just acquired or lost,
// the altitude above mean sea level, and the difference between the device
// clock and the satellites' time.  After each published fix it tells the
// fix followers (gauges, waypoint proximity), the day/night switch and the
// screen.
//
// onFix runs on the application thread; the accessors may be read from any
// thread.
#pragma once

#include <cstdint>
#include <functional>

#include "app/core/Services.h"
#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/threads/Mutex.h"
#include "gps/pipeline/FixFollowers.h"

namespace app {
class Application;
}
namespace platform {
class DeviceClock;
class TimeZoneService;
}  // namespace platform

namespace gps {

class GpsClockFixup;

// What the fix processor reaches outside the program; null members take
// the platform's clock and zone service, the program's clock fix-up state
// and the system's UTC time, and a null application requests no screen
// update.
struct FixProcessorEnvironment {
    app::Application* application = nullptr;
    platform::DeviceClock* deviceClock = nullptr;
    platform::TimeZoneService* timeZone = nullptr;
    std::function<os::DateTime()> utcNow;
    GpsClockFixup* clockFixup = nullptr;
};

class GpsFixProcessor final : public app::FixProcessorAccess, public app::FixListener {
public:
    static constexpr std::int32_t kSpeedSlots = 100;
    static constexpr std::int32_t kHeadingSlots = 5;
    // Speeds at or below this (km/h) are standing still and stay out of
    // the averages.
    static constexpr float kMovingKmh = 2.0f;
    // Values of positionState.
    static constexpr std::int32_t kContinuing = 0;
    static constexpr std::int32_t kLost = 1;
    static constexpr std::int32_t kAcquired = 2;
    // The clock is set again no sooner than this after an attempt (ticks).
    static constexpr std::uint32_t kClockRetryMs = 10000;
    static constexpr std::int32_t kClockSatellites = 4;

    using Environment = FixProcessorEnvironment;

    explicit GpsFixProcessor(Environment environment = {});
    ~GpsFixProcessor() override;
    GpsFixProcessor(const GpsFixProcessor&) = delete;
    GpsFixProcessor& operator=(const GpsFixProcessor&) = delete;

    void onFix(const app::GpsFix& fix) override;
    // Empties both rings and forgets the vertical-speed history; the
    // position state and the published fix stay.
    void reset();

    float averageSpeed() const;
    float recentSpeed() const;
    float shortSpeed() const;
    float smoothedHeading() const;
    std::int32_t positionState() const override;
    app::GpsFix publishedFix() const;
    // The satellites' time now: the device's UTC time less clockOffsetMs.
    os::DateTime gpsTime() const;
    // Device clock minus satellite time, milliseconds.
    std::int32_t clockOffsetMs() const;
    // How often the device clock was set.
    std::uint32_t clockCorrections() const;

    // --- app::FixProcessorAccess ----------------------------------------------------------
    bool lastFixPosition(std::int32_t& x, std::int32_t& y) override;
    // The published fix's speed; 0 while it carries none.
    float currentSpeed() override;
    float currentHeading() override { return smoothedHeading(); }
    // Over the last count fixes: 100 (or more) the whole ring, 4 to 99 the
    // newest five, 3 and fewer the newest three.
    float averageSpeed(std::int32_t count) override;
    void publishedFix(app::GpsFix& out) override { out = publishedFix(); }
    void gpsTime(os::DateTime& out) override { out = gpsTime(); }

private:
    void addSpeed(float speed);
    void addHeading(float heading);
    void publish(app::GpsFix fix);
    void checkClock();
    void resetLocked();
    os::DateTime deviceUtc() const;

    Environment environment_;
    // Guards everything below but the clock counter.
    mutable os::Mutex lock_;

    float speeds_[kSpeedSlots] = {};
    std::int32_t speedCount_ = 0;
    std::int32_t speedPos_ = 0;
    float averageSpeed_ = 0;
    float recentSpeed_ = 0;
    float shortSpeed_ = 0;

    float headings_[kHeadingSlots] = {};
    std::int32_t headingPos_ = 0;
    std::int32_t headingCount_ = 0;
    float smoothedHeading_ = 0;

    std::int32_t positionState_ = kLost;
    app::GpsFix publishedFix_;

    // The vertical-speed history: the latest fix's altitude and time and
    // the pair before them, each with its validity.
    float latestAltitude_ = 0;
    bool latestAltitudeValid_ = false;
    os::DateTime latestTime_;
    bool latestTimeValid_ = false;
    float olderAltitude_ = 0;
    bool olderAltitudeValid_ = false;
    os::DateTime olderTime_;
    bool olderTimeValid_ = false;
    bool olderComplete_ = false;

    std::int32_t clockOffsetMs_ = 0;
    std::uint32_t lastClockTick_ = 0;
    bool clockAttempted_ = false;
    mutable os::Mutex correctionLock_;
    std::uint32_t clockCorrections_ = 0;
};

}  // namespace gps
