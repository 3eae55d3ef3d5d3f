// The street stage of a label tile: names taken by priority, a stage that
// can stop at a name whose neighbour is not ready and resume there, the
// cells a placed name reserves, and a placed name's path carried to the
// screen and written along.
#include <cstdlib>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Clippers.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/GridWalks.h"
#include "render/labels/LabelGrid.h"
#include "render/labels/LabelTile.h"
#include "render/labels/ScreenLabelSet.h"
#include "render/labels/StreetStage.h"

namespace render {

namespace {

// Caps at the ends of the range, so a coordinate difference too large for 32 bits keeps its sign.
std::int32_t clampToInt32(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v));
}

std::int32_t stepLength(const PathPoint& a, const PathPoint& b) {
    return static_cast<std::int32_t>(
        os::hypot(clampToInt32(std::int64_t{b.x} - a.x), clampToInt32(std::int64_t{b.y} - a.y)));
}

// The point r along the segment s-e of length len, each coordinate advanced
// by the 16.16 fraction's product shifted down.
PathPoint reservePointAt(const PathPoint& s, const PathPoint& e, std::int32_t r, std::int32_t len) {
    // The shift below rounds down where pointAlong truncates toward zero: a third of the way from
    // 0 to -10 is -10 * 21845 >> 16 = -4, not -3.
    const std::int64_t f = len == 0 ? 0 : std::int64_t{r} * 65536 / len;
    auto at = [f](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(a + (((std::int64_t{b} - a) * f) >> 16));
    };
    return {at(s.x, e.x), at(s.y, e.y), at(s.z, e.z)};
}

// The bucket of a priority: past 19 all count as 19.
std::int32_t streetBucketOf(std::uint16_t priority) {
    return priority >= LabelTile::kStreetBucketCount ? LabelTile::kStreetBucketCount - 1 : priority;
}

// The screen set's test (half-open rectangle), not the tile walk's.
bool screenSegmentCrosses(const os::Point& a, const os::Point& b, const os::Rect& r) {
    return segmentCrossesScreenRect(a, b, r);
}

}  // namespace

// Only the side bit of the old cell survives; its kind and owner are replaced, so the last mark on
// a cell wins. A reserved cell names no owner, while a point cell carries the label index cut to
// the index mask.
GridCell GridCellMarker::markedValue(GridCell old) const {
    const GridCell value =
        reserve ? makeCell(CellKind::Street, kNoCellOwner)
                : makeCell(CellKind::Point, static_cast<std::uint16_t>(labelIndex & kCellIndexMask));
    return static_cast<GridCell>((old & kCellSideBit) | value);
}

// Writes through the reference into the grid and never stops the walk.
bool GridCellMarker::visit(std::int32_t /*column*/, std::int32_t /*row*/, GridCell& cell) {
    cell = markedValue(cell);
    return true;
}

// Answers false only when the visitor stopped the walk. A segment with both ends in one cell, one
// clipped away entirely and one the walk refuses all visit nothing and answer true.
bool walkClippedGridCells(LabelGrid& grid, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::int32_t thickness, GridCellVisitor& visitor) {
    if (x0 == x1 && y0 == y1) return true;
    const std::int32_t columns = grid.columns(), rows = grid.rows();
    // Clipping bounds the length of the walk, but to a rectangle one cell larger than the grid on
    // each side, so each cell still needs the range test below before grid.cell() is called.
    graphics::Rect margin{-1, -1, columns + 1, rows + 1};
    graphics::Point a{x0, y0}, b{x1, y1};
    if (!graphics::clipSegmentToRect(margin, a, b)) return true;
    ThickLineWalk walk;
    if (!walk.init(a.x, a.y, b.x, b.y, thickness)) return true;
    do {
        const std::int64_t column = walk.cellX(), row = walk.cellY();
        // In a do-while, continue still evaluates walk.next(), so the walk moves on past an
        // outside cell.
        if (column < 0 || column >= columns || row < 0 || row >= rows) continue;
        const auto c = static_cast<std::int32_t>(column), r = static_cast<std::int32_t>(row);
        if (!visitor.visit(c, r, grid.cell(c, r))) return false;
    } while (walk.next());
    return true;
}

// A counting sort: streetOrder_ receives indices into streets_, lowest bucket first, and names of
// one bucket keep their order in streets_. Priorities 3, 0, 3 give starts 0 for bucket 0 and 1 for
// bucket 3, and the order 1, 0, 2. In the last bucket, differing priorities are not sorted
// further.
void LabelTile::sortStreets() {
    streetCount_ = static_cast<std::int32_t>(streets_.size());
    // If the order cannot grow, the count of 0 leaves all buckets empty and no index is written.
    if (streetOrder_.size() < streets_.size() && !streetOrder_.resize(streets_.size())) streetCount_ = 0;
    for (StreetBucket& bucket : streetBuckets_) bucket = StreetBucket{};
    for (std::int32_t i = 0; i < streetCount_; ++i)
        ++streetBuckets_[streetBucketOf(streets_[static_cast<std::uint32_t>(i)]->priority)].count;
    std::int32_t start = 0;
    for (StreetBucket& bucket : streetBuckets_) {
        bucket.start = bucket.cursor = start;
        start += bucket.count;
    }
    for (std::int32_t i = 0; i < streetCount_; ++i) {
        StreetBucket& bucket =
            streetBuckets_[streetBucketOf(streets_[static_cast<std::uint32_t>(i)]->priority)];
        streetOrder_[static_cast<std::uint32_t>(bucket.cursor++)] = i;
    }
}

