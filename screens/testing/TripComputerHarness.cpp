/*
 * Drives a full set of trip counters by hand: fixes and fix losses are passed on to the counters
 * by group, while reset and valueText first turn a text key into a TripKey and then switch on it
 * to reach one counter. Two counter sets, set1_ and set2_, tie each trip odometer to the trip
 * times of the same number, and the average speeds are worked out from a set when asked for.
 */
#include "screens/testing/TripComputerHarness.h"

#include "app/fixdispatch/GpsFix.h"
#include "base/text/String.h"
#include "settings/Settings.h"

namespace screens::testing {

namespace {

using app::GpsFix;

// None stands for a key the table does not know. The values with a 2 belong to the second counter
// set, their namesakes without it to the first.
enum class TripKey {
    None,
    AverageMoving,
    AverageMoving2,
    AverageOverall,
    AverageOverall2,
    FiveMinutes,
    Odometer,
    TripOdometer,
    TripOdometer2,
    Measured,
    Measured2,
    Moving,
    Moving2,
    Stopped,
    Stopped2,
    MaxAltitude,
    MinAltitude,
    MaxSpeed,
    MaxAscent,
    MaxDescent,
};

struct TripKeyName {
    const char16_t* name;
    TripKey key;
};

// The spellings are the keys callers pass in, so they must stay as they are, "maxvaccent" and
// "maxvdecent" included. A new counter needs a row here and a case in both switches below.
constexpr TripKeyName kTripKeys[] = {
    {u"avespeed_moving", TripKey::AverageMoving},
    {u"avespeed_moving2", TripKey::AverageMoving2},
    {u"avespeed_overall", TripKey::AverageOverall},
    {u"avespeed_overall2", TripKey::AverageOverall2},
    {u"avespeed_5min", TripKey::FiveMinutes},
    {u"odometer", TripKey::Odometer},
    {u"tripodometer", TripKey::TripOdometer},
    {u"tripodometer2", TripKey::TripOdometer2},
    {u"triptime_measured", TripKey::Measured},
    {u"triptime_measured2", TripKey::Measured2},
    {u"triptime_moving", TripKey::Moving},
    {u"triptime_moving2", TripKey::Moving2},
    {u"triptime_stopped", TripKey::Stopped},
    {u"triptime_stopped2", TripKey::Stopped2},
    {u"maxelev", TripKey::MaxAltitude},
    {u"minelev", TripKey::MinAltitude},
    {u"maxspeed", TripKey::MaxSpeed},
    {u"maxvaccent", TripKey::MaxAscent},
    {u"maxvdecent", TripKey::MaxDescent},
};

// A linear search in which the first equal name wins; "avespeed_moving2" passes over the row of
// "avespeed_moving", since whole names are compared, and gives AverageMoving2.
TripKey tripKeyOf(const os::String& key) {
    for (const TripKeyName& entry : kTripKeys)
        if (key.equals(os::String(entry.name))) return entry.key;
    return TripKey::None;
}

}  // namespace

// Each counter is bound to its own setting, and those of a trip also to their set. The sets are
// declared ahead of the counters in the class and so are constructed before them; moving them down
// would hand the counters references to members not yet built.
TripComputer::TripComputer(settings::Settings& settings)
    : odometer_(settings.Odometer),
      tripOdometer_(settings.TripOdometer, set1_),
      tripOdometer2_(settings.TripOdometer2, set2_),
      measured_(TripTimeCounter::Mode::Measured, settings.TripTimeMeasured, set1_),
      measured2_(TripTimeCounter::Mode::Measured, settings.TripTimeMeasured2, set2_),
      moving_(TripTimeCounter::Mode::Moving, settings.TripTimeMoving, set1_),
      moving2_(TripTimeCounter::Mode::Moving, settings.TripTimeMoving2, set2_),
      stopped_(TripTimeCounter::Mode::Stopped, settings.TripTimeStopped, set1_),
      stopped2_(TripTimeCounter::Mode::Stopped, settings.TripTimeStopped2, set2_),
      maxAltitude_(ExtremeCounter::Kind::MaxAltitude, settings.MaxElevation),
      minAltitude_(ExtremeCounter::Kind::MinAltitude, settings.MinElevation),
      maxSpeed_(ExtremeCounter::Kind::MaxSpeed, settings.MaxSpeed),
      maxAscent_(ExtremeCounter::Kind::MaxAscent, settings.MaxVAccent),
      maxDescent_(ExtremeCounter::Kind::MaxDescent, settings.MaxVDecent) {}

void TripComputer::attach() {
    for (ExtremeCounter* extreme : {&maxAltitude_, &minAltitude_, &maxSpeed_, &maxAscent_, &maxDescent_})
        extreme->attach();
    odometer_.attach();
    tripOdometer_.attach();
    tripOdometer2_.attach();
    for (TripTimeCounter* time : {&measured_, &measured2_, &moving_, &moving2_, &stopped_, &stopped2_})
        time->attach();
}

void TripComputer::onFix(const GpsFix& fix) {
    // The window comes before the test for a simulated fix, because it is the one counter that a
    // demo drive may feed; the stored totals and extremes must not move with it.
    fiveMinutes_.onFix(fix);
    if (fix.has(GpsFix::FIX_SIMULATED)) return;
    for (ExtremeCounter* extreme : {&maxAltitude_, &minAltitude_, &maxSpeed_, &maxAscent_, &maxDescent_})
        extreme->onFix(fix);
    // The casts give the list a single element type: a braced list in a range-for is not deduced
    // from DistanceCounter and TripOdometer pointers mixed.
    for (DistanceCounter* distance : {&odometer_, static_cast<DistanceCounter*>(&tripOdometer_),
                                      static_cast<DistanceCounter*>(&tripOdometer2_)})
        distance->onFix(fix);
    for (TripTimeCounter* time : {&measured_, &measured2_, &moving_, &moving2_, &stopped_, &stopped2_})
        time->onFix(fix);
}

// The five-minute window starts again from nothing, whereas distances and times are only told of
// the gap. The extremes are not told at all, as this loop set leaves them out.
void TripComputer::onFixLost() {
    fiveMinutes_.reset();
    for (DistanceCounter* distance : {&odometer_, static_cast<DistanceCounter*>(&tripOdometer_),
                                      static_cast<DistanceCounter*>(&tripOdometer2_)})
        distance->onFixLost();
    for (TripTimeCounter* time : {&measured_, &measured2_, &moving_, &moving2_, &stopped_, &stopped2_})
        time->onFixLost();
}

// True means that a counter was reset, not that its value changed. Only the counter named by the
// key is called: "triptime_moving2" reaches moving2_ and no other member.
bool TripComputer::reset(const os::String& key) {
    switch (tripKeyOf(key)) {
    case TripKey::FiveMinutes:
        fiveMinutes_.reset();
        return true;
    case TripKey::TripOdometer:
        tripOdometer_.reset();
        return true;
    case TripKey::TripOdometer2:
        tripOdometer2_.reset();
        return true;
    case TripKey::Measured:
        measured_.reset();
        return true;
    case TripKey::Measured2:
        measured2_.reset();
        return true;
    case TripKey::Moving:
        moving_.reset();
        return true;
    case TripKey::Moving2:
        moving2_.reset();
        return true;
    case TripKey::Stopped:
        stopped_.reset();
        return true;
    case TripKey::Stopped2:
        stopped2_.reset();
        return true;
    case TripKey::MaxAltitude:
        maxAltitude_.reset();
        return true;
    case TripKey::MinAltitude:
        minAltitude_.reset();
        return true;
    case TripKey::MaxSpeed:
        maxSpeed_.reset();
        return true;
    case TripKey::MaxAscent:
        maxAscent_.reset();
        return true;
    case TripKey::MaxDescent:
        maxDescent_.reset();
        return true;
    // Unknown keys end here together with the odometer and the four averages, which have no
    // counter object of their own to reset.
    default:
        return false;
    }
}

bool TripComputer::valueText(const os::String& key, os::String& value, os::String& unit,
                             const os::UnitPreferences& preferences) const {
    // Cleared before the key is looked at, so an unknown key also leaves no text of an earlier
    // call behind.
    value = os::String();
    unit = os::String();
    // Every TripKey has its case and there is no default, which lets a compiler that checks enum
    // switches point out a key added later and forgotten here.
    switch (tripKeyOf(key)) {
    case TripKey::None:
        return false;
    case TripKey::AverageMoving:
        // The set picks the trip and AverageOver picks the time to divide by: moving time here,
        // measured time for the overall averages further down.
        averageSpeedText(set1_, AverageOver::MovingTime, value, unit, preferences);
        break;
    case TripKey::AverageMoving2:
        averageSpeedText(set2_, AverageOver::MovingTime, value, unit, preferences);
        break;
    case TripKey::AverageOverall:
        averageSpeedText(set1_, AverageOver::MeasuredTime, value, unit, preferences);
        break;
    case TripKey::AverageOverall2:
        averageSpeedText(set2_, AverageOver::MeasuredTime, value, unit, preferences);
        break;
    case TripKey::FiveMinutes:
        fiveMinutes_.valueText(value, unit, preferences);
        break;
    case TripKey::Odometer:
        odometer_.valueText(value, unit, preferences);
        break;
    case TripKey::TripOdometer:
        tripOdometer_.valueText(value, unit, preferences);
        break;
    case TripKey::TripOdometer2:
        tripOdometer2_.valueText(value, unit, preferences);
        break;
    case TripKey::Measured:
        // The trip times take no unit preferences, unlike the distances, speeds and altitudes.
        measured_.valueText(value, unit);
        break;
    case TripKey::Measured2:
        measured2_.valueText(value, unit);
        break;
    case TripKey::Moving:
        moving_.valueText(value, unit);
        break;
    case TripKey::Moving2:
        moving2_.valueText(value, unit);
        break;
    case TripKey::Stopped:
        stopped_.valueText(value, unit);
        break;
    case TripKey::Stopped2:
        stopped2_.valueText(value, unit);
        break;
    case TripKey::MaxAltitude:
        maxAltitude_.valueText(value, unit, preferences);
        break;
    case TripKey::MinAltitude:
        minAltitude_.valueText(value, unit, preferences);
        break;
    case TripKey::MaxSpeed:
        maxSpeed_.valueText(value, unit, preferences);
        break;
    case TripKey::MaxAscent:
        maxAscent_.valueText(value, unit, preferences);
        break;
    case TripKey::MaxDescent:
        maxDescent_.valueText(value, unit, preferences);
        break;
    }
    // Reached for every known key, even when its counter left both texts empty; callers tell "no
    // value" by the texts and not by the result.
    return true;
}

}  // namespace screens::testing
