// Tests that change settings start and end with a settings object built anew
// over no store, so that no value leaks from one test into the next.
#pragma once

#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "settings/Settings.h"

namespace app::testing {

// The settings object and its registry gone.
inline void dropSettings() {
    settings::Settings::destroyInstance();
    os::SettingsRegistry::destroyInstance();
}

// A registry over no store and the settings object on it.
inline void openSettingsWithoutStore() {
    os::SettingsRegistry::instance().open(os::Path(), 0);
    settings::Settings::instance();
}

inline void freshSettings() {
    dropSettings();
    openSettingsWithoutStore();
}

}  // namespace app::testing
