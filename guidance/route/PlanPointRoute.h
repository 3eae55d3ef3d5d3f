// The route manager's route of straight legs through the route plan's
// points.  The manager appends the points in driving order, each with the
// length of its stretch to the next point (value32), its distance to the
// route's end and its cost; the route sums what lies ahead of its cursor.
#pragma once

#include <cstdint>
#include <memory>

#include "guidance/route/PointRouteBase.h"

namespace guidance {

class PlanPointRoute : public PointRouteBase {
public:
    PlanPointRoute() = default;
    ~PlanPointRoute() override;

    // False when memory runs out (nothing changed).
    bool appendPoint(const RoutePoint& point);

    RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    // Both from the cursor plus offset to the end.
    RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    // value32 of the points from the cursor on.
    std::int32_t length() override;
    // value24 of the points from the cursor on.
    std::int32_t pathCost() override;
    // The path cost in seconds (value24 / 16); the jam source is asked only
    // for points tied to an element.  The speed is not used.
    TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    // The path cost: straight legs have no elements to weigh by jams.
    std::int32_t jamTime(app::JamSource* jams) override;

    bool hasPathCost() const override { return false; }
    // A point from the cursor on lies on the element (never on -1, no
    // element).
    bool coversElement(std::int32_t elementId) override;
    bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) override;
    std::unique_ptr<Route> clone() const override;
};

}  // namespace guidance
