// "Go home" and "Go to work": a route to the user's waypoint of a given
// name.  The waypoints belong to the waypoint store (tracks/), which
// implements WaypointList; the information box that tells the user how to
// make such a waypoint goes through InfoBox.
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {

// The user's waypoints in the store's list order.
class WaypointList {
public:
    virtual ~WaypointList() = default;
    virtual std::int32_t waypointCount() const = 0;
    virtual bool isRemoved(std::int32_t index) const = 0;
    virtual os::Point position(std::int32_t index) const = 0;
    // The translated "Home" or work name for the two special waypoints,
    // else the stored name.
    virtual os::String displayName(std::int32_t index) const = 0;
};

// A modal information box with OK.
class InfoBox {
public:
    virtual ~InfoBox() = default;
    virtual void showInfoBox(const os::String& text) = 0;
};

struct NamedRouteTarget {
    os::Point position;
    os::String name;
};

// The first waypoint in list order that is not removed and whose display
// name equals name exactly (letter case counts).  Without one, and with a
// function text, the box tells the user to create such a waypoint; without
// a waypoint store every name is missing.
std::optional<NamedRouteTarget> findNamedWaypoint(const WaypointList* waypoints, const os::String& name,
                                                  const os::String& function, InfoBox& infoBox);

// The text of that box, translated, with the function text and the name.
os::String missingWaypointText(const os::String& function, const os::String& name);

}  // namespace app
