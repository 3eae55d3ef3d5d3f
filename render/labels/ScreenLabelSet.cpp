/*
 * Decides, label by label, which labels may be drawn on a screen without covering one another,
 * obstacle bands or excluded areas. A round starts with reset, which sets the mode; setExclusions
 * has to come after it, because reset empties the exclusions. addObstacle turns lines into bands,
 * and placeRect and placeShape then accept or refuse labels in the order they are offered, so an
 * obstacle blocks only labels offered after it. Rectangles, shapes and exclusions are compared
 * directly and must share one unit, which is 16.16 fixed point once pixel input has been
 * converted.
 */
#include "render/labels/ScreenLabelSet.h"

#include <algorithm>
#include <climits>

#include "base/geometry/PolygonGeometry.h"
#include "graphics/raster/lines/PolylineOffset.h"

namespace render {

namespace {

using os::Point;
using os::Rect;

std::int32_t saturate32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -INT32_MAX, INT32_MAX));
}

// Pixels far off the screen are held at the edge of the 16.16 range rather
// than wrapped onto it.
std::int32_t pixelToFixed(std::int32_t v) { return saturate32(std::int64_t{v} * 65536); }

// Signs are multiplied in place of the differences themselves: two differences of 32-bit
// coordinates can each come close to 2^32, and their product would overflow 64 bits.
std::int32_t signOf(std::int64_t v) { return (v > 0) - (v < 0); }

// x0 <= x < x1 and y0 <= y < y1 for some point of the box: the box of a
// segment or of a shape's points (maxima inclusive) against a label's
// half-open rectangle.
bool boxMeetsRect(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY, const Rect& r) {
    // The box includes its maxima, the rectangle does not. For a rectangle from 0 to 10, a box
    // ending at 0 meets it, while a box starting at 10 does not.
    return maxX >= r.x0 && minX < r.x1 && maxY >= r.y0 && minY < r.y1;
}

// Edge A or B of a shape as a run of its point store; false when absent.
bool edgeOf(const LabelShape& shape, bool second, const Point*& points, std::int32_t& count) {
    const std::int32_t first = second ? shape.firstB : shape.firstA;
    // count is written even when the result is false, so callers must go by the result and not by
    // count; points is set only on success.
    count = second ? shape.countB : shape.countA;
    if (shape.points == nullptr || first < 0 || count <= 0) return false;
    // The sum is made in 64 bits, since first + count could overflow 32 bits and let a bad range
    // through.
    if (static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(count) > shape.points->size())
        return false;
    points = shape.points->data() + first;
    return true;
}

bool segmentHitsPolyline(const Point& a, const Point& b, const Point* points, std::int32_t count) {
    // A single point makes no segment, so a polyline of one point is never hit.
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (segmentsIntersect(a, b, points[i], points[i + 1])) return true;
    }
    return false;
}

// Whether segment a-b meets an edge of the shape or one of its closing
// segments.
bool segmentHitsShape(const Point& a, const Point& b, const LabelShape& t) {
    const Point* pa = nullptr;
    const Point* pb = nullptr;
    std::int32_t na = 0, nb = 0;
    const bool hasA = edgeOf(t, false, pa, na);
    const bool hasB = edgeOf(t, true, pb, nb);
    if (hasA && segmentHitsPolyline(a, b, pa, na)) return true;
    if (hasB && segmentHitsPolyline(a, b, pb, nb)) return true;
    // Joining first to first and last to last closes the band at its ends only if both edges run
    // in the same direction. With one edge absent there is nothing to join.
    if (hasA && hasB) {
        if (segmentsIntersect(a, b, pa[0], pb[0])) return true;
        if (segmentsIntersect(a, b, pa[na - 1], pb[nb - 1])) return true;
    }
    return false;
}

// The sums are made in 64 bits and then held in range, so a rectangle already at the end of the
// range stops there instead of wrapping to the other side.
Rect grownByNearMargin(const Rect& r) {
    const std::int64_t m = ScreenLabelSet::kNearMargin;
    return Rect(saturate32(std::int64_t{r.x0} - m), saturate32(std::int64_t{r.y0} - m),
                saturate32(std::int64_t{r.x1} + m), saturate32(std::int64_t{r.y1} + m));
}

}  // namespace

