// What the fix history asks of the active route: the position tracker's
// road candidate on it, the road element that follows another on it, and
// the tracker's last match and heading along the route.  The program's
// answer asks the route manager and the position tracker it is handed, and
// reads the elements from the open atlas; tests answer from a small
// made-up road.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace guidance {
class RoadMatcher;
class RouteManager;
}  // namespace guidance

namespace gps {

// A polyline point of a road element: map units and the element's route
// value there.
struct RoutePolylinePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t value = 0;

    bool operator==(const RoutePolylinePoint&) const = default;
};

// The data of a road element as its summary and polyline give it.
struct RoadElementData {
    // The element's first data word; kMatchedRoadWord marks a road that
    // the matched position may be held on.
    static constexpr std::uint16_t kMatchedRoadWord = 67;

    std::uint16_t firstWord = 0;
    // km/h, 0 where none is known.
    std::uint8_t speeds[2] = {0, 0};
    std::vector<RoutePolylinePoint> polyline;

    // The second speed, else the first; 0 when neither is known.
    std::int32_t speed() const { return speeds[1] != 0 ? speeds[1] : speeds[0]; }
};

// The tracker's road candidate on the active route.
struct RouteCandidate {
    std::int32_t elementId = -1;
    os::Point segmentStart;
    os::Point segmentEnd;
    // The position projected onto the segment.
    os::Point projection;
    // Metres from the position to the projection.
    float distance = 0;
    // False when the element's data could not be read.
    bool hasData = false;
    RoadElementData data;
};

class RouteFollowing {
public:
    virtual ~RouteFollowing() = default;
    // A map is open to match on.
    virtual bool mapOpen() = 0;
    // The candidate on the active route; false when there is none.
    virtual bool findRouteCandidate(RouteCandidate& out) = 0;
    // The element that follows elementId on the active route, with its
    // data; false when there is none or it cannot be read.
    virtual bool nextRoadElement(std::int32_t elementId, std::int32_t& nextId, RoadElementData& out) = 0;
    // The tick of the tracker's last match; false when it has none.
    virtual bool lastMatchTick(std::uint32_t& tick) = 0;
    // The heading along the route at the present position, degrees; false
    // when the tracker has none.
    virtual bool headingAlongRoute(float& degrees) = 0;
};

// Over the route manager and the position tracker it is handed, and the
// open atlas.  Without a route manager there is no route to follow, without
// a tracker no match.  Application thread.
class ApplicationRouteFollowing final : public RouteFollowing {
public:
    explicit ApplicationRouteFollowing(guidance::RouteManager* routes = nullptr,
                                       guidance::RoadMatcher* tracker = nullptr)
        : routes_(routes), tracker_(tracker) {}

    // Each is handed once it is built and taken back (null) before it goes.
    void setRouteManager(guidance::RouteManager* routes) { routes_ = routes; }
    void setTracker(guidance::RoadMatcher* tracker) { tracker_ = tracker; }
    guidance::RouteManager* routeManager() const { return routes_; }
    guidance::RoadMatcher* tracker() const { return tracker_; }

    bool mapOpen() override;
    bool findRouteCandidate(RouteCandidate& out) override;
    bool nextRoadElement(std::int32_t elementId, std::int32_t& nextId, RoadElementData& out) override;
    bool lastMatchTick(std::uint32_t& tick) override;
    bool headingAlongRoute(float& degrees) override;

private:
    guidance::RouteManager* routes_;
    guidance::RoadMatcher* tracker_;
};

}  // namespace gps
