// The waypoint, trip and route file screens.  Until the tracks module is
// built none opens and nothing is imported or exported.
#pragma once

#include <array>

#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "screens/mapscreen/services/Installed.h"

namespace screens {

// A route plan as the route import reads it, for the route manager to take:
// its points in order, then the three texts of the file.
struct RoutePlan {
    os::Vector<app::RoutePlanPoint> points;
    std::array<os::String, 3> texts;
};

class TrackScreens : public Installed<TrackScreens> {
public:
    virtual ~TrackScreens() = default;
    // Whether the user completed the list (chose a waypoint).
    virtual bool openWaypoints() { return false; }
    virtual void openMyTrips() {}
    // Whether the route was written.
    virtual bool exportRoute() { return false; }
    // Whether a plan was read into plan.
    virtual bool importRoute(RoutePlan& /*plan*/) { return false; }
};

}  // namespace screens