// Meets the segment with the four border lines of the pixel area, 0 to width - 1 and 0 to height -
// 1, and reports up to two distinct crossings. No hit does not mean outside: a segment lying
// wholly inside without touching the border has none either.
SegmentClip clipSegmentToRect(const Point& a, const Point& b, std::int32_t width, std::int32_t height) {
    SegmentClip clip;
    if (width <= 0 || height <= 0) return clip;
    if ((a.x < 0 && b.x < 0) || (a.x >= width && b.x >= width) || (a.y < 0 && b.y < 0) ||
        (a.y >= height && b.y >= height)) {
        return clip;
    }
    const Point topLeft{0, 0};
    const Point topRight{width - 1, 0};
    const Point bottomRight{width - 1, height - 1};
    const Point bottomLeft{0, height - 1};
    const Point border[4][2] = {{topLeft, topRight},
                                {topRight, bottomRight},
                                {bottomRight, bottomLeft},
                                {bottomLeft, topLeft}};
    for (const auto& edge : border) {
        Point at;
        if (!os::geom::segmentsIntersect(a, b, edge[0], edge[1], at)) continue;
        if (!clip.hit) {
            clip.hit = true;
            clip.firstClip = at;
            continue;
        }
        // A segment through a corner meets both edges there.
        if (at == clip.firstClip) continue;
        clip.secondClip = at;
        clip.twoPoints = true;
        const std::int64_t dx = std::int64_t{clip.secondClip.x} - clip.firstClip.x;
        const std::int64_t dy = std::int64_t{clip.secondClip.y} - clip.firstClip.y;
        // Crossings are found in border order, so they are put in the order met from a to b. In an
        // area 100 by 50, a segment from (-50, 20) to (150, 20) meets the right border first, at
        // (99, 20), then the left at (0, 20). dx is -99 against a direction of +200, so the two
        // are swapped.
        if (signOf(dx) * signOf(std::int64_t{b.x} - a.x) < 0 ||
            signOf(dy) * signOf(std::int64_t{b.y} - a.y) < 0) {
            std::swap(clip.firstClip, clip.secondClip);
        }
        break;
    }
    return clip;
}

// The comparisons are strict, so segments whose boxes share just a border value still reach the
// exact test and touching ends are not ruled out here.
bool segmentsIntersect(const Point& a, const Point& b, const Point& c, const Point& d) {
    // Most pairs of a frame lie apart; their boxes settle it cheaply.
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y)) {
        return false;
    }
    Point at;
    return os::geom::segmentsIntersect(a, b, c, d, at);
}

bool segmentCrossesScreenRect(const Point& a, const Point& b, const Rect& rect) {
    if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return false;
    const bool aInside = rect.containsPixel(a.x, a.y);
    const bool bInside = rect.containsPixel(b.x, b.y);
    if (aInside != bInside) return true;
    // Crossing means passing the boundary, so a segment with both ends inside does not count.
    if (aInside) return false;
    if (!boxMeetsRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), rect)) {
        return false;
    }
    // Both ends outside: the segment passes through the rectangle exactly
    // when it separates some corner from the opposite one.
    const std::int32_t right = rect.x1 - 1;
    const std::int32_t bottom = rect.y1 - 1;
    // The diagonals end on the last contained coordinates because the rectangle is half-open: for
    // 0 to 10 they run between 0 and 9.
    return segmentsIntersect(a, b, Point{rect.x0, rect.y0}, Point{right, bottom}) ||
           segmentsIntersect(a, b, Point{rect.x0, bottom}, Point{right, rect.y0});
}

bool polylineCrossesRect(const Point* points, std::int32_t count, const Rect& rect) {
    // Null counts as crossing nothing, which lets shapeExcluded pass on a shape with one edge
    // missing.
    if (points == nullptr) return false;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (segmentCrossesScreenRect(points[i], points[i + 1], rect)) return true;
    }
    return false;
}

