// The transforms of the view: map points to the screen in whole pixels, 24.8
// and 16.16 through offset, rotation, height and perspective, and back; the
// visible map area; depth and ground tests of the tilted view; length
// conversions; the globe's visibility and the meridian wrapping.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/IntMath.h"
#include "base/text/Units.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// By kUnitsPerRadian, 2^30 units are pi radians, so this is 180 degrees of longitude and a whole
// turn is 2^31. Latitudes run to 2^29 either way.
constexpr std::int32_t kQuarterTurn = 0x40000000;
// Marks a screen point that misses the globe. A real latitude from the arcsine stays within 2^29,
// so the marker cannot be mistaken for one.
constexpr std::int32_t kOffGlobeLatitude = 0x40000000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitsPerRadian = 1073741824.0 / kPi;
constexpr double kRadiansPerUnit = kPi / 1073741824.0;

// Moves a longitude by one whole turn, 2^31. In 32 bits adding and subtracting 2^31 are the same,
// so a positive value comes out negative and the other way round: 0x3C000000 becomes -0x44000000.
// The unsigned type avoids signed overflow.
std::int32_t turnedOnce(std::int32_t a) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - 0x80000000u);
}

// A longitude difference taken the short way round.
std::int64_t wrappedDifference(std::int32_t a, std::int32_t b) {
    // One correction is enough while both longitudes lie within 2^30 of zero. With a = 0x3F000000
    // and b = -0x3F000000 the difference 0x7E000000 is over half a turn and becomes -0x02000000, a
    // short step across the 180 degree meridian.
    std::int64_t d = std::int64_t{a} - b;
    if (d > kQuarterTurn) d -= std::int64_t{1} << 31;
    if (d < -kQuarterTurn) d += std::int64_t{1} << 31;
    return d;
}

// Keeps the low 32 bits, so a value out of range wraps round; clampToInt32 is the one that
// saturates.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// The latitude whose Mercator y is 2^30, about 85.05 degrees, which makes the projected world as
// high as it is wide. It is worked out once, on first use.
std::int32_t latitudeLimit() {
    static const std::int32_t limit = MapViewport::inverseMercatorY(kQuarterTurn);
    return limit;
}

}  // namespace

// --- Projection and offsets ------------------------------------------------------------------

Point MapViewport::projectPoint(const Point& p) const {
    // The flat projection shrinks x by the cosine of the center latitude, where 0x8000 stands for
    // 1: at 60 degrees latCos is 0x4000 and x halves. Projected points kept by a caller therefore
    // hold only as long as latCos stays the same.
    if (isGlobe()) return p;
    if (ProjectionMode::isMercator()) return Point{p.x, mercatorY(p.y)};
    return Point{low32(std::int64_t{p.x} * latCos / 0x8000), p.y};
}

Point3 MapViewport::projectPoint3(const Point3& p) const {
    const Point q = projectPoint(p.xy());
    return Point3{q.x, q.y, p.z};
}

Point MapViewport::flatOffset(const Point& p) const {
    Point out;
    offsetSplit(p, out.x, out.y);
    return out;
}

// The longitude difference is wrapped before it is scaled, so a point just across the 180 degree
// meridian gets a small offset and not one of nearly a whole turn. North is positive in dy.
void MapViewport::offsetSplit(const Point& p, std::int32_t& dx, std::int32_t& dy) const {
    dx = low32(wrappedDifference(p.x, center.x) * latCos / 0x8000);
    dy = low32(std::int64_t{p.y} - center.y);
}

ViewOffset MapViewport::offsetOf(std::int32_t x, std::int32_t y) const {
    // Mercator takes the plain x difference without wrapping, which is why the wrapping functions
    // further down leave Mercator points alone.
    if (ProjectionMode::isMercator()) {
        return ViewOffset{std::int64_t{x} - center.x, std::int64_t{mercatorY(y)} - projectedCenter.y};
    }
    if (isGlobe()) {
        const auto l = static_cast<std::int32_t>(wrappedDifference(x, center.x));
        std::int32_t sinL = 0, cosL = 0, sinY = 0, cosY = 0;
        os::fixedSinCos(l, sinL, cosL);
        os::fixedSinCos(y, sinY, cosY);
        // Orthographic view of a sphere: both factors have 0x8000 as 1, so the globe's radius is
        // 2^30 in these offsets, the same radius screenToGround tests against. Points on the far
        // side get an offset too; onVisibleHemisphere tells them apart.
        const std::int64_t dx = std::int64_t{sinL} * cosY;
        const std::int64_t dy = std::int64_t{sinY} * latCos - std::int64_t{cosY} * cosL * latSin / 0x8000;
        return ViewOffset{dx, dy};
    }
    std::int32_t dx = 0, dy = 0;
    offsetSplit(Point{x, y}, dx, dy);
    return ViewOffset{dx, dy};
}

// For points that went through projectPoint already: two subtractions, with no trigonometry and no
// longitude wrapping.
ViewOffset MapViewport::offsetOfProjected(std::int32_t px, std::int32_t py) const {
    return ViewOffset{std::int64_t{px} - projectedCenter.x, std::int64_t{py} - projectedCenter.y};
}

// Reverses offsetSplit: x is stretched back by the cosine and the center added. With latCos 0x4000
// an offset of 100 lies 200 map units east of the center.
Point MapViewport::unprojectOffset(std::int64_t dx, std::int64_t dy) const {
    // At a pole the cosine is 0 and x offsets have no extent: they stay as
    // they are rather than divide by zero.
    const std::int64_t x = latCos != 0 ? dx * 0x8000 / latCos : dx;
    return Point{low32(x + center.x), low32(dy + center.y)};
}

Point MapViewport::unprojectOffsetPoint(const Point& offset) const {
    return unprojectOffset(offset.x, offset.y);
}

std::int32_t MapViewport::mercatorY(std::int32_t lat) {
    const std::int32_t limit = latitudeLimit();
    // The logarithm below runs off to infinity at the poles; the clamp keeps the result within
    // 2^30 either way.
    lat = std::clamp(lat, -limit, limit);
    return roundToInt(std::log(std::tan(kPi / 4 + lat * kRadiansPerUnit / 2)) * kUnitsPerRadian);
}

