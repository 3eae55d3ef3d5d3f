#include "app/monitors/PowerListener.h"

#include "settings/Settings.h"

namespace app {

void PowerListener::onSuspend() {
    if (holdGps_ && host_.isGpsOn()) {
        host_.postMessage(kHoldGpsMessage, 0);
        gpsHeld_ = true;
    }
    // A sleeping device must not keep its screen lit, whatever the setting.
    host_.keepBacklightOn(false);
}

void PowerListener::onResume() {
    host_.keepBacklightOn(settings::Settings::instance().KeepBackLightOn.get());
}

void PowerListener::onPowerOff() { host_.postMessage(kPowerOffMessage, 0); }

}  // namespace app
