/*
 * Serves unit preferences through one atomic pointer: while it is null, units() falls back to a
 * built-in object constructed on first need, and setUnits swaps the pointer without deleting the
 * old object.
 */
#include "base/system/ApplicationSeam.h"

#include <atomic>

#include "base/text/Units.h"

namespace os {

namespace {

std::atomic<UnitPreferences*> gInstalled{nullptr};

UnitPreferences& builtIn() {
    static SettingsUnitPreferences preferences;
    return preferences;
}

}  // namespace

UnitPreferences& ApplicationSeam::units() {
    UnitPreferences* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : builtIn();
}

UnitPreferences* ApplicationSeam::setUnits(UnitPreferences* preferences) {
    return gInstalled.exchange(preferences, std::memory_order_acq_rel);
}

}  // namespace os
