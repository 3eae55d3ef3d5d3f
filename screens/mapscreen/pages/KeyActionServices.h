// What the key actions of the pages reach beyond the map screen: the search
// and settings screens, the waypoint store and the sound module's volume.
// Those come with their own modules; until one is installed the plain
// object stands in: it opens nothing, creates no waypoint and leaves the
// volume alone, but it does switch what lives in the settings (the mute and
// the two jam settings).
//
// Application thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "screens/mapscreen/services/Installed.h"

namespace screens {

class KeyActionServices : public Installed<KeyActionServices> {
public:
    // The special waypoints that a key routes to.
    enum class Special : std::uint8_t { Home, Work };

    virtual ~KeyActionServices() = default;

    // --- Screens --------------------------------------------------------------------------
    virtual void openButtonsSettings() {}
    virtual void openAddressSearch() {}
    virtual void openWaypointList() {}
    virtual void openSearchHistory() {}
    // The search-area menu of the nearest search.
    virtual void openSearchArea() {}
    virtual void openRoutePlanning() {}
    // The atlases screen; whether it reported completion.
    virtual bool openAtlases() { return false; }

    // --- Waypoints -----------------------------------------------------------------------------
    // A waypoint at the map point with the time and, when known, the
    // altitude in metres; whether one was created.
    virtual bool createWaypoint(const os::Point& /*point*/, const os::DateTime& /*time*/,
                                std::optional<float> /*altitude*/, std::int32_t /*flags*/) {
        return false;
    }
    // Routes to the Home or Work waypoint.
    virtual void routeToSpecial(Special) {}

    // --- Sound and traffic -------------------------------------------------------------------
    virtual void toggleMute();
    virtual void volumeUp() {}
    virtual void volumeDown() {}
    // Switches the display and the use of traffic jams together.
    virtual void toggleJamsUsage();
};

}  // namespace screens
