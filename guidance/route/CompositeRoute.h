// The route the route manager holds: one Route per leg between consecutive
// targets, and the targets still ahead.  Leg i ends at target i; each
// target's distance is the length of the route after it, kept so by every
// edit.  The point sequences chain the legs' sequences with the targets
// between them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace app {
struct RoutePlanPoint;
}  // namespace app

namespace os {
class String;
}  // namespace os

namespace guidance {

class CompositeRoute : public RouteBase {
public:
    // Owned, in driving order.
    using LegList = std::list<std::unique_ptr<Route>>;
    // The targets still ahead, in driving order.
    using PlanList = std::list<PlanRoutePoint>;

    CompositeRoute();
    ~CompositeRoute() override;
    CompositeRoute(const CompositeRoute&) = delete;
    CompositeRoute& operator=(const CompositeRoute&) = delete;

    // --- Point sequences ---------------------------------------------------------------------
    // The legs' maneuver points grouped for drawing in that view.
    RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    // The legs' items with the targets between them, positioned on item
    // offset (a negative offset counts as 0).
    RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    // The legs' element items after skipping that many.
    RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    // Backwards over the legs' continuation items: from the last leg, or
    // along the first leg only from the current position.
    RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    // --- Measures over the legs, cached until the route changes ------------------------------
    const os::Rect& bounds() override;
    std::int32_t length() override;
    std::int32_t pathCost() override;
    // Summed leg by leg and cached until a jam source with a newer stamp
    // asks.  A leg without a time answers for the whole route, and nothing
    // is cached then.
    TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    // -1 as soon as one leg is closed.
    std::int32_t jamTime(app::JamSource* jams) override;
    void trimCaches() override;

    // Passes up to n points: the legs' points and the targets between them.
    // legsPassed receives the number of legs whose target was passed; those
    // legs move to passedLegs (appended) and their targets are dropped.  out
    // (when given) receives the last leg point passed, its distance measured
    // to the end of the whole route.
    virtual void advance(std::uint32_t n, std::uint32_t& legsPassed, LegList& passedLegs, RoutePoint* out);
    // The same caches, targets and state, each leg cloned; null when memory
    // runs out.
    virtual std::unique_ptr<CompositeRoute> clone() const;

    // --- Editing ------------------------------------------------------------------------------
    // Those that take a leg answer false when memory runs out: the route is
    // then unchanged and the leg deleted.
    bool appendLeg(std::unique_ptr<Route> leg, const app::RoutePlanPoint& target);
    bool prependLeg(std::unique_ptr<Route> leg, const app::RoutePlanPoint& target);
    // Replaces the first leg and its target (or adds them to an empty route).
    bool replaceFirstLeg(std::unique_ptr<Route> leg, const app::RoutePlanPoint& target);
    // The first leg and its target go; the target distances are left as
    // they are.
    void removeFirstLeg();
    // A leg without a target, while a route is being put together; the
    // target distances are left as they are.
    bool appendLegOnly(std::unique_ptr<Route> leg);
    void clear();
    void swap(CompositeRoute& other) noexcept;
    // An index past the last target changes nothing.
    void setTargetName(std::uint32_t index, const os::String& name);
    // Each target's distance becomes the length of the route after it.
    void refreshTargetDistances();
    // Copies the bounds; answers whether there is a leg.
    bool getBounds(os::Rect& out);

    // --- Queries over the legs ----------------------------------------------------------------
    // True also for no legs.
    bool allLegsHavePathCost() const;
    bool anyLegCoversElement(std::int32_t elementId);
    // Asks leg after leg only for the features not found yet.
    std::uint32_t features(std::uint32_t mask) const;

    // --- Lists --------------------------------------------------------------------------------
    // The targets, positioned on target offset.
    RouteIteratorHolder createPlanIterator(std::int32_t offset);
    // The legs (RouteIterator::currentLeg), from a copy of the list.
    RouteIteratorHolder createLegListIterator() const;
    // The first leg alone; empty without legs.
    RouteIteratorHolder createFirstLegIterator() const;

    const LegList& legs() const { return legs_; }
    const PlanList& plan() const { return plan_; }
    // Targets of the route, the start not counted.
    std::uint32_t planCount() const { return static_cast<std::uint32_t>(plan_.size()); }
    // Every point of the first leg has been passed; its target has not.
    bool legPassed() const { return legPassed_; }

private:
    void resetCaches();

    os::Rect bounds_;
    std::int32_t length_ = -1;
    std::int32_t costTotal_ = -1;
    std::uint32_t jamStamp_ = 0;
    TravelTime time_{-1, 0};
    bool legPassed_ = false;
    PlanList plan_;
    LegList legs_;
};

}  // namespace guidance
