// The trip computer's fields as the dashboard shows them, and the gauge
// registry behind them.  Until the gauges module is built the registry knows
// no field: the dashboard's cells stay empty.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "screens/mapscreen/services/Installed.h"

namespace screens {

// One field of the trip computer: average speed, odometer, sunrise...
class DashboardField {
public:
    // The reset kind of a single field of the dashboard.
    static constexpr std::int32_t kResetDashboardField = 2;

    virtual ~DashboardField() = default;
    // The key the Gauges setting stores.
    virtual os::String key() const = 0;
    virtual os::String title() const = 0;
    virtual os::String valueText() const = 0;
    // Whether the value can be reset (the trip counters can).
    virtual bool canReset() const { return false; }
    // Resets the value of the field at index of the kind.
    virtual void reset(std::int32_t /*kind*/, std::int32_t /*index*/) {}
};

class Gauges : public Installed<Gauges> {
public:
    virtual ~Gauges() = default;
    // The field of the key; null when the registry does not know it.
    virtual DashboardField* find(const os::String& /*key*/) { return nullptr; }
    // The field picker, opened on the current field (null for an empty
    // cell): the chosen field, or null when none was chosen.  closePage is
    // set when the picker asks the page to close.
    virtual DashboardField* pick(DashboardField* /*current*/, bool& /*closePage*/) { return nullptr; }
    // Resets every trip counter; whether something was reset.
    virtual bool resetTripCounters() { return false; }
};

}  // namespace screens
