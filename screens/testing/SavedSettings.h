// Settings over a settings file in the test's device root instead of over no
// store, so that a test can count how often the file is saved: a page's
// change saves once, a change made elsewhere is not written again by the
// row that shows it.  The device root must be a temporary one.
#pragma once

#include <cstdint>
#include <string>

#include "app/testing/FreshSettings.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/TempDeviceRoot.h"
#include "settings/Settings.h"

namespace screens::testing {

inline void openSavedSettings() {
    app::testing::dropSettings();
    os::SettingsRegistry::instance().open(os::Path(u"\\SavedSettings"), 8);
    settings::Settings::instance();
}

// The saves of the settings file so far.
inline std::uint32_t settingsSaves() {
    os::SettingsStorage* storage = os::SettingsRegistry::instance().storage();
    return storage ? storage->saveCount() : 0;
}

// The settings file as it lies on the disk: what a refused change must leave
// as it was (a batch that changed nothing may still save the same text).
inline std::string settingsFileBytes(const os::testing::TempDeviceRoot& root) {
    auto* file = dynamic_cast<os::SettingsFile*>(os::SettingsRegistry::instance().storage());
    if (!file) return "<no settings file>";
    std::string relative;
    const os::String& path = file->mainPath().text();
    for (std::uint32_t i = 0; i < path.length(); ++i)
        relative += path.c_str()[i] == u'\\' ? '/' : static_cast<char>(path.c_str()[i]);
    return root.readFile(relative.substr(relative.find_first_not_of('/')));
}

// Writes as another page would: inside a batch of its own.
template <class Write>
void writeElsewhere(Write write) {
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    write();
    registry.endUpdate();
}

}  // namespace screens::testing
