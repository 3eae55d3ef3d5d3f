/*
 * Keeps integer copies of the two unit settings in step with the settings registry. The
 * constructor fills the copies and registers for both settings; a change report then passes
 * through settingsChanged, which refills them through refresh and notifies the map window.
 */
#include "program/glue/UnitPreferences.h"

#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"
#include "base/collections/List.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "settings/Settings.h"

namespace program {

UnitPreferences::UnitPreferences(app::Application& application) : application_(application) {
    settings::Settings& s = settings::Settings::instance();
    refresh();
    s.registry().addListener(this, s.OptionElevationUnit);
    s.registry().addListener(this, s.OptionDistanceUnit);
}

// Drops the registrations made in the constructor, so the registry keeps no pointer to a destroyed
// listener.
UnitPreferences::~UnitPreferences() { settings::Settings::instance().removeListenerFromAll(this); }

void UnitPreferences::refresh() {
    settings::Settings& s = settings::Settings::instance();
    elevationUnit_ = static_cast<std::int32_t>(s.OptionElevationUnit.get());
    distanceUnit_ = static_cast<std::int32_t>(s.OptionDistanceUnit.get());
}

void UnitPreferences::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = settings::Settings::instance();
    bool elevation = false;
    bool distance = false;
    // Settings are told apart by address. One report may name both, which gives a single
    // unitsChanged(true, true).
    for (const os::Setting* setting : changed) {
        if (setting == &s.OptionElevationUnit) elevation = true;
        if (setting == &s.OptionDistanceUnit) distance = true;
    }
    if (!elevation && !distance) return;
    // Refreshed before the window is told, so a window that reads the copies while handling
    // unitsChanged finds the new units.
    refresh();
    if (app::MapWindowSeam* window = application_.mapWindow()) window->unitsChanged(elevation, distance);
}

}  // namespace program
