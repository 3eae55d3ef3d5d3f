// A route made directly from a list of points instead of being calculated
// on the road graph: the route manager builds one when a route description
// is to be followed point by point, an imported track for instance.  Its
// points carry no road elements, so every point counts towards the cost and
// the time, and the jam source has nothing to say about them.
#pragma once

#include <cstdint>
#include <memory>

#include "guidance/route/PointRouteBase.h"

namespace app {
struct RoutePlanPoint;
}  // namespace app

namespace guidance {

class PointRoute : public PointRouteBase {
public:
    PointRoute() = default;
    ~PointRoute() override;

    // The route through a description's points but the last (the
    // destination, which ends the route's leg instead); null when memory
    // runs out.  Fewer than two points give a route without points.
    static std::unique_ptr<PointRoute> fromDescription(const os::Vector<app::RoutePlanPoint>& description);

    // Building, from the route's end back to its start.  Appends the plan
    // point, measuring its distance to the point appended before; a point at
    // the same three position words as that one replaces it.  False when
    // memory runs out (nothing changed).
    bool appendPoint(const app::RoutePlanPoint& point);
    // Puts the points in driving order and gives each its turn angle.
    void finish();

    RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    // Both from the cursor plus offset to the end.
    RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    std::int32_t length() override { return length_; }
    std::int32_t pathCost() override;
    // Cached; a jam source with a newer stamp computes it again.  The speed
    // is not used.
    TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    // The path cost: the points have no elements to weigh by jams.
    std::int32_t jamTime(app::JamSource* jams) override;

    bool hasPathCost() const override { return false; }
    bool coversElement(std::int32_t) override { return false; }
    bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) override;
    std::unique_ptr<Route> clone() const override;

private:
    // -1 until computed.
    std::int32_t costTotal_ = -1;
    // The stamp of the jam source the time was computed with.
    std::uint32_t jamStamp_ = 0;
    // Seconds, -1 until computed, and the jam delay in them.
    std::int32_t time_ = -1;
    std::int32_t delay_ = 0;
    // Metres not yet passed.
    std::int32_t length_ = 0;
};

}  // namespace guidance
