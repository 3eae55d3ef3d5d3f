#include "base/settingsfile/Settings.h"

#include "base/settingsfile/SettingsRegistry.h"

Settings& Settings::instance() {
    static Settings settings(os::SettingsRegistry::global());
    return settings;
}

// Metric by default (distance 0 goes with elevation 1, metres); positions in
// the unit formatting's default form 2.
Settings::Settings(os::SettingsRegistry& registry)
    : OptionElevationUnit(registry, u"OptionElevationUnit", 1),
      OptionDistanceUnit(registry, u"OptionDistanceUnit", 0),
      OptionAzimuthFormat(registry, u"OptionAzimuthFormat", 0),
      OptionAreaUnit(registry, u"OptionAreaUnit", 0),
      OptionPositionFormat(registry, u"OptionPositionFormat", 2),
      LogCOMPorts(registry, u"LogCOMPorts", false) {}
