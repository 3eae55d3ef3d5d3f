/*
 * Turns GPS fixes into trip distances, times, averages, extremes and a five-minute average speed.
 * The odometers, trip times and extremes load their setting in attach(), update a total in onFix()
 * and write it back. Attaching has to come before the first fix, or a count begun at zero would
 * overwrite the stored one. Trip counters also publish pointers to their totals and settings in a
 * shared set, which the averages read and a reset clears as a whole. The five-minute window lives
 * in memory only.
 */
#include "screens/gauges/TripComputer.h"

#include <cmath>
#include <limits>

#include "app/fixdispatch/GpsFix.h"
#include "base/geometry/FixedTrig.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Geo.h"
#include "base/text/NumberParse.h"
#include "base/text/String.h"
#include "base/text/Units.h"

namespace screens {

namespace {

using app::GpsFix;

constexpr float kMovingAboveKmh = 2.0f;
constexpr double kSecondsPerDay = 86400.0;

// The number a stored text starts with, or 0.  A value no counter could have
// reached (infinite, or beyond what the counter holds) is a damaged text too,
// and starts afresh like one that holds no number.
float storedTripNumber(const os::String& text) {
    const char16_t* first = text.c_str();
    const float value = os::parseFloatOrZero(first, first + text.length());
    return std::isfinite(value) ? value : 0.0f;
}

void clearTripTexts(os::String& value, os::String& unit) {
    value = os::String();
    unit = os::String();
}

// Whole metres as the odometer settings keep them: the total narrowed to
// float and truncated, saturating at the ends of the unsigned range.
std::int32_t storedMetres(double total) {
    const float metres = static_cast<float>(total);
    std::uint32_t whole = 0;
    // As a float this limit rounds up to 2^32, so a value that passes below it fits the unsigned
    // cast.
    if (metres >= 4294967295.0f)
        whole = std::numeric_limits<std::uint32_t>::max();
    else if (metres > 0.0f)
        whole = static_cast<std::uint32_t>(metres);
    return static_cast<std::int32_t>(whole);
}

}  // namespace

bool isMovingFix(const GpsFix& fix) { return fix.has(GpsFix::FIX_SPEED) && fix.speed > kMovingAboveKmh; }

// --- TripCounterSet ---------------------------------------------------------------------------

bool TripCounterSet::isComplete() const {
    // reset() writes through all eight pointers, so an odometer and the three kinds of trip time
    // must have attached to the same set first.
    return distance && movingSeconds && stoppedSeconds && measuredSeconds && distanceSetting &&
           movingSetting && stoppedSetting && measuredSetting;
}

// Writes straight into the totals owned by the attached counters, which therefore must stay alive
// as long as the set is used. Totals and settings are cleared together, so a restart does not
// bring an old count back.
void TripCounterSet::reset() {
    if (!isComplete()) return;
    *distance = 0;
    *movingSeconds = 0;
    *stoppedSeconds = 0;
    *measuredSeconds = 0;
    distanceSetting->set(0);
    movingSetting->set(os::String(u"0"));
    stoppedSetting->set(os::String(u"0"));
    measuredSetting->set(os::String(u"0"));
}

// --- Odometers --------------------------------------------------------------------------------

void DistanceCounter::attach() {
    // The cast to unsigned undoes the signed storage. Fractions of a metre are not stored: a total
    // of 12.9 resumes at 12.
    total_ = static_cast<double>(static_cast<std::uint32_t>(setting_.get()));
    hasPrevious_ = false;
}

// The position is remembered even from a stopped fix, so slow drift is skipped and not added later
// as one jump. With A moving, B stopped and C moving, the segment A to B is dropped and B to C is
// counted.
void DistanceCounter::onFix(const GpsFix& fix) {
    if (!fix.has(GpsFix::FIX_POSITION)) {
        // Forgetting the last point keeps the straight line across a gap in reception out of the
        // total.
        hasPrevious_ = false;
        return;
    }
    if (hasPrevious_ && isMovingFix(fix)) {
        total_ +=
            os::geo::distanceDegrees(previousLongitude_, previousLatitude_, fix.longitude, fix.latitude);
        setting_.set(storedMetres(total_));
    }
    previousLongitude_ = fix.longitude;
    previousLatitude_ = fix.latitude;
    hasPrevious_ = true;
}

void DistanceCounter::valueText(os::String& value, os::String& unit,
                                const os::UnitPreferences& preferences) const {
    os::Units::distanceParts(value, unit, static_cast<float>(total_), preferences);
}

void TripOdometer::attach() {
    DistanceCounter::attach();
    set_.distance = &total_;
    set_.distanceSetting = &setting_;
}

// Dropping the previous point makes the next fix start a new segment, so no distance from before
// the reset enters the new total.
void TripOdometer::reset() {
    hasPrevious_ = false;
    set_.reset();
}

// --- Trip times -------------------------------------------------------------------------------

TripTimeCounter::TripTimeCounter(Mode mode, os::StringSetting& setting, TripCounterSet& set)
    : set_(set),
      setting_(setting),
      countsMoving_(mode != Mode::Stopped),
      countsStopped_(mode != Mode::Moving) {}

// Measured mode sets both flags, so that pair is tested first; otherwise it would take the place
// of the moving time in the set.
void TripTimeCounter::attach() {
    if (countsMoving_ && countsStopped_) {
        set_.measuredSeconds = &total_;
        set_.measuredSetting = &setting_;
    } else if (countsMoving_) {
        set_.movingSeconds = &total_;
        set_.movingSetting = &setting_;
    } else {
        set_.stoppedSeconds = &total_;
        set_.stoppedSetting = &setting_;
    }
    // The setting holds days: "0.500000" loads as 43200 seconds.
    const float seconds = storedTripNumber(setting_.get()) * 86400.0f;
    // A count of seconds the 64-bit total cannot hold was never written.
    const bool fits = seconds > -9.2e18f && seconds < 9.2e18f;
    // The range is tested before the cast because converting a float that does not fit an integer
    // is undefined. A product that overflowed to infinity fails the test too and gives 0.
    total_ = fits ? static_cast<std::int64_t>(seconds) : 0;
    hasPrevious_ = false;
    previousWasMoving_ = false;
}

// The previous fix is dropped even when the set is incomplete and its totals therefore stay as
// they are.
void TripTimeCounter::reset() {
    hasPrevious_ = false;
    previousWasMoving_ = false;
    set_.reset();
}

void TripTimeCounter::onFix(const GpsFix& fix) {
    // A fix without a time leaves the previous one in place, so the next timed fix measures across
    // it; onFixLost() is what breaks the interval.
    if (!fix.has(GpsFix::FIX_TIME)) return;
    const bool moving = isMovingFix(fix);
    // Both ends must agree. With moving fixes at 100 s and 105 s and a stopped one at 110 s,
    // moving and measured time gain 5 seconds, and the last 5 count nowhere. A fix without a valid
    // speed counts as stopped.
    if (hasPrevious_ && ((moving && previousWasMoving_ && countsMoving_) ||
                         (!moving && !previousWasMoving_ && countsStopped_))) {
        // A clock that steps back subtracts.  The sum wraps rather than
        // overflowing, as the counts it adds are bounded by 32 bits.
        const std::int64_t step = static_cast<std::int64_t>(fix.time.toUnixTime()) -
                                  static_cast<std::int64_t>(previousTime_.toUnixTime());
        total_ =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(total_) + static_cast<std::uint64_t>(step));
    }
    // Written for each timed fix, in days with six decimals: 3600 seconds become "0.041667".
    setting_.set(os::String::format(u"%.6f", static_cast<double>(total_) / kSecondsPerDay));
    previousTime_ = fix.time;
    hasPrevious_ = true;
    previousWasMoving_ = moving;
}