bool shapeTouchesRect(const LabelShape& shape, const Rect& rect) {
    const Rect& b = shape.bounds;
    // The stored bounds cover both edges, so one comparison can spare the walk over their
    // segments.
    if (!boxMeetsRect(b.x0, b.y0, b.x1, b.y1, rect)) return false;
    const Point* points = nullptr;
    std::int32_t count = 0;
    if (edgeOf(shape, false, points, count) && polylineCrossesRect(points, count, rect)) return true;
    return edgeOf(shape, true, points, count) && polylineCrossesRect(points, count, rect);
}

// The arguments are not interchangeable: s contributes its two edges, while t is tested with its
// edges and its closing segments.
bool shapeCrossesShape(const LabelShape& s, const LabelShape& t) {
    if (!s.bounds.overlaps(t.bounds)) return false;
    for (int edge = 0; edge < 2; ++edge) {
        const Point* points = nullptr;
        std::int32_t count = 0;
        if (!edgeOf(s, edge == 1, points, count)) continue;
        for (std::int32_t i = 0; i + 1 < count; ++i) {
            if (segmentHitsShape(points[i], points[i + 1], t)) return true;
        }
    }
    return false;
}

// The shape lists and points_ must be emptied together, since the shapes hold indices into
// points_.
void ScreenLabelSet::reset(std::int32_t mode) {
    rects_.resize(0);
    streetShapes_.resize(0);
    obstacleShapes_.resize(0);
    points_.resize(0);
    exclusionRects_.resize(0);
    mode_ = mode;
}

bool ScreenLabelSet::setExclusions(const Rect* rects, std::uint32_t count) {
    exclusionRects_.resize(0);
    if (rects == nullptr || count == 0) return true;
    // The earlier list is already gone here, so a failed append leaves the set with no exclusions,
    // not with the old ones.
    if (!exclusionRects_.append(rects, count)) {
        exclusionRects_.resize(0);
        return false;
    }
    // placeRect and placeShape accept everything in kModeAcceptAll before they look at exclusions,
    // so the mode has to change for the rectangles to count.
    if (mode_ == kModeAcceptAll) mode_ = kModeExclusionsOnly;
    return true;
}

bool ScreenLabelSet::rectExcluded(const Rect& rect) const {
    // In kModeExclusionsOnly just the first rectangle is tested: with three stored, n is 1 there
    // and 3 otherwise. shapeExcluded keeps the same rule.
    const std::uint32_t n =
        mode_ == kModeExclusionsOnly ? std::min(exclusionRects_.size(), 1u) : exclusionRects_.size();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (rect.overlapsPixels(exclusionRects_[i])) return true;
    }
    return false;
}

bool ScreenLabelSet::shapeExcluded(const Point* edgeA, std::int32_t countA, const Point* edgeB,
                                   std::int32_t countB) const {
    const std::uint32_t n =
        mode_ == kModeExclusionsOnly ? std::min(exclusionRects_.size(), 1u) : exclusionRects_.size();
    for (std::uint32_t i = 0; i < n; ++i) {
        const Rect& r = exclusionRects_[i];
        if (polylineCrossesRect(edgeA, countA, r) || polylineCrossesRect(edgeB, countB, r)) return true;
    }
    return false;
}

bool ScreenLabelSet::appendShape(os::Vector<LabelShape>& list, const Point* edgeA, std::int32_t countA,
                                 const Point* edgeB, std::int32_t countB, bool active) {
    // The length to return to when a later step fails, so that no points stay behind without a
    // shape that refers to them.
    const std::uint32_t mark = points_.size();
    const bool hasA = edgeA != nullptr && countA > 0;
    const bool hasB = edgeB != nullptr && countB > 0;
    const std::uint64_t total = std::uint64_t{mark} + (hasA ? countA : 0) + (hasB ? countB : 0);
    // Shapes store their ranges as signed 32-bit indices, so the whole store may not outgrow them.
    if (total > static_cast<std::uint64_t>(INT32_MAX)) return false;

    LabelShape shape;
    // The shape refers to the vector and counts from its start instead of pointing at elements,
    // because later appends may move the storage.
    shape.points = &points_;
    shape.active = active;
    if (hasA) {
        shape.firstA = static_cast<std::int32_t>(points_.size());
        shape.countA = countA;
        if (!points_.append(edgeA, static_cast<std::uint32_t>(countA))) return false;
        shape.bounds.extendPoints(edgeA, static_cast<std::uint32_t>(countA));
    }
    if (hasB) {
        shape.firstB = static_cast<std::int32_t>(points_.size());
        shape.countB = countB;
        if (!points_.append(edgeB, static_cast<std::uint32_t>(countB))) {
            points_.resize(mark);
            return false;
        }
        shape.bounds.extendPoints(edgeB, static_cast<std::uint32_t>(countB));
    }
    if (!list.pushBack(shape)) {
        points_.resize(mark);
        return false;
    }
    return true;
}

