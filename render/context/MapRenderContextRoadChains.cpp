// Roads drawn as chains of pieces: each piece is held back until the next
// one arrives, so that the joints get no end caps; in the tilted view a
// piece is cut where it passes a level, so that each lies between two
// levels; where two overlay road pieces meet on a level a junction piece
// covers the joint.
#include <algorithm>
#include <cstdlib>

#include "base/geometry/Geometry.h"
#include "base/system/IntMath.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RoadMesh.h"
#include "render/draw/JoinShapes.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinRoadRows.h"
#include "render/draw/SkinStores.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Levels lie at multiples of this height, such as 0, 512 and 1024; a joint at 256 lies between two
// of them and gets no junction.
constexpr std::int32_t kChainLevelHeight = 512;
// Must stay half of the level height, since the cut search counts in these steps and takes two of
// them from one level to the next.
constexpr std::int32_t kChainHalfLevel = 256;
// Above these levels junctions are plain quadrilaterals.
constexpr std::uint32_t kRoundJunctionsUpToMercator = 9;
constexpr std::uint32_t kRoundJunctionsUpTo = 11;
// The most points a junction shape has.
constexpr std::int32_t kMaxJunctionPoints = 9;

bool isChainOverlayType(std::uint16_t type) { return type >= 272 && type <= 287; }

PolylineRecord& chainRecord(std::int32_t index) { return PolylineRecordPool::instance().record(index); }

bool isChainRecord(std::int32_t index) {
    return index >= 0 && static_cast<std::uint32_t>(index) < PolylineRecordPool::instance().count();
}

// The index of point i in the handle's direction.
std::int32_t directedIndex(const PolylineHandle& ref, const PolylineRecord& line, std::int32_t i) {
    // In a reversed line of two points, i = 0 gives 2 - 1 - 0 = 1, the last stored point.
    return ref.accessor == &pointAtReversed ? line.count - 1 - i : i;
}

// The caps a road piece gets on its own (before the swap of reversed lines).
void chainOwnCaps(const MapViewport& view, const PolylineRecord& line, std::uint8_t caps[2]) {
    const std::uint16_t type = line.roadType;
    caps[0] = caps[1] = PolylineStyle::kCapRound;
    if (type == 304) {
        caps[0] = PolylineStyle::kCapWrapped;
        caps[1] = PolylineStyle::kCapArrowHead;
    } else if (!isChainOverlayType(type) && view.tiltInUse != view.topDownTilt() &&
               (line.secondFlags & PolylineRecord::kKeepEndCaps) == 0) {
        // In the tilted view ordinary roads lose their round caps unless the record's flag keeps
        // them; overlay types stay round in both views.
        caps[0] = caps[1] = PolylineStyle::kCapExtendedButt;
    }
}

os::Point junctionSum(const os::Point& a, const os::Point& b) { return os::Point{a.x + b.x, a.y + b.y}; }
os::Point junctionDiff(const os::Point& a, const os::Point& b) { return os::Point{a.x - b.x, a.y - b.y}; }
os::Point junctionNegated(const os::Point& a) { return os::Point{-a.x, -a.y}; }

// The move of a joint end: cut to 3/4 of the segment it moves along when
// longer in either coordinate.
os::Point junctionEndMove(const os::Point& move, const os::Point& segment) {
    // The product is taken in 64 bits because three times a coordinate above about 715 million
    // would not fit in 32.
    const os::Point limit{static_cast<std::int32_t>(std::int64_t{segment.x} * 3 / 4),
                          static_cast<std::int32_t>(std::int64_t{segment.y} * 3 / 4)};
    // One coordinate over its limit replaces the whole move, so the end keeps to the segment: a
    // move of (90, 0) along (100, 0) becomes (75, 0).
    if (std::llabs(move.x) > std::llabs(limit.x) || std::llabs(move.y) > std::llabs(limit.y)) return limit;
    return move;
}

// The points of one junction shape, in pool order.
struct JunctionShape {
    os::Point points[kMaxJunctionPoints];
    std::int32_t count = 0;
};