void TripTimeCounter::valueText(os::String& value, os::String& unit) const {
    os::Units::formatClock(value, static_cast<std::uint32_t>(static_cast<std::uint64_t>(total_)));
    unit = os::String();
}

// --- Averages ---------------------------------------------------------------------------------

void averageSpeedText(const TripCounterSet& set, AverageOver over, os::String& value, os::String& unit,
                      const os::UnitPreferences& preferences) {
    // Clearing first means that an early return leaves both texts empty.
    clearTripTexts(value, unit);
    const std::int64_t* seconds = over == AverageOver::MovingTime ? set.movingSeconds : set.measuredSeconds;
    if (!seconds || !set.distance || *seconds == 0) return;
    // For example 5000 m in 600 s is 5 km over 0.1667 h, or 30 km/h. The test for zero seconds
    // above keeps this division defined.
    const double kmh = (*set.distance * 0.001) / (static_cast<double>(*seconds) / 3600.0);
    os::Units::speedParts(value, unit, static_cast<float>(kmh), preferences);
}

// --- Extremes ---------------------------------------------------------------------------------

const char16_t* ExtremeCounter::resetText(Kind kind) {
    // The altitude values lie beyond ordinary heights, so the first fix with an altitude replaces
    // them. Speeds and climb rates are kept as positive sizes and can start at 0.
    switch (kind) {
    case Kind::MaxAltitude:
        return u"-1000";
    case Kind::MinAltitude:
        return u"100000";
    default:
        return u"0";
    }
}

