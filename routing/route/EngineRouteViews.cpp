// The engine route's iterators and its drawing geometry.
#include <new>

#include "base/collections/Vector.h"
#include "render/view/MapViewport.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/EngineRouteDrawing.h"
#include "routing/route/EngineRouteIterators.h"

namespace routing {

namespace {

// The holder of a new iterator moved on by skip items, stopping early
// where the iterator runs out.
guidance::RouteIteratorHolder skipped(guidance::RouteIterator* made, std::int32_t skip) {
    guidance::RouteIteratorHolder holder(made);
    // Validity is tested before each step, so next() isn't called on an exhausted iterator. With
    // three elements and a skip of 5, the loop ends after the third step and the caller gets an
    // invalid holder. A zero or negative skip leaves the iterator at its first item.
    for (std::int32_t i = 0; i < skip && holder.isValid(); ++i) holder->next();
    return holder;
}

// Shared by the turn and the point iterator, so both tell the same maneuvers, with close turns of
// one direction merged.
EngineRouteManeuverIterator::Options turnOptions() {
    EngineRouteManeuverIterator::Options options;
    options.align = true;
    options.merge = true;
    return options;
}

}  // namespace

guidance::RouteIteratorHolder EngineRoute::createManeuverIterator(const render::MapViewport& view) {
    RouteElementStore::Work work(store());
    os::Rect visible;
    view.visibleMapRectWithMargin(view.screenSize, visible);
    // This iterator walks backwards, so it starts at the route's last point: the end cursor lies
    // past it, and one prevPoint() steps back onto it.
    RouteShapeCursor last(store().endCursor(), 0);
    last.prevPoint();
    return guidance::RouteIteratorHolder(new (
        std::nothrow) EngineRouteViewportManeuverIterator(visible, *this, last, length(), modeFlag() != 0));
}

// The offset counts maneuvers after merging: two right turns told as one take a single step.
guidance::RouteIteratorHolder EngineRoute::createTurnIterator(std::int32_t offset) {
    RouteElementStore::Work work(store());
    return skipped(new (std::nothrow) EngineRouteManeuverIterator(*this, store().currentPosition(), length(),
                                                                  modeFlag() != 0, turnOptions()),
                   offset);
}

guidance::RouteIteratorHolder EngineRoute::createPointIterator(std::int32_t offset) {
    RouteElementStore::Work work(store());
    // Read once so that the shape points and the maneuvers start from the same position.
    const RouteShapeCursor current = store().currentPosition();
    const EngineRouteShapeIterator shape(*this, current, length(), modeFlag() != 0,
                                         EngineRouteShapeIterator::kUnlimited);
    const EngineRouteManeuverIterator maneuvers(*this, current, length(), modeFlag() != 0, turnOptions());
    // A junction's shape point and its maneuver form one item here. On a route of three points
    // that turns at the second, an offset of 1 lands on the maneuver.
    return skipped(new (std::nothrow) EngineRouteMergedIterator(shape, maneuvers), offset);
}

guidance::RouteIteratorHolder EngineRoute::createShapeIterator(std::int32_t offset) {
    RouteElementStore::Work work(store());
    return skipped(new (std::nothrow)
                       EngineRouteShapeIterator(*this, store().currentPosition(), length(), modeFlag() != 0,
                                                EngineRouteShapeIterator::kUnlimited),
                   offset);
}

guidance::RouteIteratorHolder EngineRoute::createMarkIterator(std::int32_t offset) {
    // Clamped before the cast, since -1 would otherwise become index 4294967295. The offset is
    // handed over as a start index instead of being stepped through.
    const auto index = static_cast<std::uint32_t>(offset < 0 ? 0 : offset);
    return guidance::RouteIteratorHolder(new (std::nothrow)
                                             guidance::RoutePointVectorIterator(routePoints(), index));
}

guidance::RouteIteratorHolder EngineRoute::createElementIterator(std::int32_t skip) {
    RouteElementStore::Work work(store());
    return skipped(new (std::nothrow) EngineRouteElementIterator(store().currentPosition(), false), skip);
}

// Both branches walk towards the route's start, which the true argument selects. From the current
// position at the very start, only the first element is given.
guidance::RouteIteratorHolder EngineRoute::createContinuationIterator(bool fromCurrent) {
    RouteElementStore::Work work(store());
    if (fromCurrent)
        return guidance::RouteIteratorHolder(new (std::nothrow)
                                                 EngineRouteElementIterator(store().currentPosition(), true));
    // The end cursor is past the last element, so it has to step back before the walk can begin.
    RouteElementCursor last = store().endCursor();
    last.prev();
    return guidance::RouteIteratorHolder(new (std::nothrow) EngineRouteElementIterator(last, true));
}

std::int32_t EngineRoute::remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                        os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                                        app::JamSource* jams) {
    return drawRemainingPart(*this, view, from, to, pieces, status, jams);
}

std::int32_t EngineRoute::passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                     os::Vector<render::PolylineHandle>& pieces) {
    return drawPassedPart(*this, view, from, to, pieces);
}

}  // namespace routing
