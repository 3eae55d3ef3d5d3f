// The iterators through which a MultiMapRoute shows its parts' sequences
// as one.  None owns the route: the route outlives them and its parts are
// not changed (appended, advanced) while they walk it.  A point's distance
// to the end is measured to the end of the whole route: the part's own
// distance plus the length of the parts after it.
#pragma once

#include <cstdint>

#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "routing/multimap/routes/MultiMapRoute.h"

namespace routing::multimap {

// Where a walk over the parts stands: the current part, the iterator of it
// being walked, and the metres of the parts after it.
class MultiMapRouteCursor {
public:
    // The part sequence walked.
    enum class Sequence : std::uint8_t {
        kPoints,
        kShape,
        kMarks,
        kTurns,
        kVisible,
        kElements,
        kContinuation
    };
    using Part = MultiMapRoute::PartList::const_iterator;

    // The walk over the parts from begin to end (backwards: from end back
    // to begin), not yet on a part.  offset: metres from the end of the walk's
    // first part to the end of the route (backwards: 0).  view: for kVisible
    // only, not owned.
    MultiMapRouteCursor(Part begin, Part end, Sequence sequence, bool backwards, float offset,
                        const render::MapViewport* view = nullptr);

    // Onto the first part of the walk that has an item; answers whether
    // there is one.
    bool start();
    // The current part's sequence from its start (from its end for the
    // backward sequences).
    guidance::RouteIteratorHolder iteratorOfCurrent() const;
    // While the held iterator is not valid, moves to the next part of the
    // walk and takes its iterator.  Answers whether the held iterator is
    // valid.
    bool skipExhausted();
    // Passes count items (across parts); answers whether it stands on one.
    bool skip(std::uint32_t count);

    guidance::RouteIteratorHolder& held() { return held_; }
    const guidance::RouteIteratorHolder& held() const { return held_; }
    // Metres from the current part's end to the route's end.
    float offset() const { return offset_; }
    // Element items carry no distance to the end.
    bool measures() const { return sequence_ != Sequence::kElements && sequence_ != Sequence::kContinuation; }

private:
    void enter();

    guidance::RouteIteratorHolder held_;
    Part begin_;
    Part end_;
    Part part_;
    const render::MapViewport* view_;
    float offset_;
    Sequence sequence_;
    bool backwards_;
    // part_ is a part whose iterator was taken.
    bool entered_ = false;
};

// What the composite iterators share: the cursor, and the item handed out
// (the held iterator's item, its distance measured to the route's end).
class MultiMapPartIterator : public guidance::RouteIterator {
public:
    explicit MultiMapPartIterator(const MultiMapRouteCursor& cursor);
    ~MultiMapPartIterator() override;

    guidance::RoutePoint& current() override { return current_; }
    const guidance::RoutePoint& currentConst() const override { return current_; }
    bool next() override;
    bool isValid() const override { return cursor_.held().isValid(); }
    guidance::RouteIterator* clone() const override;

    // Copies the held iterator's item into current.
    void refresh();
    MultiMapRouteCursor& cursor() { return cursor_; }

private:
    MultiMapRouteCursor cursor_;
    guidance::RoutePoint current_;
};

// Points (sequence kPoints, kShape or kMarks) from the first part on,
// skipping skip of them.
class MultiMapPointIterator final : public MultiMapPartIterator {
public:
    MultiMapPointIterator(MultiMapRoute& route, MultiMapRouteCursor::Sequence sequence, std::int32_t skip);
};

// The parts' turn lists one after the other, skipping skip turns.
class MultiMapManeuverIterator final : public MultiMapPartIterator {
public:
    MultiMapManeuverIterator(MultiMapRoute& route, std::int32_t skip);
};

// The parts' maneuvers for a view, from the last part back to the first.
class MultiMapVisibleIterator final : public MultiMapPartIterator {
public:
    MultiMapVisibleIterator(MultiMapRoute& route, const render::MapViewport& view);
};

// The parts' element items, skipping skip; forwards from the first part.
class MultiMapElementIterator final : public MultiMapPartIterator {
public:
    MultiMapElementIterator(MultiMapRoute& route, std::int32_t skip);
};

// The element items of a list of parts backwards, from the last part's
// last element.
class MultiMapBackwardElementIterator final : public MultiMapPartIterator {
public:
    explicit MultiMapBackwardElementIterator(const MultiMapRoute::PartList& parts);
};

}  // namespace routing::multimap
