// The global settings object: the few settings that base-library code reads
// itself.  The settings subsystem adds the rest of the program's settings.
#pragma once

#include "base/settingsfile/Setting.h"

namespace os {
class SettingsRegistry;
}

class Settings {
public:
    // Built on first use over os::SettingsRegistry::global().
    static Settings& instance();

    explicit Settings(os::SettingsRegistry& registry);

    // Unit choices read by unit formatting (declared in this order).
    os::IntSetting OptionElevationUnit;
    os::IntSetting OptionDistanceUnit;
    os::IntSetting OptionAzimuthFormat;
    os::IntSetting OptionAreaUnit;
    os::IntSetting OptionPositionFormat;
    // Raw receiver data goes to the GPS text log while this is on.
    os::BoolSetting LogCOMPorts;
};
