/*
 * Keeps a copy of the MapOrientation setting up to date from construction to destruction, so that
 * readers need not ask Settings.
 */
#include "program/glue/GpsTimeHolder.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "settings/Settings.h"

namespace program {

GpsTimeHolder::GpsTimeHolder() {
    refresh();
    settings::Settings& settings = settings::Settings::instance();
    settings.registry().addListener(this, settings.MapOrientation);
}

GpsTimeHolder::~GpsTimeHolder() {
    settings::Settings& settings = settings::Settings::instance();
    settings.removeListener(this, settings.MapOrientation);
}

void GpsTimeHolder::refresh() {
    mapOrientation_ = static_cast<std::int32_t>(settings::Settings::instance().MapOrientation.get());
}

// The list goes unread, as MapOrientation is the one setting listened to.
void GpsTimeHolder::settingsChanged(const os::List<os::Setting*>&) { refresh(); }

}  // namespace program