void fillJunctionShape(std::int32_t kind, const os::Point& joint, const os::Point& a, const os::Point& b,
                       const os::Point& pa, const os::Point& pb, std::int32_t radius, JunctionShape& out) {
    // The kind is also the number of points: 4 takes two at each end, 7 adds three around the
    // joint and 9 adds five. The order matters, since outerCorners picks corners by index.
    out.count = 0;
    os::Point* p = out.points;
    p[out.count++] = junctionSum(b, pb);
    p[out.count++] = junctionDiff(b, pb);
    if (kind != 4) {
        const os::Point jb = junctionDiff(joint, pb);
        const os::Point ja = junctionDiff(joint, pa);
        p[out.count++] = jb;
        if (kind == 7) {
            roundJoinPoint(p[out.count++], joint, joint, jb, ja, radius);
        } else {
            os::Point arc[3];
            roundJoinPoints(joint, joint, jb, ja, arc, radius);
            p[out.count++] = arc[2];
            p[out.count++] = arc[1];
            p[out.count++] = arc[0];
        }
        p[out.count++] = ja;
    }
    p[out.count++] = junctionDiff(a, pa);
    p[out.count++] = junctionSum(a, pa);
}

// The shape's outer corners: all four of a quadrilateral; J - pA, A - pA,
// B + pB and B - pB of the others.
os::Rect outerCorners(const JunctionShape& shape) {
    os::Rect r;
    if (shape.count == 4) return r.extendPoints(shape.points, 4);
    const os::Point corners[4] = {shape.points[shape.count - 3], shape.points[shape.count - 2],
                                  shape.points[0], shape.points[1]};
    return r.extendPoints(corners, 4);
}

// The shape into the flat buffer (height 0) or the buffer with heights;
// false without room.
bool storeJunctionShape(const JunctionShape& shape, std::int32_t height, std::int32_t& flat,
                        std::int32_t& raised) {
    const auto n = static_cast<std::uint32_t>(shape.count);
    // One of the two indexes is set on success and the other stays -1, which tells a reader which
    // buffer holds the shape.
    flat = raised = -1;
    if (height == 0) {
        flat = FlatPointBuffer::append(n);
        if (flat < 0) return false;
        std::copy(shape.points, shape.points + n, FlatPointBuffer::data() + flat);
        return true;
    }
    raised = PointBuffer::append(n);
    if (raised < 0) return false;
    for (std::uint32_t i = 0; i < n; ++i)
        PointBuffer::data()[raised + static_cast<std::int32_t>(i)] =
            os::Point3{shape.points[i].x, shape.points[i].y, height};
    return true;
}

}  // namespace

// --- Handles --------------------------------------------------------------------------------

std::int32_t endHeight(const PolylineHandle& ref) {
    // Flat, empty and unknown lines count as lying at height 0, so buildJunction takes a flat
    // joint as being on a level.
    if (!isChainRecord(ref.record)) return 0;
    const PolylineRecord& line = chainRecord(ref.record);
    if (line.points2d != -1 || line.points3d == -1 || line.count <= 0) return 0;
    return ref.point(0).z;
}

void moveEnd(const PolylineHandle& ref, std::int32_t dx, std::int32_t dy) {
    if (!isChainRecord(ref.record)) return;
    const PolylineRecord& line = chainRecord(ref.record);
    if (line.count <= 0) return;
    const std::int32_t i = directedIndex(ref, line, 0);
    if (line.points2d != -1) {
        os::Point& p = FlatPointBuffer::data()[line.points2d + i];
        p = os::Point{p.x + dx, p.y + dy};
    } else if (line.points3d != -1) {
        os::Point3& p = PointBuffer::data()[line.points3d + i];
        p.x += dx;
        p.y += dy;
    }
}

// --- Chains ---------------------------------------------------------------------------------

