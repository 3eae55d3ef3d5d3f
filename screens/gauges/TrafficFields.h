// The six "inet" fields: the bytes the program's connections received and
// sent in this session and over all sessions.
#pragma once

#include <cstdint>

#include "screens/gauges/GaugeField.h"

namespace app {
class Application;
class TrafficCounters;
}  // namespace app

namespace screens {

class GaugeFactories;

// Shows one traffic counter, or the sum of two (a session's or all time's
// both directions).  Without counters it shows "-" and resets nothing.
class TrafficField final : public GaugeField {
public:
    // second -1: the first counter alone.  The counters outlive the field.
    TrafficField(app::TrafficCounters* counters, int first, int second = -1);

    // The shown byte count (the 64-bit sum for two counters).
    std::uint64_t counterValue() const;
    void resetCounters();

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;
    void reset() override;

private:
    app::TrafficCounters* counters_;
    int first_;
    int second_;
};

// The six fields, each taking the application's counters when it is made.
void addTrafficFields(GaugeFactories& factories, app::Application& application);

}  // namespace screens
