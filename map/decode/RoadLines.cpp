/*
 * Queues road lines for the render context and, where a traffic provider has data, lines running
 * parallel to the road for its driving directions. Road points live in runs of the context's point
 * pool; a queued line names its run by first index and count. drawLine queues the road and then
 * asks for its side lines, while TrafficSink asks for side lines alone. Both meet in
 * drawSideLines, which handles one or two directions; the provider's class then picks the line
 * type and thereby the width and pixel offset. OffsetWalk turns that offset into one or more
 * pieces, each allocated, filled, shrunk and queued before the next begins.
 */
#include "map/decode/RoadLines.h"

#include <algorithm>
#include <cstdlib>

#include "base/system/IntMath.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/sections/TrafficProvider.h"

namespace map {

namespace {

// Offsets past this many map units lose their low bits in the normal: the
// products of the hypotenuse division stay small.
constexpr std::int32_t kLargeSideOffset = 16383;

// Puts the frame's style variant back however the line drawing ends.
class StyleVariantGuard {
public:
    explicit StyleVariantGuard(MapRenderContextSeam& ctx) : ctx_(ctx), saved_(ctx.styleVariant()) {}
    ~StyleVariantGuard() { ctx_.setStyleVariant(saved_); }
    StyleVariantGuard(const StyleVariantGuard&) = delete;
    StyleVariantGuard& operator=(const StyleVariantGuard&) = delete;

private:
    MapRenderContextSeam& ctx_;
    std::uint16_t saved_;
};

// Coordinates of the plane wrap as 32-bit map coordinates do.
std::int32_t planeSub(std::int32_t a, std::int32_t b) {
    // Subtracting unsigned makes the wrap defined, so a step over the seam stays short: from
    // 2147483000 to -2147483000 the result is 1296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Components are 64 bits wide because differences of 32-bit coordinates are multiplied together
// before any division.
struct OffsetVec {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

OffsetVec offsetDirection(os::Point from, os::Point to) {
    return {planeSub(to.x, from.x), planeSub(to.y, from.y)};
}

// (-dy D / h, dx D / h): the left-hand normal of the direction, D long.
OffsetVec offsetNormal(const OffsetVec& dir, std::int32_t d) {
    // The sum is unsigned because two components of -2^31 give 2^63, one more than a signed 64-bit
    // value holds.
    const std::uint64_t squares =
        static_cast<std::uint64_t>(dir.x * dir.x) + static_cast<std::uint64_t>(dir.y * dir.y);
    const std::int64_t h = os::isqrt64(squares);
    // A repeated point has no direction and yields a zero normal. Its zero direction also makes
    // the cross product in run zero, so the line breaks at such a joint instead of dividing by
    // zero.
    if (h == 0) return {};
    const bool large = std::abs(static_cast<std::int64_t>(d)) > kLargeSideOffset;
    // With d = 20000 the division leaves 312, and multiplying by 64 afterwards restores 19968: the
    // offset loses at most 63 units.
    const std::int64_t dd = large ? d / 64 : d;
    OffsetVec n{-dir.y * dd / h, dir.x * dd / h};
    if (large) {
        n.x *= 64;
        n.y *= 64;
    }
    return n;
}

// Subtracting the left-hand normal puts a positive offset on the right of the walking direction.
// Heading along +x with d = 10, the normal is (0, 10) and the point (0, 0) moves to (0, -10).
os::Point offsetMinus(os::Point p, const OffsetVec& v) {
    return {planeSub(p.x, static_cast<std::int32_t>(v.x)), planeSub(p.y, static_cast<std::int32_t>(v.y))};
}

// Whether the component runs against the direction component (a direction
// component of 0 gives no side to run against).
bool runsAgainst(std::int64_t delta, std::int64_t dir) {
    return (dir > 0 && delta < 0) || (dir < 0 && delta > 0);
}

// One walk over a polyline, forward or backward, building its offset pieces.
class OffsetWalk {
public:
    OffsetWalk(const SideLineRequest& line, MapRenderContextSeam& ctx, bool reversed)
        : line_(line), ctx_(ctx), reversed_(reversed), globe_(ctx.viewport().isGlobeView()) {}

    void run(std::int32_t offsetPixels) {
        const std::uint32_t n = line_.count;
        if (n < 2 || line_.points == nullptr) return;
        if (!begin(n)) return;
        // A zero offset copies the points as they are, without the trip through the local plane,
        // and always makes a single piece.
        if (offsetPixels == 0) {
            for (std::uint32_t i = 0; i < n; ++i) out_[i] = at(i);
            piece_.count = n;
            finish(true);
            return;
        }
        const std::int32_t d = ctx_.pixelsToMap(offsetPixels);
        // Two normals of length d that enclose a right angle differ by a vector of squared length
        // 2 d d. Outer turns sharper than 90 degrees therefore exceed the limit; with d = 10 a
        // right angle gives exactly 200 and is still joined.
        const __int128 limit = 2 * static_cast<__int128>(d) * d;

        os::Point p0 = plane(0);
        os::Point p1 = plane(1);
        OffsetVec e0 = offsetDirection(p0, p1);
        OffsetVec q0 = offsetNormal(e0, d);
        // The start of the incoming offset segment: the last point written.
        os::Point start = offsetMinus(p0, q0);
        put(start);
        for (std::uint32_t i = 1; i + 1 < n; ++i) {
            const os::Point pi = plane(i);
            const os::Point next = plane(i + 1);
            const OffsetVec e1 = offsetDirection(pi, next);
            const OffsetVec q1 = offsetNormal(e1, d);
            // This is the negated cross product of the two directions: negative for a left turn,
            // positive for a right turn, zero when they are parallel or one has no length.
            const std::int64_t c = e0.y * e1.x - e0.x * e1.y;
            const OffsetVec dq{q1.x - q0.x, q1.y - q0.y};
            // The mitre limit holds on the outer side of a turn (a left turn
            // for a line offset to the right, d > 0), where the offset lines
            // meet ever farther out; on the inner side they meet within
            // both pieces or the piece breaks below.
            const bool outer = d >= 0 ? c < 0 : c > 0;
            // Parallel directions have no single crossing, so even a point on a straight stretch
            // ends the piece. This test must come first, since the crossing below divides by c.
            bool broken =
                c == 0 ||
                (outer && static_cast<__int128>(dq.x) * dq.x + static_cast<__int128>(dq.y) * dq.y > limit);
            os::Point crossing;
            if (!broken) {
                // The offset lines Pi - q0 + s e0 and Pi - q1 + t e1 meet at
                // s = cross(q0 - q1, e1) / cross(e0, e1), and cross(e0, e1) = -c.
                const OffsetVec g{q0.x - q1.x, q0.y - q1.y};
                // The numerator is multiplied by a direction once more before the division, which
                // can exceed 64 bits. For (0,0), (100,0), (100,100) and d = 10: c = -10000,
                // numerator = 1000, shift = (10, 0), and the crossing is (110, -10).
                const __int128 numerator =
                    static_cast<__int128>(g.x) * e1.y - static_cast<__int128>(g.y) * e1.x;
                const OffsetVec shift{static_cast<std::int64_t>(numerator * e0.x / -c),
                                      static_cast<std::int64_t>(numerator * e0.y / -c)};
                crossing = offsetMinus(pi, OffsetVec{q0.x - shift.x, q0.y - shift.y});
                // Behind the incoming segment's start, or past the outgoing
                // segment's end: the lines meet off the pieces.
                const os::Point end = offsetMinus(next, q1);
                // Short pieces on the inner side fail here. For (0,0), (5,0), (5,100) and d = -10
                // the incoming segment starts at (0, 10) but the lines cross at (-5, 10), against
                // the direction of +x, so the piece breaks.
                broken = runsAgainst(planeSub(crossing.x, start.x), e0.x) ||
                         runsAgainst(planeSub(crossing.y, start.y), e0.y) ||
                         runsAgainst(planeSub(end.x, crossing.x), e1.x) ||
                         runsAgainst(planeSub(end.y, crossing.y), e1.y);
            }
            // Both pieces keep their own offset of the joint: the old one ends at pi - q0, the new
            // one starts at pi - q1. The new piece needs at most n - i points, one for each source
            // point from i on. If its allocation fails, the pieces already queued remain and the
            // rest is dropped.
            if (broken) {
                put(offsetMinus(pi, q0));
                finish(false);
                if (!begin(n - i)) return;
                start = offsetMinus(pi, q1);
                put(start);
            } else {
                put(crossing);
                start = crossing;
            }
            e0 = e1;
            q0 = q1;
        }
        put(offsetMinus(plane(n - 1), q0));
        finish(true);
    }

private:
    // A reversed walk starts at the last source point, so the same positive offset lands on the
    // other side of the road.
    os::Point at(std::uint32_t i) const { return line_.points[reversed_ ? line_.count - 1 - i : i]; }
    os::Point plane(std::uint32_t i) const { return globe_ ? ctx_.toLocalPlane(at(i)) : at(i); }

    // Takes a new run for the next piece and resets the piece's fields; out_ and reserved_ apply
    // to this run only. A negative index means no run was given, and it must not reach roadPoints.
    bool begin(std::uint32_t reserve) {
        piece_.first = ctx_.allocateRoadPoints(reserve);
        out_ = piece_.first < 0 ? nullptr : ctx_.roadPoints(piece_.first);
        if (out_ == nullptr) return false;
        reserved_ = reserve;
        piece_.count = 0;
        piece_.typeCode = line_.typeCode;
        piece_.zRow = line_.zRow;
        piece_.flags = QueuedLine::kOneWayOrSide;
        return true;
    }

    void put(os::Point p) {
        if (piece_.count >= reserved_) return;
        out_[piece_.count++] = globe_ ? ctx_.fromLocalPlane(p) : p;
    }

    // The run is cut to the points written before it is queued. Only the ends of the whole line
    // carry an anchor, taken from the source points rather than the offset ones; ends made by a
    // break pass (0, 0).
    void finish(bool last) {
        if (piece_.count < reserved_) ctx_.shrinkRoadPoints(piece_.first, reserved_, piece_.count);
        const os::Point firstAnchor = firstPiece_ ? at(0) : os::Point{0, 0};
        const os::Point lastAnchor = last ? at(line_.count - 1) : os::Point{0, 0};
        ctx_.queueSideLine(piece_, firstAnchor, lastAnchor);
        firstPiece_ = false;
    }

    const SideLineRequest& line_;
    MapRenderContextSeam& ctx_;
    bool reversed_;
    bool globe_;
    bool firstPiece_ = true;
    QueuedLine piece_;
    os::Point* out_ = nullptr;
    std::uint32_t reserved_ = 0;
};

}  // namespace

bool isRoadLine(std::uint32_t typeCode) {
    return typeCode <= 12 || typeCode == 22 || typeCode == 26 || typeCode == 27 || typeCode == 66 ||
           typeCode == 67 || typeCode == 72 || typeCode == 73;
}

// Only drawLine asks this; TrafficSink::onPolyline goes by isRoadLine alone.
bool hasSideLines(std::uint32_t typeCode) {
    return isRoadLine(typeCode) && typeCode != 7 && typeCode != 22 && typeCode != 26 && typeCode != 27 &&
           typeCode != 72;
}

void RoadLines::drawLine(MapDrawParams& params, const MapLineTraits& map, const os::Point* points,
                         std::uint32_t count, std::uint16_t typeCode, std::uint8_t zRow, bool oneWay,
                         std::uint32_t key, RoadRun* pooled) {
    MapRenderContextSeam* ctx = params.ctx;
    if (ctx == nullptr) return;
    StyleVariantGuard variant(*ctx);
    // Other lines are drawn at once in the map's style family. Roads are only queued, and the
    // guard restores the variant on every return.
    if (!isRoadLine(typeCode)) {
        ctx->setStyleVariant(map.styleFamily);
        ctx->drawLine(typeCode, zRow, points, count, oneWay);
        return;
    }
    QueuedLine road;
    road.typeCode = typeCode;
    road.zRow = zRow;
    road.flags = oneWay ? QueuedLine::kOneWayOrSide : 0;
    // A pooled run is taken over without copying, and points is not consulted. The run is cut to
    // count when longer, for example from 10 to 7, and the caller's handle is cleared because the
    // queued line now names the run.
    if (pooled != nullptr && pooled->first >= 0) {
        road.first = pooled->first;
        road.count = std::min(count, pooled->count);
        if (pooled->count > road.count) ctx->shrinkRoadPoints(road.first, pooled->count, road.count);
        *pooled = RoadRun{};
    } else {
        if (count == 0 || points == nullptr) return;
        road.first = ctx->allocateRoadPoints(count);
        os::Point* run = road.first < 0 ? nullptr : ctx->roadPoints(road.first);
        if (run == nullptr) return;
        std::copy(points, points + count, run);
        road.count = count;
    }
    ctx->queueRoadLine(road);
    if (hasSideLines(typeCode) && params.trafficProvider != nullptr) {
        // The side lines read the road's points in place in the pool, so that run must stay put
        // while they allocate theirs.
        const SideLineRequest sides{ctx->roadPoints(road.first), road.count, typeCode, zRow};
        drawSideLines(*params.trafficProvider, *ctx, map.mirroredSides, sides, oneWay, key);
    }
}

void RoadLines::drawSideLines(TrafficProvider& provider, MapRenderContextSeam& ctx, bool mirrored,
                              const SideLineRequest& road, bool oneWay, std::uint32_t key) {
    // Each direction has its own id: key 21 asks the provider for 42 along the points and 43
    // against them. A one-way road has only the first.
    drawSideLine(provider, ctx, mirrored, road, true, key * 2);
    if (!oneWay) drawSideLine(provider, ctx, mirrored, road, false, key * 2 + 1);
}

void RoadLines::drawSideLine(TrafficProvider& provider, MapRenderContextSeam& ctx, bool mirrored,
                             const SideLineRequest& road, bool alongDirection, std::uint32_t directionId) {
    const std::int32_t trafficClass = provider.classOf(directionId);
    // A class outside the range from 0 up to kNoData draws nothing for this direction.
    if (trafficClass < 0 || trafficClass >= TrafficProvider::kNoData) return;
    const std::uint16_t sideType = sideLineType(trafficClass);
    const std::int32_t width = ctx.lineStyleWidth(sideType, road.zRow);
    if (width <= 0) return;
    std::int32_t offset = sideLineOffset(width, ctx.lineStyleWidth(road.typeCode, road.zRow),
                                         ctx.projection() == graphics::kProjectionMercator);
    // The sign flips for both directions alike, so on mirrored maps the two lines swap sides.
    if (mirrored) offset = -offset;
    const SideLineRequest line{road.points, road.count, sideType, road.zRow};
    if (alongDirection)
        offsetLine(line, ctx, offset);
    else
        offsetLineReversed(line, ctx, offset);
}

std::int32_t RoadLines::sideLineOffset(std::int32_t width, std::int32_t roadWidth, bool mercator) {
    // The offset is at least half the road's width, so the side line's centre never falls inside
    // the road. A width of 5 gives 3 in Mercator and 4 otherwise; a road 12 wide raises both to 6.
    std::int32_t offset = mercator ? (width + 1) / 2 : width / 2 + 2;
    if (roadWidth > 0) offset = std::max(offset, (roadWidth + 1) / 2);
    return offset;
}

void RoadLines::offsetLine(const SideLineRequest& line, MapRenderContextSeam& ctx,
                           std::int32_t offsetPixels) {
    OffsetWalk(line, ctx, false).run(offsetPixels);
}

void RoadLines::offsetLineReversed(const SideLineRequest& line, MapRenderContextSeam& ctx,
                                   std::int32_t offsetPixels) {
    OffsetWalk(line, ctx, true).run(offsetPixels);
}

void TrafficSink::onPolyline(std::uint16_t typeCode, std::uint8_t roadClass, bool oneWay,
                             const os::Point* points, std::uint32_t count, std::uint32_t offset) {
    MapRenderContextSeam* ctx = params_.ctx;
    if (ctx == nullptr || params_.trafficProvider == nullptr || !isRoadLine(typeCode)) return;
    // Side lines follow the visibility of their road type. The road itself is not drawn here, and
    // offset serves as the key for the direction ids.
    if (ctx->isTypeHidden(typeCode, roadClass)) return;
    const SideLineRequest road{points, count, typeCode, roadClass};
    RoadLines::drawSideLines(*params_.trafficProvider, *ctx, map_.mirroredSides, road, oneWay, offset);
}

}  // namespace map
