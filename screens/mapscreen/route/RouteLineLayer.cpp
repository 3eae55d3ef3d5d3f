/*
 * Turns the active route, a given plan, a list of points and the maneuver shapes into pooled
 * polyline records and hands them to a RouteLineRenderer. Legs along roads supply ready pieces,
 * makeDirectLine fills the gaps with two-point records, and drawRecord settles the style and
 * projects before drawing. When the line starts at the vehicle, the driven legs go out before it.
 * Records and points live in the shared PolylineRecordPool and PointBuffer, and the member vectors
 * are scratch space that the next leg or call overwrites, so two draws on one layer must not
 * overlap.
 */
#include "screens/mapscreen/route/RouteLineLayer.h"

#include <cmath>
#include <cstdlib>

#include "app/route/JamSource.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/IntMath.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/route/StraightRoute.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/PooledPolyline.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "settings/Settings.h"

namespace screens {

using render::PointBuffer;
using render::PolylineHandle;
using render::PolylineRecord;
using render::PolylineRecordPool;

namespace {

constexpr std::int32_t kQ15 = 32768;

PolylineRecord& routeRecord(std::int32_t index) { return PolylineRecordPool::instance().record(index); }

// A straight leg has no road geometry: only its two ends.
bool hasRoadGeometry(guidance::Route& part) {
    return dynamic_cast<guidance::StraightRoute*>(&part) == nullptr;
}

// Shrinks an east-west difference by a Q15 factor to make it comparable with a north-south one:
// 1000 units at factor 16384 (0.5) become 500. The 64-bit product has room for any 32-bit
// difference.
std::int64_t routeScaledX(std::int64_t dx, std::int32_t factor) { return dx * factor / kQ15; }

std::int64_t squaredOffset(const os::Point3& a, const os::Point3& b, std::int32_t factor) {
    const std::int64_t dx = routeScaledX(std::int64_t{a.x} - b.x, factor);
    const std::int64_t dy = std::int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// Degrees clockwise from north, wrapped into half a turn either way, as a map
// angle (2^31 to the turn).
std::int32_t mapAngleOfDegrees(float degrees) {
    // fmod keeps the sign and stays within a turn, so one correction either way is enough. 270
    // becomes -90 and gives -536870912; -270 becomes 90 and gives 536870912.
    double d = std::fmod(static_cast<double>(degrees), 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return static_cast<std::int32_t>(d * (2147483648.0 / 360.0));
}

// Saturates instead of wrapping, so a point moved past the coordinate range stays at its edge.
std::int32_t routeClamped(std::int64_t v) {
    if (v > 2147483647) return 2147483647;
    if (v < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

os::Point3 firstPointOf(std::int32_t record) { return render::pointAt(routeRecord(record), 0); }

// A failed record (-1) or a level without traffic has no effect, so callers can pass on what
// makeDirectLine and remainingPart gave them.
void setTraffic(std::int32_t record, std::int32_t level) {
    if (record >= 0 && level >= 0 && level < PolylineRecord::kNoTraffic)
        routeRecord(record).trafficLevel = static_cast<std::uint8_t>(level);
}

// The length of the flat segment on the ground, in metres.
float groundLength(std::int32_t factor, const os::Point& a, const os::Point& b) {
    const double dx = static_cast<double>(routeScaledX(std::int64_t{b.x} - a.x, factor));
    const double dy = static_cast<double>(std::int64_t{b.y} - a.y);
    return static_cast<float>(std::hypot(dx, dy)) * os::geo::metresPerUnit;
}

// Leaves out the height, and the latitude factor too, because these points come from
// projectPoint3.
float spaceLength(const os::Point3& a, const os::Point3& b) {
    const double dx = static_cast<double>(std::int64_t{b.x} - a.x);
    const double dy = static_cast<double>(std::int64_t{b.y} - a.y);
    return static_cast<float>(std::hypot(dx, dy)) * os::geo::metresPerUnit;
}

// Shortens the first and last segments. The line needs at least two points, or the indexes below
// run out of range; both builders return early otherwise. length measures a segment and shorten
// moves its second argument towards its first, so the flat and the spatial form share this logic.
template <class P, class Length, class Shorten>
void trimEnds(os::Vector<P>& points, bool cutStart, bool cutEnd, const TrimLengths& trim, Length length,
              Shorten shorten) {
    const std::uint32_t n = points.size();
    const float longPair = trim.longStart + trim.longEnd;
    float sum = 0.0f;
    bool reached = false;
    // Only whether the line reaches longStart + longEnd matters, so the walk stops there. With 30
    // and 20 the limit is 50: a line of 60 m gets the short lengths, one of 40 m the long ones.
    for (std::uint32_t i = 1; i < n && !reached; ++i) {
        sum += length(points[i - 1], points[i]);
        reached = sum >= longPair;
    }
    // These lengths are what remains of an end segment, measured from its inner point, not what is
    // cut off: in the spatial form 80 m with a length of 30 becomes 30 m. A segment already that
    // short is left alone.
    const float start = reached ? trim.shortStart : trim.longStart;
    const float end = reached ? trim.shortEnd : trim.longEnd;
    // A length of 0 trims nothing: the skin gives that end none.
    if (!cutStart && start > 0.0f && length(points[0], points[1]) > start)
        shorten(points[1], points[0], start);
    // On a two-point line this measures the segment after the start has moved, so both cuts act on
    // it in turn.
    if (!cutEnd && end > 0.0f && length(points[n - 2], points[n - 1]) > end)
        shorten(points[n - 2], points[n - 1], end);
}

}  // namespace

// --- The frame's renderer ------------------------------------------------------------------

void ContextLineRenderer::beginBatch() { ctx_.startRoadBatch(); }
void ContextLineRenderer::endBatch() { ctx_.flushRoadChain(); }
void ContextLineRenderer::clearCoverage() { ctx_.clearCoverage(); }
void ContextLineRenderer::prepare(PolylineRecord& record) {
    render::PooledPolyline::projectPoints(record, ctx_.view());
}
void ContextLineRenderer::draw(const PolylineHandle& handle) { ctx_.drawRoadPolyline(handle); }
void ContextLineRenderer::registerPoints(std::int32_t record) { ctx_.keepPolylinePoints(record); }
bool ContextLineRenderer::hasStyle(std::int16_t type) const {
    render::Skin* skin = ctx_.skin();
    return skin != nullptr && skin->objectStyle(ctx_.view(), static_cast<std::uint32_t>(type), 0) != nullptr;
}

// --- Records and geometry --------------------------------------------------------------------

std::int64_t RouteLineLayer::snapDistanceSquared() {
    // Worked out on the first call and kept squared, so that comparing distances needs no root.
    static const std::int64_t units = os::geo::metresToUnits(1.5f);
    return units * units;
}

std::int64_t RouteLineLayer::projectionDistanceSquared() {
    static const std::int64_t units = os::geo::metresToUnits(20.0f);
    return units * units;
}

// Direct and passed lines keep their style whatever kind they are drawn with; other records take
// that of the kind. A traffic level overrides both, so it is applied last.
std::int16_t RouteLineLayer::styleFor(const PolylineRecord& record, std::int32_t kind) {
    std::int16_t style = record.style;
    if (style != kDirectStyle && style != kPassedStyle)
        style = static_cast<std::int16_t>(kDirectStyle + kind);
    if (record.trafficLevel < PolylineRecord::kNoTraffic)
        style = static_cast<std::int16_t>(kTrafficStyle + record.trafficLevel);
    return style;
}

// Returns the index of a new two-point record, or -1 when the pool or the point buffer has no
// room. drawRecord and setTraffic ignore -1, so the result can be passed on unchecked.
std::int32_t RouteLineLayer::makeDirectLine(std::int32_t kind, const os::Point3& from, const os::Point3& to) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    const std::int32_t index = pool.allocate();
    if (index < 0) return -1;
    const std::int32_t first = PointBuffer::append(2);
    if (first < 0) return -1;
    PointBuffer::data()[first] = from;
    PointBuffer::data()[first + 1] = to;
    PolylineRecord& line = pool.record(index);
    line.points3d = first;
    line.count = 2;
    line.style = static_cast<std::int16_t>(kDirectStyle + kind);
    line.roadType = static_cast<std::uint16_t>(line.style);
    if (kind == kPassedKind) line.flags |= PolylineRecord::kDirectToVehicle;
    return index;
}

// Finds where p falls on the record's first segment, so that the remaining line can begin there.
// False when p is too far away, lies behind the segment's start or heads against it; the caller
// then connects p to the start of the road with a direct line.
bool RouteLineLayer::projectOnRoute(const os::Point3& p, const PolylineRecord& record, std::int32_t factor,
                                    const app::MatchedFix& matched, os::Point3& out) {
    if (record.count < 2 || record.points3d < 0 || record.points2d != -1) return false;
    const os::Point3 a = render::pointAt(record, 0);
    const os::Point3 b = render::pointAt(record, 1);
    const std::int64_t dx = routeScaledX(std::int64_t{p.x} - a.x, factor);
    const std::int64_t dy = std::int64_t{p.y} - a.y;
    const std::int64_t d2 = dx * dx + dy * dy;
    // This close, the start itself is the answer, and the heading is not looked at.
    if (d2 < snapDistanceSquared()) {
        out = a;
        return true;
    }
    if (d2 >= projectionDistanceSquared()) return false;
    const std::int64_t sx = routeScaledX(std::int64_t{b.x} - a.x, factor);
    const std::int64_t sy = std::int64_t{b.y} - a.y;
    // Dot product of the segment and the offset of p, with x scaled in both. A negative value puts
    // p behind a; otherwise t / s2 is the fraction of the segment covered.
    const std::int64_t t = sx * dx + sy * dy;
    if (t < 0) return false;
    bool hasHeading = false;
    float heading = 0.0f;
    // The heading along the route takes precedence; with neither flag set, the direction check is
    // left out.
    if ((matched.flags & app::MatchedFix::kRouteHeading) != 0) {
        hasHeading = true;
        heading = matched.routeHeading;
    } else if ((matched.flags & app::MatchedFix::kHeading) != 0) {
        hasHeading = true;
        heading = matched.heading;
    }
    // A heading more than a quarter turn off the segment gives a negative product: on a segment
    // running east, 90 degrees passes and 270 is refused.
    if (hasHeading) {
        std::int32_t sine = 0, cosine = 0;
        os::fixedSinCos(mapAngleOfDegrees(heading), sine, cosine);
        // Headings run clockwise from north: east is +x, north +y.
        if (std::int64_t{sine} * sx + std::int64_t{cosine} * sy < 0) return false;
    }
    const std::int64_t s2 = sx * sx + sy * sy;
    // Also catches a segment of no length, where t and s2 are both 0, before the divisions by s2
    // below.
    if (t >= s2) {
        out = b;
        return true;
    }
    // The ratio comes from scaled differences but is applied to unscaled ones, so the result stays
    // in map units. Distance checks aside, a = (0, 0), b = (100, 0) and p = (40, 10) at factor
    // 32768 give t = 4000, s2 = 10000 and the point (40, 0).
    out.x = routeClamped(a.x + os::muldiv64(std::int64_t{b.x} - a.x, t, s2));
    out.y = routeClamped(a.y + os::muldiv64(std::int64_t{b.y} - a.y, t, s2));
    out.z = a.z == b.z ? a.z : routeClamped(a.z + os::muldiv64(std::int64_t{b.z} - a.z, t, s2));
    return true;
}

// Places moved on the line from fixed through its old position. The direction is normalised with y
// divided by the factor, and y is scaled back afterwards: an offset of (300, 200) at factor 16384
// becomes (300, 400) with length 500, so a target of 100 units gives (60, 80), stored as (60, 40).
void RouteLineLayer::shortenSegment(std::int32_t factor, const os::Point& fixed, os::Point& moved,
                                    float metres) {
    // The factor is a divisor below, so 0 must not get through.
    if (factor == 0) factor = 1;
    std::int64_t length = os::geo::metresToUnits(metres);
    // Long targets are worked out in steps of 64 units, which keeps the products smaller, and are
    // scaled up again at the end.
    const bool coarse = std::llabs(length) > 16383;
    if (coarse) length /= 64;
    std::int64_t vx = std::int64_t{moved.x} - fixed.x;
    std::int64_t vy = std::int64_t{moved.y} - fixed.y;
    // Only the direction of this vector is used from here on, so both parts can be divided alike.
    if (std::llabs(vy) > 65535) {
        vx /= 32768;
        vy /= 32768;
    }
    const std::int64_t ground = vy * kQ15 / factor;
    std::int64_t nx = 0, ny = 0;
    // Coinciding points have no direction; the offset then stays 0 and moved remains on fixed.
    if (vx != 0 || ground != 0) {
        const auto len =
            static_cast<std::int64_t>(std::hypot(static_cast<double>(vx), static_cast<double>(ground)));
        if (len != 0) {
            nx = os::muldiv64(length, vx, len);
            ny = os::muldiv64(os::muldiv64(length, ground, len), factor, kQ15);
        }
    }
    if (coarse) {
        nx *= 64;
        ny *= 64;
    }
    moved.x = routeClamped(fixed.x + nx);
    moved.y = routeClamped(fixed.y + ny);
}

// The spatial form works on projected points and needs no factor. From (0, 0, 0) to (300, 400,
// 50), a target of 250 units gives the ratio 0.5 and the point (150, 200, 25).
void RouteLineLayer::shortenSegment(const os::Point3& fixed, os::Point3& moved, float metres) {
    const std::int64_t length = os::geo::metresToUnits(metres);
    const std::int64_t vx = std::int64_t{moved.x} - fixed.x;
    const std::int64_t vy = std::int64_t{moved.y} - fixed.y;
    const double old = std::hypot(static_cast<double>(vx), static_cast<double>(vy));
    if (old == 0.0) return;
    const double ratio = static_cast<double>(length) / old;
    moved.x = routeClamped(fixed.x + static_cast<std::int64_t>(static_cast<double>(vx) * ratio));
    moved.y = routeClamped(fixed.y + static_cast<std::int64_t>(static_cast<double>(vy) * ratio));
    // A target longer than the segment stretches x and y, but the height is never carried past its
    // old value: at ratio 2, z stays as it was.
    const double heightRatio = ratio < 1.0 ? ratio : 1.0;
    moved.z = routeClamped(fixed.z + static_cast<std::int64_t>(
                                         static_cast<double>(std::int64_t{moved.z} - fixed.z) * heightRatio));
}

namespace {

// The walk shared by both forms: project turns an item into a point.
template <class P, class Project>
bool collectTrimmable(guidance::RouteIterator* items, os::Vector<P>& out, RouteLineLayer::ItemFilter filter,
                      Project project, bool& cutStart, bool& cutEnd) {
    // Gathers the points of the accepted items and reports whether the filter took anything off
    // either end. The result is false without an iterator, without an accepted item, or when out
    // cannot grow.
    out.resize(0);
    cutStart = cutEnd = false;
    if (items == nullptr) return false;
    if (filter != nullptr) {
        // A line whose front was refused does not begin at its real start, so trimEnds leaves that
        // end alone.
        while (items->isValid() && !filter(items->currentConst())) {
            items->next();
            cutStart = true;
        }
        if (!items->isValid()) return false;
    }
    if (!items->isValid()) return false;
    if (!out.pushBack(project(items->currentConst()))) return false;
    items->next();
    while (items->isValid()) {
        const guidance::RoutePoint& item = items->currentConst();
        if (filter != nullptr && !filter(item)) {
            // The next accepted item clears this again, so it ends up true only when the tail was
            // refused. Items refused in the middle leave no gap: their neighbours are joined
            // directly.
            cutEnd = true;
        } else {
            cutEnd = false;
            const P point = project(item);
            // Dropping repeated points keeps segments of no length out of the line.
            if (!(point == out[out.size() - 1]) && !out.pushBack(point)) return false;
        }
        items->next();
    }
    return true;
}

}  // namespace

bool RouteLineLayer::buildTrimmedPolyline3D(const render::MapViewport& view, guidance::RouteIterator* items,
                                            os::Vector<os::Point3>& out, const TrimLengths& trim,
                                            ItemFilter filter) {
    bool cutStart = false, cutEnd = false;
    const auto project = [&](const guidance::RoutePoint& item) { return view.projectPoint3(item.position); };
    if (!collectTrimmable(items, out, filter, project, cutStart, cutEnd)) return false;
    // With a filter, a result too short to trim still counts as success, so the caller has to
    // check the size of out. Without one, a shape needs at least three points.
    if (filter != nullptr) {
        if (out.size() < 2) return true;
    } else if (out.size() <= 2) {
        return false;
    }
    trimEnds(out, cutStart, cutEnd, trim, spaceLength,
             [](const os::Point3& fixed, os::Point3& moved, float metres) {
                 shortenSegment(fixed, moved, metres);
             });
    return true;
}

// The same walk on flat map coordinates; lengths are therefore measured with the view's latitude
// factor.
bool RouteLineLayer::buildTrimmedPolyline2D(const render::MapViewport& view, guidance::RouteIterator* items,
                                            os::Vector<os::Point>& out, const TrimLengths& trim,
                                            ItemFilter filter) {
    bool cutStart = false, cutEnd = false;
    const auto project = [](const guidance::RoutePoint& item) { return item.position.xy(); };
    if (!collectTrimmable(items, out, filter, project, cutStart, cutEnd)) return false;
    if (filter != nullptr) {
        if (out.size() < 2) return true;
    } else if (out.size() <= 2) {
        return false;
    }
    const std::int32_t factor = view.latCos;
    trimEnds(
        out, cutStart, cutEnd, trim,
        [factor](const os::Point& a, const os::Point& b) { return groundLength(factor, a, b); },
        [factor](const os::Point& fixed, os::Point& moved, float metres) {
            shortenSegment(factor, fixed, moved, metres);
        });
    return true;
}

// --- Drawing -------------------------------------------------------------------------------

void RouteLineLayer::drawRecord(RouteLineRenderer& lines, const PolylineHandle& handle, std::int32_t kind) {
    // Lets a failed makeDirectLine and records of fewer than two points pass without drawing. The
    // style must be settled before prepare and draw, because the record carries it to the
    // renderer.
    if (handle.record < 0) return;
    PolylineRecord& line = routeRecord(handle.record);
    if (line.count < 2) return;
    line.style = styleFor(line, kind);
    line.roadType = static_cast<std::uint16_t>(line.style);
    line.flags |= PolylineRecord::kPrepared;
    lines.prepare(line);
    lines.draw(handle);
}

// Starts the line at the centre of the view, at the point's own height, unless holderFlag is 0 or
// the position is lost.
os::Point3 RouteLineLayer::adjustToDrawnPosition(const os::Point3& point, const render::MapViewport& view) {
    if (view.holderFlag == 0 || route_.positionLost()) return point;
    return os::Point3{view.center.x, view.center.y, point.z};
}

// Null makes the legs come without jam data: for every kind but kRouteKind, for the vehicle
// settings 0 and 1, and while the source is not active for routing.
app::JamSource* RouteLineLayer::trafficFor(std::int32_t kind) {
    if (kind != kRouteKind) return nullptr;
    const std::int32_t vehicle = settings::Settings::instance().RoutingVehicle.get();
    if (vehicle == 0 || vehicle == 1) return nullptr;
    app::JamSource* jams = route_.trafficSource();
    if (jams == nullptr || !jams->isActive(app::JamSource::kRouting)) return nullptr;
    return jams;
}

// Draws the driven legs, then the direct lines held back for them. Call it outside a batch, since
// drawLegs opens and closes its own. Emptying pending_ keeps drawRoutePlan from drawing the lines
// again at its end.
void RouteLineLayer::flushPending(const render::MapViewport& view, RouteLineRenderer& lines, bool lead,
                                  const os::Point3& point) {
    if (settings::Settings::instance().DrawPassedRoute.get()) drawLegs(view, lines, lead, point);
    for (const PolylineHandle& handle : pending_) drawRecord(lines, handle, kRouteKind);
    pending_.resize(0);
}

void RouteLineLayer::drawPart(RouteLineRenderer& lines, std::int32_t kind) {
    for (const PolylineHandle& piece : pieces_) {
        lines.registerPoints(piece.record);
        drawRecord(lines, piece, kind);
    }
}

void RouteLineLayer::drawActiveRoute(const render::MapViewport& view, RouteLineRenderer& lines) {
    if (guidance::CompositeRoute* plan = route_.route()) drawRoutePlan(view, lines, *plan, kRouteKind);
}

// Walks legs and targets in step, with previous as the point reached so far. startKnown holds
// while the line still begins at the vehicle's position, which ends with the first leg that has
// road geometry.
void RouteLineLayer::drawRoutePlan(const render::MapViewport& view, RouteLineRenderer& lines,
                                   guidance::CompositeRoute& plan, std::int32_t kind) {
    app::JamSource* jams = trafficFor(kind);
    pending_.resize(0);
    os::Point3 previous{0, 0, 0};
    bool startKnown = false;
    app::RoutePlanPoint start;
    // A start set by the user comes first and is not the vehicle's position, so startKnown stays
    // false. The position comes next; failing both, the line begins where the first leg does.
    if (route_.pendingPoint(start)) {
        previous = os::Point3{start.x, start.y, 0};
    } else if (route_.makeStartPoint(start)) {
        previous = adjustToDrawnPosition(os::Point3{start.x, start.y, 0}, view);
        startKnown = true;
    } else if (!plan.legs().empty()) {
        os::Point from{0, 0}, to{0, 0};
        std::int32_t status = 0;
        plan.legs().front()->remainingPart(view, from, to, pieces_, status, nullptr);
        previous = os::Point3{from.x, from.y, 0};
    }
    const app::MatchedFix matched = route_.matchedFix(kMatchedFields);

    bool anyGeometry = false;
    auto target = plan.plan().begin();
    for (auto leg = plan.legs().begin(); leg != plan.legs().end() && target != plan.plan().end();
         ++leg, ++target) {
        guidance::Route& part = **leg;
        const os::Point3 point = target->position;
        if (!hasRoadGeometry(part)) {
            const std::int32_t line = makeDirectLine(kDirectKind, previous, point);
            if (line >= 0) {
                // Straight legs ahead of the first road leg wait until the driven legs are drawn.
                // For straight, road, straight from the position, the first line is held back and
                // the last is drawn at once.
                if (startKnown)
                    pending_.pushBack(PolylineHandle{line, &render::pointAt});
                else
                    drawRecord(lines, PolylineHandle{line, &render::pointAt}, kRouteKind);
            }
            previous = point;
            continue;
        }
        os::Point from{0, 0}, to{0, 0};
        std::int32_t status = PolylineRecord::kNoTraffic;
        part.remainingPart(view, from, to, pieces_, status, jams);
        const bool hasRecords = pieces_.size() != 0;
        const os::Point3 partStart =
            hasRecords ? firstPointOf(pieces_[0].record) : os::Point3{from.x, from.y, 0};
        if (startKnown && part.hasPathCost()) {
            if (!hasRecords) {
                flushPending(view, lines, false, os::Point3{});
                const std::int32_t line = makeDirectLine(kind, previous, partStart);
                setTraffic(line, status);
                drawRecord(lines, PolylineHandle{line, &render::pointAt}, kind);
            } else {
                PolylineRecord& first = routeRecord(pieces_[0].record);
                os::Point3 onRoute;
                if (projectOnRoute(previous, first, view.latCos, matched, onRoute)) {
                    // The driven line is led to the point where the remaining line starts, so that
                    // the two meet at the vehicle.
                    flushPending(view, lines, true, onRoute);
                    lines.beginBatch();
                    // Changes the record itself, so it has to come before drawPart registers and
                    // projects the points.
                    render::setPoint(first, 0, onRoute);
                } else {
                    flushPending(view, lines, false, os::Point3{});
                    lines.beginBatch();
                    const std::int32_t line = makeDirectLine(kind, previous, partStart);
                    setTraffic(line, status);
                    drawRecord(lines, PolylineHandle{line, &render::pointAt}, kind);
                }
                drawPart(lines, kind);
                lines.endBatch();
            }
        } else {
            // Only the first road leg brings out the driven legs; a later one would draw them
            // twice.
            if (!anyGeometry) flushPending(view, lines, false, os::Point3{});
            drawRecord(lines,
                       PolylineHandle{makeDirectLine(kDirectKind, previous, partStart), &render::pointAt},
                       kind);
            if (hasRecords) {
                lines.beginBatch();
                drawPart(lines, kind);
                lines.endBatch();
            }
        }
        anyGeometry = true;
        startKnown = false;
        // The road may stop beside the target; the closing line takes the target's height at both
        // ends and so stays level.
        const os::Point3 partEnd{to.x, to.y, point.z};
        drawRecord(lines, PolylineHandle{makeDirectLine(kDirectKind, partEnd, point), &render::pointAt},
                   kRouteKind);
        previous = point;
    }
    // A plan of straight legs alone never reaches flushPending, so the driven legs are drawn here,
    // ahead of the lines still held back.
    if (!anyGeometry && settings::Settings::instance().DrawPassedRoute.get())
        drawLegs(view, lines, false, os::Point3{});
    for (const PolylineHandle& handle : pending_) drawRecord(lines, handle, kRouteKind);
    pending_.resize(0);
}

// Draws what has been driven, leg by leg. With lead set, the last leg is tied to position, where
// the remaining line begins.
void RouteLineLayer::drawLegs(const render::MapViewport& view, RouteLineRenderer& lines, bool lead,
                              const os::Point3& position) {
    if (!lines.hasStyle(kPassedStyle)) return;
    route_.drivenLegs(legs_);
    const std::uint32_t count = legs_.size();
    if (count == 0) return;
    lines.beginBatch();
    os::Point3 previousEnd{0, 0, 0};
    bool havePrevious = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        guidance::Route& leg = *legs_[i];
        if (!hasRoadGeometry(leg)) continue;
        lines.clearCoverage();
        os::Point from{0, 0}, to{0, 0};
        // Has its own vector because drawRoutePlan still needs pieces_ after flushPending has
        // called this method.
        leg.passedPart(view, from, to, legPieces_);
        const bool last = i + 1 == count;
        if (i != 0 && !last && havePrevious) {
            drawRecord(lines,
                       PolylineHandle{makeDirectLine(kPassedKind, previousEnd, os::Point3{from.x, from.y, 0}),
                                      &render::pointAt},
                       kRouteKind);
        }
        const std::uint32_t pieces = legPieces_.size();
        // The flag on the first piece marks a list in reverse order, which is then walked from its
        // back.
        const bool reversed =
            pieces != 0 && (routeRecord(legPieces_[0].record).flags & PolylineRecord::kDirectToVehicle) != 0;
        if (last && lead && pieces != 0) {
            PolylineRecord& head = routeRecord(legPieces_[reversed ? pieces - 1 : 0].record);
            const os::Point3 first = render::pointAt(head, 0);
            // From 1.5 m on, a line from the leg's end closes the gap; below that, moving the
            // piece's first point onto position saves a tiny extra line.
            if (squaredOffset(first, position, view.latCos) >= snapDistanceSquared())
                drawRecord(lines,
                           PolylineHandle{makeDirectLine(kPassedKind, os::Point3{to.x, to.y, 0}, position),
                                          &render::pointAt},
                           kRouteKind);
            else
                render::setPoint(head, 0, position);
        }
        for (std::uint32_t k = 0; k < pieces; ++k) {
            const PolylineHandle& piece = legPieces_[reversed ? pieces - 1 - k : k];
            // drawRecord gets kRouteKind here, and without the passed style styleFor would turn
            // the driven pieces into route line.
            routeRecord(piece.record).style = kPassedStyle;
            drawRecord(lines, piece, kRouteKind);
        }
        previousEnd = os::Point3{to.x, to.y, 0};
        havePrevious = true;
    }
    lines.endBatch();
}

void RouteLineLayer::drawPlanObject(const render::MapViewport& view, RouteLineRenderer& lines,
                                    guidance::CompositeRoute& plan, const app::RoutePlanPoint& start,
                                    bool adjustStart, std::int32_t kind) {
    app::JamSource* jams = kind == 4 || kind == 5 ? nullptr : trafficFor(kind);
    os::Point3 previous{start.x, start.y, 0};
    if (adjustStart) previous = adjustToDrawnPosition(previous, view);
    bool firstPart = true;
    auto target = plan.plan().begin();
    for (auto leg = plan.legs().begin(); leg != plan.legs().end() && target != plan.plan().end();
         ++leg, ++target) {
        guidance::Route& part = **leg;
        const os::Point3 point = target->position;
        if (!hasRoadGeometry(part)) {
            drawRecord(lines, PolylineHandle{makeDirectLine(kind, previous, point), &render::pointAt},
                       kRouteKind);
        } else {
            os::Point from{0, 0}, to{0, 0};
            std::int32_t status = PolylineRecord::kNoTraffic;
            part.remainingPart(view, from, to, pieces_, status, jams);
            const bool hasRecords = pieces_.size() != 0;
            const os::Point3 partStart =
                hasRecords ? firstPointOf(pieces_[0].record) : os::Point3{from.x, from.y, 0};
            const std::int32_t join = makeDirectLine(kind, previous, partStart);
            // Only the plan's very first leg, from an adjusted start, gives its traffic status to
            // the connecting line, which then shares the batch of the road pieces. A straight leg
            // in front rules this out, since firstPart is cleared after each leg.
            const bool carries = firstPart && adjustStart && part.hasPathCost();
            if (carries) setTraffic(join, status);
            if (carries && hasRecords) {
                lines.beginBatch();
                drawRecord(lines, PolylineHandle{join, &render::pointAt}, kind);
            } else {
                drawRecord(lines, PolylineHandle{join, &render::pointAt}, kind);
                if (hasRecords) lines.beginBatch();
            }
            if (hasRecords) {
                for (const PolylineHandle& piece : pieces_) drawRecord(lines, piece, kind);
                lines.endBatch();
            }
            drawRecord(lines,
                       PolylineHandle{makeDirectLine(kind, os::Point3{to.x, to.y, point.z}, point),
                                      &render::pointAt},
                       kRouteKind);
        }
        firstPart = false;
        previous = point;
    }
}

// All points but the last form one record, and the last segment is a line of its own: five points
// give a record of points 0 to 3 and a line from 3 to 4. With two points the record holds just
// one, drawRecord skips it, and the line alone is drawn.
void RouteLineLayer::drawPointList(const render::MapViewport&, RouteLineRenderer& lines,
                                   const os::Point3* points, std::uint32_t count) {
    if (points == nullptr || count < 2) return;
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    const std::int32_t track = pool.allocate();
    if (track < 0) return;
    const std::int32_t first = PointBuffer::append(count - 1);
    if (first < 0) return;
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        PointBuffer::data()[first + static_cast<std::int32_t>(i)] = points[i];
    PolylineRecord& line = pool.record(track);
    line.points3d = first;
    line.count = static_cast<std::int32_t>(count - 1);
    line.style = kTrackStyle;
    line.roadType = static_cast<std::uint16_t>(kTrackStyle);
    lines.registerPoints(track);
    drawRecord(lines, PolylineHandle{track, &render::pointAt}, kTrackKind);
    const std::int32_t tail = makeDirectLine(kTrackKind, points[count - 2], points[count - 1]);
    if (tail < 0) return;
    lines.registerPoints(tail);
    drawRecord(lines, PolylineHandle{tail, &render::pointAt}, kTrackKind);
}

void RouteLineLayer::drawRouteLines(const render::MapViewport& view, RouteLineRenderer& lines,
                                    const TrimLengths& trim) {
    guidance::CompositeRoute* route = route_.route();
    if (route == nullptr || render::MapViewport::isCoarseLevel(view.level)) return;
    // Maneuvers come only with legs along roads: a route of straight lines
    // and point lists has no shapes to walk.
    bool roads = false;
    for (const std::unique_ptr<guidance::Route>& leg : route->legs()) roads = roads || leg->hasPathCost();
    if (!roads) return;
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    // One record serves all the maneuvers; drawRun fills and empties it for each run.
    const std::int32_t record = pool.allocate();
    if (record < 0) return;
    pool.record(record).style = kManeuverStyle;
    const bool tilted = view.tiltInUse != render::MapViewport::topDownTilt();
    // One run of the record's points, drawn and emptied.
    const auto drawRun = [&](const os::Point3* points, std::uint32_t n) {
        if (n < 2) return;
        const std::int32_t first = PointBuffer::append(n);
        if (first < 0) return;
        for (std::uint32_t i = 0; i < n; ++i)
            PointBuffer::data()[first + static_cast<std::int32_t>(i)] = points[i];
        PolylineRecord& line = pool.record(record);
        line.points2d = -1;
        line.points3d = first;
        line.count = static_cast<std::int32_t>(n);
        line.style = kManeuverStyle;
        line.roadType = static_cast<std::uint16_t>(kManeuverStyle);
        // Goes to draw directly: drawRecord would put the style through styleFor and project
        // points that buildTrimmedPolyline3D has already projected.
        line.flags |= PolylineRecord::kPrepared;
        lines.draw(PolylineHandle{record, &render::pointAt});
        // The next run reuses the record, so draw must be done with it when it returns.
        line.points3d = -1;
        line.count = 0;
    };
    guidance::RouteIteratorHolder maneuvers = route->createManeuverIterator(view);
    while (maneuvers.isValid()) {
        const guidance::Maneuver* maneuver = maneuvers->currentConst().maneuver();
        if (maneuver != nullptr) {
            guidance::RouteIteratorHolder shape = maneuver->shapeIterator();
            if (buildTrimmedPolyline3D(view, shape.get(), trimmed_, trim, nullptr)) {
                const std::uint32_t n = trimmed_.size();
                if (!tilted) {
                    drawRun(trimmed_.data(), n);
                } else {
                    // In a tilted view a run keeps one direction in depth.
                    std::uint32_t runStart = 0;
                    std::int32_t direction = 0;
                    for (std::uint32_t i = 1; i < n; ++i) {
                        // A level step keeps the direction so far and never splits a run. Heights
                        // 0, 1, 2, 2, 1 give the steps 1, 1, 1, -1, hence one run of points 0 to 3
                        // and one of points 3 to 4.
                        const std::int32_t step = trimmed_[i].z > trimmed_[i - 1].z   ? 1
                                                  : trimmed_[i].z < trimmed_[i - 1].z ? -1
                                                                                      : direction;
                        if (direction != 0 && step != direction) {
                            drawRun(trimmed_.data() + runStart, i - runStart);
                            // The turning point belongs to both runs, or the line would have a gap
                            // there.
                            runStart = i - 1;
                        }
                        direction = step;
                    }
                    drawRun(trimmed_.data() + runStart, n - runStart);
                }
            }
        }
        maneuvers->next();
    }
}

}  // namespace screens
