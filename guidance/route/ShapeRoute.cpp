/*
 * Collects route points from the destination back, puts them in driving order and gives each
 * remaining maneuver a record whose iterators walk the route's own points. Appending has to be
 * complete before finish runs, since finish reverses the points, computes the angles and fills
 * maneuverIndex_. The maneuver iterators then walk that index from maneuverPos_, which advance
 * moves forward together with the cursor and the remaining length. Iterators and records hold
 * pointers into the route's vectors, so the route must outlive them; clone therefore builds new
 * records over the copied points.
 */
#include "guidance/route/ShapeRoute.h"

#include <algorithm>
#include <new>

#include "base/system/Geo.h"
#include "guidance/route/Maneuver.h"
#include "render/view/MapViewport.h"

namespace guidance {

namespace {

// source with value32 replaced by segment and the maneuver given (the
// caller's reference passes to out), or none.
void copyPoint(RoutePoint& out, const RoutePoint& source, std::int32_t segment, Maneuver* maneuver) {
    // Without a record the flag is cleared as well, because a point with kHasManeuver and no
    // record is read as covered by an earlier maneuver.
    if (maneuver) {
        out.setWithManeuver(source.position, source.elementId, source.flags(), source.name, source.kind(),
                            source.attrByte(), source.tagByte(), source.turnAngle(), maneuver, segment,
                            source.distance, source.value24());
    } else {
        out.set(source.position, source.elementId, source.flags() & ~RoutePoint::kHasManeuver, source.name,
                source.kind(), source.attrByte(), source.tagByte(), source.turnAngle(), segment,
                source.distance, source.value24());
    }
}

// The point again with other flags and turn angle; any maneuver it holds
// is released.
void reassign(RoutePoint& point, std::uint32_t flags, std::int32_t turnAngle) {
    point.set(point.position, point.elementId, flags, point.name, point.kind(), point.attrByte(),
              point.tagByte(), turnAngle, point.value32, point.distance, point.value24());
}

// The maneuvers ahead, forward from an entry of the maneuver index; each
// current point is a copy of the maneuver's point whose value32 is the
// distance to the next maneuver.
class ManeuverIterator final : public RouteIterator {
public:
    // The vectors are held by address, so clones of the iterator walk the same route and none may
    // be used after it is gone.
    ManeuverIterator(const os::Vector<std::uint32_t>& maneuvers, os::Vector<RoutePoint>& points,
                     std::uint32_t index)
        : index_(index), maneuvers_(&maneuvers), points_(&points) {
        build();
    }

    RoutePoint& current() override { return current_; }
    const RoutePoint& currentConst() const override { return current_; }
    // Answers whether there was a current maneuver before the step, not after it: with two
    // maneuvers the calls give true, true, false. Loops have to test isValid for the new position.
    bool next() override {
        const bool wasValid = isValid();
        ++index_;
        build();
        return wasValid;
    }
    bool isValid() const override { return index_ < maneuvers_->size(); }
    RouteIterator* clone() const override { return new (std::nothrow) ManeuverIterator(*this); }

private:
    ManeuverIterator(const ManeuverIterator&) = default;

    // Past the end the current point stays as it was.
    void build() {
        if (!isValid()) return;
        const os::Vector<std::uint32_t>& maneuvers = *maneuvers_;
        const RoutePoint& point = (*points_)[maneuvers[index_]];
        // Distances are measured to the route's end and so shrink along the way: a maneuver at 142
        // m followed by one at 60 m gets 82. The last maneuver gets 0.
        const std::int32_t toNext =
            index_ + 1 < maneuvers.size() ? point.distance - (*points_)[maneuvers[index_ + 1]].distance : 0;
        // The current point gets a record of its own, so a caller may keep or change it without
        // touching the route's record.
        copyPoint(current_, point, toNext, point.maneuver() ? Maneuver::copy(*point.maneuver()) : nullptr);
    }

    std::uint32_t index_;
    const os::Vector<std::uint32_t>* maneuvers_;
    os::Vector<RoutePoint>* points_;
    RoutePoint current_;
};

// The maneuvers ahead whose shapes meet an area, from the last one back to
// the first not passed.  Each current point's value32 is the distance from
// the maneuver before it; its maneuver's shape runs from the point before
// the maneuver to the end of the points it covers.
class VisibleManeuverIterator final : public RouteIterator {
public:
    // With no maneuvers the start index wraps to the largest unsigned value, which isValid
    // rejects. The area is copied, so later changes of the view do not affect a running iterator.
    VisibleManeuverIterator(const os::Vector<std::uint32_t>& maneuvers, os::Vector<RoutePoint>& points,
                            std::uint32_t lowerBound, const os::Rect& area)
        : index_(maneuvers.size() - 1),
          lowerBound_(lowerBound),
          area_(area),
          maneuvers_(&maneuvers),
          points_(&points) {
        build();
    }

