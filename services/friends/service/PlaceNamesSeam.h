// The names the map gives to a point, which the friends service needs for
// the place texts of devices but cannot look up itself: the map screen
// answers them from the open maps and from its own window.
//
// Application thread only.
#pragma once

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace services {

class PlaceNamesSeam {
public:
    virtual ~PlaceNamesSeam() = default;
    // The name of the nearest named place within radiusMetres of the point;
    // empty when there is none.
    virtual os::String placeNameNear(const os::Point& point, float radiusMetres) = 0;
    // The name of the map object at the point; empty when nothing is found
    // or the map window does not exist.
    virtual os::String objectNameAt(const os::Point& point) = 0;
};

}  // namespace services
