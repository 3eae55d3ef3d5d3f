// The waypoint, trip and route file screens.  The plain one, before the
// program installs its own, opens none and imports or exports nothing.
#pragma once

#include <memory>

#include "app/route/RouteDescription.h"
#include "screens/mapscreen/services/Installed.h"

namespace screens {

class TrackScreens : public Installed<TrackScreens> {
public:
    virtual ~TrackScreens() = default;
    // Whether the user completed the list (chose a waypoint).
    virtual bool openWaypoints() { return false; }
    virtual void openMyTrips() {}
    // Whether the route was written.
    virtual bool exportRoute() { return false; }
    // The route read from a file for the route manager to take; null when
    // nothing was imported.
    virtual std::unique_ptr<app::RouteDescription> importRoute() { return nullptr; }
};

}  // namespace screens