    RoutePoint& current() override { return current_; }
    const RoutePoint& currentConst() const override { return current_; }
    bool next() override {
        const bool wasValid = isValid();
        --index_;
        build();
        return wasValid;
    }
    // Both tests are needed: with a lower bound of 0, stepping back from entry 0 wraps the index,
    // and only the comparison with the size ends the walk.
    bool isValid() const override { return index_ < maneuvers_->size() && index_ >= lowerBound_; }
    RouteIterator* clone() const override { return new (std::nothrow) VisibleManeuverIterator(*this); }

private:
    VisibleManeuverIterator(const VisibleManeuverIterator&) = default;

    void build() {
        const os::Vector<std::uint32_t>& maneuvers = *maneuvers_;
        os::Vector<RoutePoint>& points = *points_;
        // Skips maneuvers whose bounds miss the area. It stops only at a point with a record,
        // which the dereference further down relies on.
        for (; isValid(); --index_) {
            Maneuver* maneuver = points[maneuvers[index_]].maneuver();
            if (maneuver && maneuver->bounds().overlaps(area_)) break;
        }
        if (!isValid()) {
            // Unlike ManeuverIterator, nothing of the last maneuver stays in the current point
            // once the walk is over.
            current_ = RoutePoint();
            return;
        }
        const std::uint32_t at = maneuvers[index_];
        // Moves past the covered points, those flagged but without a record, to the first point
        // after the maneuver. For a maneuver at 1 covering 2, end becomes 3, so the shape runs
        // over 0 to 3 and the tail starts at 3.
        std::uint32_t end = at + 1;
        while (end < points.size() && points[end].hasFlags(RoutePoint::kHasManeuver) &&
               points[end].maneuver() == nullptr)
            ++end;
        // A maneuver reaching the last point has no point after it, so shape and tail both end on
        // that last point.
        if (end >= points.size()) end = points.size() - 1;
        const RoutePoint& point = points[at];
        // The maneuver before is used even when it is already passed: the test is against 0, not
        // against lowerBound_.
        const std::int32_t fromPrevious =
            index_ > 0 ? points[maneuvers[index_ - 1]].distance - point.distance : 0;
        // A maneuver at the first point has no point before it.
        const std::uint32_t shapeStart = at > 0 ? at - 1 : 0;
        Maneuver* made = Maneuver::copyWithIterators(
            *point.maneuver(),
            RouteIteratorHolder(new (std::nothrow)
                                    PointRouteIterator(points, static_cast<std::int32_t>(shapeStart), end)),
            RouteIteratorHolder(new (std::nothrow)
                                    PointRouteIterator(points, static_cast<std::int32_t>(end))));
        copyPoint(current_, point, fromPrevious, made);
    }

