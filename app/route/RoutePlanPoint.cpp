#include "app/route/RouteRecords.h"

namespace app {

namespace {

// Resizes to the source's length and copies its items in order; a resize
// that cannot have the room leaves the list empty.
template <class T>
void copyPlanList(os::Vector<T>& to, const os::Vector<T>& from) {
    if (!to.resize(from.size())) {
        to.resize(0);
        return;
    }
    for (std::uint32_t i = 0; i < from.size(); ++i) to[i] = from[i];
}

}  // namespace

RoutePlanPoint::RoutePlanPoint(const RoutePlanPoint& other) : x(0), y(0), flags(0) { *this = other; }

RoutePlanPoint& RoutePlanPoint::operator=(const RoutePlanPoint& other) {
    if (this == &other) return *this;
    x = other.x;
    y = other.y;
    flags = other.flags;
    index = other.index;
    copyPlanList(candidates, other.candidates);
    name = other.name;
    copyPlanList(elementIds, other.elementIds);
    type = other.type;
    tag = other.tag;
    return *this;
}

}  // namespace app
