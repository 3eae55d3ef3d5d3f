/*
 * Steps cursors through the route's element store and turns what stands under them into
 * RoutePoints that a caller reads through current(). The element and shape iterators build their
 * point on construction and after each move, while a maneuver iterator keeps moving until
 * checkManeuver() accepts an element and fills the point. The merged iterator owns a copy of a
 * shape and of a maneuver iterator and picks between them by distance to the route end. A next()
 * that runs off the end still answers true and leaves the old point in place, so isValid() has to
 * be asked before a point is read.
 */
#include "routing/route/EngineRouteIterators.h"

#include <new>
#include <optional>

#include "routing/route/EngineRoute.h"
#include "routing/route/EngineRouteManeuvers.h"

namespace routing {

namespace {

constexpr std::uint32_t kShapePoint = guidance::RoutePoint::kBuilt;
constexpr std::uint32_t kRoadKind67 = 67;

// Holds the store's memory release off while an iterator unpacks or
// copies cursors; nothing for a cursor whose store is gone.
class StoreHeld {
public:
    explicit StoreHeld(const RouteElementCursor& cursor) {
        if (cursor.store() != nullptr) work_.emplace(*cursor.store());
    }

private:
    std::optional<RouteElementStore::Work> work_;
};

// Works on a copy, so the caller's cursor keeps its level. At full detail the copy's point belongs
// to a plain element, not to a shortcut around it.
RouteElementCursor plainElementUnder(const RouteShapeCursor& at) {
    RouteShapeCursor fine = at;
    fine.setLevel(RouteElementCursor::kFullDetail, false);
    return fine.elements();
}

}  // namespace

// --- EngineRouteElementIterator -----------------------------------------------------------------

EngineRouteElementIterator::EngineRouteElementIterator(const RouteShapeCursor& at, bool backwards)
    : cursor_(plainElementUnder(at)), backwards_(backwards) {
    build();
}

EngineRouteElementIterator::EngineRouteElementIterator(const RouteElementCursor& at, bool backwards)
    : cursor_(at), backwards_(backwards) {
    if (backwards_ && cursor_.levelLimit() != RouteElementCursor::kFullDetail) {
        // Re-positioning descends into first halves; walking backwards
        // starts from the last one.
        cursor_.next();
        // The limit changes after the move past the whole shortcut. For a shortcut over a, b and
        // c, prev() then lands on c; with the limit set first the cursor would sit on a, and
        // next() and prev() would just go to b and back.
        cursor_.setLevelLimit(RouteElementCursor::kFullDetail);
        cursor_.prev();
    } else {
        cursor_.setLevelLimit(RouteElementCursor::kFullDetail);
    }
    build();
}

void EngineRouteElementIterator::build() {
    if (cursor_.onEmpty()) return;
    RouteElement& element = *cursor_.element();
    const RouteElementRecord& record = element.record();
    // An element stored from node 12 to node 13 but travelled against its direction is told as 13
    // to 12, so on a forward walk the node an item leads to is the one the following item starts
    // from.
    const bool along = element.forward() != 0;
    item_.set(os::Point3{static_cast<std::int32_t>(along ? record.startNode : record.endNode),
                         static_cast<std::int32_t>(along ? record.endNode : record.startNode), 0},
              static_cast<std::int32_t>(element.directedRef()), 0, os::String(), 0, 0, 0, 0, 0, 0, 0);
}

bool EngineRouteElementIterator::next() {
    // Taken before the cursor moves, since a move may unpack a shortcut in the store.
    const StoreHeld held(cursor_);
    if (cursor_.onEmpty()) return false;
    if (backwards_) {
        cursor_.prev();
    } else {
        cursor_.next();
    }
    build();
    return true;
}

guidance::RouteIterator* EngineRouteElementIterator::clone() const {
    const StoreHeld held(cursor_);
    // When memory is short the nothrow new yields null instead of throwing.
    return new (std::nothrow) EngineRouteElementIterator(*this);
}

// --- EngineRouteShapeIterator -------------------------------------------------------------------

EngineRouteShapeIterator::EngineRouteShapeIterator(EngineRoute& route, const RouteShapeCursor& at,
                                                   std::int32_t distance, bool modeFlag, std::int32_t count)
    : route_(&route), cursor_(at), distance_(distance), modeFlag_(modeFlag), count_(count) {
    // Set before the first build(), so that ids, costs and labels come from plain elements and
    // never from a shortcut.
    cursor_.setLevel(RouteElementCursor::kFullDetail, false);
    build();
}

void EngineRouteShapeIterator::build() {
    if (!cursor_.hasShape()) return;
    RouteElement& element = *cursor_.element();
    const RouteElementRecord& record = element.record();
    RouteSection& section = route_->section();
    std::uint32_t flags = kShapePoint;
    if (modeFlag_) flags |= guidance::RoutePoint::kReverseRight;
    if (record.roadKind() == kRoadKind67) flags |= guidance::RoutePoint::kRoadKind67;
    os::String name;
    std::uint8_t labelKind = 0;
    // Ids beyond the section's elements have no label to read.
    if (element.id() >= 0 && static_cast<std::uint32_t>(element.id()) < section.elementCount()) {
        const RouteLabel& label = element.label();
        name = label.name;
        labelKind = label.kind;
    }
    // The speed table holds eight classes per group: class 2 of group 1 reads entry 2 + 8 * 1 =
    // 10.
    const std::int32_t speed = section.speed(record.speedClass() + 8 * record.speedGroup());
    const auto segment = static_cast<std::int32_t>(cursor_.segmentLength());
    // The segment length goes into value32, and next() reads it back from there to shorten the
    // distance.
    point_.set(cursor_.point(), static_cast<std::int32_t>(element.directedRef()), flags, name,
               (record.classWord >> 3) & 7u, labelKind, static_cast<std::uint8_t>(speed), 0, segment,
               distance_, record.cost);
}

bool EngineRouteShapeIterator::next() {
    const StoreHeld held(cursor_.elements());
    if (!isValid()) return false;
    // Points are valid while count_ is at least 0, so a count of 2 yields three points: the first
    // and two after it.
    --count_;
    // Read before build() replaces the point: this is the segment from the point being left to the
    // one ahead.
    const std::int32_t segment = point_.value32;
    distance_ = distance_ > segment ? distance_ - segment : 0;
    cursor_.nextPoint();
    build();
    return true;
}

guidance::RouteIterator* EngineRouteShapeIterator::clone() const {
    const StoreHeld held(cursor_.elements());
    return new (std::nothrow) EngineRouteShapeIterator(*this);
}

// --- EngineRouteManeuverIterator ----------------------------------------------------------------

EngineRouteManeuverIterator::EngineRouteManeuverIterator(EngineRoute& route, const RouteShapeCursor& at,
                                                         std::int32_t distance, bool modeFlag,
                                                         Options options)
    : route_(&route), cursor_(at.elements()), distance_(distance), modeFlag_(modeFlag), options_(options) {
    // Without align no search is made and no point is built here. The viewport iterator depends on
    // that: it first moves the cursor into the view and then calls findFirst() itself.
    if (!options_.align) return;
    RouteShapeCursor walk = at;
    walk.setLevel(RouteElementCursor::kFullDetail, false);
    cursor_ = walk.elements();
    // At index 0 the cursor is right on the junction, which still counts as ahead, so the element
    // is kept.
    if (walk.index() != 0 && walk.hasShape()) {
        // The junction at the start of the element under the current point
        // lies behind: begin at the element after it.
        const RouteElement* inside = walk.element();
        while (walk.hasShape() && walk.element() == inside) {
            // The distance has to refer to the start of the new element. With three segments of 40
            // and the cursor at index 1, two are walked and 80 comes off.
            distance_ -= static_cast<std::int32_t>(walk.segmentLength());
            walk.nextPoint();
        }
        cursor_ = walk.elements();
        if (distance_ < 0) distance_ = 0;
    }
    findFirst();
}

std::int32_t EngineRouteManeuverIterator::junctionDistance() {
    if (cursor_.onEmpty() || !options_.backwards) return distance_;
    // Backwards, distance_ counts from the element's end, but the junction lies at its start. With
    // 30 metres behind an element of 120, the junction is 150 from the route end.
    return distance_ + static_cast<std::int32_t>(cursor_.element()->length());
}

void EngineRouteManeuverIterator::findFirst() {
    cursor_.setLevelLimit(RouteElementCursor::kFullDetail);
    // The starting element may itself be a maneuver, so it is checked before the first step.
    if (check()) return;
    while (!cursor_.onEmpty())
        if (step()) return;
}

bool EngineRouteManeuverIterator::step() {
    if (cursor_.onEmpty()) return false;
    // Read before the cursor moves, because the distance changes by the element being left, not by
    // the one reached.
    const auto length = static_cast<std::int32_t>(cursor_.element()->length());
    if (options_.backwards) {
        distance_ += length;
        cursor_.prev();
    } else {
        distance_ = distance_ > length ? distance_ - length : 0;
        cursor_.next();
    }
    return check();
}

bool EngineRouteManeuverIterator::check() { return checkManeuver(*this, point_); }

bool EngineRouteManeuverIterator::next() {
    const StoreHeld held(cursor_);
    if (cursor_.onEmpty()) return false;
    // Ends on a maneuver or off the route; in the second case the cursor is empty and isValid()
    // turns false.
    while (!step())
        if (cursor_.onEmpty()) break;
    return true;
}

guidance::RouteIterator* EngineRouteManeuverIterator::clone() const {
    const StoreHeld held(cursor_);
    return new (std::nothrow) EngineRouteManeuverIterator(*this);
}

// --- EngineRouteViewportManeuverIterator --------------------------------------------------------

EngineRouteViewportManeuverIterator::EngineRouteViewportManeuverIterator(const os::Rect& viewport,
                                                                         EngineRoute& route,
                                                                         const RouteShapeCursor& at,
                                                                         std::int32_t distanceLimit,
                                                                         bool modeFlag)
    : EngineRouteManeuverIterator(route, at, 0, modeFlag, Options{true, false, true}),
      viewport_(viewport),
      distanceLimit_(distanceLimit) {
    // The base was given distance 0, so the cursor has to start on the route's last element.
    // Skipping adds the lengths passed, which findFirst() needs for the maneuver's distance.
    skipToViewport();
    findFirst();
}

bool EngineRouteViewportManeuverIterator::isValid() const {
    // Distances grow on the way back from the end, so the first maneuver past the limit ends the
    // walk although elements remain.
    return !cursor_.onEmpty() && point_.distance <= distanceLimit_;
}

bool EngineRouteViewportManeuverIterator::overlapsView() {
    return !cursor_.onEmpty() && cursor_.element()->bounds().overlaps(viewport_);
}

void EngineRouteViewportManeuverIterator::skipToViewport() {
    // At limit 0 a shortcut can be tested and passed as a whole, which saves looking at its halves
    // when its bounds miss the view.
    cursor_.setLevelLimit(0);
    for (;;) {
        while (!cursor_.onEmpty() && !overlapsView()) {
            distance_ += static_cast<std::int32_t>(cursor_.element()->length());
            cursor_.prev();
        }
        if (cursor_.onEmpty() || cursor_.element()->split(1) == nullptr) break;
        // The second half ends where the shortcut ends, so distance_ stays right. With a view over
        // just the first half, the next round adds the second half's length and moves on to the
        // first.
        cursor_.descend(1);
    }
    cursor_.setLevelLimit(RouteElementCursor::kFullDetail);
}

bool EngineRouteViewportManeuverIterator::next() {
    const StoreHeld held(cursor_);
    if (cursor_.onEmpty()) return false;
    // The element under the cursor was told already: move off it first.
    bool moved = false;
    while (!cursor_.onEmpty()) {
        if (moved && !overlapsView()) {
            skipToViewport();
            // The skip stopped on an element that has not been checked yet; stepping straight on
            // would lose its maneuver.
            if (check()) break;
            continue;
        }
        moved = true;
        if (step()) break;
    }
    return true;
}

guidance::RouteIterator* EngineRouteViewportManeuverIterator::clone() const {
    const StoreHeld held(cursor_);
    return new (std::nothrow) EngineRouteViewportManeuverIterator(*this);
}

// --- EngineRouteMergedIterator ------------------------------------------------------------------

EngineRouteMergedIterator::EngineRouteMergedIterator(const EngineRouteShapeIterator& shape,
                                                     const EngineRouteManeuverIterator& maneuvers)
    : shape_(shape), maneuvers_(maneuvers) {
    settle();
}

void EngineRouteMergedIterator::settle() {
    onManeuver_ = false;
    if (!shape_.isValid() || !maneuvers_.isValid()) return;
    const guidance::RoutePoint& shapePoint = shape_.currentConst();
    const guidance::RoutePoint& maneuver = maneuvers_.currentConst();
    // The shape point is farther from the end, so it comes first and the maneuver waits.
    if (shapePoint.distance > maneuver.distance) return;
    if (merged_.distance != maneuver.distance || merged_.maneuver() != maneuver.maneuver())
        merged_ = maneuver;
    // The maneuver stands in for the shape point, so it carries that point's segment length.
    merged_.value32 = shapePoint.value32;
    onManeuver_ = true;
}

bool EngineRouteMergedIterator::next() {
    const StoreHeld held(shape_.cursor().elements());
    if (!shape_.isValid()) return false;
    if (maneuvers_.isValid()) {
        // Both distances are read before either iterator moves. At 100 and 100 both go on; with
        // the shape at 150 and the maneuver at 100 just the shape does; with 100 and 120 just the
        // maneuver does.
        const std::int32_t shapeDistance = shape_.currentConst().distance;
        const std::int32_t maneuverDistance = maneuvers_.currentConst().distance;
        // A maneuver that lies before the shape point (lengths that do not
        // add up exactly) is passed alone, so that no shape point is lost.
        if (maneuverDistance <= shapeDistance) shape_.next();
        if (maneuverDistance >= shapeDistance) maneuvers_.next();
    } else {
        shape_.next();
    }
    settle();
    return true;
}

guidance::RouteIterator* EngineRouteMergedIterator::clone() const {
    const StoreHeld held(shape_.cursor().elements());
    return new (std::nothrow) EngineRouteMergedIterator(*this);
}

}  // namespace routing
