/*
 * Decides whether the junction at the start of an element is told to the driver and fills the
 * route point for it. checkManeuver() gets the junction from junctionAt(), which analyses it once
 * and stores the result on the element. It then merges turns that lie close together, and finally
 * collects the points to draw around the junction and those after it. Merging writes into the
 * stored junctions, so its outcome is shared by the iterators that walk the same elements, and it
 * has to come before angle and span are read.
 */
#include "routing/route/EngineRouteManeuvers.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/system/Exception.h"
#include "guidance/route/Maneuver.h"
#include "routing/graph/SharedGraphSection.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/EngineRouteIterators.h"
#include "routing/route/RouteJunctionView.h"
#include "routing/route/RouteSection.h"

namespace routing {

namespace {

// The route's elements after the leaving one, for the roundabout walk of
// the junction analysis.
class RouteJunctionContext final : public RouteCursor {
public:
    // The context copies the cursor, so the roundabout walk does not move the iterator that is
    // being checked.
    RouteJunctionContext(const RouteElementCursor& leaving, RouteJunctionView& view)
        : cursor_(leaving), view_(view) {}

    // The first call yields the element after the leaving one. False means the route has ended or
    // the view knows nothing of the element; the output is then left as it was.
    bool next(NodeEdge& element) override {
        if (cursor_.onEmpty()) return false;
        cursor_.next();
        if (cursor_.onEmpty()) return false;
        ElementInfo info;
        if (!view_.elementInfo(static_cast<std::int32_t>(cursor_.element()->directedRef()), true, info))
            return false;
        element = info.edge;
        return true;
    }

private:
    RouteElementCursor cursor_;
    RouteJunctionView& view_;
};

// The first point of an element: where the junction into it lies.
bool atElementStart(const RouteShapeCursor& cursor) { return cursor.hasShape() && cursor.index() == 0; }

// Walks a shape cursor point by point, adding up the segments it passes.
struct RouteStepper {
    RouteShapeCursor at;
    bool forward;
    // Metres walked since the start or since the last gather(), which sets it back to 0, whereas
    // steps runs on.
    std::uint32_t length = 0;
    std::int32_t steps = 0;
    // Set when step() finds no point to go to. gather() looks with peek() first, so ending there
    // does not set it.
    bool left = false;

