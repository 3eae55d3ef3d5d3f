/*
 * Registers the trip computer's gauges by key and supplies the value text of two of its speed
 * fields. addTripComputerGauges builds no field itself: it hands GaugeFactories a lambda for each
 * key, and a field comes into being when its lambda runs. One TripSets is made per call and shared
 * through captured shared_ptrs, so the odometer, time and average fields of a set work on the same
 * counters. The average fields hold no counter of their own and read what the other fields of
 * their set have gathered. Fields whose values are stored are bound to a member of the caller's
 * Settings.
 */
#include "screens/gauges/TripFields.h"

#include <utility>

#include "app/core/Services.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"
#include "settings/Settings.h"

namespace screens {

// Nothing is accumulated here: the text is worked out from the shared set at each call, so it
// follows a reset made through another field of that set.
void AverageSpeedField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    averageSpeedText(set_, over_, value, unit, units);
}

void FiveSecondSpeedField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    // The 5 is a number of speeds, not of seconds. It amounts to five seconds when fixes come once
    // a second; at two fixes a second it would cover about half of that.
    os::Units::speedParts(value, unit, processor_.averageSpeed(5), units);
}

namespace {

// The set 1 and set 2 rows use the same text, so an edit here changes the description of two
// gauges.
constexpr const char16_t* kMovingAverageText = u"Average speed - only moving time is taken into account.";
constexpr const char16_t* kOverallAverageText =
    u"Average speed overall - time stopped is taken into account.";
constexpr const char16_t* kTripOdometerText =
    u"A running tally of distance travelled since the trip computer was last reset.";
constexpr const char16_t* kMeasuredText = u"Trip time measurement since the trip computer was last reset.";
// TripFields_test.cpp compares this text word for word, through triptime_moving2.
constexpr const char16_t* kMovingText = u"Time spent moving since the trip computer was last reset.";
constexpr const char16_t* kStoppedText = u"Time spent stopped since the trip computer was last reset.";

}  // namespace

