// The 43 user-visible warning types (0 to 42) with their names, settings
// and list icons; 43 to 45 are the far ends of zones and 46 a type code the
// reader does not know.  The vehicle rules switch whole groups of types when
// the routing vehicle changes.  Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"

namespace os {
class BoolSetting;
class EventConnections;
class EventDispatcher;
}  // namespace os

namespace warnings {

class SpeedcamRecords;
class WarningSource;

struct SpeedcamTypes {
    static constexpr std::int32_t kTypeCount = 43;
    static constexpr std::int32_t kAverageZoneEnd = 43;
    static constexpr std::int32_t kNoOvertakingZoneEnd = 44;
    static constexpr std::int32_t kNoOvertakingTrucksZoneEnd = 45;
    static constexpr std::int32_t kUnknownType = 46;

    // Types below 2 and 43: a speed limit goes with them.
    static bool isSpeedType(std::int32_t type) { return type < 2 || type == kAverageZoneEnd; }
    // Types up to 17 and 43: drawn on a camera base, beeped for.
    static bool isCameraType(std::int32_t type) { return type <= 17 || type == kAverageZoneEnd; }

    // Translated ("Warning type description"); empty outside 0 to 42.
    static os::String displayName(std::int32_t type);
    // Null outside 0 to 42.
    static os::BoolSetting* setting(std::int32_t type);
    // The numbered "pm_warn_%d.png" picture of the type.
    static graphics::ImageSpec listIcon(std::int32_t type);

    // The enable flags from the 43 settings.
    static void loadEnabledFlags();
    // module is the speed-camera module (the engine's kind-0 source), on
    // whose dispatcher the changes go out.
    // Once the maps are open: the flags, then the file set's update check.
    static void onMapsOpened(SpeedcamRecords& files);
    // The vehicle's rules over the managed types, saved as settings; then
    // WarningsSourceChangedEvent (module.kind()) and WarningTypesChangedEvent.
    static void applyVehicleDefaults(WarningSource& module);
    // The flags, then WarningTypesChangedEvent.
    static void reloadEnabledFlags(WarningSource& module);
};

}  // namespace warnings