    // The point a step would reach, and the segment between; false when
    // there is none.
    bool peek(RouteShapeCursor& ahead, std::uint32_t& segment) const {
        if (!at.hasShape()) return false;
        ahead = at;
        if (forward) {
            // A segment length belongs to the point the segment starts from. Forwards it is
            // therefore read before moving, backwards after.
            segment = ahead.segmentLength();
            return ahead.nextPoint();
        }
        if (!ahead.prevPoint()) return false;
        segment = ahead.segmentLength();
        return ahead.hasShape();
    }
    bool step() {
        RouteShapeCursor ahead;
        std::uint32_t segment = 0;
        if (!peek(ahead, segment)) {
            left = true;
            return false;
        }
        at = ahead;
        length += segment;
        ++steps;
        return true;
    }
};

// Another junction that stops the gathering of points: one told, or one
// whose turn went into a neighbour.
bool stopsGathering(EngineRoute& route, const RouteShapeCursor& point, const RouteJunction& self) {
    // Junctions lie at element starts, so points inside an element never stop the gathering.
    if (!atElementStart(point)) return false;
    const RouteJunction* other = junctionAt(route, point.elements());
    return other != nullptr && other != &self && (other->junction.merged || isManeuver(other->junction));
}

void gather(EngineRoute& route, RouteStepper& stepper, const RouteJunction& self) {
    // The merge distance counts from where the stepper stands now, which may already be the exit
    // of a roundabout.
    stepper.length = 0;
    for (;;) {
        RouteShapeCursor ahead;
        std::uint32_t segment = 0;
        if (!stepper.peek(ahead, segment)) return;
        // With segments of 15, 20 and 10 the walk takes two points: 35 is below 40, but 45 is not.
        // The test precedes the junction lookup, so junctions out of reach are not analysed for
        // this.
        if (stepper.length + segment >= EngineRouteManeuverIterator::kMergeDistance) return;
        if (stopsGathering(route, ahead, self)) return;
        stepper.step();
    }
}

// The points drawn for the maneuver: from some points before the junction
// to some after it, taking in what was merged into it.
guidance::RouteIteratorHolder pointsAround(EngineRouteManeuverIterator& iterator,
                                           const RouteElementCursor& at, const RouteJunction& self,
                                           std::int32_t distance, std::int32_t& countBefore,
                                           std::int32_t& countAfter) {
    EngineRoute& route = iterator.route();
    const RouteShapeCursor start(at, 0);
    RouteStepper backward{start, false};
    RouteStepper forward{start, true};
    if (self.junction.analysis.entersRoundabout) {
        // On to the exit of the roundabout, and one point past it.
        while (forward.at.hasShape()) {
            if (!forward.step()) break;
            // Just an element's start can be the exit, so points between are taken along without a
            // lookup.
            if (!atElementStart(forward.at)) continue;
            const RouteJunction* exit = junctionAt(route, forward.at.elements());
            if (exit != nullptr && exit->junction.analysis.leavesRoundabout) {
                forward.step();
                break;
            }
        }
    } else {
        // Follows the unbroken run of merged junctions after this one and brings the forward
        // stepper to each, so that the shape covers the turns told together with it.
        RouteElementCursor following = at;
        for (;;) {
            following.next();
            if (following.onEmpty()) break;
            const RouteJunction* merged = junctionAt(route, following);
            if (merged == nullptr || !merged->junction.merged) break;
            while (forward.at.hasShape() &&
                   !(forward.at.element() == following.element() && forward.at.index() == 0))
                if (!forward.step()) break;
        }
    }
    if (iterator.mergeFlag()) {
        gather(route, forward, self);
        gather(route, backward, self);
    }
    // These points come on top of the gathered ones. Too few points before the junction set left,
    // and then no shape is returned.
    for (std::int32_t i = 0; i < countBefore; ++i)
        if (!backward.step()) break;
    // On return both counts are those from the junction. One extra point after and three forward
    // steps give 4; with 3 steps back the count is 7, which yields eight points. countAfter is
    // updated even when no shape is returned, because the tail needs it.
    countAfter += forward.steps;
    countBefore = backward.steps;
    if (backward.left) return {};
    const std::int32_t count = countBefore + countAfter;
    return guidance::RouteIteratorHolder(
        new (std::nothrow) EngineRouteShapeIterator(route, backward.at,
                                                    distance + static_cast<std::int32_t>(backward.length),
                                                    iterator.modeFlag(), count));
}

// The points after the junction, from count points on, unlimited.
guidance::RouteIteratorHolder pointsAfter(EngineRouteManeuverIterator& iterator, const RouteElementCursor& at,
                                          std::int32_t distance, std::int32_t count) {
    // Given the count from pointsAround(), the tail starts on the very point where the drawn shape
    // ends.
    RouteStepper forward{RouteShapeCursor(at, 0), true};
    for (std::int32_t i = 0; i < count; ++i)
        if (!forward.step()) break;
    if (!forward.at.hasShape()) return {};
    const std::int32_t left = std::max(distance - static_cast<std::int32_t>(forward.length), 0);
    return guidance::RouteIteratorHolder(
        new (std::nothrow) EngineRouteShapeIterator(iterator.route(), forward.at, left, iterator.modeFlag(),
                                                    EngineRouteShapeIterator::kUnlimited));
}

// The junctions passed on the way to one whose turn was merged; every one
// of them, however many short elements lie within the merge distance.
void markMerged(std::vector<RouteJunction*>& between) {
    for (RouteJunction* junction : between) junction->junction.merged = true;
    between.clear();
}

// A backwards walk tells a merged turn at the earlier junction: true when
// this junction's turn went there.
bool mergeBackwards(EngineRoute& route, const RouteElementCursor& at, RouteJunction& self) {
    RouteElementCursor earlier = at;
    float walked = 0;
    std::vector<RouteJunction*> between;
    for (;;) {
        earlier.prev();
        if (earlier.onEmpty()) return false;
        // The element at an earlier junction leads towards this one, so its length counts before
        // that junction is judged.
        walked += static_cast<float>(earlier.element()->length());
        if (walked > kJunctionMergeDistance) return false;
        RouteJunction* other = junctionAt(route, earlier);
        if (other == nullptr) return false;
        if (other->junction.merged || !isManeuver(other->junction)) {
            // Junctions without a turn to tell do not block the merge. They are remembered, and
            // marked as merged just when it succeeds.
            between.push_back(other);
            continue;
        }
        if (!canMerge(other->junction, self.junction)) return false;
        other->junction.angle += self.junction.angle;
        // This junction may already have taken in a later turn, as the walk comes from there. With
        // a span of 10 and 15 metres walked, the earlier junction's span becomes 25, unless it was
        // longer before.
        other->mergedSpan = std::max(other->mergedSpan, static_cast<std::uint32_t>(walked) + self.mergedSpan);
        self.junction.merged = true;
        markMerged(between);
        return true;
    }
}

// A forwards walk takes the turns of the junctions close ahead into this
// one.
void mergeForwards(EngineRoute& route, const RouteElementCursor& at, RouteJunction& self) {
    RouteElementCursor later = at;
    float walked = 0;
    std::vector<RouteJunction*> between;
    for (;;) {
        if (later.onEmpty()) return;
        // The next junction lies at the end of the element under the cursor, so the length is
        // added before moving.
        walked += static_cast<float>(later.element()->length());
        later.next();
        if (later.onEmpty() || walked > kJunctionMergeDistance) return;
        RouteJunction* other = junctionAt(route, later);
        if (other == nullptr) return;
        if (other->junction.merged || !isManeuver(other->junction)) {
            between.push_back(other);
            continue;
        }
        if (!canMerge(self.junction, other->junction)) return;
        self.junction.angle += other->junction.angle;
        // The walk goes on after a merge and walked is not reset. With junctions 10 and 25 metres
        // ahead, both in reach and mergeable, the span ends at 25, measured from this junction.
        self.mergedSpan = static_cast<std::uint32_t>(walked);
        other->junction.merged = true;
        markMerged(between);
    }
}

}  // namespace

RouteJunction* junctionAt(EngineRoute& route, const RouteElementCursor& at) {
    if (at.onEmpty()) return nullptr;
    RouteElement& element = *at.element();
    // A junction made earlier is returned with its merge state, so the analysis is not run again.
    if (auto* held = dynamic_cast<RouteJunction*>(element.junction())) return held;
    RouteElementCursor previous = at;
    previous.prev();
    // Nothing leads into the route's first element, so there is no turn to describe.
    if (previous.onEmpty()) return nullptr;
    // With another kind of section, or after a failed analysis, the record stays as constructed.
    // It is stored all the same, which keeps later walks from trying again.
    auto made = std::make_unique<RouteJunction>();
    if (auto* mapSection = dynamic_cast<MapRouteSection*>(&route.section())) {
        RouteJunctionView view(mapSection->graphSection(), *mapSection, route.profileIndex());
        RouteJunctionContext context(at, view);
        ManeuverInfo info;
        try {
            describeManeuver(view, static_cast<std::int32_t>(previous.element()->directedRef()),
                             static_cast<std::int32_t>(element.directedRef()), context, info);
            made->junction = JunctionRecord::of(info);
        } catch (const os::Exception&) {
            // A damaged graph around the junction: nothing is told there,
            // and the walks over the route go on.
        }
    }
    // Taken before the move, which leaves made empty. The element owns the junction from then on.
    RouteJunction* kept = made.get();
    element.setJunction(std::move(made));
    return kept;
}

bool checkManeuver(EngineRouteManeuverIterator& iterator, guidance::RoutePoint& point) {
    const RouteElementCursor& at = iterator.cursor();
    EngineRoute& route = iterator.route();
    RouteJunction* self = junctionAt(route, at);
    if (self == nullptr || !isManeuver(self->junction)) return false;
    if (iterator.backwards()) {
        // The turn now belongs to the earlier junction, which the backward walk reaches next and
        // tells with the summed angle.
        if (mergeBackwards(route, at, *self)) return false;
    } else {
        mergeForwards(route, at, *self);
    }

    const std::int32_t distance = iterator.junctionDistance();
    // With the merge flag one further point is wanted on either side of the gathered ones.
    std::int32_t before = iterator.mergeFlag() ? 1 : 0;
    std::int32_t after = before;
    // Has to run before pointsAfter(), because it raises after to the number of points the shape
    // takes up behind the junction.
    guidance::RouteIteratorHolder shape = pointsAround(iterator, at, *self, distance, before, after);
    guidance::RouteIteratorHolder tail = pointsAfter(iterator, at, distance, after);
    guidance::Maneuver* maneuver =
        makeJunctionManeuver(self->junction, iterator.modeFlag(), std::move(shape), std::move(tail));
    // Without a maneuver the point is left untouched and the iterator walks on.
    if (maneuver == nullptr) return false;

    RouteElement& element = *at.element();
    const ManeuverInfo& info = self->junction.analysis;
    // A negative exit key means there is none to use, and the directed reference of the leaving
    // element serves as the id.
    const std::int32_t id =
        info.exitKey >= 0 ? info.exitKey : static_cast<std::int32_t>(element.directedRef());
    point.setWithManeuver(info.junction, id, maneuverPointFlags(self->junction, iterator.modeFlag()),
                          info.name, info.speedSubclass, element.label().kind, info.speed,
                          self->junction.angle, maneuver, static_cast<std::int32_t>(self->mergedSpan),
                          distance, element.record().cost);
    return true;
}

}  // namespace routing
