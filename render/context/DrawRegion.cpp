#include "render/context/DrawRegion.h"

#include <algorithm>
#include <cmath>

#include "base/system/IntMath.h"
#include "render/context/FrameProjection.h"
#include "render/context/MapRenderContext.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }

std::int32_t clamped(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The plane of the Q16 sums given, normalised.  The sums of two matrix rows
// may leave the int32 range before the normalisation brings them back.
FramePlane normalisedPlane(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    const float fa = static_cast<float>(a) * 0x1p-16f;
    const float fb = static_cast<float>(b) * 0x1p-16f;
    const float fc = static_cast<float>(c) * 0x1p-16f;
    const float fd = static_cast<float>(d) * 0x1p-16f;
    const float squares = fa * fa + fb * fb + fc * fc;
    // A plane without a normal has no side to scale to; it keeps its values.
    if (!(squares > 0.0f)) return FramePlane{low32(a), low32(b), low32(c), low32(d)};
    const float s = 1.0f / std::sqrt(squares);
    return FramePlane{toQ16Saturated(fa * s), toQ16Saturated(fb * s), toQ16Saturated(fc * s),
                      toQ16Saturated(fd * s)};
}

// Row i of a column-order matrix plus sign times row j.
FramePlane rowPlane(const std::int32_t* m, int i, int j, int sign) {
    std::int64_t v[4];
    for (int c = 0; c < 4; ++c) v[c] = std::int64_t{m[4 * c + i]} + sign * std::int64_t{m[4 * c + j]};
    return normalisedPlane(v[0], v[1], v[2], v[3]);
}

// Where the edge shared by planes p and q meets the ground z = 0.  The
// planes pass through the eye (they are relative to it); an edge that is
// vertical has the same x and y on every height, solved from the two
// planes alone.
os::Point groundPoint(const FramePlane& p, const FramePlane& q, const os::Point3& eye) {
    const FixedVec3 line = FixedVec3::cross(p.normal(), q.normal());
    if (line.x == 0 && line.y == 0) {
        const std::int64_t det = std::int64_t{p.a} * q.b - std::int64_t{p.b} * q.a;
        if (det == 0) return eye.xy();
        const std::int64_t x = (-std::int64_t{p.d} * q.b + std::int64_t{q.d} * p.b) / det;
        const std::int64_t y = (-std::int64_t{q.d} * p.a + std::int64_t{p.d} * q.a) / det;
        return os::Point{low32(eye.x + x), low32(eye.y + y)};
    }
    // A horizontal edge never reaches the ground.
    if (line.z == 0) return eye.xy();
    return os::Point{low32(eye.x + std::int64_t{line.x} * -std::int64_t{eye.z} / line.z),
                     low32(eye.y + std::int64_t{line.y} * -std::int64_t{eye.z} / line.z)};
}

std::int32_t vectorLength2D(std::int64_t dx, std::int64_t dy) {
    const std::uint32_t root =
        os::isqrt64(static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy));
    return root > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(root);
}

// (dx, dy) scaled to the length given.
void scaleToLength2D(std::int64_t dx, std::int64_t dy, std::int32_t length, std::int32_t to, std::int32_t& u,
                     std::int32_t& v) {
    if (length == 0) {
        u = 0;
        v = 0;
        return;
    }
    u = low32(dx * to / length);
    v = low32(dy * to / length);
}

}  // namespace

void boxMiddle(const map::ObjectBox& box, os::Point3& out) {
    out = os::Point3{low32((std::int64_t{box.x0} + box.x1) / 2), low32((std::int64_t{box.y0} + box.y1) / 2),
                     low32((std::int64_t{box.z0} + box.z1) / 2)};
}

std::int32_t quadClassify(const os::Point quad[4], const os::Rect& rect) {
    const os::Point corners[4] = {{rect.x0, rect.y0},
                                  {rect.x1, rect.y0},
                                  {rect.x1, rect.y1},
                                  {rect.x0, rect.y1}};
    bool allInside = true;
    for (int i = 0; i < 4; ++i) {
        const os::Point& p = quad[i];
        const os::Point& q = quad[(i + 1) & 3];
        // Differences of map coordinates take 33 bits, so their products
        // may need more than 64.
        const __int128 ex = std::int64_t{q.x} - p.x;
        const __int128 ey = std::int64_t{q.y} - p.y;
        int inside = 0;
        for (const os::Point& c : corners) {
            if ((std::int64_t{c.x} - p.x) * ey > (std::int64_t{c.y} - p.y) * ex) ++inside;
        }
        if (inside == 0) return DrawRegion::kOutside;
        if (inside != 4) allInside = false;
    }
    return allInside ? DrawRegion::kInside : DrawRegion::kPartly;
}

