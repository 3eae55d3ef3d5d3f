// The application's listener of the device's power monitor.  When the device
// goes to sleep the GPS is held (if the application asked for that) and the
// backlight is no longer kept on; on waking the backlight is kept on again as
// the KeepBackLightOn setting says; when the device powers off the program
// is told to end.
#pragma once

#include <cstdint>

namespace app {

class PowerListener {
public:
    // Application messages the listener posts.
    static constexpr std::int32_t kHoldGpsMessage = 36;  // the GPS controller's hold of kind 4
    static constexpr std::int32_t kPowerOffMessage = 67;

    // What the listener reaches of the application and the device.
    class Host {
    public:
        virtual ~Host() = default;
        // The GPS controller's connection is on.
        virtual bool isGpsOn() = 0;
        // Any thread: the power monitor may call from its own.
        virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;
        // The power monitor's switch that keeps the backlight lit.
        virtual void keepBacklightOn(bool on) = 0;
    };

    // The host must outlive the listener.
    explicit PowerListener(Host& host) : host_(host) {}
    PowerListener(const PowerListener&) = delete;
    PowerListener& operator=(const PowerListener&) = delete;

    // The monitor's three entries: the device goes to sleep, wakes, powers off.
    void onSuspend();
    void onResume();
    void onPowerOff();

    // Whether a sleep should hold the GPS; the application clears it each
    // time it applies its power settings.
    bool holdGps() const { return holdGps_; }
    void setHoldGps(bool hold) { holdGps_ = hold; }
    // A sleep has held the GPS.
    bool gpsHeld() const { return gpsHeld_; }

private:
    Host& host_;
    bool gpsHeld_ = false;
    bool holdGps_ = false;
};

}  // namespace app
