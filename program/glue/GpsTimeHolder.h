// The time of the last valid GPS fix and the map orientation the map view
// is drawn in, held together for the map window.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/core/Services.h"
#include "app/monitors/GpsTimeListener.h"
#include "base/settingsfile/Setting.h"

namespace program {

class GpsTimeHolder final : public app::Service, public app::LastFixTime, private os::SettingListener {
public:
    // Reads MapOrientation and follows its changes while it lives.
    GpsTimeHolder();
    ~GpsTimeHolder() override;
    GpsTimeHolder(const GpsTimeHolder&) = delete;
    GpsTimeHolder& operator=(const GpsTimeHolder&) = delete;

    // Seconds since 1970; written by the fix listener, which the fix
    // dispatcher calls on the application thread, and read by the map
    // window.  Atomic all the same: the value is cheap to guard and a
    // reader elsewhere costs nothing then.
    void setLastFixTime(std::uint32_t seconds) override {
        lastFixTime_.store(seconds, std::memory_order_relaxed);
    }
    std::uint32_t lastFixTime() const { return lastFixTime_.load(std::memory_order_relaxed); }

    std::int32_t mapOrientation() const { return mapOrientation_; }
    // Reads MapOrientation again.
    void refresh();

private:
    void settingsChanged(const os::List<os::Setting*>& changed) override;

    std::atomic<std::uint32_t> lastFixTime_{0};
    std::int32_t mapOrientation_ = 0;
};

}  // namespace program
