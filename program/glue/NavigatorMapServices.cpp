#include "program/glue/NavigatorMapServices.h"

#include "app/monitors/BatteryMonitor.h"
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

NavigatorMapServices& NavigatorMapServices::instance() {
    static NavigatorMapServices services;
    return services;
}

}  // namespace program