bool ScreenLabelSet::addObstacle(const Point* points, std::int32_t count, std::int32_t width,
                                 bool inFixedPoint) {
    if (points == nullptr || count <= 0) return false;
    const Point* source = points;
    if (!inFixedPoint) {
        if (!fixedScratch_.resize(static_cast<std::uint32_t>(count))) return false;
        for (std::int32_t i = 0; i < count; ++i) {
            fixedScratch_[i] = Point{pixelToFixed(points[i].x), pixelToFixed(points[i].y)};
        }
        source = fixedScratch_.data();
    }
    // width is in pixels even when the points are already 16.16. Multiplying by 0x8000 gives half
    // of it in 16.16: a width of 3 becomes 98304, or 1.5 pixels.
    const std::int32_t halfWidth = saturate32(std::int64_t{width} * 0x8000);
    // The outline is made from at most kOffsetPolylineMaxPoints points at a
    // time: a longer line becomes several bands that share their joints.
    bool stored = true;
    std::int32_t start = 0;
    for (;;) {
        const std::int32_t n = std::min(count - start, graphics::kOffsetPolylineMaxPoints);
        // The piece is added before stored is consulted, so one failure does not keep the
        // remaining pieces out. The result is then false although the other pieces are in place.
        stored = addObstaclePiece(source + start, n, halfWidth) && stored;
        if (n == count - start) break;
        // The next piece begins on the last point of this one. With a limit of 4, six points give
        // 0 to 3 and then 3 to 5. The limit must be at least 2 for the loop to advance.
        start += n - 1;
    }
    return stored;
}

bool ScreenLabelSet::addObstaclePiece(const Point* points, std::int32_t count, std::int32_t halfWidth) {
    const std::int32_t capacity = 2 * count;
    if (!edgeScratchA_.resize(static_cast<std::uint32_t>(capacity)) ||
        !edgeScratchB_.resize(static_cast<std::uint32_t>(capacity))) {
        return false;
    }
    std::int32_t countA = 0;
    std::int32_t countB = 0;
    graphics::offsetPolyline(points, count, halfWidth, edgeScratchA_.data(), countA, -halfWidth,
                             edgeScratchB_.data(), countB, nullptr, capacity);
    // A line of one distinct point covers nothing.
    if (countA == 0 && countB == 0) return true;
    // Obstacles are active from the start, but they block only labels whose tests include
    // kTestObstacles.
    return appendShape(obstacleShapes_, edgeScratchA_.data(), countA, edgeScratchB_.data(), countB, true);
}