// Answers true when placeStreetLabel stopped the stage, which leaves streetsDone_ unset so that
// the next call resumes, and false once all names were gone through. Each call sorts again, so a
// stored position means the same name only while streets_ and the priorities stay unchanged.
bool LabelTile::placeStreetNames(MapRenderContext& frame) {
    if (streetsDone_) return false;
    const MapViewport& view = frame.view();
    sortStreets();
    for (const StreetBucket& bucket : streetBuckets_) {
        if (bucket.count == 0) continue;
        std::int32_t from = bucket.start;
        const std::int32_t end = bucket.start + bucket.count;
        if (streetsSuspended_) {
            // suspendedStreet_ is a position in streetOrder_, not an index into streets_. With
            // buckets 0 to 4 and 4 to 9 and a stop at 6, the first is passed over (4 <= 6) and the
            // second starts at 6; later buckets then run whole.
            if (end <= suspendedStreet_ || bucket.start > suspendedStreet_) continue;
            from = suspendedStreet_;
            // The name that stopped the stage may since have lost its style
            // to a neighbour; the stage goes on from its place regardless.
            streetsSuspended_ = false;
        }
        for (std::int32_t position = from; position < end; ++position) {
            const StreetLabel& label =
                *streets_[static_cast<std::uint32_t>(streetOrder_[static_cast<std::uint32_t>(position)])];
            if (!label.hasStyle) continue;
            if (placeStreetLabel(position, view)) return true;
        }
    }
    streetsSuspended_ = false;
    streetsDone_ = true;
    return false;
}

// Runs in the order of streets_, so drawStreetLabel gets an index into streets_ where
// placeStreetLabel gets a position in the sorted order.
void LabelTile::drawStreetNames(MapRenderContext& frame, ScreenLabelSet& screenSet) {
    for (std::uint32_t i = 0; i < streets_.size(); ++i) {
        StreetLabel& label = *streets_[i];
        if (!label.hasStyle || label.pathStart == StreetLabel::kUnplaced) continue;
        drawStreetLabel(static_cast<std::int32_t>(i), label, frame, screenSet);
    }
}

void LabelTile::markStreetSegment(const PathPoint& a, const PathPoint& b, std::int32_t labelIndex) {
    std::int32_t height = 0;
    if (labelIndex >= 0 && static_cast<std::uint32_t>(labelIndex) < streets_.size())
        height = streets_[static_cast<std::uint32_t>(labelIndex)]->height;
    // Rounds up to whole cells: on cells 8 high, a height of 16 takes 2 and 17 takes 3. An index
    // out of range leaves height 0 and ends up one cell thick.
    std::int32_t thickness = (height - 1) / cellHeight_ + 1;
    if (thickness < 1) thickness = 1;
    GridCellMarker marker;
    marker.tile = this;
    marker.labelIndex = labelIndex;
    marker.reserve = true;
    walkClippedGridCells(*fineGrid_, a.x / cellWidth_, a.y / cellHeight_, b.x / cellWidth_, b.y / cellHeight_,
                         thickness, marker);
}

void LabelTile::markSegment(const PathPoint& a, const PathPoint& b, std::int32_t halfWidth,
                            GridCellVisitor& visitor) {
    // The left end goes first, so a segment gives the same walk in either direction unless it is
    // vertical, when the given order stands.
    const PathPoint& first = b.x < a.x ? b : a;
    const PathPoint& second = b.x < a.x ? a : b;
    // Rounds down, unlike markStreetSegment: a half width of 10 on cells 8 high gives 20 / 8 = 2.
    const auto thickness = static_cast<std::int32_t>(2 * static_cast<std::uint32_t>(halfWidth) /
                                                     static_cast<std::uint32_t>(cellHeight_));
    walkClippedGridCells(*fineGrid_, first.x / cellWidth_, first.y / cellHeight_, second.x / cellWidth_,
                         second.y / cellHeight_, thickness, visitor);
}