    std::uint32_t index_;
    std::uint32_t lowerBound_;
    os::Rect area_;
    const os::Vector<std::uint32_t>* maneuvers_;
    os::Vector<RoutePoint>* points_;
    RoutePoint current_;
};

// A maneuver over the points at..last, continued by the points from last on.
Maneuver* rebound(const Maneuver& maneuver, os::Vector<RoutePoint>& points, std::uint32_t at,
                  std::uint32_t last) {
    // Both ends of the range count, and the point at last belongs to shape and tail alike. With at
    // equal to last the shape is a single point.
    return Maneuver::copyWithIterators(
        maneuver,
        RouteIteratorHolder(new (std::nothrow)
                                PointRouteIterator(points, static_cast<std::int32_t>(at), last)),
        RouteIteratorHolder(new (std::nothrow) PointRouteIterator(points, static_cast<std::int32_t>(last))));
}

}  // namespace

ShapeRoute::~ShapeRoute() = default;

// --- Building --------------------------------------------------------------------------------

std::int32_t ShapeRoute::appendPointMeasured(const os::Point3& position, std::uint8_t flagByte,
                                             std::uint32_t kind, std::int32_t elementId,
                                             const os::String& name, bool flagA, bool flagB, bool flagC,
                                             std::uint32_t weight) {
    // The height takes part in the comparison, while the distance below uses x and y only. A point
    // straight above the last one is thus a new point with a stretch of 0 m.
    const bool repeated = !points_.isEmpty() && points_.back().position == position;
    const float d = points_.isEmpty() ? 0.0f : os::geo::distance(points_.back().position.xy(), position.xy());
    // The total is rounded but the stretch is cut off: 10.7 m adds 11 to the total and gives a
    // value32 of 10. A repeated point adds 0.
    remainingLength_ += static_cast<std::int32_t>(d + 0.5f);
    // A point that replaces the last one keeps the length of its stretch,
    // which measuring the point against itself would lose.
    const std::int32_t segment = repeated ? points_.back().value32 : static_cast<std::int32_t>(d);
    const std::uint32_t flags = RoutePoint::kBuilt | (flagA ? RoutePoint::kFrontEndFlag : 0u) |
                                (flagB ? RoutePoint::kRoadKind67 : 0u) |
                                (flagC ? RoutePoint::kReverseRight : 0u);
    RoutePoint point;
    // As appending starts at the destination, the running total is already this point's distance
    // to the route's end. The turn angle stays 0 until finish knows both neighbours.
    point.set(position, elementId, flags, name, kind, flagByte, flagByte, 0, segment, remainingLength_,
              weight);
    return appendPoint(point);
}

std::int32_t ShapeRoute::appendPoint(const RoutePoint& point) {
    if (!points_.isEmpty() && points_.back().position == point.position) {
        // A replacement has the same position, so the bounds need no update. A covered point is
        // dropped and the last one stays.
        if (!point.hasFlags(RoutePoint::kHasManeuver)) points_.back() = point;
        return 0;
    }
    if (!points_.pushBack(point)) return 0;
    bounds_.add(point.position.xy());
    return 1;
}

void ShapeRoute::finish() {
    if (points_.isEmpty()) return;
    // Appended from the end back: reversed, each value32 measures to the
    // next point and each distance to the route's end.
    points_.reverse();
    maneuverIndex_.resize(0);
    // All angles have to be there before the merge below, which adds the angles of later points to
    // that of the maneuver.
    for (std::uint32_t i = 0; i < points_.size(); ++i)
        points_[i].setTurnAngle(static_cast<std::int32_t>(turnAngleAt(i)));

    // Counts the points still to be marked as part of the last merged maneuver. With taken 1 at
    // point 1, point 2 is marked and point 3 is examined afresh.
    std::uint32_t covered = 0;
    for (std::uint32_t i = 0; i < points_.size(); ++i) {
        RoutePoint& point = points_[i];
        if (covered > 0) {
            // The covered point's angle is already in the merged one, so it becomes 0 here. A
            // record of its own is released, which leaves one record for the whole turn.
            reassign(point, point.flags() | RoutePoint::kHasManeuver, 0);
            --covered;
        } else if (point.maneuver() != nullptr) {
            PointRouteIterator from(points_, static_cast<std::int32_t>(i));
            // A changed road name can keep a maneuver where the road runs straight on. The first
            // point has nothing to compare with and counts as unchanged.
            const bool nameChanged = i > 0 && !(point.name == points_[i - 1].name);
            MergedManeuver merged;
            Maneuver* found = mergeManeuver(from, nameChanged, merged);
            Maneuver* made = nullptr;
            if (found) {
                // The record found is read while the new one is made, so it may be released only
                // afterwards.
                made = rebound(*found, points_, i, i + merged.taken);
                found->release();
            }
            // An entry that cannot be listed would leave a maneuver no copy
            // of the route re-binds: drop it.
            if (made && !maneuverIndex_.pushBack(i)) {
                made->release();
                made = nullptr;
            }
            if (made) {
                point.setWithManeuver(point.position, point.elementId,
                                      point.flags() | RoutePoint::kHasManeuver, merged.name, point.kind(),
                                      point.attrByte(), point.tagByte(), merged.angle, made, point.value32,
                                      point.distance, point.value24());
                covered = merged.taken;
            } else {
                // The maneuver came to nothing: the point gives up its record and flag but keeps
                // its own turn angle.
                reassign(point, point.flags() & ~RoutePoint::kHasManeuver, point.turnAngle());
            }
        } else if (point.hasFlags(RoutePoint::kHasManeuver)) {
            // A flag left over without a record would make VisibleManeuverIterator take this point
            // for a covered one and stretch the shape before it.
            point.setFlags(point.flags() & ~RoutePoint::kHasManeuver);
        }
    }
}

// --- Iterators -------------------------------------------------------------------------------

RouteIteratorHolder ShapeRoute::createManeuverIterator(const render::MapViewport& view) {
    os::Rect area;
    view.visibleMapRectWithMargin(view.screenSize, area);
    return RouteIteratorHolder(new (std::nothrow)
                                   VisibleManeuverIterator(maneuverIndex_, points_, maneuverPos_, area));
}

// The offset counts from the first maneuver not yet passed. A negative one reaches back through
// unsigned wrap-around: from position 2, -1 gives entry 1.
RouteIteratorHolder ShapeRoute::createTurnIterator(std::int32_t offset) {
    return RouteIteratorHolder(
        new (std::nothrow)
            ManeuverIterator(maneuverIndex_, points_, maneuverPos_ + static_cast<std::uint32_t>(offset)));
}

RouteIteratorHolder ShapeRoute::createPointIterator(std::int32_t offset) { return pointsFromCursor(offset); }
RouteIteratorHolder ShapeRoute::createShapeIterator(std::int32_t offset) { return pointsFromCursor(offset); }
RouteIteratorHolder ShapeRoute::createMarkIterator(std::int32_t) { return {}; }
RouteIteratorHolder ShapeRoute::createElementIterator(std::int32_t) { return {}; }
RouteIteratorHolder ShapeRoute::createContinuationIterator(bool) { return {}; }

// --- Measures --------------------------------------------------------------------------------

std::int32_t ShapeRoute::pathCost() {
    // Any negative total means not computed; advance sets it so, because the cost depends on where
    // the cursor stands.
    if (weightTotal_ < 0) weightTotal_ = sumCost(false);
    return weightTotal_;
}

TravelTime ShapeRoute::travelTime(app::JamSource* jams, float) {
    return cachedTravelTime(jams, false, jamStamp_, travelTime_, jamDelay_);
}

std::int32_t ShapeRoute::jamTime(app::JamSource* jams) { return sumJamCost(jams); }

bool ShapeRoute::coversElement(std::int32_t elementId) {
    for (const RoutePoint& point : points_)
        if (point.elementId == elementId) return true;
    return false;
}

// --- Progress and copies ---------------------------------------------------------------------

bool ShapeRoute::advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) {
    // The return value is the cursor before the move, so the stretches just left are those of the
    // points from old to old + passed - 1.
    const std::uint32_t old = passPoints(n, passed, out);
    for (std::uint32_t i = old; i < old + passed && remainingLength_ > 0; ++i)
        remainingLength_ -= points_[i].value32;
    // A maneuver at the cursor itself is still ahead. With entries at points 1 and 3, a cursor at
    // 1 keeps position 0, and a cursor at 2 moves it to 1.
    while (maneuverPos_ < maneuverIndex_.size() &&
           maneuverIndex_[maneuverPos_] < static_cast<std::uint32_t>(firstUnpassed_))
        ++maneuverPos_;
    // Cost and time cover only what lies ahead, so each call drops them and the next query
    // computes them again.
    weightTotal_ = -1;
    travelTime_ = -1;
    jamDelay_ = 0;
    return !atEnd();
}

