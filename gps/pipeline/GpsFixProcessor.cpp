/*
 * Turns each incoming fix into the published one and keeps the running values derived from it.
 * onFix updates the speed and heading means, works out a missing vertical speed and hands a copy
 * to publish, which compares it with the fix before, has the time zone and the device clock
 * checked, corrects the altitude and tells the followers. Most state is guarded by lock_, the
 * count of clock corrections by a lock of its own. Followers and the time zone service are called
 * with lock_ released, but the device clock is set while it is held.
 */
#include "gps/pipeline/GpsFixProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/Application.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "gps/GeoidSeparation.h"
#include "gps/pipeline/GpsClockFixup.h"
#include "platform/DeviceClock.h"
#include "settings/Settings.h"
#include "ui/daynight/DayNight.h"

namespace gps {

namespace {

using app::GpsFix;

// Metres of latitude per degree, inverted: the moved tolerance in degrees
// per metre of horizontal error.
constexpr float kProcessorDegreesPerMetre = 0.000009f;
constexpr double kProcessorRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Into (-180, 180).  As repeated steps of 360 would, but in one: a huge
// heading from a receiver must not take a step per turn.
float processorFoldDifference(float d) {
    d = std::fmod(d, 360.0f);
    // Half a turn comes out as +180 from either side: 180 becomes -180 here and the next line
    // brings it back.
    if (d >= 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// Into [0, 360], 360 itself kept, as subtracting or adding 360 until it
// fits would.
float processorFoldHeading(float h) {
    if (h > 360.0f) {
        h = std::fmod(h, 360.0f);
        // A whole number of turns above 360 ends at 360, so 720 gives 360, while -360 takes the
        // other branch and gives 0.
        if (h == 0.0f) h = 360.0f;
    } else if (h < 0.0f) {
        h = std::fmod(h, 360.0f);
        if (h < 0.0f) h += 360.0f;
    }
    return h;
}

}  // namespace

// Fills in the program's services where the caller named none, so the rest of the class uses these
// three pointers without a null check. They are borrowed: whatever the caller passes must outlive
// the processor.
GpsFixProcessor::GpsFixProcessor(Environment environment) : environment_(std::move(environment)) {
    if (environment_.deviceClock == nullptr) environment_.deviceClock = &platform::DeviceClock::system();
    if (environment_.timeZone == nullptr) environment_.timeZone = &platform::TimeZoneService::system();
    if (environment_.clockFixup == nullptr) environment_.clockFixup = &GpsClockFixup::instance();
}

GpsFixProcessor::~GpsFixProcessor() = default;

// --- Fixes -------------------------------------------------------------------------------------

void GpsFixProcessor::onFix(const GpsFix& fix) {
    try {
        if (fix.isEmpty()) {
            {
                // Needed although publish resets on a lost position: publish does so only if the
                // fix before had one.
                os::MutexLock hold(lock_);
                resetLocked();
            }
            GpsFix none;
            none.flags = GpsFix::FIX_MODE;
            none.fixMode = GpsFix::kModeInvalid;
            publish(none);
            return;
        }
        GpsFix copy = fix;
        {
            os::MutexLock hold(lock_);
            // A value that is no number would stay in the means for a
            // hundred fixes: it is left out.
            if ((fix.flags & GpsFix::FIX_SPEED) != 0 && fix.speed > kMovingKmh && std::isfinite(fix.speed))
                addSpeed(fix.speed);
            if ((fix.flags & GpsFix::FIX_HEADING) != 0 && std::isfinite(fix.heading)) addHeading(fix.heading);

            // A fix that brings its own vertical speed leaves this history alone. The next one
            // without it is then measured against the last fix stored here, over the longer time
            // between them.
            if ((fix.flags & GpsFix::FIX_VERTICAL_SPEED) == 0) {
                olderComplete_ = latestAltitudeValid_ && latestTimeValid_;
                olderAltitude_ = latestAltitude_;
                olderAltitudeValid_ = latestAltitudeValid_;
                olderTime_ = latestTime_;
                olderTimeValid_ = latestTimeValid_;
                // Stored as received, before publish takes off the geoid separation, so both ends
                // of the difference have the same reference.
                latestAltitude_ = fix.altitude;
                latestAltitudeValid_ = (fix.flags & GpsFix::FIX_ALTITUDE) != 0;
                latestTime_ = fix.time;
                latestTimeValid_ = (fix.flags & GpsFix::FIX_TIME) != 0;
                if (latestAltitudeValid_ && latestTimeValid_ && olderComplete_) {
                    // A receiver that repeats its epoch: the second copy adds
                    // nothing and would divide by zero.
                    if (os::TimeStamp::diffMs(latestTime_, olderTime_) == 0) return;
                    // Whole seconds: fixes within the same second give 0 and one that goes back in
                    // time a negative value, and neither gets a vertical speed. From 500 to 506 in
                    // 2 s gives 3.
                    const std::int64_t dt = std::int64_t{latestTime_.toUnixTime()} - olderTime_.toUnixTime();
                    if (dt > 0) {
                        copy.verticalSpeed = (latestAltitude_ - olderAltitude_) / static_cast<float>(dt);
                        copy.flags |= GpsFix::FIX_VERTICAL_SPEED;
                    }
                }
            }
        }
        publish(copy);
    } catch (const os::Exception&) {
        // The fix is lost; what was done with it so far stays.
    }
}

// Called with lock_ held and only for speeds above kMovingKmh, so standing still does not pull the
// means down.
void GpsFixProcessor::addSpeed(float speed) {
    speeds_[speedPos_] = speed;
    speedPos_ = (speedPos_ + 1) % kSpeedSlots;
    if (speedCount_ < kSpeedSlots) ++speedCount_;
    // Sums the whole ring, also slots not yet used; that is right only because resetLocked sets
    // them to zero. The divisor is the number really stored.
    float sum = 0;
    for (float slot : speeds_) sum += slot;
    averageSpeed_ = sum / static_cast<float>(speedCount_);
    // Back from the newest over at most five stored speeds.
    const std::int32_t recent = std::min<std::int32_t>(speedCount_, 5);
    float recentSum = 0;
    float shortSum = 0;
    for (std::int32_t i = 0; i < recent; ++i) {
        // speedPos_ already points past the newest speed. Adding kSpeedSlots keeps the index from
        // going negative after the ring wraps. After 10, 20, 30, 40 the recent mean is 25 and the
        // short one, over the newest three, 30.
        const float s = speeds_[(speedPos_ - 1 - i + kSpeedSlots) % kSpeedSlots];
        recentSum += s;
        if (i < 3) shortSum += s;
    }
    recentSpeed_ = recentSum / static_cast<float>(recent);
    shortSpeed_ = recent < 3 ? recentSpeed_ : shortSum / 3.0f;
}

void GpsFixProcessor::addHeading(float heading) {
    headings_[headingPos_] = heading;
    const std::int32_t newest = headingPos_;
    headingPos_ = (headingPos_ + 1) % kHeadingSlots;
    if (headingCount_ < kHeadingSlots) ++headingCount_;
    if (headingCount_ < 2) {
        smoothedHeading_ = heading;
        return;
    }
    // The mean of the differences to the newest heading, each taken the
    // short way round, so that 350 and 10 average to 0 and not to 180.
    float sum = 0;
    for (std::int32_t i = 1; i < headingCount_; ++i)
        sum += processorFoldDifference(headings_[(newest - i + kHeadingSlots) % kHeadingSlots] - heading);
    // The divisor counts the newest heading too, whose difference to itself is 0. After 10 and
    // then 350 the difference is +20, its mean 10, and the result 360, which the fold keeps.
    smoothedHeading_ = processorFoldHeading(sum / static_cast<float>(headingCount_) + heading);
}

void GpsFixProcessor::publish(GpsFix fix) {
    bool moved = false;
    bool lost = false;
    bool checkTime = false;
    {
        os::MutexLock hold(lock_);
        // A reference, not a copy: every comparison with the fix before has to come ahead of the
        // assignment to publishedFix_ below.
        const GpsFix& before = publishedFix_;
        const bool had = (before.flags & GpsFix::FIX_POSITION) != 0;
        const bool has = (fix.flags & GpsFix::FIX_POSITION) != 0;
        if (had && has) {
            positionState_ = kContinuing;
            // Without a horizontal error both tolerances stay 0, and as the test below is >=, even
            // an unchanged position then counts as moved.
            float latTolerance = 0;
            float lonTolerance = 0;
            if ((fix.flags & GpsFix::FIX_HORIZONTAL_ERROR) != 0) {
                latTolerance = fix.horizontalError * kProcessorDegreesPerMetre;
                // A degree of longitude shrinks with the cosine of the latitude, so its tolerance
                // grows. An error of 10 m gives 0.00009 degrees of latitude, and at 60 degrees
                // north 0.00018 of longitude.
                lonTolerance = latTolerance / static_cast<float>(std::cos(static_cast<double>(fix.latitude) *
                                                                          kProcessorRadiansPerDegree));
            }
            moved = std::fabs(before.longitude - fix.longitude) >= lonTolerance ||
                    std::fabs(before.latitude - fix.latitude) >= latTolerance;
            // The first fix with a time of its own counts as moved, so that the time zone is set
            // from it even if the position stood still.
            if ((before.flags & GpsFix::FIX_TIME) == 0 || (before.flags & GpsFix::FIX_TIME_FROM_CLOCK) != 0)
                moved = true;
        } else if (has) {
            positionState_ = kAcquired;
            moved = true;
        } else if (had) {
            positionState_ = kLost;
            resetLocked();
            lost = true;
        }
        publishedFix_ = fix;
        // A time taken from the clock would only compare the clock with itself, and a simulated
        // one must not set the device.
        checkTime = (fix.flags & GpsFix::FIX_TIME) != 0 && (fix.flags & GpsFix::FIX_TIME_FROM_CLOCK) == 0 &&
                    (fix.flags & GpsFix::FIX_SIMULATED) == 0;
    }
    // Called after lock_ is released, so a follower can use the accessors, and they already show
    // the new fix.
    if (lost) tellFixFollowers(&FixFollower::onPositionLost);
    if (checkTime) {
        if (moved && settings::Settings::instance().FixupTimezone.get())
            environment_.timeZone->setFromPosition(fix.latitude, fix.longitude, fix.time.toSystemTime());
        checkClock();
    }
    GpsFix published;
    {
        os::MutexLock hold(lock_);
        GpsFix& p = publishedFix_;
        // The flag makes this happen once per fix and leaves alone one that arrives with its
        // separation. An altitude of 560 with a separation of 47 becomes 513.
        if ((p.flags & GpsFix::FIX_POSITION) != 0 && (p.flags & GpsFix::FIX_GEOID_SEPARATION) == 0) {
            p.geoidSeparation = geoidSeparation(p.latitude, p.longitude);
            p.flags |= GpsFix::FIX_GEOID_SEPARATION;
            // Also without FIX_ALTITUDE, so that an altitude that arrives
            // later with the bit is not corrected twice.
            p.altitude -= p.geoidSeparation;
        }
        published = p;
    }
    tellFixFollowers([&published](FixFollower& follower) { follower.onPublishedFix(published); });
    if (ui::DayNight* dayNight = ui::DayNight::current()) dayNight->update();
    app::Application::requestUpdateOf(environment_.application);
}

// Compares the device clock with the published fix and asks for a correction if it is far off.
// Runs without lock_ at first, because it takes the lock itself and deviceUtc may call a function
// of the environment.
void GpsFixProcessor::checkClock() {
    GpsFix fix;
    {
        os::MutexLock hold(lock_);
        fix = publishedFix_;
    }
    // With too few satellites the last offset and drift stay as they were.
    if ((fix.flags & GpsFix::FIX_POSITION) == 0 || fix.satellitesUsed < kClockSatellites) return;
    const std::int64_t wide = os::TimeStamp::diffMs(deviceUtc(), fix.time);
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
    // Thirty days ahead are 2592000000 ms, more than 32 bits with a sign can hold; the clamp makes
    // that 2147483647, where a plain cast would turn it negative.
    const auto d = static_cast<std::int32_t>(std::clamp(wide, kLowest, kHighest));
    settings::Settings& s = settings::Settings::instance();
    const std::uint32_t now = os::getTickCount();
    // -2^31 has no magnitude in 32 bits: it stays an offset, never a
    // correction.
    const bool far = d != std::numeric_limits<std::int32_t>::min() &&
                     static_cast<std::uint32_t>(d < 0 ? -d : d) >= s.FixupClockThreshold.get();
    os::MutexLock hold(lock_);
    if (s.FixupClock.get() && far && (!clockAttempted_ || now - lastClockTick_ > kClockRetryMs)) {
        // Noted before the clock answers, so that a clock that refuses is asked again only after
        // the wait and not with every fix.
        clockAttempted_ = true;
        lastClockTick_ = now;
        environment_.clockFixup->recordRequest(fix.time);
        if (environment_.deviceClock->set(fix.time.toSystemTime())) {
            clockOffsetMs_ = 0;
            environment_.clockFixup->setDriftMs(0);
            environment_.clockFixup->countAdjustment();
            // Taken inside lock_; code that needs both locks must keep this order or two threads
            // can block each other.
            os::MutexLock counted(correctionLock_);
            ++clockCorrections_;
            return;
        }
    }
    // Reached when no correction was due and also when the clock refused: in both cases the
    // measured difference still holds.
    clockOffsetMs_ = d;
    environment_.clockFixup->setDriftMs(d);
}

void GpsFixProcessor::reset() {
    os::MutexLock hold(lock_);
    resetLocked();
}

// The caller holds lock_. Clears the means and the altitude history, but not the published fix,
// the position state or the clock offset.
void GpsFixProcessor::resetLocked() {
    std::fill(std::begin(speeds_), std::end(speeds_), 0.0f);
    speedCount_ = speedPos_ = 0;
    averageSpeed_ = recentSpeed_ = shortSpeed_ = 0;
    std::fill(std::begin(headings_), std::end(headings_), 0.0f);
    headingPos_ = headingCount_ = 0;
    smoothedHeading_ = 0;
    latestAltitude_ = olderAltitude_ = 0;
    latestAltitudeValid_ = olderAltitudeValid_ = false;
    latestTime_.clear();
    olderTime_.clear();
    latestTimeValid_ = olderTimeValid_ = false;
    olderComplete_ = false;
}

// --- Accessors ------------------------------------------------------------------------------------

float GpsFixProcessor::averageSpeed() const {
    os::MutexLock hold(lock_);
    return averageSpeed_;
}

float GpsFixProcessor::recentSpeed() const {
    os::MutexLock hold(lock_);
    return recentSpeed_;
}

float GpsFixProcessor::shortSpeed() const {
    os::MutexLock hold(lock_);
    return shortSpeed_;
}

float GpsFixProcessor::smoothedHeading() const {
    os::MutexLock hold(lock_);
    return smoothedHeading_;
}

std::int32_t GpsFixProcessor::positionState() const {
    os::MutexLock hold(lock_);
    return positionState_;
}

GpsFix GpsFixProcessor::publishedFix() const {
    os::MutexLock hold(lock_);
    return publishedFix_;
}

std::int32_t GpsFixProcessor::clockOffsetMs() const {
    os::MutexLock hold(lock_);
    return clockOffsetMs_;
}

// Does not take lock_, so a reader need not wait while the device clock is being set.
std::uint32_t GpsFixProcessor::clockCorrections() const {
    os::MutexLock hold(correctionLock_);
    return clockCorrections_;
}

os::DateTime GpsFixProcessor::deviceUtc() const {
    return environment_.utcNow ? environment_.utcNow() : os::DateTime(true);
}

// The offset is device minus fix time, so taking it off gives the satellites' time: a device at 43
// s with an offset of 3000 gives 40 s.
os::DateTime GpsFixProcessor::gpsTime() const { return deviceUtc().addMilliseconds(-clockOffsetMs()); }

// x is the longitude and y the latitude; both stay untouched when the result is false.
bool GpsFixProcessor::lastFixPosition(std::int32_t& x, std::int32_t& y) {
    const GpsFix fix = publishedFix();
    if ((fix.flags & GpsFix::FIX_POSITION) == 0) return false;
    x = os::geo::degreesToUnits(fix.longitude);
    y = os::geo::degreesToUnits(fix.latitude);
    return true;
}

// 0 can mean standing still or a fix without a speed.
float GpsFixProcessor::currentSpeed() {
    const GpsFix fix = publishedFix();
    return (fix.flags & GpsFix::FIX_SPEED) != 0 ? fix.speed : 0.0f;
}

// Picks the nearest of the three means already kept instead of averaging exactly count speeds: 4
// gives the mean of up to five, and 3 or less, also 0 or a negative count, that of up to three.
float GpsFixProcessor::averageSpeed(std::int32_t count) {
    if (count >= kSpeedSlots) return averageSpeed();
    if (count > 3) return recentSpeed();
    return shortSpeed();
}

}  // namespace gps
