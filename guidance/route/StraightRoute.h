// A route of nothing but its two ends joined by a straight line: the leg the
// calculation makes when the routing mode asks for straight lines, and what
// route building answers when start and target lie nearer to each other than
// to the roads.  No elements, maneuvers or jams; its time follows from the
// speed the caller gives.
#pragma once

#include <cstdint>
#include <memory>

#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace app {
struct RoutePlanPoint;
}  // namespace app

namespace guidance {

class StraightRoute : public Route {
public:
    // The ends are the plan points' first three words (x, y and the word
    // behind them); the length is the geodesic distance rounded to the
    // nearest metre.
    StraightRoute(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to);
    ~StraightRoute() override;

    // Only the point and shape sequences have items: start and end from the
    // passed count on.  The others are empty.
    RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    const os::Rect& bounds() override { return bounds_; }
    // 0 once the route has been advanced.
    std::int32_t length() override { return length_; }
    std::int32_t pathCost() override { return 0; }
    // The jam source is ignored; below 0.5 km/h no time can be given.
    TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    std::int32_t jamTime(app::JamSource*) override { return 0; }

    bool hasPathCost() const override { return false; }
    bool coversElement(std::int32_t) override { return false; }
    // Stays false when both ends are passed.
    bool atEnd() const override { return false; }
    bool hasPassedPoints() const override { return passed_ != 0; }
    // No pieces: both points at the end, status without jam information.
    std::int32_t remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                               os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                               app::JamSource* jams) override;
    // No pieces: both points at the start.
    std::int32_t passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                            os::Vector<render::PolylineHandle>& pieces) override;
    // Any advance (n > 0) sets the length to 0.
    bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) override;
    std::unique_ptr<Route> clone() const override;

    const os::Point3& start() const { return start_; }
    const os::Point3& end() const { return end_; }
    // Ends passed: 0, 1 or 2.
    std::int32_t passed() const { return passed_; }

private:
    StraightRoute(const os::Rect& bounds, const os::Point3& start, const os::Point3& end, std::int32_t length,
                  std::int32_t passed);

    os::Rect bounds_;
    std::int32_t passed_ = 0;
    os::Point3 start_;
    os::Point3 end_;
    std::int32_t length_ = 0;
};

// The ends of a straight route from an index on: 0 the start, 1 the end,
// 2 past the end.  The point is rebuilt on every read.
class StraightRouteIterator : public RouteIterator {
public:
    explicit StraightRouteIterator(StraightRoute& route);

    RoutePoint& current() override;
    const RoutePoint& currentConst() const override;
    bool next() override;
    bool isValid() const override { return index_ < 2; }
    // Starts at the route's passed count, not at this iterator's index.
    RouteIterator* clone() const override;

    std::int32_t index() const { return index_; }

private:
    std::int32_t index_;
    // Rebuilt by every read.
    mutable RoutePoint current_;
    StraightRoute* route_;
};

}  // namespace guidance