std::unique_ptr<Route> ShapeRoute::clone() const {
    std::unique_ptr<ShapeRoute> copy(new (std::nothrow) ShapeRoute);
    // After the assignment the copied points still share this route's records, which the loop
    // below replaces. Any failure gives up the whole copy, so a caller gets a complete route or
    // null.
    if (!copy || !copy->points_.assign(points_) || !copy->maneuverIndex_.assign(maneuverIndex_))
        return nullptr;
    copy->bounds_ = bounds_;
    copy->firstUnpassed_ = firstUnpassed_;
    copy->maneuverPos_ = maneuverPos_;
    copy->weightTotal_ = weightTotal_;
    copy->travelTime_ = travelTime_;
    copy->jamDelay_ = jamDelay_;
    copy->remainingLength_ = remainingLength_;
    // The shared records walk this route's points: each copied point gets a
    // record of its own over the copy's points, with the same ranges.
    for (const std::uint32_t at : copy->maneuverIndex_) {
        RoutePoint& point = copy->points_[at];
        const Maneuver* source = point.maneuver();
        if (!source) continue;
        std::uint32_t shapePoints = 0;
        // The record does not tell its range directly, so the points of its shape are counted: two
        // points from index 1 give a last index of 2.
        for (RouteIteratorHolder shape = source->shapeIterator(); shape.isValid(); shape->next())
            ++shapePoints;
        const std::uint32_t last = at + (shapePoints > 0 ? shapePoints - 1 : 0);
        Maneuver* made = rebound(*source, copy->points_, at, last);
        // A copy left sharing this route's records would outlive them.
        if (!made) return nullptr;
        // Only the record changes here; flags, merged angle and distances are written back as
        // copied, so finish must not run again on the copy.
        point.setWithManeuver(point.position, point.elementId, point.flags(), point.name, point.kind(),
                              point.attrByte(), point.tagByte(), point.turnAngle(), made, point.value32,
                              point.distance, point.value24());
    }
    return copy;
}

}  // namespace guidance