void ExtremeCounter::attach() {
    os::String text = setting_.get();
    // Without this, a minimum altitude with an empty setting would start at 0, and no height above
    // zero could replace it.
    if (text.isEmpty()) text = os::String(resetText(kind_));
    value_ = storedTripNumber(text);
}

// The value is parsed from the same text that is stored, so a restart after a reset loads exactly
// what is held now.
void ExtremeCounter::reset() {
    value_ = storedTripNumber(os::String(resetText(kind_)));
    setting_.set(os::String(resetText(kind_)));
}

// The setting is rounded to one decimal while memory keeps the full value: 123.46 is stored as
// "123.5" and compares as that after a restart.
void ExtremeCounter::store(double value) {
    value_ = value;
    setting_.set(os::String::format(u"%.1f", value));
}

void ExtremeCounter::onFix(const GpsFix& fix) {
    switch (kind_) {
    case Kind::MaxAltitude:
        if (fix.has(GpsFix::FIX_ALTITUDE) && value_ < fix.altitude) store(fix.altitude);
        break;
    case Kind::MinAltitude:
        if (fix.has(GpsFix::FIX_ALTITUDE) && value_ > fix.altitude) store(fix.altitude);
        break;
    case Kind::MaxSpeed:
        if (fix.has(GpsFix::FIX_SPEED) && value_ < fix.speed) store(fix.speed);
        break;
    case Kind::MaxAscent:
        if (fix.has(GpsFix::FIX_VERTICAL_SPEED) && fix.verticalSpeed >= 0 && value_ < fix.verticalSpeed)
            store(fix.verticalSpeed);
        break;
    case Kind::MaxDescent:
        // A descent is stored with its sign turned, so -3.2 competes as 3.2 and the largest value
        // is the fastest descent.
        if (fix.has(GpsFix::FIX_VERTICAL_SPEED) && fix.verticalSpeed < 0 && value_ < -fix.verticalSpeed)
            store(-static_cast<double>(fix.verticalSpeed));
        break;
    }
}

void ExtremeCounter::valueText(os::String& value, os::String& unit,
                               const os::UnitPreferences& preferences) const {
    clearTripTexts(value, unit);
    const float shown = static_cast<float>(value_);
    switch (kind_) {
    case Kind::MaxAltitude:
        // A value still at its reset mark means no altitude has been recorded, so the texts stay
        // empty.
        if (value_ > -1000.0) os::Units::formatAltitude(value, unit, shown, 1, preferences, false);
        break;
    case Kind::MinAltitude:
        if (value_ < 100000.0) os::Units::formatAltitude(value, unit, shown, 1, preferences, false);
        break;
    case Kind::MaxSpeed:
        os::Units::speedParts(value, unit, shown, preferences);
        break;
    case Kind::MaxAscent:
    case Kind::MaxDescent:
        os::Units::formatClimbRate(value, unit, shown, preferences);
        break;
    }
}

// --- Five-minute window -----------------------------------------------------------------------

bool FiveMinuteWindow::accepts(const GpsFix& fix) {
    if (!fix.has(GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_SPEED | GpsFix::FIX_MODE))
        return false;
    if (fix.fixMode < GpsFix::kMode2D) return false;
    // A fix that carries no HDOP is accepted; one of exactly 10 is refused.
    return !fix.has(GpsFix::FIX_HDOP) || fix.hdop < 10.0f;
}

float FiveMinuteWindow::positionError(const GpsFix& fix) {
    if (fix.has(GpsFix::FIX_HORIZONTAL_ERROR)) return fix.horizontalError;
    if (fix.has(GpsFix::FIX_HDOP)) return fix.hdop * 6.0f;
    return 50.0f;
}

float FiveMinuteWindow::gain(float errorMetres, std::int64_t dtMs, float speedKmh) {
    const float seconds = static_cast<float>(dtMs) * 0.001f;
    // The factor 3.6 turns metres per second into km/h. An error of 6 m after 1 s at 36 km/h gives
    // 1 - 0.28986, about 0.71; at 3.6 km/h the result is negative and is raised to 0.1. Time and
    // speed must be above zero, which onFix() ensures before calling.
    const float k = 1.0f - 0.4831f * (errorMetres / seconds) * 3.6f / speedKmh;
    if (k >= 1.0f) return 1.0f;
    // A NaN gain (an error that is not a number) trusts the fix least.
    if (!(k >= 0.1f)) return 0.1f;
    return k;
}

