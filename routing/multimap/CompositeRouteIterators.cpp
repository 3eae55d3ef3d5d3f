/*
 * Lets a route made of several parts be walked as one sequence. A cursor holds the iterator of one
 * part at a time and moves to the neighbouring part when it runs out, keeping as an offset the
 * length between the current part's end and the route's end. CompositePartIterator copies the
 * point under the cursor and adds that offset to its distance where the sequence measures
 * distances. The iterator kinds differ in sequence and direction, and the factories of
 * CompositeRoute turn failed allocations into empty holders. A cursor must be started before an
 * iterator is made from it.
 */
#include "routing/multimap/CompositeRouteIterators.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/system/IntMath.h"

namespace routing::multimap {

// --- CompositeRouteCursor ----------------------------------------------------------------

CompositeRouteCursor::CompositeRouteCursor(Part begin, Part end, Sequence sequence, bool backwards,
                                           float offset, const render::MapViewport* view)
    : begin_(begin),
      end_(end),
      part_(backwards ? end : begin),
      view_(view),
      offset_(offset),
      sequence_(sequence),
      backwards_(backwards) {}

// May give an empty holder, for example for the visible sequence without a view; skipExhausted
// then passes over the part as if it had no elements.
guidance::RouteIteratorHolder CompositeRouteCursor::iteratorOfCurrent() const {
    guidance::Route& route = **part_;
    switch (sequence_) {
    case Sequence::kPoints:
        return route.createPointIterator(0);
    case Sequence::kShape:
        return route.createShapeIterator(0);
    case Sequence::kMarks:
        return route.createMarkIterator(0);
    case Sequence::kTurns:
        return route.createTurnIterator(0);
    case Sequence::kVisible:
        return view_ != nullptr ? route.createManeuverIterator(*view_) : guidance::RouteIteratorHolder();
    case Sequence::kElements:
        return route.createElementIterator(0);
    case Sequence::kContinuation:
        return route.createContinuationIterator(false);
    }
    return {};
}

// Must run once for each part stepped onto, or the offset goes wrong. With parts of 100, 200 and
// 300 and a start value of 600, walking forwards gives 500, 300 and 0; backwards the last part has
// 0, then 300 and 500, so both directions agree.
void CompositeRouteCursor::enter() {
    // Forwards the offset counts the parts after the one entered; backwards
    // it grows by each part left.
    if (!backwards_) offset_ -= static_cast<float>((*part_)->length());
    entered_ = true;
    held_ = iteratorOfCurrent();
}

// Forwards the first part has to be entered here, because skipExhausted steps before it enters and
// would miss it. Backwards the cursor stands behind the last part, so that first step is just what
// is needed.
bool CompositeRouteCursor::start() {
    if (!backwards_ && part_ != end_) enter();
    return skipExhausted();
}

// Leaves the cursor on a valid element or, with false, at the end. Parts without elements are
// passed in the same loop, and their lengths still count in the offset.
bool CompositeRouteCursor::skipExhausted() {
    while (!held_.isValid()) {
        if (backwards_) {
            if (entered_) offset_ += static_cast<float>((*part_)->length());
            if (part_ == begin_) {
                held_.reset();
                // The first part's length has been added by now; clearing the flag keeps a further
                // call at the end from adding it again.
                entered_ = false;
                return false;
            }
            --part_;
        } else {
            // The test for the end comes before the step, so repeated calls after the last part
            // never move past the list's end.
            if (part_ == end_ || ++part_ == end_) {
                held_.reset();
                return false;
            }
        }
        enter();
    }
    return true;
}

// Counts elements across part borders and stops early when the route has fewer. The last call
// moves on from a part that the final step used up.
bool CompositeRouteCursor::skip(std::uint32_t count) {
    while (count > 0 && skipExhausted()) {
        held_->next();
        --count;
    }
    return skipExhausted();
}

// --- CompositePartIterator ---------------------------------------------------------------

CompositePartIterator::CompositePartIterator(const CompositeRouteCursor& cursor) : cursor_(cursor) {
    refresh();
}

CompositePartIterator::~CompositePartIterator() = default;

// At the end of the walk the last point stays in place, since there is nothing to copy.
void CompositePartIterator::refresh() {
    if (!cursor_.held().isValid()) return;
    const guidance::RoutePoint& inner = cursor_.held()->currentConst();
    current_ = inner;
    if (cursor_.measures())
        current_.distance = os::floatToInt(static_cast<float>(inner.distance) + cursor_.offset());
}

// True means that there was an element to step from, not that another one follows; the step onto
// the end still returns true.
bool CompositePartIterator::next() {
    if (!cursor_.held().isValid()) return false;
    cursor_.held()->next();
    cursor_.skipExhausted();
    refresh();
    return true;
}

guidance::RouteIterator* CompositePartIterator::clone() const {
    // The copy of the cursor clones the held iterator.
    CompositeRouteCursor cursor(cursor_);
    // If the held iterator could not be cloned, the copy would look like a finished walk, so null
    // is returned instead. The caller owns a copy that is returned.
    if (static_cast<bool>(cursor.held()) != static_cast<bool>(cursor_.held())) return nullptr;
    auto* copy = new (std::nothrow) CompositePartIterator(cursor);
    return copy;
}

// --- The kinds ---------------------------------------------------------------------------

namespace {

CompositeRouteCursor forwardCursor(CompositeRoute& route, CompositeRouteCursor::Sequence sequence,
                                   std::int32_t skip) {
    const CompositeRoute::PartList& parts = route.parts();
    CompositeRouteCursor cursor(parts.begin(), parts.end(), sequence, false,
                                static_cast<float>(route.length()));
    cursor.start();
    // Comes after start, so that there is an element to skip from. A negative count is taken as 0.
    cursor.skip(static_cast<std::uint32_t>(std::max(skip, 0)));
    return cursor;
}

CompositeRouteCursor backwardCursor(const CompositeRoute::PartList& parts,
                                    CompositeRouteCursor::Sequence sequence,
                                    const render::MapViewport* view) {
    CompositeRouteCursor cursor(parts.begin(), parts.end(), sequence, true, 0.0f, view);
    cursor.start();
    return cursor;
}

}  // namespace

CompositePointIterator::CompositePointIterator(CompositeRoute& route, CompositeRouteCursor::Sequence sequence,
                                               std::int32_t skip)
    : CompositePartIterator(forwardCursor(route, sequence, skip)) {}

CompositeManeuverIterator::CompositeManeuverIterator(CompositeRoute& route, std::int32_t skip)
    : CompositePartIterator(forwardCursor(route, CompositeRouteCursor::Sequence::kTurns, skip)) {}

// The cursor keeps the address of the view and uses it again at each new part, so the view must
// outlive the iterator.
CompositeVisibleIterator::CompositeVisibleIterator(CompositeRoute& route, const render::MapViewport& view)
    : CompositePartIterator(backwardCursor(route.parts(), CompositeRouteCursor::Sequence::kVisible, &view)) {}

CompositeElementIterator::CompositeElementIterator(CompositeRoute& route, std::int32_t skip)
    : CompositePartIterator(forwardCursor(route, CompositeRouteCursor::Sequence::kElements, skip)) {}

CompositeBackwardElementIterator::CompositeBackwardElementIterator(const CompositeRoute::PartList& parts)
    : CompositePartIterator(backwardCursor(parts, CompositeRouteCursor::Sequence::kContinuation, nullptr)) {}

// --- The composite route's factories -----------------------------------------------------

namespace {

template <class Iterator, class... Args>
guidance::RouteIteratorHolder madeIterator(Args&&... args) {
    // The cursor's iterators are made inside the constructor, where memory
    // may run out on the routing thread.
    try {
        return guidance::RouteIteratorHolder(new (std::nothrow) Iterator(std::forward<Args>(args)...));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

guidance::RouteIteratorHolder CompositeRoute::createManeuverIterator(const render::MapViewport& view) {
    return madeIterator<CompositeVisibleIterator>(*this, view);
}

guidance::RouteIteratorHolder CompositeRoute::createTurnIterator(std::int32_t offset) {
    return madeIterator<CompositeManeuverIterator>(*this, offset);
}

guidance::RouteIteratorHolder CompositeRoute::createPointIterator(std::int32_t offset) {
    return madeIterator<CompositePointIterator>(*this, CompositeRouteCursor::Sequence::kPoints, offset);
}

guidance::RouteIteratorHolder CompositeRoute::createShapeIterator(std::int32_t offset) {
    return madeIterator<CompositePointIterator>(*this, CompositeRouteCursor::Sequence::kShape, offset);
}

guidance::RouteIteratorHolder CompositeRoute::createMarkIterator(std::int32_t offset) {
    return madeIterator<CompositePointIterator>(*this, CompositeRouteCursor::Sequence::kMarks, offset);
}

guidance::RouteIteratorHolder CompositeRoute::createElementIterator(std::int32_t skip) {
    return madeIterator<CompositeElementIterator>(*this, skip);
}

guidance::RouteIteratorHolder CompositeRoute::createContinuationIterator(bool fromCurrent) {
    // Backwards along the route: the remaining parts (or the current part
    // from the current position), then the parts already passed.
    guidance::RouteIteratorHolder ahead;
    // From the route's end all parts in the list are walked backwards; from the current position
    // the front part answers alone. With no parts left the first half stays empty and only the
    // passed ones follow.
    if (!fromCurrent) {
        ahead = madeIterator<CompositeBackwardElementIterator>(parts_);
        if (!ahead) return {};
    } else if (!parts_.empty()) {
        ahead = parts_.front()->createContinuationIterator(true);
    }
    guidance::RouteIteratorHolder behind = madeIterator<CompositeBackwardElementIterator>(passed_);
    if (!behind) return {};
    return madeIterator<guidance::ChainedRouteIterator>(std::move(ahead), std::move(behind));
}

}  // namespace routing::multimap
