// Hand-built route points and iterators for the route model's tests.
#pragma once

#include <cstdint>
#include <new>

#include "base/collections/Vector.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace guidance::testing {

// A point as route building emits it: flag RoutePoint::kBuilt plus extra,
// the turn angle and the metres to the next point.
inline RoutePoint builtPoint(std::int32_t angle, std::int32_t value32, std::uint32_t extraFlags = 0,
                             const os::String& name = os::String()) {
    RoutePoint point;
    point.set(os::Point3{}, 1, RoutePoint::kBuilt | extraFlags, name, 0, 0, 0, angle, value32, 0, 0);
    return point;
}

// A point at x (map units along the equator) with a distance to the route
// end; its maneuver is given separately.
inline RoutePoint pointAt(std::int32_t x, std::int32_t distance = 0) {
    RoutePoint point;
    point.position = os::Point3{x, 0, 0};
    point.distance = distance;
    return point;
}

// An iterator over the points of a vector from index on.
inline RouteIteratorHolder iterate(os::Vector<RoutePoint>& points, std::uint32_t index = 0) {
    return RouteIteratorHolder(new RoutePointVectorIterator(points, index));
}

// A vector iterator that counts its live instances, to see clones and
// releases happen.
class CountedIterator : public RoutePointVectorIterator {
public:
    explicit CountedIterator(os::Vector<RoutePoint>& points, std::uint32_t index = 0)
        : RoutePointVectorIterator(points, index), points_(points) {
        ++live();
    }
    ~CountedIterator() override { --live(); }
    RouteIterator* clone() const override { return new (std::nothrow) CountedIterator(points_, index()); }

    static std::int32_t& live() {
        static std::int32_t count = 0;
        return count;
    }

private:
    os::Vector<RoutePoint>& points_;
};

}  // namespace guidance::testing
