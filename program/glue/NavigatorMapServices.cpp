#include "program/glue/NavigatorMapServices.h"

#include "app/monitors/BatteryMonitor.h"
#include "program/glue/SoundService.h"
#include "program/root/Navigator.h"

namespace program {

namespace {

const app::BatteryMonitor* battery() {
    Navigator* navigator = Navigator::instance();
    return navigator != nullptr ? navigator->battery() : nullptr;
}

}  // namespace

std::int32_t NavigatorMapServices::batteryLevel() const {
    const app::BatteryMonitor* monitor = battery();
    return monitor != nullptr ? monitor->level() : -1;
}

bool NavigatorMapServices::batteryCharging() const {
    const app::BatteryMonitor* monitor = battery();
    return monitor != nullptr && monitor->onExternalPower();
}

void NavigatorMapServices::playSpeedWarning(bool plainTone, std::int32_t limit) {
    Navigator* navigator = Navigator::instance();
    if (SoundService* sound = navigator != nullptr ? navigator->sound() : nullptr)
        sound->playSpeedWarning(plainTone, limit);
}

NavigatorMapServices& NavigatorMapServices::instance() {
    static NavigatorMapServices services;
    return services;
}

}  // namespace program
