/*
 * Answers from the navigator's current state at each call and keeps nothing in between; a missing
 * battery monitor or module set counts as no.
 */
#include "program/glue/MapButtonOffers.h"

#include "app/modules/ModuleSet.h"
#include "app/monitors/BatteryMonitor.h"
#include "program/root/Navigator.h"

namespace program {

bool MapButtonOffers::batteryLevelKnown() const {
    const app::BatteryMonitor* battery = navigator_.battery();
    // Level 0 still counts as known; a negative level does not.
    return battery != nullptr && battery->level() >= 0;
}

bool MapButtonOffers::hasFeedSource() const {
    const auto* traffic = navigator_.modules().find<app::ModuleSet>();
    return traffic != nullptr && traffic->hasFeedSource();
}

}  // namespace program
