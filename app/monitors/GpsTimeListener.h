// Keeps the time of the last receiver fix for the map view (its day and
// night colours follow it) while a map is open.
#pragma once

#include <cstdint>

#include "app/core/Services.h"
#include "app/fixdispatch/FixListener.h"

namespace app {

class ModuleTable;

// Where the time of the last valid fix is kept: the application's GPS time
// holder.
class LastFixTime {
public:
    virtual ~LastFixTime() = default;
    // Seconds since 1970.
    virtual void setLastFixTime(std::uint32_t seconds) = 0;
};

class GpsTimeListener final : public FixListener, public Service {
public:
    // Both must outlive the listener.
    GpsTimeListener(const ModuleTable& modules, LastFixTime& store) : modules_(modules), store_(store) {}

    // A fix with a receiver time (not the device's clock, not a replay)
    // while a map is open sets the time.
    void onFix(const GpsFix& fix) override;

private:
    const ModuleTable& modules_;
    LastFixTime& store_;
};

}  // namespace app
