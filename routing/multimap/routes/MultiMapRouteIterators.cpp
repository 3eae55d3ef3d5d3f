/*
 * Walks the parts of a route as one sequence, holding an iterator of one part at a time. The
 * cursor chooses the part and keeps the metres beyond it; MultiMapPartIterator copies the held
 * item and adds those metres. A cursor is started, then optionally skipped forward, before an
 * iterator takes a copy of it. The concrete iterators differ only in the cursor they build, and
 * the route's factories at the end turn a failed allocation into an empty holder.
 */
#include "routing/multimap/routes/MultiMapRouteIterators.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/system/IntMath.h"

namespace routing::multimap {

// --- MultiMapRouteCursor ----------------------------------------------------------------

MultiMapRouteCursor::MultiMapRouteCursor(Part begin, Part end, Sequence sequence, bool backwards,
                                         float offset, const render::MapViewport* view)
    : begin_(begin),
      end_(end),
      part_(backwards ? end : begin),
      view_(view),
      offset_(offset),
      sequence_(sequence),
      backwards_(backwards) {}

// part_ must stand on a real part, not on end_. An empty holder, as for kVisible without a view,
// counts as exhausted, so the walk goes on to the next part.
guidance::RouteIteratorHolder MultiMapRouteCursor::iteratorOfCurrent() const {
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

void MultiMapRouteCursor::enter() {
    // Forwards the offset counts the parts after the one entered; backwards
    // it grows by each part left.
    if (!backwards_) offset_ -= static_cast<float>((*part_)->length());
    entered_ = true;
    held_ = iteratorOfCurrent();
}

bool MultiMapRouteCursor::start() {
    // A backward walk begins at end_, which is no part, so it leaves the first step to
    // skipExhausted.
    if (!backwards_ && part_ != end_) enter();
    return skipExhausted();
}

bool MultiMapRouteCursor::skipExhausted() {
    while (!held_.isValid()) {
        if (backwards_) {
            // Before the first part is entered part_ is still end_ and must not be dereferenced;
            // entered_ guards that.
            if (entered_) offset_ += static_cast<float>((*part_)->length());
            if (part_ == begin_) {
                held_.reset();
                // Cleared so that a further call after the end does not add the first part's
                // length to the offset again.
                entered_ = false;
                return false;
            }
            --part_;
        } else {
            // The first test covers an empty list and calls after the end, where another increment
            // would run past end_.
            if (part_ == end_ || ++part_ == end_) {
                held_.reset();
                return false;
            }
        }
        // The part entered may have no items either, so the loop tests again; its length has been
        // counted all the same.
        enter();
    }
    return true;
}

bool MultiMapRouteCursor::skip(std::uint32_t count) {
    // Checked before each step, so the count runs on across part borders and a count beyond the
    // last item just ends the walk.
    while (count > 0 && skipExhausted()) {
        held_->next();
        --count;
    }
    // The last step may have used up a part. Skipping 3 items of a three-item part must end on the
    // next part's first item.
    return skipExhausted();
}

// --- MultiMapPartIterator ---------------------------------------------------------------

MultiMapPartIterator::MultiMapPartIterator(const MultiMapRouteCursor& cursor) : cursor_(cursor) { refresh(); }

MultiMapPartIterator::~MultiMapPartIterator() = default;

void MultiMapPartIterator::refresh() {
    // At the end of the walk current_ keeps the last item; isValid tells that it no longer counts.
    if (!cursor_.held().isValid()) return;
    const guidance::RoutePoint& inner = cursor_.held()->currentConst();
    // A copy is changed, not the part's own item. A point 50 m from the end of its part, with 80 m
    // of parts behind it, comes out at 130.
    current_ = inner;
    if (cursor_.measures())
        current_.distance = os::floatToInt(static_cast<float>(inner.distance) + cursor_.offset());
}

bool MultiMapPartIterator::next() {
    if (!cursor_.held().isValid()) return false;
    cursor_.held()->next();
    // Must come before refresh, which needs both the new part's item and its offset. The answer is
    // true even when this step reaches the end, and false only for a call made after it.
    cursor_.skipExhausted();
    refresh();
    return true;
}

guidance::RouteIterator* MultiMapPartIterator::clone() const {
    // The copy of the cursor clones the held iterator.
    MultiMapRouteCursor cursor(cursor_);
    // A holder that came out empty while the original is not means the held iterator could not be
    // cloned.
    if (static_cast<bool>(cursor.held()) != static_cast<bool>(cursor_.held())) return nullptr;
    // The base class is enough for the copy, since the derived iterators add nothing but
    // constructors.
    auto* copy = new (std::nothrow) MultiMapPartIterator(cursor);
    return copy;
}

// --- The kinds ---------------------------------------------------------------------------

namespace {

MultiMapRouteCursor forwardCursor(MultiMapRoute& route, MultiMapRouteCursor::Sequence sequence,
                                  std::int32_t skip) {
    const MultiMapRoute::PartList& parts = route.parts();
    // The full length is passed, because enter takes off each part, the first included.
    MultiMapRouteCursor cursor(parts.begin(), parts.end(), sequence, false,
                               static_cast<float>(route.length()));
    // Needed before skip: skipExhausted steps on before it enters, so an unstarted forward cursor
    // would miss the first part.
    cursor.start();
    // A negative skip counts as 0; cast unclamped, -3 would become a count of over four billion.
    cursor.skip(static_cast<std::uint32_t>(std::max(skip, 0)));
    return cursor;
}

MultiMapRouteCursor backwardCursor(const MultiMapRoute::PartList& parts,
                                   MultiMapRouteCursor::Sequence sequence, const render::MapViewport* view) {
    // The offset starts at 0, as nothing follows the last part, and grows when a part is left.
    MultiMapRouteCursor cursor(parts.begin(), parts.end(), sequence, true, 0.0f, view);
    cursor.start();
    return cursor;
}

}  // namespace

MultiMapPointIterator::MultiMapPointIterator(MultiMapRoute& route, MultiMapRouteCursor::Sequence sequence,
                                             std::int32_t skip)
    : MultiMapPartIterator(forwardCursor(route, sequence, skip)) {}

MultiMapManeuverIterator::MultiMapManeuverIterator(MultiMapRoute& route, std::int32_t skip)
    : MultiMapPartIterator(forwardCursor(route, MultiMapRouteCursor::Sequence::kTurns, skip)) {}

MultiMapVisibleIterator::MultiMapVisibleIterator(MultiMapRoute& route, const render::MapViewport& view)
    : MultiMapPartIterator(backwardCursor(route.parts(), MultiMapRouteCursor::Sequence::kVisible, &view)) {}

MultiMapElementIterator::MultiMapElementIterator(MultiMapRoute& route, std::int32_t skip)
    : MultiMapPartIterator(forwardCursor(route, MultiMapRouteCursor::Sequence::kElements, skip)) {}

// Takes a list and not the route, so that the same walk serves the remaining and the passed parts.
MultiMapBackwardElementIterator::MultiMapBackwardElementIterator(const MultiMapRoute::PartList& parts)
    : MultiMapPartIterator(backwardCursor(parts, MultiMapRouteCursor::Sequence::kContinuation, nullptr)) {}

// --- The composite route's factories -----------------------------------------------------

namespace {

template <class Iterator, class... Args>
guidance::RouteIteratorHolder madeIterator(Args&&... args) {
    // The cursor's iterators are made inside the constructor, where memory
    // may run out on the routing thread.
    try {
        // The plain null from this new covers the iterator object only; the catch covers what its
        // constructor allocates.
        return guidance::RouteIteratorHolder(new (std::nothrow) Iterator(std::forward<Args>(args)...));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

guidance::RouteIteratorHolder MultiMapRoute::createManeuverIterator(const render::MapViewport& view) {
    return madeIterator<MultiMapVisibleIterator>(*this, view);
}

guidance::RouteIteratorHolder MultiMapRoute::createTurnIterator(std::int32_t offset) {
    return madeIterator<MultiMapManeuverIterator>(*this, offset);
}

guidance::RouteIteratorHolder MultiMapRoute::createPointIterator(std::int32_t offset) {
    return madeIterator<MultiMapPointIterator>(*this, MultiMapRouteCursor::Sequence::kPoints, offset);
}

guidance::RouteIteratorHolder MultiMapRoute::createShapeIterator(std::int32_t offset) {
    return madeIterator<MultiMapPointIterator>(*this, MultiMapRouteCursor::Sequence::kShape, offset);
}

guidance::RouteIteratorHolder MultiMapRoute::createMarkIterator(std::int32_t offset) {
    return madeIterator<MultiMapPointIterator>(*this, MultiMapRouteCursor::Sequence::kMarks, offset);
}

guidance::RouteIteratorHolder MultiMapRoute::createElementIterator(std::int32_t skip) {
    return madeIterator<MultiMapElementIterator>(*this, skip);
}

guidance::RouteIteratorHolder MultiMapRoute::createContinuationIterator(bool fromCurrent) {
    // Backwards along the route: the remaining parts (or the current part
    // from the current position), then the parts already passed.
    guidance::RouteIteratorHolder ahead;
    if (!fromCurrent) {
        ahead = madeIterator<MultiMapBackwardElementIterator>(parts_);
        // A list without items still gives an iterator, only not a valid one, so an empty holder
        // here means that memory ran out.
        if (!ahead) return {};
    } else if (!parts_.empty()) {
        // Only the first remaining part is asked, since the parts after it lie ahead of the
        // current position. Without remaining parts ahead stays empty and the chain has just the
        // passed ones.
        ahead = parts_.front()->createContinuationIterator(true);
    }
    guidance::RouteIteratorHolder behind = madeIterator<MultiMapBackwardElementIterator>(passed_);
    if (!behind) return {};
    return madeIterator<guidance::ChainedRouteIterator>(std::move(ahead), std::move(behind));
}

}  // namespace routing::multimap