// Reserves textLength of the path from startOffset on. For (0,0), (100,0), (100,100) with offset
// 50 and length 90, it marks (50,0) to (100,0), then the remaining 40 up to (100,39), as the
// fraction truncates. A path that ends early is reserved to its end.
void LabelTile::reserveStreetPath(const PathPoint* path, std::int32_t count, std::int32_t textLength,
                                  std::int32_t labelIndex, std::int32_t startOffset) {
    if (path == nullptr || count < 2) return;
    PathPoint start = path[0];
    std::int32_t k = 1;
    if (startOffset != 0) {
        std::int64_t walked = 0;
        bool found = false;
        for (; k < count; ++k) {
            const std::int32_t d = stepLength(path[k - 1], path[k]);
            // k stays on the segment that holds the start, and the second loop goes on from there
            // to path[k].
            if (walked + d >= startOffset) {
                start =
                    reservePointAt(path[k - 1], path[k], static_cast<std::int32_t>(startOffset - walked), d);
                found = true;
                break;
            }
            walked += d;
            start = path[k];
        }
        // An offset beyond the end of the path reserves nothing.
        if (!found) return;
    }
    std::int64_t reserved = 0;
    for (; k < count && reserved < textLength; ++k) {
        const PathPoint& p = path[k];
        // Passes over repeated points, and the corner itself when the offset ended exactly on it.
        if (p == start) continue;
        const std::int32_t d = stepLength(start, p);
        const std::int64_t rest = textLength - reserved;
        if (rest <= d) {
            markStreetSegment(start, reservePointAt(start, p, static_cast<std::int32_t>(rest), d),
                              labelIndex);
            return;
        }
        markStreetSegment(start, p, labelIndex);
        start = p;
        reserved += d;
    }
}

// Writes at most count points to out, which needs room for that many, and answers how many were
// kept. Points, rectangle and length share one unit: 16.16 when fixedPoint is set, whole pixels
// otherwise.
std::int32_t LabelTile::projectStreetPath(const MapViewport& view, const PathPoint* points,
                                          std::int32_t count, os::Point* out, std::int32_t& length,
                                          bool& anyOutside, bool& anyCrossing, bool fixedPoint) {
    length = 0;
    anyOutside = anyCrossing = false;
    if (points == nullptr || out == nullptr || count <= 0) return 0;
    const os::Rect& r = fixedPoint ? owner_->screenRect16() : owner_->screenRect();
    const std::int32_t top = r.y0;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        os::Point p = pixelToScreen3(points[i].x, points[i].y, points[i].z, view);
        if (!fixedPoint) p = {p.x >> 16, p.y >> 16};
        if (kept > 0) {
            os::Point& prev = out[kept - 1];
            if (p == prev) continue;
            // Since later points above the top edge are moved onto it or dropped, only out[0] can
            // lie above it. A path wholly above shrinks to its last point.
            if (top > 0) {
                const bool prevAbove = prev.y < top, pAbove = p.y < top;
                // Where the segment meets the top edge, moved from `from`.
                auto onTop = [top](const os::Point& from, const os::Point& to) {
                    // The product of two 33-bit differences needs more than 64 bits. dy is never
                    // 0, as exactly one end lies above the edge. With top 10, (0,20) to (20,0)
                    // meets it at x = 20 * -10 / -20 = 10.
                    const __int128 dx = static_cast<__int128>(to.x) - from.x;
                    const std::int64_t dy = std::int64_t{to.y} - from.y;
                    const auto x = static_cast<std::int64_t>(from.x + dx * (std::int64_t{top} - from.y) / dy);
                    return os::Point{clampToInt32(x), top};
                };
                if (prevAbove && pAbove) {
                    prev = p;
                    continue;
                }
                if (pAbove) {
                    p = onTop(prev, p);
                } else if (prevAbove) {
                    prev = onTop(p, prev);
                }
                if (p == prev) continue;
            }
        }
        out[kept++] = p;
    }
    // Measured in a second pass because a later point may still move the one before it.
    for (std::int32_t i = 0; i < kept; ++i) {
        if (!r.containsPixel(out[i].x, out[i].y)) anyOutside = true;
        if (i == 0) continue;
        const std::int64_t step = os::hypot(clampToInt32(std::int64_t{out[i].x} - out[i - 1].x),
                                            clampToInt32(std::int64_t{out[i].y} - out[i - 1].y));
        length = clampToInt32(std::int64_t{length} + step);
        // Tested apart from the points: a long segment can cross the screen with both ends
        // outside.
        if (screenSegmentCrosses(out[i - 1], out[i], r)) anyCrossing = true;
    }
    return kept;
}

void LabelTile::drawStreetText(LabelDrawTarget& target, const os::Point* screenPath, std::int32_t count,
                               std::int32_t labelIndex) {
    // A path that projection reduced to one point has no direction to write along.
    if (screenPath == nullptr || count < 2 || labelIndex < 0 ||
        static_cast<std::uint32_t>(labelIndex) >= streets_.size())
        return;
    const StreetLabel& label = *streets_[static_cast<std::uint32_t>(labelIndex)];
    // Placement left the chosen variant's display text in main.
    target.drawTextAlong(label.main, label.style, screenPath, count);
}

}  // namespace render
