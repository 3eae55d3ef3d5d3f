// The road the vehicle is on, traced forward on the map when there is no
// route: a plain run of shape points, each with the element it lies on,
// that the path ahead walks like a route.  It has no maneuvers, marks or
// element items of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "guidance/route/PointRouteBase.h"

namespace guidance {

class RoadAheadRoute final : public PointRouteBase {
public:
    RoadAheadRoute() = default;
    ~RoadAheadRoute() override;

    // Building, from the road's far end back to the vehicle.  Measures the
    // point against the one appended before and appends it as a built point
    // of that kind and element; a point at the position (all three words) of
    // the last one replaces it and keeps the length of its stretch.  False
    // when memory runs out.
    bool appendPoint(const os::Point3& position, std::uint32_t kind, std::int32_t elementId);
    // Driving order and turn angles.
    void finish();

    RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    // Both from the cursor plus offset to the end.
    RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    // Metres not yet passed.
    std::int32_t length() override { return length_; }
    // The stored cost when one was given, else the points' own.
    std::int32_t pathCost() override;
    TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    std::int32_t jamTime(app::JamSource* jams) override;

    bool hasPathCost() const override { return pathCost_ != -1; }
    // Some point lies on the element.
    bool coversElement(std::int32_t elementId) override;
    std::uint32_t features(std::uint32_t) const override { return 0; }
    bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) override;
    std::unique_ptr<Route> clone() const override;
    void save(os::OutputStream&) override {}
    // The stored cost, -1 for none.
    std::int32_t storedPathCost() const { return pathCost_; }

private:
    std::int32_t pathCost_ = -1;
    // The stamp of the jam source the time was computed with.
    std::uint32_t jamStamp_ = 0;
    // Seconds, -1 until computed, and the jam delay in them.
    std::int32_t time_ = -1;
    std::int32_t delay_ = 0;
    std::int32_t length_ = 0;
};

}  // namespace guidance