void FiveMinuteWindow::reset() {
    samples_.clear();
    distanceSum_ = 0;
    timeSpan_ = 0;
    referenceX_ = 0;
    referenceY_ = 0;
}

void FiveMinuteWindow::onFix(const GpsFix& fix) {
    if (!accepts(fix)) return;
    const float error = positionError(fix);

    // Samples older than the window leave from the front, and their distances leave the sum. The
    // first one that stays also gives up its distance, since that segment began at a sample now
    // gone. Setting it to 0 keeps the next call from subtracting it twice. An age of exactly
    // 300000 ms still stays.
    while (!samples_.isEmpty()) {
        Sample& oldest = samples_.front();
        distanceSum_ -= oldest.distance;
        const std::int64_t age = os::TimeStamp::diffMs(fix.time, oldest.time);
        if (age <= kWindowMs) {
            oldest.distance = 0;
            break;
        }
        samples_.popFront();
    }
    if (samples_.isEmpty()) {
        reset();
    } else if (samples_.count() == 1) {
        timeSpan_ = 0;
        // A single sample has no segment, so the sum is set to exactly 0, which also drops
        // rounding left by the repeated float additions and subtractions.
        distanceSum_ = 0;
    } else {
        const std::int64_t spanMs = os::TimeStamp::diffMs(samples_.back().time, samples_.front().time);
        timeSpan_ = spanMs > 0 ? static_cast<float>(spanMs) * 0.001f : 0.0f;
    }

    const std::int32_t x = os::geo::degreesToUnits(fix.longitude);
    const std::int32_t y = os::geo::degreesToUnits(fix.latitude);
    if (samples_.isEmpty()) {
        distanceSum_ = 0;
        timeSpan_ = 0;
        // The first sample sits at the origin with no distance, and its position becomes the
        // reference for the later ones until the window empties again.
        Sample first;
        first.time = fix.time;
        samples_.pushBack(first);
        referenceX_ = x;
        referenceY_ = y;
        return;
    }

    const std::int64_t spanMs = os::TimeStamp::diffMs(fix.time, samples_.front().time);
    timeSpan_ = spanMs > 0 ? static_cast<float>(spanMs) * 0.001f : 0.0f;
    // The speed divides in gain(), so it is held at 0.1 km/h or more; standing still then gives a
    // small gain, not a division by zero.
    const float speed = fix.speed <= 0.1f ? 0.1f : fix.speed;
    const Sample& newest = samples_.back();
    const std::int64_t dt = os::TimeStamp::diffMs(fix.time, newest.time);
    // A fix no later than the newest sample is not added: gain() divides by this interval, and the
    // samples stay in time order.
    if (dt <= 0) return;

    static const float kMetresPerUnit = 20037508.0f * std::ldexp(1.0f, -30);
    // The fixed-point cosine has 32768 for 1.0. It narrows east-west distances: at 60 degrees a
    // unit of longitude covers half the metres it does at the equator. Taking it at the reference
    // latitude gives all samples in the window one scale.
    const float cosine = static_cast<float>(os::fixedCos(referenceY_)) / 32768.0f;
    // In 64 bits: two longitudes on either side of the date line are almost
    // a full turn apart.
    const float dx = static_cast<float>(static_cast<std::int64_t>(x) - referenceX_) * kMetresPerUnit * cosine;
    const float dy = static_cast<float>(static_cast<std::int64_t>(y) - referenceY_) * kMetresPerUnit;

    const float k = gain(error, dt, speed);
    Sample next;
    next.time = fix.time;
    // Moves from the last smoothed point towards the new fix by the share k: from 10 m with a fix
    // at 20 m and k of 0.7, the result is 17 m. The distance is then taken between smoothed
    // points, so jitter in the raw position adds less.
    next.x = newest.x * (1.0f - k) + k * dx;
    next.y = newest.y * (1.0f - k) + k * dy;
    next.distance = std::hypot(next.x - newest.x, next.y - newest.y);
    distanceSum_ += next.distance;
    samples_.pushBack(next);
}

void FiveMinuteWindow::valueText(os::String& value, os::String& unit,
                                 const os::UnitPreferences& preferences) const {
    clearTripTexts(value, unit);
    // Fix times that step back can leave two samples with no time between
    // them: that speed is unknown, not infinite.
    if (samples_.count() < 2 || !(timeSpan_ > 0.0f)) return;
    // Metres per second times 3.6 gives km/h: 1500 m over 300 s shows as 18 km/h before conversion
    // to the preferred unit.
    os::Units::speedParts(value, unit, distanceSum_ * 3.6f / timeSpan_, preferences);
}

}  // namespace screens