// In kModeAcceptAll and kModeExclusionsOnly the answer is given without recording the rectangle,
// so labels are not tested against one another there.
bool ScreenLabelSet::placeRect(const Rect& rect, bool wasHidden, std::uint32_t tests, MapLabel* owner) {
    if (mode_ == kModeAcceptAll) return true;
    if (rectExcluded(rect)) return false;
    if (mode_ == kModeExclusionsOnly) return true;

    // A label that cannot be recorded could be covered by the next one, so
    // it is not drawn.
    if (!rects_.pushBack(ScreenRectEntry{!wasHidden, rect, owner})) return false;
    // The new entry is the last one, and the loop below stops before it, so a label is not tested
    // against itself.
    const std::uint32_t self = rects_.size() - 1;
    // A label that was hidden needs a free margin around it to come back, while a shown one needs
    // just its own rectangle. The difference keeps a label at the limit from flickering between
    // the two states.
    const Rect nearRect = wasHidden ? grownByNearMargin(rect) : rect;
    bool blocked = false;
    bool near = false;

    if ((tests & kTestRects) != 0) {
        for (std::uint32_t i = 0; i < self; ++i) {
            const ScreenRectEntry& other = rects_[i];
            if (other.rect.overlapsPixels(rect)) {
                // Every label in the way learns it, not only the first.
                blocked = true;
                // Owners are told only of an overlap with the rectangle itself, not of one with
                // the margin.
                if (other.owner != nullptr && markStale != nullptr) markStale(other.owner);
            } else if (wasHidden && !near && other.rect.overlapsPixels(nearRect)) {
                near = true;
            }
        }
    }
    const os::Vector<LabelShape>* lists[2] = {
        (tests & kTestStreetShapes) != 0 ? &streetShapes_ : nullptr,
        (tests & kTestObstacles) != 0 ? &obstacleShapes_ : nullptr,
    };
    for (const os::Vector<LabelShape>* list : lists) {
        // Once blocked, the outcome is settled and shapes have no owner to notify, so their lists
        // are skipped.
        if (list == nullptr || blocked) continue;
        for (const LabelShape& shape : *list) {
            if (!shape.active) continue;
            if (shapeTouchesRect(shape, rect)) {
                blocked = true;
                break;
            }
            if (wasHidden && !near && shapeTouchesRect(shape, nearRect)) near = true;
        }
    }
    // A blocked label stays hidden whatever lies near it.
    const bool placed = !blocked && !(wasHidden && near);
    // placeShape reads this flag to pass over refused labels.
    rects_[self].placed = placed;
    return placed;
}

bool ScreenLabelSet::placePixelRect(const Rect& rect, bool wasHidden, std::uint32_t tests, MapLabel* owner) {
    // A rectangle from 10 to 20 pixels becomes 655360 to 1310720 and stays half-open.
    const Rect fixed(pixelToFixed(rect.x0), pixelToFixed(rect.y0), pixelToFixed(rect.x1),
                     pixelToFixed(rect.y1));
    return placeRect(fixed, wasHidden, tests, owner);
}

bool ScreenLabelSet::placeShape(const Point* edgeA, std::int32_t countA, const Point* edgeB,
                                std::int32_t countB, bool wasHidden, std::uint32_t tests) {
    if (mode_ == kModeAcceptAll) return true;
    if (shapeExcluded(edgeA, countA, edgeB, countB)) return false;
    if (mode_ == kModeExclusionsOnly) return true;

    if (!appendShape(streetShapes_, edgeA, countA, edgeB, countB, !wasHidden)) return false;
    const std::uint32_t self = streetShapes_.size() - 1;
    // The reference holds because nothing is appended to streetShapes_ in the rest of the method.
    const LabelShape& shape = streetShapes_[self];
    bool blocked = false;

    if ((tests & kTestRects) != 0) {
        for (const ScreenRectEntry& entry : rects_) {
            if (entry.placed && shapeTouchesRect(shape, entry.rect)) {
                blocked = true;
                break;
            }
        }
    }
    // Street names never cross one another, whatever the caller asks.
    for (std::uint32_t i = 0; i < self && !blocked; ++i) {
        const LabelShape& other = streetShapes_[i];
        // The new shape goes second so that its closing segments are tested too.
        if (other.active && shapeCrossesShape(other, shape)) blocked = true;
    }
    if ((tests & kTestObstacles) != 0) {
        for (std::uint32_t i = 0; i < obstacleShapes_.size() && !blocked; ++i) {
            const LabelShape& obstacle = obstacleShapes_[i];
            if (obstacle.active && shapeCrossesShape(obstacle, shape)) blocked = true;
        }
    }
    // A blocked shape stays stored but inactive, so later calls to placeRect and placeShape pass
    // over it.
    streetShapes_[self].active = !blocked;
    return !blocked;
}

}  // namespace render
