// What the lists need of route management, which lies above the widget
// toolkit: the route manager's queries, its listener interface and the route
// point records.  Route management implements RouteManager; tests use a fake.
#pragma once

#include <cstdint>
#include <memory>

#include "base/memory/RefObject.h"
#include "base/text/String.h"

namespace graphics {
struct ImageSpec;
}

namespace ui {

// The object information a route point may carry, shared between copies.
class RoutePointInfo : public os::RefObject {
public:
    std::int32_t objectId = -1;
    os::String name;
    std::int32_t value = 0;
    std::uint8_t flag = 0;
    // The object's own icon; null for none.
    const graphics::ImageSpec* icon = nullptr;
};

struct RoutePoint {
    // Bits of the bit word.
    static constexpr std::uint32_t kPlanPointBit = 1u << 21;
    static constexpr std::uint32_t kHeadingFlagBit = 1u << 22;

    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t id = -1;
    std::uint32_t bits = 0;
    os::String name;
    // The distance value along the route.
    std::int32_t routeMark = 0;
    // Copies share it.
    os::RefPtr<RoutePointInfo> info;

    bool isPlanPoint() const { return (bits & kPlanPointBit) != 0; }
    // The 9-bit field at bits 11-19, minus 180.
    std::int32_t heading() const { return static_cast<std::int32_t>((bits >> 11) & 0x1FF) - 180; }
    std::uint8_t headingFlag() const { return (bits & kHeadingFlagBit) ? 1 : 0; }
};

// A target of the route plan.
struct RoutePlanPoint {
    std::int32_t x = 0, y = 0, z = 0;
    os::String name;

    RoutePoint toRoutePoint() const {
        RoutePoint point;
        point.x = x;
        point.y = y;
        point.z = z;
        point.name = name;
        return point;
    }
};

class RouteIterator {
public:
    virtual ~RouteIterator() = default;
    virtual bool isValid() const = 0;
    // Only while valid.
    virtual const RoutePoint& current() const = 0;
    virtual void advance() = 0;
};

class RouteManagerListener {
public:
    virtual ~RouteManagerListener() = default;
    // The route changed in place.
    virtual void onRouteChanged(std::int32_t /*what*/, std::int32_t /*value*/) {}
    // A new route replaced the old one (or the route was removed).
    virtual void onRouteReplaced() {}
};

class RouteManager {
public:
    virtual ~RouteManager() = default;
    virtual bool hasRoute() = 0;
    // Metres; 0 without a route.
    virtual float routeLength() = 0;
    // The route's points from that index; an iterator that is not valid without a route.
    virtual std::unique_ptr<RouteIterator> routeIterator(std::int32_t fromPoint) = 0;
    // Copies the pending point; false when none is set.
    virtual bool pendingPoint(RoutePlanPoint& out) = 0;
    // No duplicates.
    virtual void addListener(RouteManagerListener* listener) = 0;
    virtual void removeListener(RouteManagerListener* listener) = 0;
    // Added to every distance along the route.
    virtual std::uint32_t distanceOffset() = 0;
};

}  // namespace ui