void MapRenderContext::drawRoadPolyline(const PolylineHandle& ref) {
    if (!isChainRecord(ref.record)) return;
    PolylineHandle& held = roads_.pendingPolyline;
    if (polylinePending_ == 0) {
        // From flushRoadChain the held piece ends the chain with its caps.
        const bool isHeld = isChainRecord(held.record) && held.record == ref.record;
        // The held piece must use the caps saved for the chain, because its start may be a joint;
        // other lines pass null here.
        drawStyledRoad(ref.record, isHeld ? roads_.pendingCaps : nullptr);
        return;
    }
    const bool cutAtLevels =
        view_.tiltInUse != view_.topDownTilt() && !MapViewport::isCoarseLevel(view_.level);
    // A copy, because the loop cuts it and refills it from the rest. Its points stay shared with
    // the given record, so a cut also rewrites points that record uses.
    PolylineRecord piece = chainRecord(ref.record);
    for (;;) {
        PolylineRecord rest;
        const bool more = cutAtLevels && splitAtHeightLevel(piece, rest);
        const std::int32_t copy = PolylineRecordPool::instance().allocate();
        if (copy < 0) return;
        chainRecord(copy) = piece;
        if (isChainRecord(held.record)) {
            const PolylineHandle given{copy, &pointAt};
            const os::Point3 end = held.point(0);
            const os::Point3 start = given.point(0);
            // The held handle runs backwards, so its point 0 is the end of the line. The junction
            // must come before the held piece is drawn, since making it pulls both joint ends
            // back.
            if (end.x == start.x && end.y == start.y && end.z == start.z) addJunction(held, given);
            // Set after addJunction, which still reads the held piece's own row.
            chainRecord(held.record).row = piece.row;
            const std::uint8_t caps[2] = {roads_.pendingCaps[0], PolylineStyle::kCapExtendedButt};
            drawStyledRoad(held.record, caps);
            // The new piece starts at a joint. The second saved cap is left alone: it comes from
            // the chain's first piece and closes the last one at the flush.
            roads_.pendingCaps[0] = PolylineStyle::kCapExtendedButt;
        } else {
            chainOwnCaps(view_, piece, roads_.pendingCaps);
        }
        held = PolylineHandle{copy, &pointAtReversed};
        if (!more) return;
        piece = rest;
    }
}

void MapRenderContext::flushRoadChain() {
    // Cleared first, so that drawRoadPolyline draws the held piece at once instead of holding it
    // again. The saved handle and caps are reset after the draw, because it still compares and
    // reads them.
    polylinePending_ = 0;
    const PolylineHandle held = roads_.pendingPolyline;
    if (isChainRecord(held.record)) drawRoadPolyline(held);
    roads_.pendingPolyline = PolylineHandle{};
    roads_.pendingCaps[0] = roads_.pendingCaps[1] = 0;
}

bool MapRenderContext::splitAtHeightLevel(PolylineRecord& piece, PolylineRecord& rest) {
    // The rest takes over type, row and flags but starts without points. A failed cut leaves its
    // count at 0. Piece and rest must be different objects, or this would empty the piece.
    rest = piece;
    rest.points2d = rest.points3d = -1;
    rest.count = 0;
    const std::int32_t n = piece.count;
    if (n < 2 || piece.points3d == -1) return false;
    if (static_cast<std::uint32_t>(piece.points3d) + static_cast<std::uint32_t>(n) > PointBuffer::size())
        return false;
    const auto z = [&](std::int32_t i) { return PointBuffer::data()[piece.points3d + i].z; };
    const std::int32_t c = heightHalfRow(z(0));
    const std::int32_t d = heightHalfRow(z(n - 1));
    if (c == d) return false;
    const std::int32_t step = d > c ? 1 : -1;
    // An even half row counts as on a level and an odd one as between two. Rising from 0 gives (0
    // + 2) * 256 = 512; falling from 3 gives (3 - 1) * 256 = 512.
    const std::int32_t target = (c + ((c & 1) != 0 ? step : 2 * step)) * kChainHalfLevel;
    const std::int32_t last = z(n - 1);
    // A line that just touches the target with its last point is not cut, as the rest would have
    // no length.
    if (step > 0 ? last <= target : last >= target) return false;
    const auto beyond = [&](std::int32_t h) { return step > 0 ? h > target : h < target; };
    // The point at the target height on the segment from point i - 1 to i.
    const auto crossing = [&](std::int32_t i) {
        const os::Point3 a = PointBuffer::data()[piece.points3d + i - 1];
        const os::Point3 b = PointBuffer::data()[piece.points3d + i];
        // From (0, 0, 0) to (100, 0, 1000) with target 512, x becomes 100 * 512 / 1000, which
        // gives 51.
        const std::int32_t rise = b.z - a.z;
        return os::Point3{a.x + os::mulDiv(b.x - a.x, target - a.z, rise),
                          a.y + os::mulDiv(b.y - a.y, target - a.z, rise), target};
    };
    for (std::int32_t i = 1; i + 1 < n; ++i) {
        const std::int32_t h = z(i);
        if (h == target) {
            MapViewport::splitPointRun(piece, i, rest, 0);
            return rest.count > 0;
        }
        if (beyond(h)) {
            const os::Point3 x = crossing(i);
            MapViewport::splitPointRun(piece, i - 1, rest, 0);
            if (rest.count == 0) return false;
            // The rest began with point i - 1: it begins at the crossing;
            // the piece, which kept points 0 .. i - 1, ends there.
            PointBuffer::data()[rest.points3d] = x;
            PointBuffer::data()[piece.points3d + i] = x;
            piece.count = i + 1;
            return true;
        }
    }
    // The cut lies in the last segment.
    const os::Point3 x = crossing(n - 1);
    const os::Point3 end = PointBuffer::data()[piece.points3d + n - 1];
    // The rest gets its own copy of the crossing, so moveEnd can later shift one side of the joint
    // without the other. The old end is read out first because the piece's last point is
    // overwritten.
    const std::int32_t at = PointBuffer::append(2);
    if (at < 0) return false;
    PointBuffer::data()[at] = x;
    PointBuffer::data()[at + 1] = end;
    PointBuffer::data()[piece.points3d + n - 1] = x;
    rest.points3d = at;
    rest.count = 2;
    return true;
}