// Must not call mercatorY or latitudeLimit: the static limit is initialised through this function,
// so that would re-enter its own initialiser.
std::int32_t MapViewport::inverseMercatorY(std::int32_t y) {
    return roundToInt((2 * (std::atan(std::exp(y * kRadiansPerUnit)) - kPi / 4)) * kUnitsPerRadian);
}

std::int32_t MapViewport::roundToInt(double x) {
    if (x == 0.0) return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The range tests are negated on
    // purpose, so that a NaN fails the first one and yields the maximum instead of reaching the
    // cast.
    const double r = x > 0 ? x + 0.5 : x - 0.5;
    if (!(r < 2147483648.0)) return std::numeric_limits<std::int32_t>::max();
    if (!(r > -2147483649.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// For a positive divisor this rounds to nearest with halves away from zero: 7 / 2 gives 4 and -7 /
// 2 gives -4, so shapes stay symmetric about the anchor. A zero divisor gives 0.
std::int64_t MapViewport::divRound(std::int64_t a, std::int32_t c) {
    if (a == 0 || c == 0) return 0;
    const std::int64_t half = c / 2;
    return a > 0 ? (a + half) / c : (a - half) / c;
}

// Saturates rather than wraps. In 16.16 a coordinate leaves 32 bits at 32768 pixels, and a wrapped
// one would jump to the opposite side of the screen.
std::int32_t MapViewport::clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// --- Offset to screen ----------------------------------------------------------------------

std::int64_t MapViewport::heightLift(std::int32_t h) const {
    if (tiltCos == 0 || h == 0) return 0;
    return low32(std::int64_t{tiltCos} * h) >> 10;
}

// The same lift for a height in 16.16: 16 more bits are shifted off than in heightLift, so 5 << 16
// here lifts as much as 5 does there. The product stays in 64 bits, since such heights would
// overflow 32.
std::int64_t MapViewport::heightLiftQ16(std::int32_t h) const {
    if (tiltCos == 0 || h == 0) return 0;
    return (std::int64_t{tiltCos} * h) >> 26;
}

// Order matters: the offset is turned first, then lifted, then put in perspective. The result is v
// to the right and u upwards from the anchor, still in map units. rotationCos and rotationSin have
// 1024 as 1, hence the shift by 10.
MapViewport::Chain MapViewport::chain(std::int64_t dx, std::int64_t dy, std::int64_t lift) const {
    std::int64_t v = dx;
    std::int64_t b = dy;
    if (rotation != 0) {
        v = low32((dx * rotationCos - dy * rotationSin) >> 10);
        b = low32((dy * rotationCos + dx * rotationSin) >> 10);
    }
    std::int64_t u = b + lift;
    // At or behind the camera plane (b <= -cameraDist) the divisor would be zero or negative and
    // mirror the point, so such offsets go on without perspective.
    if (tiltInUse != topDownTilt() && b > -std::int64_t{cameraDist}) {
        const std::int64_t depth = b + cameraDist;
        // Both lines divide by the depth of the ground point, without the lift. With cameraDist
        // 1000 and horizonDist 400, a point at b = 1000 has v halved and u = 1000 * 400 / 2000 =
        // 200; as b grows u nears 400, the horizon. A ground point at the anchor stays there.
        v = v * cameraDist / depth;
        u = u * horizonDist / depth;
    }
    return Chain{v, u};
}

// Near the camera plane of a steep view the perspective divide leaves
// offsets so large that times the scale and the fraction they pass 2^63; the
// product is pinned far beyond the 32-bit range instead, which keeps its sign
// and so the screen edge the point lies towards.
std::int64_t MapViewport::scaledToScreen(std::int64_t offset, std::int32_t one) const {
    constexpr std::int64_t kFarOff = std::int64_t{1} << 62;
    std::int64_t product = 0;
    if (__builtin_mul_overflow(offset, std::int64_t{ratioNum} * one, &product)) {
        product = (offset < 0) != (ratioNum < 0) ? -kFarOff : kFarOff;
    }
    // The clamp at 2^62 also leaves room for the half that divRound adds, which would overflow
    // next to the 64-bit limit.
    return divRound(std::clamp(product, -kFarOff, kFarOff), ratioDen);
}

// Rounds the scaled offset to whole pixels and then adds the anchor. u is subtracted because
// screen rows grow downwards: at a ratio of 1 / 10 with the anchor at (240, 204), an offset of
// (300, 300) lands on (270, 174).
void MapViewport::offsetToScreen(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const {
    const Chain c = chain(dx, dy, heightLift(h));
    out.x = low32(anchor.x + divRound(c.v * ratioNum, ratioDen));
    out.y = low32(anchor.y - divRound(c.u * ratioNum, ratioDen));
}

// The factor 256 goes in before the division, so the fraction survives it: an offset of 5 at a
// ratio of 1 / 2 gives 640, which is 2.5 pixels. h is in whole units here.
void MapViewport::offsetToScreenQ8(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const {
    const Chain c = chain(dx, dy, heightLift(h));
    out.x = clampToInt32(scaledToScreen(c.v, 256) + std::int64_t{anchor.x} * 256);
    out.y = clampToInt32(std::int64_t{anchor.y} * 256 - scaledToScreen(c.u, 256));
}

// As the 24.8 form with 16 fraction bits. h is still in whole units; offsetToScreenQ16H is the one
// that takes it in 16.16.
void MapViewport::offsetToScreenQ16(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const {
    const Chain c = chain(dx, dy, heightLift(h));
    out.x = clampToInt32(scaledToScreen(c.v, 65536) + std::int64_t{anchor.x} * 65536);
    out.y = clampToInt32(std::int64_t{anchor.y} * 65536 - scaledToScreen(c.u, 65536));
}

// Differs from offsetToScreenQ16 in the height alone, which comes in 16.16 and goes through
// heightLiftQ16.
void MapViewport::offsetToScreenQ16H(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const {
    const Chain c = chain(dx, dy, heightLiftQ16(h));
    out.x = clampToInt32(scaledToScreen(c.v, 65536) + std::int64_t{anchor.x} * 65536);
    out.y = clampToInt32(std::int64_t{anchor.y} * 65536 - scaledToScreen(c.u, 65536));
}

// --- Point operations ------------------------------------------------------------------------

void MapViewport::mapToScreenInt(std::int32_t x, std::int32_t y, Point& out) const {
    const ViewOffset o = offsetOf(x, y);
    offsetToScreen(o.dx, o.dy, 0, out);
}

void MapViewport::mapToScreenH(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const {
    // Seen from above a height moves nothing on the screen, so the ground transform gives the
    // answer.
    if (tiltInUse == topDownTilt() || h == 0) return mapToScreenInt(x, y, out);
    const ViewOffset o = offsetOf(x, y);
    offsetToScreen(o.dx, o.dy, h, out);
}

void MapViewport::mapToScreenQ8(std::int32_t x, std::int32_t y, Point& out) const {
    const ViewOffset o = offsetOf(x, y);
    offsetToScreenQ8(o.dx, o.dy, 0, out);
}

void MapViewport::mapToScreenQ8H(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const {
    if (tiltInUse == topDownTilt() || h == 0) return mapToScreenQ8(x, y, out);
    const ViewOffset o = offsetOf(x, y);
    offsetToScreenQ8(o.dx, o.dy, h, out);
}

void MapViewport::mapToScreenQ16(std::int32_t x, std::int32_t y, Point& out) const {
    const ViewOffset o = offsetOf(x, y);
    offsetToScreenQ16(o.dx, o.dy, 0, out);
}

void MapViewport::mapToScreenQ16Copy(std::int32_t x, std::int32_t y, Point& out) const {
    mapToScreenQ16(x, y, out);
}

// h is in 16.16 here, while mapToScreenH and mapToScreenQ8H take whole units. A whole height
// passed here would be shifted away almost entirely.
void MapViewport::mapToScreenQ16H(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const {
    if (tiltInUse == topDownTilt() || h == 0) return mapToScreenQ16(x, y, out);
    const ViewOffset o = offsetOf(x, y);
    offsetToScreenQ16H(o.dx, o.dy, h, out);
}

void MapViewport::mapToScreenQ16HCopy(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const {
    mapToScreenQ16H(x, y, h, out);
}

// The projected family takes points already passed through projectPoint and skips that cost. They
// must have been projected under the current projection mode and latCos, or they land in the wrong
// place.
void MapViewport::projectedToScreen(std::int32_t px, std::int32_t py, Point& out) const {
    const ViewOffset o = offsetOfProjected(px, py);
    offsetToScreen(o.dx, o.dy, 0, out);
}

void MapViewport::projectedToScreenH(std::int32_t px, std::int32_t py, std::int32_t h, Point& out) const {
    if (tiltInUse == topDownTilt() || h == 0) return projectedToScreen(px, py, out);
    const ViewOffset o = offsetOfProjected(px, py);
    offsetToScreen(o.dx, o.dy, h, out);
}

void MapViewport::projectedToScreenQ8(std::int32_t px, std::int32_t py, Point& out) const {
    const ViewOffset o = offsetOfProjected(px, py);
    offsetToScreenQ8(o.dx, o.dy, 0, out);
}

void MapViewport::projectedToScreenQ8H(std::int32_t px, std::int32_t py, std::int32_t h, Point& out) const {
    if (tiltInUse == topDownTilt() || h == 0) return projectedToScreenQ8(px, py, out);
    const ViewOffset o = offsetOfProjected(px, py);
    offsetToScreenQ8(o.dx, o.dy, h, out);
}

void MapViewport::projectedToScreenQ16(std::int32_t px, std::int32_t py, Point& out) const {
    const ViewOffset o = offsetOfProjected(px, py);
    offsetToScreenQ16(o.dx, o.dy, 0, out);
}

// As with mapToScreenQ16H, the height is in 16.16.
void MapViewport::projectedToScreenQ16H(std::int32_t px, std::int32_t py, std::int32_t h, Point& out) const {
    if (tiltInUse == topDownTilt() || h == 0) return projectedToScreenQ16(px, py, out);
    const ViewOffset o = offsetOfProjected(px, py);
    offsetToScreenQ16H(o.dx, o.dy, h, out);
}

void MapViewport::mapToScreen(std::int32_t x, std::int32_t y, bool q16, Point& out) const {
    if (q16) return mapToScreenQ16(x, y, out);
    mapToScreenInt(x, y, out);
}

// The flag chooses the unit of h as well as the format of the result: 16.16 when q16 is set, whole
// units otherwise.
void MapViewport::mapToScreen3(std::int32_t x, std::int32_t y, std::int32_t h, bool q16, Point& out) const {
    if (q16) return mapToScreenQ16H(x, y, h, out);
    mapToScreenH(x, y, h, out);
}

void MapViewport::mapPoint3ToScreenQ16(const Point3& p, Point& out) const {
    mapToScreenQ16H(p.x, p.y, p.z, out);
}

// Gives 24.8 screen coordinates, not whole pixels.
void MapViewport::mapToScreenPoint(const Point& p, Point& out) const { mapToScreenQ8(p.x, p.y, out); }

void MapViewport::mapPoint3ToScreenQ8(const Point3& p, Point& out) const {
    mapToScreenQ8H(p.x, p.y, p.z, out);
}

void MapViewport::projectedPointToScreen(const Point& p, bool q16, Point& out) const {
    if (q16) return projectedToScreenQ16(p.x, p.y, out);
    projectedToScreen(p.x, p.y, out);
}

void MapViewport::projectedToScreenSel(const Point& p, bool q16, Point& out) const {
    projectedPointToScreen(p, q16, out);
}

// p.z follows the flag as in mapToScreen3: 16.16 with q16, whole units without.
void MapViewport::projectedPoint3ToScreen(const Point3& p, bool q16, Point& out) const {
    if (q16) return projectedToScreenQ16H(p.x, p.y, p.z, out);
    projectedToScreenH(p.x, p.y, p.z, out);
}

void MapViewport::projectedPointToScreenQ8(const Point& p, Point& out) const {
    projectedToScreenQ8(p.x, p.y, out);
}

void MapViewport::projectedPoint3ToScreenQ8(const Point3& p, Point& out) const {
    projectedToScreenQ8H(p.x, p.y, p.z, out);
}

// --- Screen to map ---------------------------------------------------------------------------

void MapViewport::screenToMapEx(std::int32_t sx, std::int32_t sy, bool relative, Point& out) const {
    screenToGround(sx, sy, relative, 0, out);
}

void MapViewport::screenToMap(std::int32_t sx, std::int32_t sy, Point& out) const {
    screenToGround(sx, sy, false, 0, out);
}

// Runs chain backwards: scale, perspective, rotation, projection. With relative set, sx and sy are
// already measured from the anchor with the rotation taken out, so perspective, lift and rotation
// are skipped; visibleMapArea uses that for a turned globe. lift is the value heightLift gives for
// the height of the ground looked for.
void MapViewport::screenToGround(std::int32_t sx, std::int32_t sy, bool relative, std::int64_t lift,
                                 Point& out) const {
    std::int64_t v = 0;
    std::int64_t u = 0;
    if (relative) {
        v = os::mulDiv(sx, ratioDen, ratioNum);
        u = os::mulDiv(low32(-std::int64_t{sy}), ratioDen, ratioNum);
    } else {
        v = os::mulDiv(low32(std::int64_t{sx} - anchor.x), ratioDen, ratioNum);
        u = os::mulDiv(low32(std::int64_t{anchor.y} - sy), ratioDen, ratioNum);
        const std::int64_t d = cameraDist;
        const std::int64_t f = horizonDist;
        const bool tilted = tiltInUse != topDownTilt();
        // u == f is the horizon row, where the divisor f - u is zero and no ground point exists;
        // the offset is then left without perspective.
        if (tilted && u != f) {
            if (lift == 0) {
                if (rotation != 0) {
                    // Solving u = b F / (b + D) for b gives b = u D / (F - u), and the sideways
                    // factor becomes F / (F - u). With D = 1000, F = 400 and u = 200, b is 1000
                    // and v doubles, the reverse of the example in chain. nv is held back because
                    // u is still needed.
                    const std::int64_t nv = v * f / (f - u);
                    u = u * d / (f - u);
                    v = nv;
                } else {
                    const std::int64_t nv = os::mulDiv(low32(v), low32(f), low32(f - u));
                    u = os::mulDiv(low32(u), low32(d), low32(f - u));
                    v = nv;
                }
            } else if (d != 0) {
                // The ground raised by lift: the forward transform draws
                // depth b at (b + lift) F / (b + D).
                const std::int64_t depth = (u * d - lift * f) / (f - u);
                // With a lift the true depth is b + D = F (D - lift) / (F - u), which brings in
                // the extra factor (D - lift) / D. It reads the old u, so depth is stored in u
                // afterwards.
                v = v * f / (f - u) * (d - lift) / d;
                u = depth;
            }
        } else if (!tilted) {
            u -= lift;
        }
        if (rotation != 0) {
            // The transposed rotation of chain. Both results are worked out from the old v and u
            // before either is replaced.
            const std::int64_t dx = (v * rotationCos + u * rotationSin) >> 10;
            const std::int64_t dy = (u * rotationCos - v * rotationSin) >> 10;
            v = dx;
            u = dy;
        }
    }

    if (ProjectionMode::isMercator()) {
        out.x = low32(v + center.x);
        // The center is projected and the offset added there, because Mercator y is not linear in
        // latitude; the sum is then turned back into a latitude.
        out.y = inverseMercatorY(low32(u + mercatorY(center.y)));
        return;
    }
    if (isGlobe()) {
        constexpr std::int64_t kDisc = std::int64_t{1} << 60;
        const std::int64_t r2 = u * u + v * v;
        // Offsets beyond the radius of 2^30 miss the globe. Callers must check the latitude for
        // the marker before using the point.
        if (r2 > kDisc) {
            out = Point{0, kOffGlobeLatitude};
            return;
        }
        // h is how far the surface stands out towards the viewer at this spot, brought to the
        // scale where 0x8000 is 1, as is uq. In the middle of the disc h is 0x8000 and the
        // formulas below give back the center.
        const std::int64_t h = os::isqrt64(static_cast<std::uint64_t>(kDisc - r2)) >> 15;
        const std::int64_t uq = u >> 15;
        const float across = static_cast<float>(std::int64_t{latCos} * h - std::int64_t{latSin} * uq);
        std::int64_t x =
            std::int64_t{center.x} +
            os::floatToInt(static_cast<float>(geo::atan2f(static_cast<float>(v), across) * kUnitsPerRadian));
        // The center and the arctangent each stay within half a turn, so one whole turn at most
        // brings the longitude back into range.
        if (x > kQuarterTurn) x -= std::int64_t{1} << 31;
        if (x < -kQuarterTurn) x += std::int64_t{1} << 31;
        const auto sine = static_cast<float>(uq * latCos + h * latSin);
        // Rounding can push the sine slightly past 1, for which asin returns NaN; the clamp
        // prevents that near the poles.
        const double latitude = std::asin(std::clamp(static_cast<double>(sine) / 1073741824.0, -1.0, 1.0));
        out.x = low32(x);
        out.y = os::floatToInt(static_cast<float>(latitude * kUnitsPerRadian));
        return;
    }
    out = unprojectOffset(v, u);
}

// Moves a raised point towards the viewer by its lift k and scales its sideways offset so that it
// keeps the screen column of the original ground point. With D = 1000, a = 300, w = 1000 and k =
// 200, a becomes 300 * 1800 / 2000 = 270, and 270 * 1000 / 1800 is the same column, 150, as 300 *
// 1000 / 2000.
void MapViewport::shiftForHeight(const Point3& p, Point3& out) const {
    if (tiltInUse == topDownTilt() || p.z == 0) {
        out = p;
        return;
    }
    const ViewOffset o = offsetOf(p.x, p.y);
    const std::int64_t k = low32(std::int64_t{p.z} * tiltCos) >> 10;
    const std::int64_t d = cameraDist;
    Point q;
    if (rotation != 0) {
        std::int64_t a = low32((o.dx * rotationCos - o.dy * rotationSin) >> 10);
        const std::int64_t w = low32((o.dy * rotationCos + o.dx * rotationSin) >> 10);
        const std::int64_t shifted = w - k;
        // The sideways scaling needs both the old and the new depth in front of the camera;
        // otherwise a stays as it is.
        if (shifted > -d && w > -d) a = os::mulDiv(low32(a), low32(shifted + d), low32(w + d));
        const std::int64_t x = (shifted * rotationSin + a * rotationCos) >> 10;
        const std::int64_t y = (shifted * rotationCos - a * rotationSin) >> 10;
        q = unprojectOffset(x, y);
    } else {
        std::int64_t dx = o.dx;
        // At the camera plane itself (dy = -D) there is nothing to divide by;
        // the offset stays as it is.
        if (o.dy - k >= -d && o.dy > -d) dx = dx * (o.dy + d - k) / (o.dy + d);
        const std::int64_t x = latCos != 0 ? dx * 0x8000 / latCos : dx;
        q = Point{low32(std::int64_t{center.x} + x), low32(std::int64_t{p.y} - k)};
    }
    // The height is passed on unchanged, so the caller still draws the moved point with its lift.
    out = Point3{q.x, q.y, p.z};
}

// --- Visible area ----------------------------------------------------------------------------

void MapViewport::visibleMapArea(const Point& size, Rect& out, Point* corners, Rect* projectedOut,
                                 Point* projectedCorners, const Rect* screenRect) const {
    // The rectangle includes its last row and column, hence size - 1. The optional outputs may be
    // null independently of each other.
    Rect s = screenRect != nullptr ? *screenRect : Rect(0, 0, size.x - 1, size.y - 1);
    if (!isGlobe()) {
        // Rows above skyRow show sky and have no ground point; without this the upper corners
        // would come out mirrored from behind the viewer.
        if (tiltInUse != topDownTilt()) s.y0 = std::max(s.y0, skyRow);
        Point c[4];
        screenToMap(s.x0, s.y0, c[0]);
        screenToMap(s.x1, s.y0, c[1]);
        screenToMap(s.x1, s.y1, c[2]);
        screenToMap(s.x0, s.y1, c[3]);
        if (ProjectionMode::isMercator()) {
            // Mercator does not wrap, so a screen wider than the world is cut at the 180 degree
            // meridians.
            for (Point& p : c) p.x = std::clamp(p.x, -kQuarterTurn, kQuarterTurn);
        }
        // In a turned or tilted view the four points form a slanted quadrilateral, so the box
        // holds more than the screen shows. The corners run from top left through top right and
        // bottom right to bottom left.
        Rect::boundsOfPoints(out, c, 4);
        if (corners != nullptr) std::copy(c, c + 4, corners);
        if (projectedOut != nullptr || projectedCorners != nullptr) {
            Point pc[4];
            for (int i = 0; i < 4; ++i) pc[i] = projectPoint(c[i]);
            if (projectedOut != nullptr) Rect::boundsOfPoints(*projectedOut, pc, 4);
            if (projectedCorners != nullptr) std::copy(pc, pc + 4, projectedCorners);
        }
        return;
    }

    bool relative = false;
    std::int64_t anchorRow = anchor.y;
    if (rotation != 0) {
        // A turned globe is handled by turning the screen rectangle back about the anchor and
        // taking its bounds. The rows still grow downwards, as the relative form of screenToGround
        // expects, and the anchor row becomes 0.
        const Point screen[4] = {{s.x0, s.y0}, {s.x1, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}};
        Point turned[4];
        for (int i = 0; i < 4; ++i) {
            const std::int64_t x = std::int64_t{screen[i].x} - anchor.x;
            const std::int64_t y = std::int64_t{anchor.y} - screen[i].y;
            turned[i] = Point{low32((rotationCos * x + rotationSin * y) >> 10),
                              low32((rotationSin * x - rotationCos * y) >> 10)};
        }
        Rect::boundsOfPoints(s, turned, 4);
        relative = true;
        anchorRow = 0;
    }
    constexpr std::int32_t kAllWest = -0x40000000;
    constexpr std::int32_t kAllEast = 0x3FFFFFFF;
    constexpr std::int32_t kSouth = -0x20000000;
    constexpr std::int32_t kNorth = 0x1FFFFFFF;
    // Distance in rows from the anchor to a pole: the radius 2^30 times the cosine of the center
    // latitude, times the scale. latCos * 0x8000 is that product, since 0x8000 stands for 1.
    const std::int64_t pole = ratioDen != 0 ? std::int64_t{latCos} * ratioNum * 0x8000 / ratioDen : 0;
    const auto onRows = [&](std::int64_t row) { return row >= s.y0 && row <= s.y1; };
    Rect r;
    if (onRows(anchorRow - pole)) {
        // With a pole's row on the screen every longitude may show. 0x20000000 is 90 degrees:
        // centered on 60 degrees north, the near side reaches down to 30 degrees south, so that is
        // the lower bound.
        r = Rect(kAllWest, center.y < 0 ? kSouth : center.y - 0x20000000, kAllEast, kNorth);
    } else if (onRows(anchorRow + pole)) {
        r = Rect(kAllWest, kSouth, kAllEast, center.y >= 0 ? kNorth : center.y + 0x20000000);
    } else {
        Point topLeft, topRight, bottomRight, bottomLeft;
        screenToMapEx(s.x0, s.y0, relative, topLeft);
        screenToMapEx(s.x1, s.y0, relative, topRight);
        screenToMapEx(s.x1, s.y1, relative, bottomRight);
        screenToMapEx(s.x0, s.y1, relative, bottomLeft);
        const auto off = [](const Point& p) { return p.y == kOffGlobeLatitude; };
        // A corner off the disc has no map point to bound the area with, so the whole world is
        // taken.
        if (off(topLeft) || off(topRight) || off(bottomRight) || off(bottomLeft)) {
            r = Rect(kAllWest, kSouth, kAllEast, kNorth);
        } else {
            // A right corner west of a left one means the 180 degree meridian runs through the
            // screen; one x range cannot express that, so it opens to all longitudes.
            if (topRight.x < topLeft.x || bottomRight.x < bottomLeft.x || topRight.x < bottomLeft.x ||
                bottomRight.x < topLeft.x) {
                r.x0 = kAllWest;
                r.x1 = kAllEast;
            } else {
                r.x0 = std::min(topLeft.x, bottomLeft.x);
                r.x1 = std::max(topRight.x, bottomRight.x);
            }
            // Parallels appear as curves on the globe, so the extreme latitude may lie in the
            // middle of an edge and not at its corner; both are looked at.
            const std::int32_t middle = s.x1 > s.x0 ? s.x0 + (s.x1 - s.x0) / 2 : s.x0;
            Point topMiddle, bottomMiddle;
            screenToMapEx(middle, s.y0, relative, topMiddle);
            screenToMapEx(middle, s.y1, relative, bottomMiddle);
            r.y0 = std::min(bottomMiddle.y, bottomLeft.y);
            r.y1 = std::max(topMiddle.y, topLeft.y);
        }
    }
    out = r;
    // On the globe the corners are those of the bounding rectangle, starting at its least x and y,
    // and not the map points under the screen corners as in the flat branch.
    const Point c[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    if (corners != nullptr) std::copy(c, c + 4, corners);
    // The globe's projected points are its map points.
    if (projectedOut != nullptr) *projectedOut = r;
    if (projectedCorners != nullptr) std::copy(c, c + 4, projectedCorners);
}

void MapViewport::visibleMapRect(const Point& size, Rect& out) const {
    visibleMapArea(size, out, nullptr, nullptr, nullptr, nullptr);
}

void MapViewport::visibleMapRectWithMargin(const Point& size, Rect& out) const {
    visibleMapRect(size, out);
    // The margin is a quarter of the size; a width that is not positive adds none in x.
    const std::int32_t w = out.width();
    const std::int32_t h = out.height();
    out.inflate(w > 0 ? w / 4 : 0, h / 4);
}

// --- Depth and ground ------------------------------------------------------------------------

bool MapViewport::isBeyondDepth(const Point& projected) const {
    // The same turned depth that chain calls b, without a lift: 0 at the anchor, growing away from
    // the viewer. The test drops points nearer than half way from the anchor to the camera, below
    // -500 for a cameraDist of 1000, or farther than farLimit.
    const std::int64_t depth =
        (std::int64_t{rotationCos} * (std::int64_t{projected.y} - projectedCenter.y) +
         std::int64_t{rotationSin} * (std::int64_t{projected.x} - projectedCenter.x)) >>
        10;
    return depth < cameraDist / -2 || depth > farLimit;
}

bool MapViewport::isPointBeyondDepth(const Point& projected) const {
    return tiltInUse != topDownTilt() && isBeyondDepth(projected);
}

bool MapViewport::isBeyondDepth3(const Point3& projected) const {
    std::int64_t depth = (std::int64_t{rotationCos} * (std::int64_t{projected.y} - projectedCenter.y) +
                          std::int64_t{rotationSin} * (std::int64_t{projected.x} - projectedCenter.x)) >>
                         10;
    // The lift counts towards the depth here, with z in whole units, and the near limit lies
    // closer to the camera at two thirds of the way: -666 for a cameraDist of 1000.
    depth += (std::int64_t{projected.z} * tiltCos) >> 10;
    return depth < std::int64_t{cameraDist} * -2 / 3 || depth > farLimit;
}

bool MapViewport::isPoint3BeyondDepth(const Point3& projected) const {
    return tiltInUse != topDownTilt() && isBeyondDepth3(projected);
}

namespace {

// The ground mapping at one scale: 1 for whole pixels, 256 for 24.8.
void layPoints(const Point& ref, Point* points, std::uint32_t count, std::int64_t cameraPx,
               std::int64_t horizon, std::int64_t anchorX, std::int64_t anchorY) {
    // The perspective made linear around ref: the factors below are the slopes of v D / (b + D)
    // and b F / (b + D) at b = anchorY - ref.y. Straight lines stay straight and ref itself does
    // not move.
    const std::int64_t f = cameraPx + anchorY - ref.y;
    // A reference on the camera's own row has no ground scale: the shape is
    // left as it is.
    if (f == 0) return;
    const std::int64_t f2 = f * f;
    for (std::uint32_t i = 0; i < count; ++i) {
        Point& p = points[i];
        const std::int64_t dx = std::int64_t{p.x} - ref.x;
        const std::int64_t dy = std::int64_t{p.y} - ref.y;
        // With cameraPx 1000, horizon 400 and ref 1000 pixels above the anchor in its column, f is
        // 2000: a dx of 20 becomes 10 and a dy of 20 becomes 2. The last term slants shapes beside
        // the anchor's column and is zero on it.
        const std::int64_t x =
            std::int64_t{ref.x} + dx * cameraPx / f + dy * cameraPx * (ref.x - anchorX) / f2;
        const std::int64_t y = std::int64_t{ref.y} + dy * cameraPx * horizon / f2;
        p = Point{low32(x), low32(y)};
    }
}

}  // namespace

// Points are changed in place; a view from above leaves them untouched.
void MapViewport::layOnGround(const Point& ref, Point* points, std::uint32_t count) const {
    if (tiltInUse == topDownTilt()) return;
    layPoints(ref, points, count, cameraDistPx, horizonPx, anchor.x, anchor.y);
}

void MapViewport::layOnGroundQ8(const Point& ref, Point* points, std::uint32_t count) const {
    if (tiltInUse == topDownTilt()) return;
    // The horizon scales with the rest: the ground scale is the ratio of two
    // lengths to a squared one.
    layPoints(ref, points, count, std::int64_t{cameraDistPx} * 256, std::int64_t{horizonPx} * 256,
              std::int64_t{anchor.x} * 256, std::int64_t{anchor.y} * 256);
}

void MapViewport::layShapeOnGround(const Point& ref, Point* points, std::uint32_t count) const {
    layOnGround(ref, points, count);
}

void MapViewport::layShapeOnGroundQ8(const Point& ref, Point* points, std::uint32_t count) const {
    layOnGroundQ8(ref, points, count);
}

// --- Lengths --------------------------------------------------------------------------------

std::int32_t MapViewport::mapToPixels(std::int32_t length, bool xLength) const {
    // Lengths that are not positive give 0, and the result is cut towards zero. xLength marks an
    // east-west length, which shrinks with the cosine of the center latitude.
    if (length <= 0 || lengthDen == 0) return 0;
    std::int64_t r = std::int64_t{length} * ratioNum / lengthDen;
    if (xLength) r = r * std::abs(latCos) / 0x8000;
    return low32(r);
}

std::int32_t MapViewport::metresToPixels(std::int32_t metres) const {
    if (metres <= 0 || lengthDen == 0) return 1;
    const std::int32_t units = os::geo::metresToUnits(static_cast<float>(metres));
    const std::int64_t r = std::int64_t{units} * ratioNum / lengthDen;
    // Never 0, so that a short distance still shows as one pixel.
    return r == 0 ? 1 : low32(r);
}

std::int32_t MapViewport::pixelsToMap(std::int32_t length, std::int32_t shift) const {
    if (length == 0 || ratioNum == 0) return 0;
    // Negative lengths go through the positive path because the shift rounds down: -5 at a ratio
    // of 1 and a shift of 1 gives -2, not -3. shift takes off the fraction bits of the input, 8
    // for a 24.8 length.
    if (length < 0) return -pixelsToMap(low32(-std::int64_t{length}), shift);
    return low32((std::int64_t{length} * lengthDen / ratioNum) >> shift);
}

std::int32_t MapViewport::pixelsToMapX(std::int32_t length) const {
    if (length <= 0 || ratioNum == 0 || latCos == 0) return 1;
    // Undoes the cosine of an east-west length: 10 pixels at a ratio of 1 / 100 are 1000 units,
    // and 2000 with latCos 0x4000. The 1 returned above stands for the cases that cannot be
    // computed.
    return low32(std::int64_t{length} * lengthDen / ratioNum * 0x8000 / latCos);
}

std::int32_t MapViewport::pixelsToMapXAtLevel(std::int32_t length, std::uint32_t& lvl,
                                              const os::UnitPreferences& units) const {
    std::int32_t num = 0;
    std::int32_t den = lengthDen;
    // Takes the ratio of the asked level in place of the view's own, which stays as it is.
    levelRatio(lvl, num, den, units.distanceUnit, density);
    if (length <= 0 || num == 0 || latCos == 0) return 1;
    return low32(std::int64_t{length} * den / num * 0x8000 / latCos);
}

float MapViewport::pixelsToMetres(std::int32_t length) const {
    if (length < 1 || ratioNum == 0) return 1.0f;
    return static_cast<float>(std::int64_t{length} * lengthDen / ratioNum) * os::geo::metresPerUnit;
}

// --- Screen formats --------------------------------------------------------------------------

Point MapViewport::q16ToPixel(const Point& p) { return Point{p.x >> 16, p.y >> 16}; }

// The shift rounds down and not towards zero, so -1 falls in pixel -1 and 383 in pixel 1.
Point MapViewport::q8ToPixel(const Point& p) { return Point{p.x >> 8, p.y >> 8}; }

// in and out may be the same array, since a point is read before its place is written.
void MapViewport::q8PointsToPixels(const Point* in, std::uint32_t count, Point* out) {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = q8ToPixel(in[i]);
}

std::uint32_t MapViewport::q8PointsToPixelsCount(const Point* in, std::uint32_t count, Point* out) {
    q8PointsToPixels(in, count, out);
    return count;
}

// --- Globe visibility ------------------------------------------------------------------------

bool MapViewport::onVisibleHemisphere(const Point& p) const {
    const auto l = static_cast<std::int32_t>(wrappedDifference(p.x, center.x));
    std::int32_t sinL = 0, cosL = 0, sinY = 0, cosY = 0;
    os::fixedSinCos(l, sinL, cosL);
    os::fixedSinCos(p.y, sinY, cosY);
    // The cosine of the angle between the point and the center as seen from the middle of the
    // globe. It is zero on the rim, which counts as visible.
    return std::int64_t{sinY} * latSin + std::int64_t{cosL} * cosY * latCos / 0x8000 >= 0;
}

bool MapViewport::isPointVisible(const Rect& r, const Point& p) const {
    // The rectangle alone does not decide on the globe: when it spans all longitudes it holds
    // points of the far side too.
    if (!r.containsPoint(p)) return false;
    if (isGlobe()) return onVisibleHemisphere(p);
    return true;
}

bool MapViewport::screenExceedsGlobe(const Point& size, std::int32_t* radius) const {
    if (!isGlobe()) return false;
    // Compares the globe's radius in pixels with the distance from the anchor to the farthest
    // corner. On 480 x 272 with the anchor at (240, 204) the squares add up to 99216, so a radius
    // of 315 covers the screen and 314 does not. radius is written only when the result is true.
    const std::int64_t r = os::mulDiv(1 << 30, ratioNum, ratioDen);
    const std::int64_t x = std::max(std::int64_t{size.x} - anchor.x, std::int64_t{anchor.x});
    const std::int64_t y = std::max(std::int64_t{size.y} - anchor.y, std::int64_t{anchor.y});
    // 64-bit squares: a globe zoomed in far has a radius whose square leaves
    // 32 bits.
    if (x * x + y * y <= r * r) return false;
    if (radius != nullptr) *radius = low32(r);
    return true;
}

// --- Meridian wrapping -----------------------------------------------------------------------

namespace {

bool crossesLeft(const Rect& ref) { return ref.x0 < -kQuarterTurn; }
bool crossesRight(const Rect& ref) { return ref.x1 > kQuarterTurn; }

}  // namespace

Point MapViewport::wrapPointToRect(const Rect& ref, const Point& p) const {
    if (ProjectionMode::isMercator()) return p;
    // A rectangle reaching past -2^30 expects points from the other side one turn lower: with
    // ref.x0 = -0x48000000 the longitude 0x3C000000 becomes -0x44000000 and falls inside. The
    // right side mirrors this.
    if ((crossesLeft(ref) && p.x > 0) || (crossesRight(ref) && p.x < 0)) return Point{turnedOnce(p.x), p.y};
    return p;
}

Point3 MapViewport::wrapPoint3ToRect(const Rect& ref, const Point3& p) const {
    const Point q = wrapPointToRect(ref, p.xy());
    return Point3{q.x, q.y, p.z};
}

Rect MapViewport::wrapRectLongitude(const Rect& ref, const Rect& r) const {
    if (ProjectionMode::isMercator()) return r;
    // The rectangle moves only when both its sides lie beyond the meridian; one that spans
    // longitude 0 stays whole.
    if ((crossesLeft(ref) && r.x0 > 0 && r.x1 > 0) || (crossesRight(ref) && r.x0 < 0 && r.x1 < 0)) {
        return Rect(turnedOnce(r.x0), r.y0, turnedOnce(r.x1), r.y1);
    }
    return r;
}

void MapViewport::wrapRect6ToRect(const Rect& ref, const Point3* in, Point3* out) const {
    // in[0] and in[1] are opposite corners and move together. The heights are kept, and out may be
    // the same array as in.
    const Rect moved = wrapRectLongitude(ref, Rect(in[0].x, in[0].y, in[1].x, in[1].y));
    out[0] = Point3{moved.x0, moved.y0, in[0].z};
    out[1] = Point3{moved.x1, moved.y1, in[1].z};
}

std::int32_t MapViewport::angleDelta(std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::int64_t{a} - b;
    // Subtracting as unsigned wraps without undefined behaviour; the 64-bit difference decides
    // whether a whole turn must be taken off. 0x3F000000 against -0x3F000000 gives -0x02000000.
    const auto difference =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    if (d < -kQuarterTurn || d > kQuarterTurn) return turnedOnce(difference);
    return difference;
}

// --- What the drawing code below the render area reads ---------------------------------------

Point MapViewport::screenAnchor() const { return anchor; }

void MapViewport::perspectivePoints(const Point& ref, Point* points, std::uint32_t count) const {
    layOnGround(ref, points, count);
}

std::int32_t MapViewport::tilt() const { return tiltInUse; }

bool MapViewport::overrideActive() const { return holderFlag != 0; }

Point MapViewport::overridePoint() const { return center; }

std::int32_t MapViewport::mapLengthToPixels(std::int32_t length) const {
    // Like mapToPixels without the cosine, except that it answers 1 where that one answers 0 for a
    // length that is not positive.
    if (length <= 0 || lengthDen == 0) return 1;
    return low32(std::int64_t{length} * ratioNum / lengthDen);
}

Point MapViewport::mapToScreenClipped(const Point& map, const std::int32_t* altitude) const {
    Point out;
    // A null altitude means a point on the ground. Points off the screen come back with
    // coordinates outside it.
    if (altitude != nullptr) {
        mapToScreenH(map.x, map.y, *altitude, out);
    } else {
        mapToScreenInt(map.x, map.y, out);
    }
    return out;
}

Point MapViewport::projectFixed8(const Point& map, std::int32_t altitude) const {
    Point out;
    mapToScreenQ8H(map.x, map.y, altitude, out);
    return out;
}

void MapViewport::transformTilted(Point* points, std::uint32_t count) const {
    // With the anchor as reference, f equals the camera distance: x stays and rows shrink by
    // horizonPx / cameraDistPx, so 100 rows become 40 for 400 over 1000. Points are in 24.8.
    layOnGroundQ8(Point{low32(std::int64_t{anchor.x} * 256), low32(std::int64_t{anchor.y} * 256)}, points,
                  count);
}

Rect MapViewport::visibleMapRect() const {
    Rect out;
    visibleMapRect(screenSize, out);
    return out;
}

Point MapViewport::screenToMap(const Point& screen, std::int32_t height) const {
    Point out;
    // The same lift as in the forward transform, so a raised point drawn on the screen is found
    // again. On the globe the height is ignored here.
    const std::int64_t lift = tiltInUse == topDownTilt() || isGlobe() ? 0 : heightLift(height);
    screenToGround(screen.x, screen.y, false, lift, out);
    return out;
}

std::int32_t MapViewport::projectionMode() const { return ProjectionMode::value(); }

std::int32_t MapViewport::scaleLevel() const { return static_cast<std::int32_t>(level); }

// Returns a reference to one record kept in the viewport, so it changes with the next call; a
// caller that needs the values after the view moves must copy them. Being const does not stop it
// writing, so threads sharing a viewport must not call it at the same time.
const graphics::GlobeViewValues& MapViewport::globeValues() const {
    // Read from the record each time: the record's fields are set directly
    // by its users as well as by the setters.
    globe_.scaleNumerator = ratioNum;
    globe_.scaleDenominator = ratioDen;
    globe_.globeFactor = unitsPerPixelHi;
    globe_.rotationDegrees = rotation;
    globe_.rotationCos = rotationCos;
    globe_.rotationSin = rotationSin;
    globe_.centerLatitudeSin = latSin;
    globe_.centerLatitudeCos = latCos;
    globe_.centerLongitudeSin = globeSin;
    globe_.centerLongitudeCos = globeCos;
    return globe_;
}

}  // namespace render
