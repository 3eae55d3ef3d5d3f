// Walks the points of a path (the traced road or the active route) and
// keeps, for each, how far ahead of a reference value it lies and where its
// element began: the warnings engine measures its objects along the path
// with it.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"

namespace guidance {

class PathPointCursor {
public:
    // The empty cursor.
    PathPointCursor() = default;
    // Over a clone of iterator, at its current point.  base is the distance
    // value the path started with, startOffset how far the vehicle already
    // is into its first element, metres.
    PathPointCursor(std::int32_t base, const RouteIteratorHolder& iterator, std::int32_t startOffset);
    // Clones the iterator.
    PathPointCursor(const PathPointCursor& other) = default;
    PathPointCursor& operator=(const PathPointCursor& other) = default;
    PathPointCursor(PathPointCursor&& other) noexcept = default;
    PathPointCursor& operator=(PathPointCursor&& other) noexcept = default;
    ~PathPointCursor() = default;

    bool isValid() const { return iterator_.isValid(); }
    // To the next point; a path that fails to read empties the cursor.
    // Answers isValid.
    bool next();
    // To the first point of the next element, or the end.
    bool nextElement();
    // Empties the iterator and zeroes the distances.
    void reset();
    // The empty cursor: no iterator, no position, element -1.
    void clear();

    const os::Point3& position() const { return position_; }
    std::int32_t elementId() const { return elementId_; }
    // base minus the current point's distance value.
    std::int32_t distanceAhead() const { return distanceAhead_; }
    // distanceAhead at the first point of the current element; on the
    // first element, that point's distanceAhead less startOffset, so that it
    // counts from the path's start as distanceAhead does however far the
    // vehicle has come.
    std::int32_t elementStart() const { return elementStart_; }
    std::int32_t base() const { return base_; }
    std::int32_t startOffset() const { return startOffset_; }

    static bool samePosition(const os::Point3& a, const os::Point3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }

private:
    // Reads the current point; previousElement -1 for the first.
    void load(std::int32_t previousElement);

    RouteIteratorHolder iterator_;
    os::Point3 position_;
    std::int32_t elementId_ = -1;
    std::int32_t distanceAhead_ = 0;
    std::int32_t elementStart_ = 0;
    std::int32_t base_ = 0;
    std::int32_t startOffset_ = 0;
};

}  // namespace guidance
