/*
 * Chains the sequences of a route's legs into one, crossing to the neighbouring leg when the
 * current one runs out. The leg iterators keep a cursor into the route's leg list and, in leg_,
 * the sequence of one leg, created when the cursor reaches it. Removing the element under a cursor
 * leaves that iterator unusable. next() tells whether there was an item to leave, so a caller asks
 * isValid() afterwards.
 */
#include "guidance/route/CompositeRouteIterators.h"

#include <new>
#include <utility>

#include "base/system/IntMath.h"

namespace guidance {

namespace {

// A copy of an iterator whose leg iterator is cloned with it (the holder's
// copy clones); null when memory runs out for either.
template <class Iterator>
RouteIterator* copyOf(const Iterator& source, RouteIteratorHolder Iterator::*leg) {
    auto* copy = new (std::nothrow) Iterator(source);
    // Copying the source also clones its leg iterator, and a failed clone shows as an empty holder
    // where the source has a filled one. A source without a leg iterator is no failure.
    if (copy && static_cast<bool>(copy->*leg) != static_cast<bool>(source.*leg)) {
        RouteIteratorHolder drop(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace

// --- LegPointIterator --------------------------------------------------------------------

LegPointIterator::LegPointIterator(CompositeRoute& route, LegSequenceFactory factory)
    : factory_(factory),
      target_(route.plan().begin()),
      targetEnd_(route.plan().end()),
      legCursor_(route.legs().begin()),
      legEnd_(route.legs().end()) {
    if (legCursor_ != legEnd_) leg_ = ((**legCursor_).*factory_)(0);
}

bool LegPointIterator::step() {
    onTarget_ = false;
    if (target_ == targetEnd_) return false;
    // leg_ runs one item ahead of current_. With two points in the first leg and one in the
    // second, the order is point, point, target, point, target; a leg without points gives its
    // target alone.
    if (!leg_.isValid()) {
        // The leg is done: its target comes next, then the following leg.
        if (legCursor_ != legEnd_) ++legCursor_;
        if (legCursor_ != legEnd_) leg_ = ((**legCursor_).*factory_)(0);
        onTarget_ = true;
    }
    if (onTarget_) {
        current_ = *target_;
        ++target_;
    } else {
        // target_ still names this leg's own target here: a point 30 before the leg's end, with 80
        // after the target, gets 110.
        current_ = leg_->current();
        // Measured to the end of the leg, whose target holds the rest.
        current_.distance += target_->distance;
        current_.elementId = leg_->currentConst().elementId;
        leg_->next();
    }
    return true;
}

bool LegPointIterator::move(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!step()) return false;
    }
    return true;
}

bool LegPointIterator::next() {
    const bool wasValid = isValid();
    move(1);
    return wasValid;
}

// On the last target, target_ has already moved to the end, and onTarget_ alone keeps the iterator
// valid.
bool LegPointIterator::isValid() const { return target_ != targetEnd_ || onTarget_; }

RouteIterator* LegPointIterator::clone() const { return copyOf(*this, &LegPointIterator::leg_); }

// --- LegManeuverIterator -----------------------------------------------------------------

LegManeuverIterator::LegManeuverIterator(CompositeRoute& route, const render::MapViewport& view)
    : legCursor_(route.legs().rbegin()), legEnd_(route.legs().rend()), view_(view) {
    if (legCursor_ != legEnd_) leg_ = (*legCursor_)->createManeuverIterator(view_);
    settle();
}

// Skips legs without maneuvers, last leg first. With legs of 100, 50 and 30, moving to the middle
// leg adds 30 to its items' distances, and moving to the first adds 50 more. The sum goes onto a
// fresh copy of the item, so it does not pile up.
void LegManeuverIterator::settle() {
    while (!leg_.isValid() && legCursor_ != legEnd_) {
        lengthAfter_ += static_cast<float>((*legCursor_)->length());
        ++legCursor_;
        if (legCursor_ == legEnd_) {
            leg_.reset();
            break;
        }
        leg_ = (*legCursor_)->createManeuverIterator(view_);
    }
    if (!leg_.isValid()) return;
    current_ = leg_->current();
    current_.elementId = leg_->currentConst().elementId;
    current_.distance = os::floatToInt(static_cast<float>(current_.distance) + lengthAfter_);
}

bool LegManeuverIterator::next() {
    if (!isValid()) return false;
    leg_->next();
    settle();
    return true;
}

RouteIterator* LegManeuverIterator::clone() const { return copyOf(*this, &LegManeuverIterator::leg_); }

// --- LegElementIterator ------------------------------------------------------------------

LegElementIterator::LegElementIterator(CompositeRoute& route, std::int32_t skip)
    : legCursor_(route.legs().begin()), legEnd_(route.legs().end()) {
    settle();
    // The count runs across legs: with two elements in the first and three in the second, skip 3
    // lands on the second leg's second element.
    for (; skip > 0 && leg_.isValid(); --skip) {
        leg_->next();
        settle();
    }
}

void LegElementIterator::settle() {
    while (!leg_.isValid() && legCursor_ != legEnd_) {
        leg_ = (*legCursor_)->createElementIterator(0);
        ++legCursor_;
    }
}

bool LegElementIterator::next() {
    if (!isValid()) return false;
    leg_->next();
    settle();
    return true;
}

RouteIterator* LegElementIterator::clone() const { return copyOf(*this, &LegElementIterator::leg_); }

// --- LegContinuationIterator -------------------------------------------------------------

LegContinuationIterator::LegContinuationIterator(CompositeRoute& route, bool fromCurrent)
    : legBegin_(route.legs().begin()) {
    const CompositeRoute::LegList& legs = route.legs();
    if (legs.empty()) return;
    // Starting at the first leg puts the cursor on legBegin_, so the loop in next() has no leg to
    // go back to and the walk ends with this one.
    legCursor_ = fromCurrent ? legs.begin() : std::prev(legs.end());
    leg_ = (*legCursor_)->createContinuationIterator(fromCurrent);
}

bool LegContinuationIterator::next() {
    if (!isValid()) return false;
    leg_->next();
    while (!leg_.isValid() && legCursor_ != legBegin_) {
        --legCursor_;
        leg_ = (*legCursor_)->createContinuationIterator(false);
    }
    return true;
}

RouteIterator* LegContinuationIterator::clone() const {
    return copyOf(*this, &LegContinuationIterator::leg_);
}

// --- PointerListIterator -----------------------------------------------------------------

bool PointerListIterator::assign(const CompositeRoute::LegList& legs) {
    legs_.resize(0);
    index_ = 0;
    // Room is made in advance, so the loop can ignore the results of pushBack.
    if (!legs_.reserve(static_cast<std::uint32_t>(legs.size()))) return false;
    for (const auto& leg : legs) legs_.pushBack(leg.get());
    return true;
}

bool PointerListIterator::assignOne(Route* leg) {
    legs_.resize(0);
    index_ = 0;
    return legs_.pushBack(leg);
}

bool PointerListIterator::next() {
    if (!isValid()) return false;
    ++index_;
    return true;
}

RouteIterator* PointerListIterator::clone() const {
    os::Vector<Route*> legs;
    // The pointers are copied before the object is made, so no copy with a short list can be
    // returned.
    if (!legs.assign(legs_)) return nullptr;
    auto* copy = new (std::nothrow) PointerListIterator;
    if (!copy) return nullptr;
    copy->legs_ = std::move(legs);
    copy->index_ = index_;
    return copy;
}

// --- PlanListIterator --------------------------------------------------------------------

PlanListIterator::PlanListIterator(CompositeRoute::PlanList& plan, std::int32_t offset)
    : plan_(&plan), cursor_(plan.end()) {
    const auto size = static_cast<std::int64_t>(plan.size());
    if (offset < 0 || offset >= size) return;
    // Walked from the nearer end.
    if (offset <= size / 2) {
        cursor_ = std::next(plan.begin(), offset);
    } else {
        // With ten targets, offset 3 takes three steps forward and offset 8 two steps back.
        cursor_ = std::prev(plan.end(), static_cast<std::ptrdiff_t>(size - offset));
    }
}

bool PlanListIterator::next() {
    if (!isValid()) return false;
    ++cursor_;
    return true;
}

RouteIterator* PlanListIterator::clone() const {
    // Offset -1 skips the walk; the cursor can be taken over because both iterators use the same
    // list.
    auto* copy = new (std::nothrow) PlanListIterator(*plan_, -1);
    if (copy) copy->cursor_ = cursor_;
    return copy;
}

}  // namespace guidance