void DrawRegion::fromFrame(DrawRegion& region, const FramePerspective& frame, const MapViewport& view,
                           const MapRenderContext* context) {
    std::int32_t m[16];
    Matrix4x::multiply(frame.modelView, frame.projection, m);
    region.planes[kLeft] = rowPlane(m, 3, 0, 1);
    region.planes[kRight] = rowPlane(m, 3, 0, -1);
    region.planes[kBottom] = rowPlane(m, 3, 1, 1);
    region.planes[kTop] = rowPlane(m, 3, 1, -1);
    region.eye = frame.eye;
    const bool flat = view.tiltInUse == MapViewport::topDownTilt() && !view.isGlobe() && region.eye.z != 0;
    region.perspective = flat ? 0 : 1;
    if (!flat) {
        region.planes[kNear] = rowPlane(m, 3, 2, 1);
        region.planes[kFar] = rowPlane(m, 3, 2, -1);
    }
    region.context = context;
    deriveGround(region);
}

void DrawRegion::fromPoint(DrawRegion& region, const os::Point3& point, std::int32_t halfWidth,
                           std::int32_t halfHeight) {
    region.context = nullptr;
    region.perspective = 0;
    // Near the ends of the coordinate range the rectangle stops there: a
    // wrapped one would hold nothing.
    region.rect =
        os::Rect(clamped(std::int64_t{point.x} - halfWidth), clamped(std::int64_t{point.y} - halfHeight),
                 clamped(std::int64_t{point.x} + halfWidth), clamped(std::int64_t{point.y} + halfHeight));
    region.eye = point;
    region.heightUnit = 0;
}

bool DrawRegion::testPoint(const os::Point& point) const {
    if (context != nullptr) return context->isPointVisible(point, false);
    return rect.containsPoint(point);
}

std::int32_t DrawRegion::testBox(const map::ObjectBox& box) const {
    // A box not learned yet may hold anything.
    if (box.x0 > box.x1 || box.y0 > box.y1) return kPartly;
    os::Rect r(box.x0, box.y0, box.x1, box.y1);
    const MapRenderContext* ctx = context;
    if (ctx == nullptr) {
        if (rect.containsRect(r)) return kInside;
        return rect.overlaps(r) ? kPartly : kOutside;
    }
    const MapViewport& view = ctx->view();
    const os::Rect clip = ctx->clipRect();
    if (!view.isGlobe()) r = view.wrapRectLongitude(clip, r);
    if (ctx->dualClip()) {
        // Either rectangle may show only part of the box.
        return r.overlaps(ctx->dualClipRectA()) || r.overlaps(ctx->dualClipRectB()) ? kPartly : kOutside;
    }
    if (!r.overlaps(clip)) return kOutside;
    if (view.tiltInUse != MapViewport::topDownTilt()) return quadClassify(ctx->visibleQuad(), r);
    return clip.containsRect(r) ? kInside : kPartly;
}

void DrawRegion::normalisePlane(FramePlane& plane) {
    plane = normalisedPlane(plane.a, plane.b, plane.c, plane.d);
}

void DrawRegion::deriveGround(DrawRegion& region) {
    if (region.perspective != 0) {
        region.planesBegin = kFar;
        region.planesEnd = kPlaneCount;
        cornerRays(region);
        return;
    }
    region.planesBegin = kBottom;
    region.planesEnd = kNear;
    const FramePlane* planes = region.planes;
    const os::Point origin = groundPoint(planes[kLeft], planes[kTop], region.eye);
    const os::Point right = groundPoint(planes[kTop], planes[kRight], region.eye);
    const os::Point below = groundPoint(planes[kLeft], planes[kBottom], region.eye);
    GroundFrame& g = region.ground;
    g.originX = origin.x;
    g.originY = origin.y;
    const std::int64_t dx = std::int64_t{right.x} - origin.x;
    const std::int64_t dy = std::int64_t{right.y} - origin.y;
    g.length = vectorLength2D(dx, dy);
    std::int32_t u = 0;
    std::int32_t v = 0;
    scaleToLength2D(dx, dy, g.length, 0x10000, u, v);
    g.m00 = u;
    g.m01 = v;
    g.m10 = -v;
    g.m11 = u;
    // The visible ground is a parallelogram once x is in longitude units:
    // shear the first row so that the left edge has frame x 0 all along.
    const std::int64_t bx = std::int64_t{below.x} - origin.x;
    const std::int64_t by = std::int64_t{below.y} - origin.y;
    const std::int32_t fx = low32((g.m00 * bx + g.m01 * by) >> 16);
    const std::int32_t fy = low32((g.m10 * bx + g.m11 * by) >> 16);
    if (fy != 0) {
        g.m00 -= os::mulDiv(g.m10, fx, fy);
        g.m01 -= os::mulDiv(g.m11, fx, fy);
    }
    g.farExtent = -fy;
}

void DrawRegion::cornerRays(DrawRegion& region) {
    const FramePlane* p = region.planes;
    region.rays[0] = FixedVec3::cross(p[kTop].normal(), p[kLeft].normal());
    region.rays[1] = FixedVec3::cross(p[kRight].normal(), p[kTop].normal());
    region.rays[2] = FixedVec3::cross(p[kBottom].normal(), p[kRight].normal());
    region.rays[3] = FixedVec3::cross(p[kLeft].normal(), p[kBottom].normal());
}

}  // namespace render