// Each call makes its own pair of sets. Two calls with the same settings therefore give fields
// that write to the same stored values but count in separate sets.
void addTripComputerGauges(GaugeFactories& factories, settings::Settings& settings,
                           app::FixProcessorAccess& processor) {
    // On the heap and shared because the fields outlive this function, and may outlive the
    // factories too. Each lambda that uses a set copies this pointer and passes it on to its
    // field.
    const auto sets = std::make_shared<TripSets>();
    using Mode = TripTimeCounter::Mode;
    struct Average {
        const char16_t* key;
        const char16_t* caption;
        const char16_t* description;
        // Points into *sets and owns nothing, so it may be used only where a copy of sets is held
        // as well.
        TripCounterSet* set;
        // Picks the time the distance is set against. For 10 km with 30 minutes moving and 30
        // minutes stopped, MovingTime stands for 20 km/h and MeasuredTime for 10 km/h.
        AverageOver over;
    } const averages[] = {
        {u"avespeed_moving", u"Moving Av Spd", kMovingAverageText, &sets->set1, AverageOver::MovingTime},
        {u"avespeed_moving2", u"Moving Av Spd 2", kMovingAverageText, &sets->set2, AverageOver::MovingTime},
        {u"avespeed_overall", u"Overall Av Spd", kOverallAverageText, &sets->set1, AverageOver::MeasuredTime},
        {u"avespeed_overall2", u"Overall Av Spd 2", kOverallAverageText, &sets->set2,
         AverageOver::MeasuredTime},
    };
    for (const Average& a : averages) {
        // set and over are copied out of the row because the table is a local array, gone by the
        // time the factory runs. Capturing a by reference would leave the lambda with a dangling
        // row.
        factories.add(a.key, a.caption, a.description, [sets, set = a.set, over = a.over] {
            return std::make_unique<AverageSpeedField>(sets, *set, over);
        });
    }
    factories.add(u"avespeed_5sec", u"5 s Ave.Speed", u"Average speed in last 5 s.",
                  [&processor] { return std::make_unique<FiveSecondSpeedField>(processor); });
    factories.add(u"avespeed_5min", u"5 m Ave.Speed", u"Average speed in last 5 min.",
                  [] { return std::make_unique<FiveMinuteSpeedField>(); });

    // Takes no set, so resetting a trip leaves this distance alone.
    factories.add(u"odometer", u"Odometer",
                  u"A running tally of overall distance travelled (this value is not resettable).",
                  [&settings] { return std::make_unique<OdometerField>(settings.Odometer); });
    // The set and the setting have to belong to the same trip: set1 goes with TripOdometer, set2
    // with TripOdometer2. Crossing them would keep one trip's distance under the other's setting.
    factories.add(u"tripodometer", u"Trip Odometer", kTripOdometerText, [sets, &settings] {
        return std::make_unique<TripOdometerField>(sets, sets->set1, settings.TripOdometer);
    });
    factories.add(u"tripodometer2", u"Trip Odometer 2", kTripOdometerText, [sets, &settings] {
        return std::make_unique<TripOdometerField>(sets, sets->set2, settings.TripOdometer2);
    });

    // Three rows share each set, one per mode, and every row has a setting of its own. Two rows
    // with the same setting would overwrite each other's stored time.
    struct Time {
        const char16_t* key;
        const char16_t* caption;
        const char16_t* description;
        TripCounterSet* set;
        Mode mode;
        os::StringSetting* setting;
    } const times[] = {
        {u"triptime_measured", u"Measurement time", kMeasuredText, &sets->set1, Mode::Measured,
         &settings.TripTimeMeasured},
        {u"triptime_measured2", u"Total Time 2", kMeasuredText, &sets->set2, Mode::Measured,
         &settings.TripTimeMeasured2},
        {u"triptime_moving", u"Moving Time", kMovingText, &sets->set1, Mode::Moving,
         &settings.TripTimeMoving},
        {u"triptime_moving2", u"Moving Time 2", kMovingText, &sets->set2, Mode::Moving,
         &settings.TripTimeMoving2},
        {u"triptime_stopped", u"Stopping Time", kStoppedText, &sets->set1, Mode::Stopped,
         &settings.TripTimeStopped},
        {u"triptime_stopped2", u"Stopping Time 2", kStoppedText, &sets->set2, Mode::Stopped,
         &settings.TripTimeStopped2},
    };
    for (const Time& t : times) {
        // Copies the row's members for the same reason as the averages above; setting still points
        // into the caller's Settings.
        factories.add(t.key, t.caption, t.description,
                      [sets, set = t.set, mode = t.mode, setting = t.setting] {
                          return std::make_unique<TripTimeField>(sets, *set, mode, *setting);
                      });
    }

    // The extremes take no set: each has its own counter and setting, so it is reset by itself and
    // not along with a trip.
    factories.add(u"maxelev", u"Max Altitude", u"The highest elevation reached since reset.",
                  [&settings] { return std::make_unique<MaxAltitudeField>(settings.MaxElevation); });
    factories.add(u"minelev", u"Min Altitude", u"The lowest elevation reached since reset.",
                  [&settings] { return std::make_unique<MinAltitudeField>(settings.MinElevation); });
    factories.add(u"maxspeed", u"Max Speed", u"Maximum speed since reset.",
                  [&settings] { return std::make_unique<MaxSpeedField>(settings.MaxSpeed); });
    factories.add(u"maxvaccent", u"Max Ascent", u"Maximum ascent rate since reset.",
                  [&settings] { return std::make_unique<MaxAscentField>(settings.MaxVAccent); });
    factories.add(u"maxvdecent", u"Max Descent", u"Maximum descent rate since reset.",
                  [&settings] { return std::make_unique<MaxDescentField>(settings.MaxVDecent); });
}

}  // namespace screens
