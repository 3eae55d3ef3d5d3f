/*
 * Steps through a path's points, turning each point's distance value into metres ahead of the
 * base. The constructor and next both read points through load, which compares element ids to
 * notice where an element begins. A read failure ends the walk through reset.
 */
#include "guidance/ahead/PathPointCursor.h"

#include "base/system/Exception.h"
#include "guidance/route/RoutePoint.h"

namespace guidance {

PathPointCursor::PathPointCursor(std::int32_t base, const RouteIteratorHolder& iterator,
                                 std::int32_t startOffset)
    : iterator_(iterator), base_(base), startOffset_(startOffset) {
    load(-1);
}

void PathPointCursor::load(std::int32_t previousElement) {
    if (!iterator_.isValid()) {
        position_ = os::Point3();
        elementId_ = -1;
        // Past the end distanceAhead_ keeps the last point's value, so the walked length can still
        // be read.
        elementStart_ = distanceAhead_;
        return;
    }
    const RoutePoint& point = iterator_->currentConst();
    position_ = point.position;
    elementId_ = point.elementId;
    distanceAhead_ = base_ - point.distance;
    if (previousElement == -1) {
        // With base 600, a first point at distance 500 and startOffset 100, distanceAhead_ is 100
        // and elementStart_ 0.
        elementStart_ = distanceAhead_ - startOffset_;
    } else if (previousElement != elementId_) {
        elementStart_ = distanceAhead_;
    }
}

bool PathPointCursor::next() {
    if (!isValid()) return false;
    const std::int32_t previous = elementId_;
    try {
        iterator_->next();
        load(previous);
    } catch (const os::IOException&) {
        reset();
    }
    return isValid();
}

bool PathPointCursor::nextElement() {
    const std::int32_t element = elementId_;
    while (next())
        if (elementId_ != element) return true;
    return false;
}

void PathPointCursor::reset() {
    iterator_.reset();
    distanceAhead_ = 0;
    elementStart_ = 0;
    base_ = 0;
    startOffset_ = 0;
}

void PathPointCursor::clear() {
    iterator_.reset();
    position_ = os::Point3();
    elementId_ = -1;
}

}  // namespace guidance
