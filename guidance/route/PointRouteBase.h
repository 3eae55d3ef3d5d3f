// Routes kept as a vector of route points with a cursor: the point route
// made from a list of points, the plan route of straight legs and the shape
// route built along map object shapes.  The base holds the points, the
// index of the first point not yet passed and the cached bounds, and does
// what the three share: bounds, the end test, and the geometry handed to
// the map frame, ahead of and behind the cursor, in runs that meet the view.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace guidance {

// The points of a point route from an index up to a last index (inclusive)
// or the end.  It refers to the route's vector, which outlives it.
class PointRouteIterator final : public RouteIterator {
public:
    static constexpr std::uint32_t kToTheEnd = 0xFFFFFFFFu;

    PointRouteIterator(os::Vector<RoutePoint>& points, std::int32_t index,
                       std::uint32_t lastIndex = kToTheEnd)
        : index_(index), lastIndex_(lastIndex), points_(&points) {}

    RoutePoint& current() override { return (*points_)[static_cast<std::uint32_t>(index_)]; }
    const RoutePoint& currentConst() const override { return (*points_)[static_cast<std::uint32_t>(index_)]; }
    bool next() override;
    // A negative index is past every limit.
    bool isValid() const override {
        const auto i = static_cast<std::uint32_t>(index_);
        return i <= lastIndex_ && i < points_->size();
    }
    RouteIterator* clone() const override;

    std::int32_t index() const { return index_; }

private:
    std::int32_t index_;
    std::uint32_t lastIndex_;
    os::Vector<RoutePoint>* points_;
};

class PointRouteBase : public Route {
public:
    ~PointRouteBase() override;

    // Of the points from the cursor on; cached until the cursor moves.
    const os::Rect& bounds() override;
    bool atEnd() const override;
    bool hasPassedPoints() const override { return firstUnpassed_ != 0; }
    // From the cursor to the last point, in pieces of the polyline store
    // (records and points of the frame, given back at the frame's end);
    // status is always JamRun::kNoJamInformation and the jam source is not
    // asked.  from and to receive the first and last point's positions.
    std::int32_t remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                               os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                               app::JamSource* jams) override;
    // From the first point to the last one passed.
    std::int32_t passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                            os::Vector<render::PolylineHandle>& pieces) override;

    std::int32_t firstUnpassed() const { return firstUnpassed_; }
    const os::Vector<RoutePoint>& points() const { return points_; }

protected:
    PointRouteBase() = default;
    PointRouteBase(const PointRouteBase&) = delete;
    PointRouteBase& operator=(const PointRouteBase&) = delete;

    // A point iterator from the cursor plus offset to the end (an empty
    // holder when memory runs out).
    RouteIteratorHolder pointsFromCursor(std::int32_t offset);

    // The positions of points a and b when a is a point of the route (true);
    // else the last point's, both (false), or nothing with no points.
    bool endPositions(os::Point& from, os::Point& to, std::uint32_t a, std::uint32_t b) const;
    // Splits points first..last into the runs that meet the view's visible
    // area enlarged by a quarter on each side; nothing when that area misses
    // routeRect.  Each run is a record of the polyline store whose points lie
    // in its shared point buffer.  Answers the number of runs.
    std::int32_t collectVisibleRuns(const render::MapViewport& view, os::Vector<render::PolylineHandle>& runs,
                                    const os::Rect& routeRect, std::uint32_t first, std::uint32_t last) const;

    // The turn at point i in degrees (positive to the right) from the
    // direction of the points before and after it; 0 for the first and the
    // last point.
    float turnAngleAt(std::uint32_t i) const;

    // value24 summed over the points from the cursor on: every point, or
    // once per run of one element id.
    std::int32_t sumCost(bool everyPoint) const;
    // The time in seconds (value24 / 16) over the same points; with a jam
    // source, each element's time is scaled by its jam ratio and the
    // difference is the delay.
    TravelTime sumTravelTime(app::JamSource* jams, bool everyPoint) const;
    // value24 once per run of one element id, scaled by the jam ratios; -1
    // as soon as an element is closed.
    std::int32_t sumJamCost(app::JamSource* jams) const;
    // A derived route's travel-time cache: emptied when the jam source's
    // stamp is newer than stamp, filled by sumTravelTime when empty (seconds
    // negative); stamp then takes the source's.
    TravelTime cachedTravelTime(app::JamSource* jams, bool everyPoint, std::uint32_t& stamp,
                                std::int32_t& seconds, std::int32_t& delay) const;

    // Whether the point at i opens a counted stretch.
    bool counts(std::uint32_t i, bool everyPoint) const;
    // Moves the cursor over up to n points: passed receives how many, out
    // (when given) the last point passed, and the bounds cache empties when
    // any was.  Answers where the cursor stood before.
    std::uint32_t passPoints(std::uint32_t n, std::uint32_t& passed, RoutePoint* out);

    std::int32_t firstUnpassed_ = 0;
    os::Vector<RoutePoint> points_;
    // Empty (os::Rect()) until asked for.
    os::Rect bounds_;
};

}  // namespace guidance
