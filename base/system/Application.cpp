/*
 * Hands out the installed unit preferences, or a built-in set made on first use when none is
 * installed.
 */
#include "base/system/Application.h"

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

UnitPreferences& Application::units() {
    UnitPreferences* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : builtIn();
}

// Returns the previous pointer so a caller can restore it; null brings back the built-in set.
UnitPreferences* Application::setUnits(UnitPreferences* preferences) {
    return gInstalled.exchange(preferences, std::memory_order_acq_rel);
}

}  // namespace os
