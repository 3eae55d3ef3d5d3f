// What the waypoint store tells about the user's waypoints, and the
// process-wide list of those who listen.  The store reports every waypoint it
// loads as added, so a listener hears each stored waypoint at every start.
#pragma once

#include "base/text/String.h"

namespace app {

// A waypoint as listeners see it.
class NamedWaypoint {
public:
    virtual ~NamedWaypoint() = default;
    // The translated "Home" for the home waypoint, the work name for the
    // work waypoint, the stored name otherwise.
    virtual os::String displayName() const = 0;
};

class WaypointListener {
public:
    virtual ~WaypointListener() = default;
    // The waypoints were reloaded or saved.
    virtual void waypointsReloaded() = 0;
    virtual void waypointAdded(const NamedWaypoint& waypoint) = 0;
    virtual void waypointRemoved(const NamedWaypoint& waypoint) = 0;
};

// The store's listeners.  Listeners are not owned; a listener already in
// the list is not added twice.  The store calls the notify operations; a
// listener may leave (or another join) while it is told.
class WaypointListeners {
public:
    static void add(WaypointListener* listener);
    static void remove(WaypointListener* listener);
    static bool contains(const WaypointListener* listener);

    static void notifyReloaded();
    static void notifyAdded(const NamedWaypoint& waypoint);
    static void notifyRemoved(const NamedWaypoint& waypoint);
};

}  // namespace app
