// A route given as its points: a loaded, imported or planned route before it
// is calculated.  Point 0 is the start, the last point the destination.
#pragma once

#include <cstdint>
#include <utility>

#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace app {

struct RouteDescription {
    os::Vector<RoutePlanPoint> points;
    os::String name;
    os::String firstDescription;
    os::String secondDescription;
    // The route runs through the points one by one as given, instead of
    // being calculated anew between them.
    bool followPoints = false;
    // 1 when the points were thinned from a recorded track, else 0.
    std::int32_t fromTrack = 0;

    // The points in the opposite order, swapped from both ends.
    void reverse() {
        const std::uint32_t n = points.size();
        for (std::uint32_t i = 0; i < n / 2; ++i) std::swap(points[i], points[n - 1 - i]);
    }
    // Deletes a description held by a pointer; nothing for null.
    static void destroyOwned(RouteDescription* description) { delete description; }
};

}  // namespace app
