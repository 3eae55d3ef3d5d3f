// The iterators through which a CompositeRoute shows its legs' sequences as
// one, and those over its lists of legs and targets.  None owns the route:
// the route outlives them and is not changed while they walk it.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "render/view/MapViewport.h"

namespace guidance {

// One of the factories of the legs' point sequences.
using LegSequenceFactory = RouteIteratorHolder (RouteBase::*)(std::int32_t offset);

// The legs' items of one factory with the targets between them: leg 1's
// items, target 1, leg 2's items, target 2 ...  A leg item's distance is
// measured to the end of the whole route.
class LegPointIterator : public RouteIterator {
public:
    // Not yet on an item: a move of n + 1 steps puts it on item n.
    LegPointIterator(CompositeRoute& route, LegSequenceFactory factory);

    // Moves count steps; answers whether all were made.
    bool move(std::uint32_t count);

    RoutePoint& current() override { return current_; }
    const RoutePoint& currentConst() const override { return current_; }
    bool next() override;
    bool isValid() const override;
    RouteIterator* clone() const override;

    // The current item is a target.
    bool onTarget() const { return onTarget_; }

private:
    bool step();

    LegSequenceFactory factory_;
    bool onTarget_ = false;
    RoutePoint current_;
    RouteIteratorHolder leg_;
    CompositeRoute::PlanList::const_iterator target_;
    CompositeRoute::PlanList::const_iterator targetEnd_;
    CompositeRoute::LegList::const_iterator legCursor_;
    CompositeRoute::LegList::const_iterator legEnd_;
};

// The legs' maneuver points for a view, walked as the legs' own maneuver
// iterators walk: from the end of the route backwards.  A point's distance is
// measured to the end of the whole route.
class LegManeuverIterator : public RouteIterator {
public:
    LegManeuverIterator(CompositeRoute& route, const render::MapViewport& view);

    RoutePoint& current() override { return current_; }
    const RoutePoint& currentConst() const override { return current_; }
    bool next() override;
    bool isValid() const override { return leg_.isValid(); }
    RouteIterator* clone() const override;

private:
    // Takes earlier legs' iterators while the current one is exhausted, then
    // copies the current point.
    void settle();

    RoutePoint current_;
    RouteIteratorHolder leg_;
    CompositeRoute::LegList::const_reverse_iterator legCursor_;
    CompositeRoute::LegList::const_reverse_iterator legEnd_;
    // Its own copy: legs further back are asked for their maneuvers only
    // when the walk reaches them.
    render::MapViewport view_;
    // Metres of the legs already walked.
    float lengthAfter_ = 0;
};

// The legs' element items from the first leg on, after skipping some.
class LegElementIterator : public RouteIterator {
public:
    LegElementIterator(CompositeRoute& route, std::int32_t skip);

    RoutePoint& current() override { return leg_->current(); }
    const RoutePoint& currentConst() const override { return leg_->currentConst(); }
    bool next() override;
    bool isValid() const override { return leg_.isValid(); }
    RouteIterator* clone() const override;

private:
    // Takes the following legs' iterators while the current one is exhausted.
    void settle();

    RouteIteratorHolder leg_;
    // The leg after the one being walked.
    CompositeRoute::LegList::const_iterator legCursor_;
    CompositeRoute::LegList::const_iterator legEnd_;
};

// The legs' continuation items backwards along the route: from the last leg,
// or, from the current position, along the first leg only.
class LegContinuationIterator : public RouteIterator {
public:
    LegContinuationIterator(CompositeRoute& route, bool fromCurrent);

    RoutePoint& current() override { return leg_->current(); }
    const RoutePoint& currentConst() const override { return leg_->currentConst(); }
    bool next() override;
    bool isValid() const override { return leg_.isValid(); }
    RouteIterator* clone() const override;

private:
    RouteIteratorHolder leg_;
    // The leg being walked; legBegin_ ends the walk back.
    CompositeRoute::LegList::const_iterator legCursor_{};
    CompositeRoute::LegList::const_iterator legBegin_{};
};

// Legs from a private copy of a list of them.  Its items are legs
// (currentLeg); it has no points, and current answers an empty one.
class PointerListIterator : public RouteIterator {
public:
    PointerListIterator() = default;
    // Copies the list; false when memory runs out.
    bool assign(const CompositeRoute::LegList& legs);
    bool assignOne(Route* leg);

    RoutePoint& current() override { return none_; }
    const RoutePoint& currentConst() const override { return none_; }
    bool next() override;
    bool isValid() const override { return index_ < legs_.size(); }
    RouteIterator* clone() const override;
    Route* currentLeg() const override { return isValid() ? legs_[index_] : nullptr; }

private:
    os::Vector<Route*> legs_;
    std::uint32_t index_ = 0;
    RoutePoint none_;
};

// The targets of a route's plan from one on.  The list is referenced.
class PlanListIterator : public RouteIterator {
public:
    // On the target at offset; not valid when there is none.
    PlanListIterator(CompositeRoute::PlanList& plan, std::int32_t offset);

    RoutePoint& current() override { return *cursor_; }
    const RoutePoint& currentConst() const override { return *cursor_; }
    bool next() override;
    bool isValid() const override { return cursor_ != plan_->end(); }
    RouteIterator* clone() const override;

private:
    CompositeRoute::PlanList* plan_;
    CompositeRoute::PlanList::iterator cursor_;
};

}  // namespace guidance
