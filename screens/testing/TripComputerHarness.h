// The trip computer's counters gathered as the registry gathers their fields.
#pragma once

#include <cstdint>

#include "screens/gauges/TripComputer.h"

namespace app {
struct GpsFix;
}  // namespace app

namespace os {
class String;
class UnitPreferences;
}  // namespace os

namespace settings {
class Settings;
}  // namespace settings

namespace screens::testing {

// Every counter of the trip computer over the program's settings in one
// object, reached by the keys of their dashboard fields, for tests that
// drive the counters without the gauge registry.
class TripComputer {
public:
    explicit TripComputer(settings::Settings& settings);
    TripComputer(const TripComputer&) = delete;
    TripComputer& operator=(const TripComputer&) = delete;

    // Loads every counter from the settings: the extremes, the odometers,
    // then the trip times.
    void attach();
    // A simulated fix (a demo) reaches only the five-minute window.
    void onFix(const app::GpsFix& fix);
    void onFixLost();
    // False for a key that is not a resettable counter of this computer;
    // "odometer" is never reset.
    bool reset(const os::String& key);
    // Both texts empty when the counter has no value; false for a key that
    // is not one of these counters.
    bool valueText(const os::String& key, os::String& value, os::String& unit,
                   const os::UnitPreferences& preferences) const;

    const TripCounterSet& tripSet(int number) const { return number == 2 ? set2_ : set1_; }
    const FiveMinuteWindow& fiveMinuteWindow() const { return fiveMinutes_; }

private:
    TripCounterSet set1_;
    TripCounterSet set2_;
    DistanceCounter odometer_;
    TripOdometer tripOdometer_;
    TripOdometer tripOdometer2_;
    TripTimeCounter measured_;
    TripTimeCounter measured2_;
    TripTimeCounter moving_;
    TripTimeCounter moving2_;
    TripTimeCounter stopped_;
    TripTimeCounter stopped2_;
    ExtremeCounter maxAltitude_;
    ExtremeCounter minAltitude_;
    ExtremeCounter maxSpeed_;
    ExtremeCounter maxAscent_;
    ExtremeCounter maxDescent_;
    FiveMinuteWindow fiveMinutes_;
};

}  // namespace screens::testing