// --- Junctions ------------------------------------------------------------------------------

bool MapRenderContext::buildJunction(const PolylineHandle& first, const PolylineHandle& second,
                                     std::int32_t& height, OverlaySegment& out) {
    // Both handles must start at the joint and run away from it, which is why the chain passes the
    // held piece reversed.
    if (!isChainRecord(first.record) || !isChainRecord(second.record) || !skin_) return false;
    const std::int32_t h = endHeight(first);
    if (h % kChainLevelHeight != 0) return false;
    const PolylineRecord& lineA = chainRecord(first.record);
    const PolylineRecord& lineB = chainRecord(second.record);
    if (lineA.count < 2 || lineB.count < 2) return false;
    std::uint16_t typeA = lineA.roadType;
    std::uint16_t typeB = lineB.roadType;
    if (!isChainOverlayType(typeA) || !isChainOverlayType(typeB) || view_.isGlobe()) return false;
    // The bands are read at once: the skin may rewrite a fallback slot on
    // the next lookup.
    const LineStyleBand* band = skin_->objectStyle(view_, typeA, lineA.row);
    if (band == nullptr) return false;
    const std::int32_t wA = band->pen1.width;
    const std::int32_t bA = band->pen2.width;
    band = skin_->objectStyle(view_, typeB, lineB.row);
    if (band == nullptr) return false;
    const std::int32_t wB = band->pen1.width;
    const std::int32_t bB = band->pen2.width;
    if (wA <= 2 && wB <= 2) return false;
    const std::int32_t oA = view_.pixelsToMap(wA, 0) / 2;
    const std::int32_t oB = view_.pixelsToMap(wB, 0) / 2;
    // The fill lies inside the borders: 10 pixels with a 2-pixel border on each side leave 6, and
    // half of that is kept in map units.
    const std::int32_t nA = view_.pixelsToMap(wA - 2 * bA, 0) / 2;
    const std::int32_t nB = view_.pixelsToMap(wB - 2 * bB, 0) / 2;

    const os::Point joint = first.point(0).xy();
    // Both directions follow the road's travel, dA into the joint and dB out of it, so on a
    // straight road they agree. They are read here, before moveEnd changes the points.
    const os::Point dA = junctionDiff(joint, first.point(1).xy());
    const os::Point dB = junctionDiff(second.point(1).xy(), second.point(0).xy());
    os::Point pA, qA, pB, qB;
    os::geom::perpendicular(pA, oA, dA);
    os::geom::perpendicular(qA, nA, dA);
    os::geom::perpendicular(pB, oB, dB);
    os::geom::perpendicular(qB, nB, dB);

    // Both joint ends pulled back by their half widths.
    os::Point moveA, moveB;
    os::geom::withLength(moveA, -oA, dA);
    os::geom::withLength(moveB, oB, dB);
    // The limit needs the segment as seen from the joint, hence the negated dA. A short segment
    // thus keeps at least a quarter of its length.
    moveA = junctionEndMove(moveA, junctionNegated(dA));
    moveB = junctionEndMove(moveB, dB);
    moveEnd(first, moveA.x, moveA.y);
    moveEnd(second, moveB.x, moveB.y);
    os::Point a0 = junctionSum(joint, moveA);
    os::Point b0 = junctionSum(joint, moveB);

    const bool tilted = view_.tiltInUse != view_.topDownTilt();
    os::Point g;
    os::geom::perpendicular(g, view_.pixelsToMap(tilted ? 5 : 1, 0) / 2, junctionDiff(b0, a0));
    // A quarter turn lays g along the line from a0 to b0. The fill therefore reaches past both
    // ends of the outline, by half of 5 pixels when tilted and half of 1 otherwise.
    const os::Point gap{g.y, -g.x};
    os::Point a1 = junctionDiff(a0, gap);
    os::Point b1 = junctionSum(b0, gap);

    std::uint8_t mirrored = 0;
    // fillJunctionShape builds the joint side at joint - p, which has to be the outside of the
    // turn. For a negative cross product the ends and types trade places and the perpendiculars
    // are negated, which makes the product positive; flip records it.
    if (static_cast<std::int64_t>(pA.x) * pB.y - static_cast<std::int64_t>(pA.y) * pB.x < 0) {
        const os::Point pa = pA, qa = qA;
        pA = junctionNegated(pB);
        pB = junctionNegated(pa);
        qA = junctionNegated(qB);
        qB = junctionNegated(qa);
        std::swap(a0, b0);
        std::swap(a1, b1);
        std::swap(typeA, typeB);
        mirrored = 1;
    }

    const bool mercator = view_.projectionMode() == graphics::kProjectionMercator;
    std::int32_t kind = 4;
    if (view_.level <= (mercator ? kRoundJunctionsUpToMercator : kRoundJunctionsUpTo)) {
        // The difference of the perpendiculars is zero on a straight road and grows with the turn.
        // Classes 1 and 3 get one or three arc points, while the remaining classes keep the
        // quadrilateral.
        const std::int32_t joinClass = joinKind(junctionDiff(pB, pA), oB);
        kind = joinClass == 1 ? 7 : joinClass == 3 ? 9 : 4;
    }

    JunctionShape outer;
    JunctionShape inner;
    const bool hasOuter = bA != 0 || bB != 0;
    if (hasOuter) fillJunctionShape(kind, joint, a0, b0, pA, pB, oB, outer);
    fillJunctionShape(kind, joint, a1, b1, qA, qB, nB, inner);
    if (!tilted) {
        // Off the screen the junction is dropped.
        const JunctionShape& corners = hasOuter ? outer : inner;
        if (!isScreenRectVisible(outerCorners(corners))) return false;
    }

    out = OverlaySegment{};
    if (hasOuter) {
        if (!storeJunctionShape(outer, h, out.outlineFlat, out.outlineHeight)) return false;
        out.outlineCount = outer.count;
    }
    if (!storeJunctionShape(inner, h, out.fillFlat, out.fillHeight)) return false;
    out.fillCount = inner.count;
    out.firstType = typeA;
    out.secondType = typeB;
    out.pointsPerShape = static_cast<std::uint8_t>(kind);
    // Taken after both shapes are stored, so a failed build uses up no number.
    out.junctionSeq = nextJunctionSeq();
    out.flip = mirrored;
    // The wider road gives the row, and the second one on equal widths. The lines were not swapped
    // with the types, so lineA is still the first piece even when mirrored.
    out.row = wB < wA ? lineA.row : lineB.row;
    height = h;
    return true;
}

// Nothing reaches the skin from a build that failed, whose segment may be only partly filled.
void MapRenderContext::addJunction(const PolylineHandle& first, const PolylineHandle& second) {
    OverlaySegment segment;
    std::int32_t height = 0;
    if (buildJunction(first, second, height, segment) && skin_) skin_->addOverlay(height, segment);
}

}  // namespace render
