/*
 * Looks up a waypoint by its display name for a route and, when none fits, can tell the user which
 * one to create.
 */
#include "app/waypoints/NamedWaypoints.h"

#include "base/text/Translate.h"

namespace app {

os::String missingWaypointText(const os::String& function, const os::String& name) {
    return os::String::format(
        os::tr(u"To use a function '%ls', create a waypoint with a name '%ls'.").c_str(), function, name);
}

std::optional<NamedRouteTarget> findNamedWaypoint(const WaypointList* waypoints, const os::String& name,
                                                  const os::String& function, InfoBox& infoBox) {
    if (waypoints != nullptr) {
        const std::int32_t count = waypoints->waypointCount();
        for (std::int32_t i = 0; i < count; ++i) {
            // Removed entries still take up an index within the count, so they are skipped one by
            // one.
            if (waypoints->isRemoved(i)) continue;
            os::String displayName = waypoints->displayName(i);
            if (displayName == name) return NamedRouteTarget{waypoints->position(i), std::move(displayName)};
        }
    }
    // An empty function text makes the lookup silent: the caller just gets nullopt.
    if (function.length() != 0) infoBox.showInfoBox(missingWaypointText(function, name));
    return std::nullopt;
}

}  // namespace app
