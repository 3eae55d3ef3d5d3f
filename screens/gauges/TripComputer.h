// The trip computer's counters: the lifetime and the two trip odometers, the
// trip times (moving, stopped, measured) of both trip sets, the averages
// derived from them, the extremes since their last reset and the five-minute
// average speed.  They are fed with the broadcast fixes on the application
// thread and keep their values in the settings, written as they change, so a
// restart resumes where the last saved values stood.
//
// The counters hold no lock: fixes, resets and drawing all run on the
// application thread.
#pragma once

#include <cstdint>

#include "base/collections/List.h"
#include "base/datetime/DateTime.h"

namespace app {
struct GpsFix;
}  // namespace app

namespace os {
class EnumSetting;
class String;
class StringSetting;
class UnitPreferences;
}  // namespace os

namespace screens {

// Speed valid and above 2.0 km/h; 2.0 itself counts as stopped.
bool isMovingFix(const app::GpsFix& fix);

// One trip set: references to the values its trip odometer and trip times
// hold, so that a reset of any of them clears all four.  Empty until those
// counters attach.
struct TripCounterSet {
    double* distance = nullptr;
    std::int64_t* movingSeconds = nullptr;
    std::int64_t* stoppedSeconds = nullptr;
    std::int64_t* measuredSeconds = nullptr;
    os::EnumSetting* distanceSetting = nullptr;
    os::StringSetting* movingSetting = nullptr;
    os::StringSetting* stoppedSetting = nullptr;
    os::StringSetting* measuredSetting = nullptr;

    bool isComplete() const;
    // The four values and their settings back to zero; nothing while a
    // reference is still missing.
    void reset();
};

// Distance over the fixes, counted only for a segment that ends at a moving
// fix; nothing is counted across a loss of position.
class DistanceCounter {
public:
    explicit DistanceCounter(os::EnumSetting& setting) : setting_(setting) {}
    virtual ~DistanceCounter() = default;
    DistanceCounter(const DistanceCounter&) = delete;
    DistanceCounter& operator=(const DistanceCounter&) = delete;

    // The stored whole metres become the total.
    virtual void attach();
    void onFix(const app::GpsFix& fix);
    void onFixLost() { hasPrevious_ = false; }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& preferences) const;
    double total() const { return total_; }

protected:
    os::EnumSetting& setting_;
    double total_ = 0;
    float previousLongitude_ = 0;
    float previousLatitude_ = 0;
    bool hasPrevious_ = false;
};

// A trip odometer, one member of its trip set.
class TripOdometer : public DistanceCounter {
public:
    TripOdometer(os::EnumSetting& setting, TripCounterSet& set) : DistanceCounter(setting), set_(set) {}
    void attach() override;
    void reset();

private:
    TripCounterSet& set_;
};

// Seconds between fixes with a valid time, counted when both ends of the
// interval are in a motion state the mode counts; an interval that starts
// moving and ends stopped (or the other way) counts in no mode.
class TripTimeCounter {
public:
    enum class Mode { Measured, Moving, Stopped };

    TripTimeCounter(Mode mode, os::StringSetting& setting, TripCounterSet& set);
    TripTimeCounter(const TripTimeCounter&) = delete;
    TripTimeCounter& operator=(const TripTimeCounter&) = delete;

    // Joins the set, then loads the stored days (single precision, as the
    // text was always read back).
    void attach();
    void reset();
    void onFix(const app::GpsFix& fix);
    void onFixLost() { hasPrevious_ = false; }
    // "h:mm:ss" of the low 32 bits; no unit.
    void valueText(os::String& value, os::String& unit) const;
    std::int64_t total() const { return total_; }

private:
    TripCounterSet& set_;
    os::StringSetting& setting_;
    bool countsMoving_;
    bool countsStopped_;
    bool hasPrevious_ = false;
    os::DateTime previousTime_;
    bool previousWasMoving_ = false;
    std::int64_t total_ = 0;
};

// The distance of a trip set over one of its times, in km/h; no value while
// the set is incomplete or the time is 0.
enum class AverageOver { MovingTime, MeasuredTime };
void averageSpeedText(const TripCounterSet& set, AverageOver over, os::String& value, os::String& unit,
                      const os::UnitPreferences& preferences);

// A highest or lowest value reached since the last reset.  No plausibility
// filter: one wild fix sets a new extreme.
class ExtremeCounter {
public:
    enum class Kind { MaxAltitude, MinAltitude, MaxSpeed, MaxAscent, MaxDescent };

    ExtremeCounter(Kind kind, os::StringSetting& setting) : kind_(kind), setting_(setting) {}
    ExtremeCounter(const ExtremeCounter&) = delete;
    ExtremeCounter& operator=(const ExtremeCounter&) = delete;

    void attach();
    void reset();
    void onFix(const app::GpsFix& fix);
    // The altitudes show nothing while they hold their reset value.
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& preferences) const;
    double value() const { return value_; }
    // "-1000", "100000" or "0".
    static const char16_t* resetText(Kind kind);

private:
    void store(double value);

    Kind kind_;
    os::StringSetting& setting_;
    double value_ = 0;
};

// The average speed over the last five minutes of accepted fixes: the fixes
// are smoothed by a gain that trusts a fix less the larger its position error
// is against the distance it could have moved, so that standing still with a
// wandering position adds little distance.
class FiveMinuteWindow {
public:
    static constexpr std::int64_t kWindowMs = 300000;

    struct Sample {
        os::DateTime time;
        float x = 0;         // metres east of the reference point, smoothed
        float y = 0;         // metres north of it
        float distance = 0;  // metres from the previous sample
    };

    FiveMinuteWindow() = default;
    FiveMinuteWindow(const FiveMinuteWindow&) = delete;
    FiveMinuteWindow& operator=(const FiveMinuteWindow&) = delete;

    // Time, position and speed valid, a 2D fix or better, and HDOP (when
    // given) below 10.
    static bool accepts(const app::GpsFix& fix);
    // The horizontal error, else HDOP × 6, else 50 metres.
    static float positionError(const app::GpsFix& fix);
    // How far the smoothed position follows a new fix, in [0.1, 1].
    static float gain(float errorMetres, std::int64_t dtMs, float speedKmh);

    void onFix(const app::GpsFix& fix);
    // Empties the window, its nodes kept for reuse.
    void reset();
    // No value with fewer than two samples or a zero time span.
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& preferences) const;

    std::uint32_t sampleCount() const { return samples_.count(); }
    float distanceSum() const { return distanceSum_; }
    float timeSpan() const { return timeSpan_; }

private:
    os::List<Sample> samples_;
    float distanceSum_ = 0;
    float timeSpan_ = 0;
    std::int32_t referenceX_ = 0;
    std::int32_t referenceY_ = 0;
};

}  // namespace screens
