// Whole polylines and polygons through the view: depth clipping of tilted
// views, the globe's hidden side cut away and closed along its rim, and the
// point-array converters.
//
// The scratch space is the calling thread's own and keeps its capacity, so
// the view's copies on other threads never share it and a frame in steady
// state allocates nothing.  Space that cannot be had ends the output where it
// ran out; nothing is written beyond the space obtained.
#include "render/view/MapViewport.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "base/collections/Vector.h"
#include "base/geometry/FixedTrig.h"
#include "base/system/IntMath.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

// 180 degrees in map angle units. Both constants are 64-bit because a full turn, 2^31, does not
// fit a signed 32-bit integer, and the wrapping sums must be formed before they are narrowed.
constexpr std::int64_t kHalfTurn = 0x40000000;
constexpr std::int64_t kFullTurn = 0x80000000LL;

// A point rotated into the view's frame: x across, depth ahead of the centre,
// and the height's share of the depth.
struct Rotated {
    std::int32_t x;
    std::int32_t depth;
    // Kept apart from depth because the crossing is interpolated on the ground depths alone, while
    // the inside test uses the sum of the two. It stays 0 for flat points and for points of height
    // 0.
    std::int32_t heightTerm;
};

// The calling thread's scratch space.
struct Scratch {
    // Refilled at the start of every clipAtDepthT pass, so the two passes of one clip can share it
    // one after the other.
    os::Vector<Rotated> rotated;
    // Serves as the output of a clip, while between holds what the near pass leaves for the far
    // pass. They have to be different vectors, since the second pass reads one while it writes the
    // other.
    os::Vector<Point> clipped;
    os::Vector<Point> between;
    os::Vector<Point3> clipped3;
    os::Vector<Point3> between3;
    // Output space of screenBoundsOfPoints in the globe. The points in it are thrown away, as the
    // bounds are collected while they are written.
    os::Vector<Point> bounds;
};

Scratch& scratch() {
    thread_local Scratch space;
    return space;
}

// The primary template has no body: a new point type needs its own specialisation and its own
// vector in Scratch.
template <class P>
os::Vector<P>& clipBuffer(Scratch& s);
template <>
os::Vector<Point>& clipBuffer<Point>(Scratch& s) {
    return s.clipped;
}
template <>
os::Vector<Point3>& clipBuffer<Point3>(Scratch& s) {
    return s.clipped3;
}
template <class P>
os::Vector<P>& betweenBuffer(Scratch& s);
template <>
os::Vector<Point>& betweenBuffer<Point>(Scratch& s) {
    return s.between;
}
template <>
os::Vector<Point3>& betweenBuffer<Point3>(Scratch& s) {
    return s.between3;
}

// Room for n elements, or as many as the vector already holds when more
// cannot be had.
template <class T>
std::uint32_t roomFor(os::Vector<T>& v, std::uint32_t n) {
    // The answer may be smaller than n, so callers size the vector to the answer and pass that on
    // as the capacity of the next step. Using n again after a failed reserve would write past the
    // storage.
    if (v.capacity() >= n || v.reserve(n)) return n;
    return v.capacity();
}

std::int32_t wrapLongitude(std::int64_t x) {
    // One correction is enough for any value in the 32-bit range: 0x40000001 becomes -0x3FFFFFFF,
    // and even 2^31 - 1 becomes -1. Exactly plus and minus half a turn are both left as they are,
    // so the date line has two representations.
    if (x > kHalfTurn) x -= kFullTurn;
    if (x < -kHalfTurn) x += kFullTurn;
    return static_cast<std::int32_t>(x);
}

std::int32_t heightOf(const Point&) { return 0; }
std::int32_t heightOf(const Point3& p) { return p.z; }
Point xyOf(const Point& p) { return p; }
Point xyOf(const Point3& p) { return p.xy(); }
void setHeight(Point3& p, std::int32_t h) { p.z = h; }

// a * b / c with a wide product, truncated toward zero; c not 0.
std::int64_t mulDiv64(std::int64_t a, std::int64_t b, std::int64_t c) {
    // The product of two 64-bit values is formed in 128 bits, because large offsets multiplied
    // together can exceed 64 bits even when the quotient is small.
    return static_cast<std::int64_t>(static_cast<__int128>(a) * b / c);
}

// |(dx, dy)| through the integer length, halving both while they do not fit.
std::int64_t lengthOf(std::int64_t dx, std::int64_t dy) {
    // Both offsets are halved together, which keeps their ratio, and the length is shifted back at
    // the end. Offsets of 3 * 2^30 and 4 * 2^30 are halved twice to 3 * 2^28 and 4 * 2^28, because
    // 2^31 is still one too large. The dropped low bits make such a length a multiple of 1 <<
    // shift.
    int shift = 0;
    while (dx > INT32_MAX || dx < -INT32_MAX || dy > INT32_MAX || dy < -INT32_MAX) {
        dx /= 2;
        dy /= 2;
        ++shift;
    }
    return static_cast<std::int64_t>(os::hypot(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)))
           << shift;
}

// Offsets from the view centre of map points (flat, whatever the projection)
// or of projected points.
template <class P>
void clipOffset(const MapViewport& view, const P& p, bool projected, std::int64_t& dx, std::int64_t& dy) {
    // The subtraction is done in 64 bits, since two 32-bit coordinates on opposite sides can
    // differ by more than 32 bits hold. clipUnproject must be called with the same projected flag,
    // or the centre added back is not the one taken away here.
    if (projected) {
        dx = static_cast<std::int64_t>(p.x) - view.projectedCenter.x;
        dy = static_cast<std::int64_t>(p.y) - view.projectedCenter.y;
    } else {
        const Point o = view.flatOffset(xyOf(p));
        dx = o.x;
        dy = o.y;
    }
}
Point clipUnproject(const MapViewport& view, std::int64_t xOff, std::int64_t yOff, bool projected) {
    if (projected) {
        return Point{static_cast<std::int32_t>(xOff + view.projectedCenter.x),
                     static_cast<std::int32_t>(yOff + view.projectedCenter.y)};
    }
    // Turns a ground offset back into longitude: with latCos 0x4000, which is one half, an offset
    // of 1000 becomes 2000 units. A latCos of 0 leaves the offset unscaled, which avoids the
    // division by zero.
    const std::int64_t x = view.latCos != 0 ? xOff * 0x8000 / view.latCos : xOff;
    return Point{static_cast<std::int32_t>(x + view.center.x),
                 static_cast<std::int32_t>(yOff + view.center.y)};
}

// Clips a line or ring against one depth threshold, walking the edges from the previous point to
// the current one. An edge that enters yields the crossing and its end point, an edge that leaves
// yields the crossing alone, so 2 * n output points are enough. The output can run ahead of the
// input for that reason, and out must not overlap points.
template <class P>
std::uint32_t clipAtDepthT(const MapViewport& view, const P* points, std::uint32_t n, P* out,
                           std::uint32_t capacity, bool closed, std::int32_t threshold, bool keepFar,
                           bool projected) {
    // An n of 0 has to leave here, because a closed ring takes n - 1 as the predecessor of its
    // first point.
    if (n == 0 || capacity == 0) return 0;
    os::Vector<Rotated>& rotated = scratch().rotated;
    // The pass needs every point's rotated form, including the last one for a ring's first edge.
    // Without room for the full set it outputs nothing, not a part of the shape.
    if (roomFor(rotated, n) < n) return 0;
    rotated.resizeNoInit(n);
    const std::int64_t rc = view.rotationCos, rs = view.rotationSin;
    constexpr bool withHeight = sizeof(P) == sizeof(Point3);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::int64_t dx, dy;
        clipOffset(view, points[i], projected, dx, dy);
        Rotated& r = rotated[i];
        // The rotation factors carry ten fraction bits, 1024 standing for 1, hence the shift. The
        // crossing is turned back further down with the transposed factors, so the signs in both
        // places belong together and have to change together.
        r.x = static_cast<std::int32_t>((dx * rc - dy * rs) >> 10);
        r.depth = static_cast<std::int32_t>((dy * rc + dx * rs) >> 10);
        const std::int32_t h = heightOf(points[i]);
        r.heightTerm = withHeight && h != 0
                           ? static_cast<std::int32_t>((static_cast<std::int64_t>(h) * view.tiltCos) >> 10)
                           : 0;
    }
    auto inside = [&](const Rotated& r) {
        // A point exactly on the threshold belongs to the far side: at depth 500 and threshold 500
        // it is kept when keepFar is set and dropped when it is not.
        return (static_cast<std::int64_t>(r.depth) + r.heightTerm - threshold >= 0) == keepFar;
    };
    std::uint32_t count = 0;
    auto put = [&](const P& p) {
        // Tested for each point and not just once per edge, because an entering edge writes two
        // points and may find a single slot left.
        if (count < capacity) out[count++] = p;
    };
    for (std::uint32_t i = 0; i < n && count < capacity; ++i) {
        // An open line gives its first point itself as predecessor, so both ends agree and the
        // point is either copied or skipped. A closed ring takes the edge from the last point
        // first, which puts the crossing of the closing edge at the start of the output.
        const std::uint32_t prev = i > 0 ? i - 1 : (closed ? n - 1 : 0);
        const Rotated& a = rotated[prev];
        const Rotated& b = rotated[i];
        const bool inA = inside(a), inB = inside(b);
        if (!inA && !inB) continue;
        if (inA && inB) {
            put(points[i]);
            continue;
        }
        // Equal ground depths can still fall on different sides through their height terms. There
        // is no depth difference to interpolate over, and it would be the divisor below, so the
        // current point goes out as it stands.
        if (a.depth == b.depth) {
            put(points[i]);
            continue;
        }
        // The crossing on the threshold, lowered by the inside point's share
        // of height.
        const std::int64_t t = static_cast<std::int64_t>(threshold) - (inB ? b.heightTerm : a.heightTerm);
        // Linear interpolation of the sideways position over ground depth. From x 0 at depth 0 to
        // x 300 at depth 600, a threshold of 200 gives 200 * 300 / 600 = 100.
        const std::int64_t x = a.x + mulDiv64(t - a.depth, static_cast<std::int64_t>(b.x) - a.x,
                                              static_cast<std::int64_t>(b.depth) - a.depth);
        // Rotates the pair (x, t) back to offsets from the centre. Here t takes the place of the
        // depth, so the crossing lies exactly on the lowered threshold before rounding.
        const std::int64_t xOff = (t * rs + x * rc) >> 10;
        const std::int64_t yOff = (t * rc - x * rs) >> 10;
        P crossing{};
        const Point c = clipUnproject(view, xOff, yOff, projected);
        crossing.x = c.x;
        crossing.y = c.y;
        // The height is interpolated by the share of ground length between the previous point and
        // the crossing. It is measured on the final map coordinates, so it includes the rounding
        // they went through.
        if constexpr (withHeight) {
            const P& pa = points[prev];
            const P& pb = points[i];
            std::int64_t sx = static_cast<std::int64_t>(c.x) - pa.x,
                         ex = static_cast<std::int64_t>(pb.x) - pa.x;
            if (!projected) {
                // Longitude differences are shrunk to ground length before they are combined with
                // latitude differences. Projected coordinates skip this, as they are already
                // measured on one scale.
                sx = sx * view.latCos / 0x8000;
                ex = ex * view.latCos / 0x8000;
            }
            const std::int64_t whole = lengthOf(ex, static_cast<std::int64_t>(pb.y) - pa.y);
            // Both ends share one ground position, so there is no share to compute and the current
            // point's height is taken. This also keeps zero out of the division below.
            if (whole == 0) {
                setHeight(crossing, pb.z);
            } else {
                const std::int64_t part = lengthOf(sx, static_cast<std::int64_t>(c.y) - pa.y);
                setHeight(crossing,
                          static_cast<std::int32_t>(
                              pa.z + mulDiv64(static_cast<std::int64_t>(pb.z) - pa.z, part, whole)));
            }
        }
        put(crossing);
        // Only after the crossing, so the output keeps the order of the line. When the edge
        // leaves, the current point is outside and the crossing ends the stretch.
        if (inB) put(points[i]);
    }
    return count;
}

// Keeps the part between a near and a far depth. A first scan finds which limits are exceeded at
// all, so a line wholly in range is copied without interpolation, and a line exceeding one limit
// needs a single pass.
template <class P>
std::uint32_t clipToDepthT(const MapViewport& view, const P* points, std::uint32_t n, P* out,
                           std::uint32_t capacity, bool closed, bool projected) {
    constexpr bool withHeight = sizeof(P) == sizeof(Point3);
    // Both limits lie behind the centre, and points with height are allowed further back. For a
    // cameraDist of 900 the near limit is -600 with heights and -450 without.
    const std::int32_t nearDepth = withHeight ? view.cameraDist * -2 / 3 : view.cameraDist / -2;
    const std::int32_t farDepth = view.farLimit;
    bool behind = false, beyond = false;
    const std::int64_t rc = view.rotationCos, rs = view.rotationSin;
    for (std::uint32_t i = 0; i < n && !(behind && beyond); ++i) {
        std::int64_t dx, dy;
        clipOffset(view, points[i], projected, dx, dy);
        // Narrowed to 32 bits as in clipAtDepthT, so that the scan and the clipping pass judge a
        // point by the same depth.
        std::int64_t depth = static_cast<std::int32_t>((dy * rc + dx * rs) >> 10);
        const std::int32_t h = heightOf(points[i]);
        if (withHeight && h != 0) depth += (static_cast<std::int64_t>(h) * view.tiltCos) >> 10;
        if (depth < nearDepth) behind = true;
        if (depth > farDepth) beyond = true;
    }
    if (!behind && !beyond) {
        // With less capacity than points the tail of the line is cut off and the answer is the
        // number copied.
        const std::uint32_t count = n < capacity ? n : capacity;
        for (std::uint32_t i = 0; i < count; ++i) out[i] = points[i];
        return count;
    }
    if (!behind) return clipAtDepthT(view, points, n, out, capacity, closed, farDepth, false, projected);
    if (!beyond) return clipAtDepthT(view, points, n, out, capacity, closed, nearDepth, true, projected);
    // Both limits are exceeded: the near pass writes into the scratch vector and the far pass
    // reads it from there. The intermediate result is bounded by capacity too, so a tight capacity
    // can already shorten the line before the far pass.
    os::Vector<P>& between = betweenBuffer<P>(scratch());
    const std::uint32_t room = roomFor(between, capacity);
    between.resizeNoInit(room);
    const std::uint32_t kept =
        clipAtDepthT(view, points, n, between.data(), room, closed, nearDepth, true, projected);
    return clipAtDepthT(view, between.data(), kept, out, capacity, closed, farDepth, false, projected);
}

// Output into a vector from an offset on, grown as needed and trimmed at the
// end.  Once the vector cannot grow, later points are dropped: the output
// ends where the room ran out.
class Writer {
public:
    Writer(os::Vector<Point>& points, std::uint32_t base, std::uint32_t expected)
        : points_(points), base_(base) {
        // Elements below the base belong to the caller and are kept. If the vector is shorter than
        // the base and cannot be extended to it, the writer starts out stopped and every later
        // push is ignored.
        if (points_.size() < base_ && !points_.resize(base_)) stopped_ = true;
        hint(expected);
    }

    std::uint32_t count() const { return count_; }
    const Point& at(std::uint32_t i) const { return points_[base_ + i]; }
    const Point& last() const { return points_[base_ + count_ - 1]; }
    // Points into the vector's storage, so it has to be fetched after the ensure() that may move
    // that storage, and it is stale after the next growth. Points written here count only once
    // commit() takes them.
    Point* slots() { return points_.data() + base_ + count_; }

    // Room for more points beyond the count.  When it cannot be had the
    // output ends: nothing more is written.
    bool ensure(std::uint32_t more) {
        // The stop is final. If a large request failed and a later single point were still
        // accepted, the output would have a hole in its middle instead of a clean end.
        if (stopped_) return false;
        if (reserve(more)) return true;
        stopped_ = true;
        return false;
    }
    // Room for more points made ahead where it can be had; the output does
    // not end for want of it.
    void hint(std::uint32_t more) {
        if (!stopped_) reserve(more);
    }
    void push(const Point& p) {
        if (ensure(1)) points_[base_ + count_++] = p;
    }
    // Takes n points written at slots() into the output.
    void commit(std::uint32_t n) { count_ += n; }
    // Needs a count above 0, as the unsigned count would wrap; projectFlat calls it with more than
    // one point written.
    void dropLast() { --count_; }
    // While writing, the vector's size is its whole capacity, so its tail holds unset elements.
    // Every operation has to end with this call, or readers of the vector see them.
    void finish() { points_.resize(base_ + count_); }

private:
    // Grows by half at least; failing that, exactly; failing that, the room
    // the vector has.
    bool reserve(std::uint32_t more) {
        // Summed in 64 bits, so that base, count and request together cannot wrap around to a
        // small number that seems to fit.
        const std::uint64_t need = static_cast<std::uint64_t>(base_) + count_ + more;
        if (need <= points_.size()) return true;
        if (need > INT32_MAX) return false;
        if (need > points_.capacity()) {
            // With a capacity of 100 a need of 101 asks for 150 elements, while a need of 200 asks
            // for exactly 200. Growing by half keeps the number of moves low when points arrive
            // one at a time.
            const std::uint64_t grown = points_.capacity() + points_.capacity() / 2;
            const auto want = static_cast<std::uint32_t>(need > grown || grown > INT32_MAX ? need : grown);
            if (!points_.reserve(want)) points_.reserve(static_cast<std::uint32_t>(need));
        }
        // The size is raised to the capacity even after a failed reserve, which lets later points
        // use whatever room exists. The return value then tells whether the full request fits.
        points_.resizeNoInit(points_.capacity());
        return need <= points_.size();
    }

    os::Vector<Point>& points_;
    std::uint32_t base_;
    std::uint32_t count_ = 0;
    bool stopped_ = false;
};

// The screen forms of the ring and polyline operations.
enum class Form { Whole, Q8, Scaled };

// What a ring or polyline operation writes: the form, with the divisors of
// the scaled one.
struct ScreenOutput {
    // The divisors are used in the Scaled form alone and must not be 0 there; the public methods
    // that fill them replace 0 by 1 first.
    Form form = Form::Whole;
    std::int32_t xDivisor = 1;
    std::int32_t yDivisor = 1;
    // Polygons for filling: a ring around a pole closes along the whole rim.
    bool sumHiddenLongitude = false;
};

// The scaled form is projected to whole pixels like the default one. Its division happens later in
// divided(), because the rim code needs the undivided position around the anchor.
Point toScreen(const MapViewport& view, const Point& p, Form form) {
    Point q;
    if (form == Form::Q8)
        view.mapToScreenQ8(p.x, p.y, q);
    else
        view.mapToScreenInt(p.x, p.y, q);
    return q;
}

Point divided(const Point& p, const ScreenOutput& output) {
    if (output.form != Form::Scaled) return p;
    // Integer division truncates toward zero, so with a divisor of 2 the pixels -1, 0 and 1 all
    // fall on 0. Duplicates are therefore looked for after the division.
    return Point{p.x / output.xDivisor, p.y / output.yDivisor};
}

// Rim points for j = 1..m at start + delta * j / m on the globe's disc of
// radius R, into out; answers the points kept.
std::uint32_t rimArc(const MapViewport& view, std::int32_t start, std::int64_t delta, std::int32_t radius,
                     std::uint32_t m, Point* out, Rect* bounds, const ScreenOutput& output) {
    std::uint32_t kept = 0;
    const std::int64_t r = radius;
    // Starts at 1 because the start angle belongs to a point the caller already has; step m lands
    // exactly on start + delta. Duplicates are compared within this arc only, so its first point
    // may equal the output before it. out needs room for m points.
    for (std::uint32_t j = 1; j <= m; ++j) {
        std::int64_t a = start + delta * j / m;
        while (a > kHalfTurn) a -= kFullTurn;
        while (a < -kHalfTurn) a += kFullTurn;
        const std::int32_t angle = static_cast<std::int32_t>(a);
        std::int32_t sine = 0, cosine = 0;
        os::fixedSinCos(angle, sine, cosine);
        const std::int64_t c = cosine, s = sine;
        Point p;
        if (output.form == Form::Q8) {
            // The sine and cosine carry 15 fraction bits. Shifting by 7 instead of 15 leaves the 8
            // fraction bits of the Q8 form: radius 100 with cosine 0x8000 gives 25600, which is
            // 100 pixels. The vertical term is subtracted because screen rows grow downward.
            p.x = static_cast<std::int32_t>(static_cast<std::int64_t>(view.anchor.x) * 256 + ((r * c) >> 7));
            p.y = static_cast<std::int32_t>(static_cast<std::int64_t>(view.anchor.y) * 256 - ((r * s) >> 7));
            // In Q8 form two points count as the same when they round to the same pixel, even if
            // their fractions differ. The other forms compare the final integers.
            if (kept > 0 && geo::q8Round(p) == geo::q8Round(out[kept - 1])) continue;
        } else {
            p.x = static_cast<std::int32_t>(view.anchor.x + ((r * c) >> 15));
            p.y = static_cast<std::int32_t>(view.anchor.y - ((r * s) >> 15));
            p = divided(p, output);
            if (kept > 0 && p == out[kept - 1]) continue;
        }
        out[kept++] = p;
        if (bounds && output.form != Form::Scaled) bounds->extendByPoint(p);
    }
    return kept;
}

// The angle of a screen point around the anchor, counter-clockwise from the
// screen's +x direction, in map angle units.
std::int32_t angleAround(const MapViewport& view, const Point& p, bool q8) {
    const std::int64_t ax = q8 ? static_cast<std::int64_t>(view.anchor.x) * 256 : view.anchor.x;
    const std::int64_t ay = q8 ? static_cast<std::int64_t>(view.anchor.y) * 256 : view.anchor.y;
    // The row difference is taken upside down so that angles grow counter-clockwise on a screen
    // whose rows grow downward. A point straight above the anchor gives pi / 2, which is about
    // 2^29, a quarter turn.
    const float y = static_cast<float>(ay - p.y), x = static_cast<float>(p.x - ax);
    const float radians = geo::atan2f(y, x);
    return static_cast<std::int32_t>(static_cast<double>(radians) * 1073741824.0 / std::numbers::pi);
}

// Map units per ten pixels: the length of a piece of a subdivided segment and
// of a rim step.
std::int64_t pieceLength(const MapViewport& view) {
    // With ratioNum 5000 and ratioDen 133966 a piece is 1339660 / 5000 = 267 units. The result is
    // at least 1, since callers divide by it.
    const std::int64_t step =
        view.ratioNum != 0 ? static_cast<std::int64_t>(view.ratioDen) * 10 / view.ratioNum : 0;
    return step > 0 ? step : 1;
}

std::int32_t globeRadius(const MapViewport& view) {
    if (view.ratioDen == 0) return 0;
    // Half a turn of angle units, 2^30, times the pixels per unit. With ratioNum 40 and ratioDen
    // 6430391 the radius is 6679 pixels. The clamp keeps extreme ratios from overflowing the
    // 32-bit result.
    const std::int64_t r = (static_cast<std::int64_t>(view.ratioNum) << 30) / view.ratioDen;
    return static_cast<std::int32_t>(r < INT32_MAX ? r : INT32_MAX);
}

// The pieces of the segment a -> b: k = max(|dx / step|, |dy / step|), at
// least 1; piece j of k ends at a + d * j / k, the longitude wrapped.
struct Pieces {
    Pieces(const Point& a, const Point& b, std::int64_t step) : a_(a), b_(b) {
        dx_ = static_cast<std::int64_t>(b.x) - a.x;
        dy_ = static_cast<std::int64_t>(b.y) - a.y;
        // The division truncates, so pieces can be longer than step: 25 units at a step of 10 make
        // 2 pieces, ending at 12 and 25. longitudeOf takes differences of these same end values,
        // 12 and 13, so the pieces add up to the whole segment without rounding loss.
        const std::int64_t kx = std::llabs(dx_ / step), ky = std::llabs(dy_ / step);
        k_ = kx > ky ? kx : ky;
        if (k_ < 1) k_ = 1;
    }
    std::int64_t count() const { return k_; }
    Point end(std::int64_t j) const {
        // The last piece ends on the given point itself, unwrapped and unrounded. Inner ends are
        // wrapped, because a segment may run past half a turn when its end is given beyond it. The
        // way travelled follows the raw coordinate difference, not the shorter way round.
        if (j == k_) return b_;
        return Point{wrapLongitude(a_.x + dx_ * j / k_), static_cast<std::int32_t>(a_.y + dy_ * j / k_)};
    }
    // The unwrapped longitude travelled by piece j.
    std::int64_t longitudeOf(std::int64_t j) const { return dx_ * j / k_ - dx_ * (j - 1) / k_; }

private:
    Point a_, b_;
    std::int64_t dx_, dy_, k_;
};

// The globe ring: the visible stretches of the subdivided line, a hidden
// stretch between two of them replaced by the rim between its exit and its
// re-entry, and a ring that ends hidden closed along the rim to its start.
std::uint32_t projectRing(const MapViewport& view, const Point* points, std::uint32_t n, Writer& out,
                          bool closed, Rect* bounds, const ScreenOutput& output) {
    // A single point makes neither a line nor a ring, so nothing is written and bounds stays as it
    // was.
    if (n < 2) return 0;
    const std::int64_t step = pieceLength(view);
    const std::int32_t radius = globeRadius(view);
    const bool q8 = output.form == Form::Q8;
    // State of the walk. At each change from visible to hidden the exit is remembered, and at the
    // change back the rim is drawn from there. Without an earlier output there is no exit, and the
    // line simply starts where it comes into view.
    bool hidden = false;
    // Undivided screen points: the last output, the last output before the
    // hidden stretch, and output 0.
    Point lastRaw, exitRaw, firstRaw;
    bool haveExit = false, haveFirst = false;
    // Longitude travelled in the current hidden stretch, and in the one the
    // line starts with (a ring that ends hidden continues it).
    std::int64_t hiddenLongitude = 0, leadingLongitude = 0;

    auto emit = [&](const Point& raw) {
        const Point q = divided(raw, output);
        if (out.count() > 0 && q == out.last()) return;
        // push() gives no result, so the count tells whether the point was stored. When the writer
        // has stopped, the bounds and the remembered points must not take in a point that is not
        // in the output.
        const std::uint32_t before = out.count();
        out.push(q);
        if (out.count() == before) return;
        if (bounds && output.form != Form::Scaled) bounds->extendByPoint(q);
        // Kept undivided, because angleAround compares it with the undivided anchor; an angle
        // taken from scaled coordinates would be wrong.
        lastRaw = raw;
        if (!haveFirst) {
            firstRaw = raw;
            haveFirst = true;
        }
    };
    // The rim from the exit to the angle of target; true when rim points
    // were written.
    auto followRim = [&](const Point& target) {
        std::int32_t a, b;
        // Exit and target lie on the last and first visible piece ends and so only near the rim.
        // Their directions from the anchor are what counts; the rim points themselves are placed
        // at the full radius.
        a = angleAround(view, exitRaw, q8);
        b = angleAround(view, target, q8);
        std::int64_t delta;
        if (a != b)
            delta = MapViewport::angleDelta(b, a);
        else if (output.sumHiddenLongitude)
            delta = -hiddenLongitude;
        else
            return false;
        // The rim gets about one point per piece length of angle. With less than two steps to go
        // no rim point is written, and the straight line from the exit to the target stands in for
        // the arc.
        const std::int64_t m = std::llabs(delta / step);
        if (m <= 1 || m > INT32_MAX) return false;
        if (!out.ensure(static_cast<std::uint32_t>(m))) return false;
        // slots() is read after ensure() has made room, as growing can move the storage. The rim
        // points leave lastRaw alone; the emit() that follows a re-entry sets it again.
        const std::uint32_t kept =
            rimArc(view, a, delta, radius, static_cast<std::uint32_t>(m), out.slots(), bounds, output);
        out.commit(kept);
        return kept > 0;
    };

    if (view.onVisibleHemisphere(points[0])) {
        emit(toScreen(view, points[0], output.form));
    } else {
        // The line starts hidden. haveExit stays false, so the longitude of this first stretch is
        // stored at the first re-entry and no rim is drawn for it yet.
        hidden = true;
        hiddenLongitude = 0;
    }
    const std::uint32_t segments = closed ? n : n - 1;
    for (std::uint32_t s = 0; s < segments; ++s) {
        // A closed ring has one segment more, from the last point back to point 0. When point 0 is
        // visible, the ring therefore comes back to it as its final output.
        const Pieces pieces(points[s], points[s + 1 < n ? s + 1 : 0], step);
        for (std::int64_t j = 1; j <= pieces.count(); ++j) {
            const Point p = pieces.end(j);
            if (!view.onVisibleHemisphere(p)) {
                if (!hidden) {
                    hidden = true;
                    // The exit is the last point written, which is the last visible piece end
                    // before the rim, give or take dropped duplicates. A count of 0 means nothing
                    // was visible so far.
                    haveExit = out.count() > 0;
                    exitRaw = lastRaw;
                    hiddenLongitude = 0;
                }
                // Signed and unwrapped, so movement back and forth cancels out and a stretch
                // around a pole adds up to a full turn.
                hiddenLongitude += pieces.longitudeOf(j);
                continue;
            }
            const Point raw = toScreen(view, p, output.form);
            if (hidden) {
                hidden = false;
                // The piece that comes back into view started hidden, so its longitude still
                // belongs to the hidden stretch.
                hiddenLongitude += pieces.longitudeOf(j);
                if (!haveExit) leadingLongitude = hiddenLongitude;
                // The re-entry point follows the rim, unless the rim ended on
                // it.
                if (haveExit) followRim(raw);
            }
            emit(raw);
        }
    }
    // A closed ring ends hidden only if it also began hidden, so the stretch at the end and the
    // one at the start are one. With 50 degrees travelled at the end and 30 at the start, the
    // closing rim stands for 80 degrees. The ring must have been visible in between, or there is
    // neither an exit nor a first point.
    if (closed && hidden && haveExit && haveFirst) {
        hiddenLongitude += leadingLongitude;
        followRim(firstRaw);
    }
    return out.count();
}

// The flat and Mercator polyline: depth-clipped when tilted, projected, with
// consecutive duplicates and a ring's closing duplicate dropped.
std::uint32_t projectFlat(const MapViewport& view, const Point* points, std::uint32_t n, Writer& out,
                          bool closed, Rect* bounds, const ScreenOutput& output) {
    const Point* source = points;
    if (view.tiltInUse != 90) {
        // The clipped copy lives in this thread's scratch vector, so points must not come from
        // that vector. Room for 2 * n is asked for because clipping can add a crossing to an edge;
        // if less can be had, the line ends early.
        os::Vector<Point>& clipped = clipBuffer<Point>(scratch());
        const std::uint32_t room = roomFor(clipped, 2 * n);
        clipped.resizeNoInit(room);
        n = clipToDepthT(view, points, n, clipped.data(), room, closed, false);
        source = clipped.data();
    }
    // Checked after clipping, which may have removed everything. In Q8 form a single remaining
    // point is refused as well, while the whole and scaled forms still output it.
    if (n == 0 || (output.form == Form::Q8 && n < 2)) return 0;
    out.hint(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Point q = divided(toScreen(view, source[i], output.form), output);
        if (out.count() > 0 && q == out.last()) continue;
        out.push(q);
    }
    // One removal is enough: consecutive duplicates are already gone, so the point before the
    // dropped one differs from the first. The bounds are gathered afterwards from the points that
    // remain.
    if (closed && out.count() > 1 && out.last() == out.at(0)) out.dropLast();
    if (bounds && output.form != Form::Scaled)
        for (std::uint32_t i = 0; i < out.count(); ++i) bounds->extendByPoint(out.at(i));
    return out.count();
}

// The converters' loop: every point through op (which may refuse it),
// consecutive duplicates dropped and a ring's closing duplicate too when
// asked.
template <class P, class Op>
std::uint32_t convertPoints(const P* in, std::uint32_t n, Point* out, bool closed, bool dedup, Op op) {
    // The output has at most n points, which is the room out needs. A refused point leaves no gap
    // mark: its neighbours become adjacent and are then compared with each other as duplicates.
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        Point q;
        if (!op(in[i], q)) continue;
        if (dedup && count > 0 && q == out[count - 1]) continue;
        out[count++] = q;
    }
    if (dedup && closed && count > 1 && out[count - 1] == out[0]) --count;
    return count;
}

}  // namespace

// --- Depth clipping ----------------------------------------------------------

std::uint32_t MapViewport::clipToDepth(const Point* points, std::uint32_t n, Point* out,
                                       std::uint32_t capacity, bool closed) const {
    return clipToDepthT(*this, points, n, out, capacity, closed, false);
}
// The projected variants take offsets from projectedCenter and give crossings back in the same
// coordinates, so input and output can be mixed with other projected points but not with map
// points.
std::uint32_t MapViewport::clipProjectedToDepth(const Point* points, std::uint32_t n, Point* out,
                                                std::uint32_t capacity, bool closed) const {
    return clipToDepthT(*this, points, n, out, capacity, closed, true);
}
// Heights move a point's effective depth and are interpolated at crossings. The near limit also
// lies further back than for flat points.
std::uint32_t MapViewport::clip3ToDepth(const Point3* points, std::uint32_t n, Point3* out,
                                        std::uint32_t capacity, bool closed) const {
    return clipToDepthT(*this, points, n, out, capacity, closed, false);
}
std::uint32_t MapViewport::clipProjected3ToDepth(const Point3* points, std::uint32_t n, Point3* out,
                                                 std::uint32_t capacity, bool closed) const {
    return clipToDepthT(*this, points, n, out, capacity, closed, true);
}

// Clips at a single threshold given by the caller. A point on the threshold is kept with keepFar
// and dropped without it, so clipping one line both ways splits it without keeping such a point
// twice.
std::uint32_t MapViewport::clipAtDepth(const Point* points, std::uint32_t n, Point* out,
                                       std::uint32_t capacity, bool closed, std::int32_t threshold,
                                       bool keepFar) const {
    return clipAtDepthT(*this, points, n, out, capacity, closed, threshold, keepFar, false);
}
std::uint32_t MapViewport::clipProjectedAtDepth(const Point* points, std::uint32_t n, Point* out,
                                                std::uint32_t capacity, bool closed, std::int32_t threshold,
                                                bool keepFar) const {
    return clipAtDepthT(*this, points, n, out, capacity, closed, threshold, keepFar, true);
}
std::uint32_t MapViewport::clip3AtDepth(const Point3* points, std::uint32_t n, Point3* out,
                                        std::uint32_t capacity, bool closed, std::int32_t threshold,
                                        bool keepFar) const {
    return clipAtDepthT(*this, points, n, out, capacity, closed, threshold, keepFar, false);
}
std::uint32_t MapViewport::clipProjected3AtDepth(const Point3* points, std::uint32_t n, Point3* out,
                                                 std::uint32_t capacity, bool closed, std::int32_t threshold,
                                                 bool keepFar) const {
    return clipAtDepthT(*this, points, n, out, capacity, closed, threshold, keepFar, true);
}

// --- The globe's rim ---------------------------------------------------------

std::uint32_t MapViewport::projectGlobeRingQ8(const Point* points, std::uint32_t n, ScreenPointBuffer buffer,
                                              bool closed, Rect* bounds) const {
    // Points before buffer.offset survive, whatever followed is replaced, and the vector is
    // trimmed to the end of the new output. The returned count leaves out the points before the
    // offset.
    Writer out(*buffer.points, buffer.offset, n);
    ScreenOutput output;
    output.form = Form::Q8;
    const std::uint32_t count = projectRing(*this, points, n, out, closed, bounds, output);
    out.finish();
    return count;
}

std::uint32_t MapViewport::projectGlobeRing(const Point* points, std::uint32_t n, os::Vector<Point>& out,
                                            bool closed, Rect* bounds) const {
    // With base 0 the previous contents of out are replaced. The expected count is only a hint, as
    // rim points and subdivision can add many more.
    Writer writer(out, 0, n);
    const std::uint32_t count = projectRing(*this, points, n, writer, closed, bounds, ScreenOutput{});
    writer.finish();
    return count;
}

void MapViewport::screenAnglesOf(const Point& p, const Point& q, std::int32_t& a, std::int32_t& b) const {
    a = angleAround(*this, p, false);
    b = angleAround(*this, q, false);
}

void MapViewport::screenAnglesOfQ8(const Point& p, const Point& q, std::int32_t& a, std::int32_t& b) const {
    a = angleAround(*this, p, true);
    b = angleAround(*this, q, true);
}

// Writes up to count points after startAngle, the start itself not included, and a count of 0
// writes nothing. The result can be lower than count, because steps that land on the same pixel
// are merged.
std::uint32_t MapViewport::horizonArc(std::int32_t startAngle, std::int32_t delta, std::int32_t radius,
                                      std::uint32_t count, Point* out, Rect* bounds) const {
    return rimArc(*this, startAngle, delta, radius, count, out, bounds, ScreenOutput{});
}

std::uint32_t MapViewport::horizonArcQ8(std::int32_t startAngle, std::int32_t delta, std::int32_t radius,
                                        std::uint32_t count, Point* out, Rect* bounds) const {
    ScreenOutput output;
    output.form = Form::Q8;
    return rimArc(*this, startAngle, delta, radius, count, out, bounds, output);
}

std::uint32_t MapViewport::horizonArcScaled(std::int32_t startAngle, std::int32_t delta, std::int32_t radius,
                                            std::uint32_t count, Point* out, std::int32_t xDivisor,
                                            std::int32_t yDivisor) const {
    ScreenOutput output;
    output.form = Form::Scaled;
    // A zero divisor is taken as 1, which leaves that axis undivided and keeps the division in
    // divided() defined.
    output.xDivisor = xDivisor != 0 ? xDivisor : 1;
    output.yDivisor = yDivisor != 0 ? yDivisor : 1;
    return rimArc(*this, startAngle, delta, radius, count, out, nullptr, output);
}

// --- Polylines and polygons --------------------------------------------------

std::uint32_t MapViewport::projectPolylineQ8(const Point* points, std::uint32_t n, ScreenPointBuffer buffer,
                                             bool closed, Rect* bounds) const {
    // No room is asked for ahead here. The flat path makes its own request once it knows how many
    // points clipping left, and the globe path grows as it goes.
    Writer out(*buffer.points, buffer.offset, 0);
    ScreenOutput output;
    output.form = Form::Q8;
    const std::uint32_t count = isGlobe() ? projectRing(*this, points, n, out, closed, bounds, output)
                                          : projectFlat(*this, points, n, out, closed, bounds, output);
    out.finish();
    return count;
}

std::uint32_t MapViewport::projectPolyline(const Point* points, std::uint32_t n, os::Vector<Point>& out,
                                           bool closed, Rect* bounds) const {
    Writer writer(out, 0, 0);
    const std::uint32_t count = isGlobe()
                                    ? projectRing(*this, points, n, writer, closed, bounds, ScreenOutput{})
                                    : projectFlat(*this, points, n, writer, closed, bounds, ScreenOutput{});
    writer.finish();
    return count;
}

std::uint32_t MapViewport::projectPolygonScaled(const Point* points, std::uint32_t n, os::Vector<Point>& out,
                                                bool closed, std::int32_t xDivisor,
                                                std::int32_t yDivisor) const {
    ScreenOutput output;
    output.form = Form::Scaled;
    output.xDivisor = xDivisor != 0 ? xDivisor : 1;
    output.yDivisor = yDivisor != 0 ? yDivisor : 1;
    // Needed for filling: when a ring leaves and re-enters at the same screen angle, the hidden
    // longitude decides whether the rim is followed round the disc or not at all. The line
    // operations leave this off and draw no rim in that case.
    output.sumHiddenLongitude = true;
    Writer writer(out, 0, 0);
    const std::uint32_t count = isGlobe() ? projectRing(*this, points, n, writer, closed, nullptr, output)
                                          : projectFlat(*this, points, n, writer, closed, nullptr, output);
    writer.finish();
    return count;
}

void MapViewport::screenBoundsOfPoints(const Point* points, std::uint32_t n, Rect& out) const {
    out = Rect();
    // In the globe the bounds come from the projected line, so they include subdivided pieces and
    // rim points between hidden stretches. Fewer than two points leave the rectangle empty there,
    // whereas the loop for the other projections takes in a single point too.
    if (isGlobe()) {
        os::Vector<Point>& projected = scratch().bounds;
        projectPolyline(points, n, projected, false, &out);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        Point q;
        mapToScreenInt(points[i].x, points[i].y, q);
        out.extendByPoint(q);
    }
}

// --- Converters --------------------------------------------------------------

bool MapViewport::visibleToScreen(const Point& p, Point& out) const {
    // Refusing leaves out unchanged; convertPoints relies on the result and skips the point.
    if (!onVisibleHemisphere(p)) return false;
    mapToScreenInt(p.x, p.y, out);
    return true;
}

bool MapViewport::visibleToScreenQ8(const Point& p, Point& out) const {
    if (!onVisibleHemisphere(p)) return false;
    mapToScreenQ8(p.x, p.y, out);
    return true;
}

bool MapViewport::visibleProjectedToScreenQ8(const Point& p, Point& out) const {
    // In the globe projected points are map points.
    if (!onVisibleHemisphere(p)) return false;
    projectedToScreenQ8(p.x, p.y, out);
    return true;
}

std::uint32_t MapViewport::mapPointsToScreen(const Point* in, std::uint32_t n, Point* out,
                                             bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point& p, Point& q) {
        mapToScreenInt(p.x, p.y, q);
        return true;
    });
}
std::uint32_t MapViewport::visibleMapPointsToScreen(const Point* in, std::uint32_t n, Point* out,
                                                    bool closed) const {
    return convertPoints(in, n, out, closed, true,
                         [this](const Point& p, Point& q) { return visibleToScreen(p, q); });
}
// Ignores the heights: just x and y are projected. The variant with H in its name passes z on, and
// mapPoints3ToScreenClipped picks between the two by tilt.
std::uint32_t MapViewport::mapPoints3ToScreen(const Point3* in, std::uint32_t n, Point* out,
                                              bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point3& p, Point& q) {
        mapToScreenInt(p.x, p.y, q);
        return true;
    });
}
std::uint32_t MapViewport::mapPoints3HToScreen(const Point3* in, std::uint32_t n, Point* out,
                                               bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point3& p, Point& q) {
        mapToScreen3(p.x, p.y, p.z, false, q);
        return true;
    });
}
std::uint32_t MapViewport::projPoints3ToScreen(const Point3* in, std::uint32_t n, Point* out,
                                               bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point3& p, Point& q) {
        projectedPointToScreen(p.xy(), false, q);
        return true;
    });
}
std::uint32_t MapViewport::projPoints3HToScreen(const Point3* in, std::uint32_t n, Point* out,
                                                bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point3& p, Point& q) {
        projectedPoint3ToScreen(p, false, q);
        return true;
    });
}
std::uint32_t MapViewport::mapPointsToQ8(const Point* in, std::uint32_t n, Point* out, bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point& p, Point& q) {
        mapToScreenQ8(p.x, p.y, q);
        return true;
    });
}
std::uint32_t MapViewport::visibleMapPointsToQ8(const Point* in, std::uint32_t n, Point* out,
                                                bool closed) const {
    return convertPoints(in, n, out, closed, true,
                         [this](const Point& p, Point& q) { return visibleToScreenQ8(p, q); });
}
std::uint32_t MapViewport::projPointsToQ8(const Point* in, std::uint32_t n, Point* out, bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point& p, Point& q) {
        projectedToScreenQ8(p.x, p.y, q);
        return true;
    });
}
std::uint32_t MapViewport::visibleProjPointsToQ8(const Point* in, std::uint32_t n, Point* out,
                                                 bool closed) const {
    return convertPoints(in, n, out, closed, true,
                         [this](const Point& p, Point& q) { return visibleProjectedToScreenQ8(p, q); });
}
std::uint32_t MapViewport::projPoints3ToQ8(const Point3* in, std::uint32_t n, Point* out, bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point3& p, Point& q) {
        projectedToScreenQ8(p.x, p.y, q);
        return true;
    });
}
std::uint32_t MapViewport::projPoints3HToQ8(const Point3* in, std::uint32_t n, Point* out,
                                            bool closed) const {
    return convertPoints(in, n, out, closed, true, [this](const Point3& p, Point& q) {
        projectedPoint3ToScreenQ8(p, q);
        return true;
    });
}
// Duplicates are kept and no point is refused, so output i belongs to input i and the result
// equals n. Callers that pair the output with other per-point data can depend on that.
std::uint32_t MapViewport::projectedPointsToQ8(const Point* in, std::uint32_t n, Point* out) const {
    return convertPoints(in, n, out, false, false, [this](const Point& p, Point& q) {
        projectedToScreenQ8(p.x, p.y, q);
        return true;
    });
}
std::uint32_t MapViewport::projectedPoints3ToQ8(const Point3* in, std::uint32_t n, Point* out) const {
    return convertPoints(in, n, out, false, false, [this](const Point3& p, Point& q) {
        projectedPoint3ToScreenQ8(p, q);
        return true;
    });
}

// --- Dispatchers ---------------------------------------------------------------

namespace {

// Tilted: the clipped copy through the converter after; else the converter
// over the input.  out holds capacity points.
template <class P, class Clip, class Convert>
std::uint32_t clipThenConvert(const MapViewport& view, const P* in, std::uint32_t n, Point* out,
                              std::uint32_t capacity, bool closed, Clip clip, Convert convert) {
    os::Vector<P>& clipped = clipBuffer<P>(scratch());
    // The clipped copy is limited to capacity, and the converter writes at most one output per
    // clipped point, so out cannot be overrun. The input must not already lie in this thread's
    // clip vector.
    const std::uint32_t room = roomFor(clipped, capacity);
    clipped.resizeNoInit(room);
    const std::uint32_t kept = (view.*clip)(in, n, clipped.data(), room, closed);
    if (kept == 0) return 0;
    return (view.*convert)(clipped.data(), kept, out, closed);
}

}  // namespace

std::uint32_t MapViewport::mapPointsToScreenClipped(const Point* in, std::uint32_t n, Point* out,
                                                    std::uint32_t capacity, bool closed) const {
    // A tilt of 90 is the top-down view, which needs no depth clipping. Without clipping the count
    // is simply cut to the capacity, so a longer input loses its tail; in the globe, points on the
    // far side are left out.
    if (tiltInUse != 90)
        return clipThenConvert(*this, in, n, out, capacity, closed, &MapViewport::clipToDepth,
                               &MapViewport::mapPointsToScreen);
    if (n > capacity) n = capacity;
    return isGlobe() ? visibleMapPointsToScreen(in, n, out, closed) : mapPointsToScreen(in, n, out, closed);
}

std::uint32_t MapViewport::mapPoints3ToScreenClipped(const Point3* in, std::uint32_t n, Point* out,
                                                     std::uint32_t capacity, bool closed) const {
    // The tilted path uses the converter that takes z into account, and the top-down path uses the
    // one that ignores it.
    if (tiltInUse != 90)
        return clipThenConvert(*this, in, n, out, capacity, closed, &MapViewport::clip3ToDepth,
                               &MapViewport::mapPoints3HToScreen);
    if (n > capacity) n = capacity;
    return mapPoints3ToScreen(in, n, out, closed);
}

std::uint32_t MapViewport::projPoints3ToScreenClipped(const Point3* in, std::uint32_t n, Point* out,
                                                      std::uint32_t capacity, bool closed) const {
    if (tiltInUse != 90)
        return clipThenConvert(*this, in, n, out, capacity, closed, &MapViewport::clipProjected3ToDepth,
                               &MapViewport::projPoints3HToScreen);
    if (n > capacity) n = capacity;
    return projPoints3ToScreen(in, n, out, closed);
}

std::uint32_t MapViewport::mapPointsToQ8Clipped(const Point* in, std::uint32_t n, Point* out,
                                                std::uint32_t capacity, bool closed) const {
    if (tiltInUse != 90)
        return clipThenConvert(*this, in, n, out, capacity, closed, &MapViewport::clipToDepth,
                               &MapViewport::mapPointsToQ8);
    if (n > capacity) n = capacity;
    return isGlobe() ? visibleMapPointsToQ8(in, n, out, closed) : mapPointsToQ8(in, n, out, closed);
}

// Tilted input stays in projected coordinates through both steps: the clip gives back projected
// points and the converter expects them. Mixing in a map point variant for either step would
// misplace the line.
std::uint32_t MapViewport::projPointsToQ8Clipped(const Point* in, std::uint32_t n, Point* out,
                                                 std::uint32_t capacity, bool closed) const {
    if (tiltInUse != 90)
        return clipThenConvert(*this, in, n, out, capacity, closed, &MapViewport::clipProjectedToDepth,
                               &MapViewport::projPointsToQ8);
    if (n > capacity) n = capacity;
    return isGlobe() ? visibleProjPointsToQ8(in, n, out, closed) : projPointsToQ8(in, n, out, closed);
}

std::uint32_t MapViewport::projPoints3ToQ8Clipped(const Point3* in, std::uint32_t n, Point* out,
                                                  std::uint32_t capacity, bool closed) const {
    if (tiltInUse != 90)
        return clipThenConvert(*this, in, n, out, capacity, closed, &MapViewport::clipProjected3ToDepth,
                               &MapViewport::projPoints3HToQ8);
    if (n > capacity) n = capacity;
    return projPoints3ToQ8(in, n, out, closed);
}

// --- Point runs of the shared store --------------------------------------------

std::int32_t MapViewport::copyPointRun8(std::int32_t index, std::int32_t count) {
    // An index of -1 stands for no run, so it is refused along with an empty count. The upper end
    // is not checked here: the whole run must lie within the store.
    if (index < 0 || count <= 0) return -1;
    const std::int32_t at = FlatPointBuffer::append(static_cast<std::uint32_t>(count));
    if (at < 0) return -1;
    // Fetched after append(), which may have moved the store. The source is addressed by index for
    // the same reason; a pointer taken earlier could be stale.
    os::Point* points = FlatPointBuffer::data();
    for (std::int32_t i = 0; i < count; ++i) points[at + i] = points[index + i];
    return at;
}

std::int32_t MapViewport::copyPointRun12(std::int32_t index, std::int32_t count) {
    if (index < 0 || count <= 0) return -1;
    const std::int32_t at = PointBuffer::append(static_cast<std::uint32_t>(count));
    if (at < 0) return -1;
    os::Point3* points = PointBuffer::data();
    for (std::int32_t i = 0; i < count; ++i) points[at + i] = points[index + i];
    return at;
}

void MapViewport::splitPointRun(PolylineRecord& run, std::int32_t index, PolylineRecord& rest,
                                std::int32_t gap) {
    // Copies everything else the record carries, then sets the rest's own range. run keeps points
    // 0 to index and rest starts at index + gap. For 10 points, index 4 and gap 2, run has 5
    // points and rest has 4, from point 6 on. The two arguments must be different records.
    rest = run;
    const std::int32_t from = index + gap;
    const std::int32_t restCount = run.count - from;
    rest.count = restCount > 0 ? restCount : 0;
    const bool deep = run.points3d != -1;
    // With a gap the two ranges share no point, so rest can refer to the original store. With a
    // gap of 0 point index would belong to both, and rest gets a copy, so that changing its first
    // point does not alter the end of run.
    if (gap != 0) {
        if (deep)
            rest.points3d = run.points3d + from;
        else
            rest.points2d = run.points2d + from;
    } else if (rest.count > 0) {
        const std::int32_t at = deep ? copyPointRun12(run.points3d + from, rest.count)
                                     : copyPointRun8(run.points2d + from, rest.count);
        if (at < 0) {
            // No room for the copy: the rest is not drawn.
            rest.count = 0;
        } else if (deep) {
            rest.points3d = at;
        } else {
            rest.points2d = at;
        }
    }
    // Done last, because the length of the rest is computed from the original count.
    run.count = index + 1;
}

namespace {

// The points of a run as far as the store holds them.
template <class P>
std::uint32_t runLength(std::int32_t index, std::int32_t count, std::uint32_t stored) {
    // Guards against records that reach past the store: index 90 with count 20 and 100 stored
    // points gives 10. An index of -1 or one at or beyond the end gives 0.
    if (index < 0 || count <= 0 || static_cast<std::uint32_t>(index) >= stored) return 0;
    const std::uint32_t left = stored - static_cast<std::uint32_t>(index);
    return static_cast<std::uint32_t>(count) < left ? static_cast<std::uint32_t>(count) : left;
}

// Consecutive duplicates, judged on whole pixels or exactly.
bool sameOutput(const Point& a, const Point& b, bool q16, bool pixelDedup) {
    // In the 16-bit fraction form the shift drops the fraction, so points within the same pixel
    // are merged. Otherwise the comparison is exact, fractions included.
    if (pixelDedup && q16) return (a.x >> 16) == (b.x >> 16) && (a.y >> 16) == (b.y >> 16);
    return a == b;
}

}  // namespace

namespace {

// Projects a run up to the first place where it vanishes behind the globe and comes back. There it
// stops, and the remainder is left in rest for another call. Outside the globe the whole run is
// projected in one go and rest stays as the caller set it.
template <class P>
std::uint32_t projectRunPoints(const MapViewport& view, PolylineRecord& run, PolylineRecord& rest,
                               const P* points, std::uint32_t n, os::Vector<Point>& out, bool q16,
                               bool pixelDedup) {
    Writer writer(out, 0, n);
    auto emit = [&](const Point& q) {
        if (writer.count() > 0 && sameOutput(q, writer.last(), q16, pixelDedup)) return;
        writer.push(q);
    };
    const Point* flat = nullptr;
    const Point3* deep = nullptr;
    if constexpr (sizeof(P) == sizeof(Point3))
        deep = points;
    else
        flat = points;
    auto pointOf = [&](std::uint32_t i) { return deep ? deep[i].xy() : flat[i]; };

    if (!view.isGlobe()) {
        for (std::uint32_t i = 0; i < n; ++i) {
            Point q;
            view.projectedPointToScreen(pointOf(i), q16, q);
            emit(q);
        }
        writer.finish();
        return writer.count();
    }

    const std::int64_t step = pieceLength(view);
    // Index of the end point of the segment in which the line first vanished after something was
    // written. It stays -1 while the line has not been visible yet, so a hidden beginning is
    // skipped without splitting.
    std::int32_t disappearedAt = -1;
    if (n > 0 && view.onVisibleHemisphere(pointOf(0))) {
        Point q;
        view.mapToScreen(pointOf(0).x, pointOf(0).y, q16, q);
        emit(q);
    }
    for (std::uint32_t i = 1; i < n; ++i) {
        const Pieces pieces(pointOf(i - 1), pointOf(i), step);
        for (std::int64_t j = 1; j <= pieces.count(); ++j) {
            const Point p = pieces.end(j);
            if (!view.onVisibleHemisphere(p)) {
                if (disappearedAt < 0 && writer.count() > 0) disappearedAt = static_cast<std::int32_t>(i);
                continue;
            }
            if (disappearedAt >= 0) {
                // Back in view: the output so far is drawn first, the rest
                // starts at the reappearance point.
                std::int32_t h = 0;
                // Read before the split, since the split can append to the store that deep may
                // point into. After it, the input points are not touched again.
                if (deep) {
                    const std::int64_t h0 = deep[i - 1].z, h1 = deep[i].z;
                    h = static_cast<std::int32_t>(h0 + (h1 - h0) * j / pieces.count());
                }
                const std::int32_t o = disappearedAt;
                // Vanishing in segment 3 and returning in segment 5 gives o = 3 and a gap of 2:
                // run keeps 4 points and rest begins at point 5. Vanishing and returning within
                // one segment gives a gap of 0, for which splitPointRun makes a copy.
                MapViewport::splitPointRun(run, o, rest, static_cast<std::int32_t>(i) - o);
                // The first point of the rest is overwritten in the store with the point of
                // reappearance, so the next call starts at the visible side of the rim. A count of
                // 0, as after a failed copy, leaves nothing to write to.
                if (rest.count > 0) {
                    if (rest.points3d != -1)
                        PointBuffer::data()[rest.points3d] = Point3{p.x, p.y, h};
                    else
                        FlatPointBuffer::data()[rest.points2d] = p;
                }
                writer.finish();
                return writer.count();
            }
            Point q;
            view.mapToScreen(p.x, p.y, q16, q);
            emit(q);
        }
    }
    writer.finish();
    return writer.count();
}

}  // namespace

std::uint32_t MapViewport::projectPointRun(PolylineRecord& run, PolylineRecord& rest, os::Vector<Point>& out,
                                           bool q16, bool pixelDedup) const {
    // rest starts out as an empty record with the attributes of run. A count above 0 afterwards
    // means a further stretch remains, which the caller projects by passing rest as the next run.
    rest = run;
    rest.points2d = rest.points3d = -1;
    rest.count = 0;
    const bool deep = run.points3d != -1;
    const std::uint32_t n = deep ? runLength<Point3>(run.points3d, run.count, PointBuffer::size())
                                 : runLength<Point>(run.points2d, run.count, FlatPointBuffer::size());
    if (n == 0) {
        out.resize(0);
        return 0;
    }
    const bool tilted = tiltInUse != 90;
    Scratch& space = scratch();
    if (deep) {
        const Point3* points = PointBuffer::data() + run.points3d;
        std::uint32_t count = n;
        if (tilted) {
            // Clipping writes to scratch space and leaves the stored points alone. The run's
            // coordinates are projected ones, so the projected clip is used here and in the flat
            // case below.
            const std::uint32_t room = roomFor(space.clipped3, 2 * n);
            space.clipped3.resizeNoInit(room);
            count = clipProjected3ToDepth(points, n, space.clipped3.data(), room, false);
            points = space.clipped3.data();
        }
        return projectRunPoints(*this, run, rest, points, count, out, q16, pixelDedup);
    }
    const Point* points = FlatPointBuffer::data() + run.points2d;
    std::uint32_t count = n;
    if (tilted) {
        const std::uint32_t room = roomFor(space.clipped, 2 * n);
        space.clipped.resizeNoInit(room);
        count = clipProjectedToDepth(points, n, space.clipped.data(), room, false);
        points = space.clipped.data();
    }
    return projectRunPoints(*this, run, rest, points, count, out, q16, pixelDedup);
}

// --- Shapes on a segment ---------------------------------------------------------

namespace {

// value * d / m for the half length or half width v; values of 0x4000 and
// more work in 1/64 units.
std::int64_t alongSegment(std::int32_t value, std::int64_t d, std::int64_t m) {
    // For value 10 on a segment with d 30 and m 50 the result is 5 * 30 / 50 = 3. A value of
    // 0x4000 becomes 128 * 30 / 50 = 76, times 64, which is 4864; large values therefore come out
    // in multiples of 64.
    if (value >= 0x4000) return ((value / 64) / 2 * d / m) * 64;
    return value / 2 * d / m;
}

// The corners of a shape on p0 -> p1; false when the segment is too short.
struct SegmentFrame {
    // The middle of the shape, half its length along the segment, half its width across it, and
    // the length of the segment. Corners are sums and differences of these vectors.
    std::int64_t mx, my, lx, ly, wx, wy, m;
};

bool frameOf(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int32_t width,
             std::int32_t length, std::int32_t shift, SegmentFrame& f) {
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return false;
    f.m = lengthOf(dx, dy);
    const std::int64_t twoShift = 2 * static_cast<std::int64_t>(shift);
    // Both ends of the shape, shifted from the middle, must stay on the segment. With m 100 and
    // length 40 a shift of 30 just fits, as 40 + 60 = 100, while 31 is refused. The last test
    // keeps m usable as a divisor.
    if (f.m < std::llabs(length + twoShift) || f.m < std::llabs(twoShift - length) || f.m == 0) return false;
    f.mx = (x0 + x1) / 2;
    f.my = (y0 + y1) / 2;
    f.lx = alongSegment(length, dx, f.m);
    f.ly = alongSegment(length, dy, f.m);
    // (-dy, dx) is the direction turned by a quarter, so for a segment along +x the width vector
    // points along +y.
    f.wx = alongSegment(width, -dy, f.m);
    f.wy = alongSegment(width, dx, f.m);
    if (shift != 0) {
        // A positive shift moves the shape toward the second point of the segment, a negative one
        // toward the first.
        f.mx += static_cast<std::int64_t>(shift) * dx / f.m;
        f.my += static_cast<std::int64_t>(shift) * dy / f.m;
    }
    return true;
}

std::int32_t narrow(std::int64_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

// Two base corners, then the tip, which points toward seg[1]. On (0, 0) to (100, 0) with width 20,
// length 40 and no shift they are (30, 10), (30, -10) and (70, 0), and segLength is 100. When the
// segment is too short the answer is 0 and neither out nor segLength is written.
int MapViewport::arrowHead(const Point seg[2], std::int32_t width, std::int32_t length, Point out[3],
                           std::int32_t& segLength, std::int32_t shift) {
    SegmentFrame f;
    if (!frameOf(seg[0].x, seg[0].y, seg[1].x, seg[1].y, width, length, shift, f)) return 0;
    out[0] = Point{narrow(f.mx - f.lx + f.wx), narrow(f.my - f.ly + f.wy)};
    out[1] = Point{narrow(f.mx - f.lx - f.wx), narrow(f.my - f.ly - f.wy)};
    out[2] = Point{narrow(f.mx + f.lx), narrow(f.my + f.ly)};
    segLength = narrow(f.m);
    return 1;
}

// The same rules as for arrowHead, with four corners in order around the shape: (30, 10), (30,
// -10), (70, -10), (70, 10) for that segment. Swapping two of them would make the outline cross
// itself.
int MapViewport::arrowBody(const Point seg[2], std::int32_t width, std::int32_t length, Point out[4],
                           std::int32_t shift) {
    SegmentFrame f;
    if (!frameOf(seg[0].x, seg[0].y, seg[1].x, seg[1].y, width, length, shift, f)) return 0;
    out[0] = Point{narrow(f.mx - f.lx + f.wx), narrow(f.my - f.ly + f.wy)};
    out[1] = Point{narrow(f.mx - f.lx - f.wx), narrow(f.my - f.ly - f.wy)};
    out[2] = Point{narrow(f.mx + f.lx - f.wx), narrow(f.my + f.ly - f.wy)};
    out[3] = Point{narrow(f.mx + f.lx + f.wx), narrow(f.my + f.ly + f.wy)};
    return 1;
}

namespace {

// The middle height and the rise along half the length; a shift moves the
// middle along the slope too.
void heightsOf(const Point3 seg[2], std::int32_t length, std::int32_t shift, const SegmentFrame& f,
               std::int64_t& mz, std::int64_t& lz) {
    // The slope is the rise per ground length, as f.m leaves heights out. Rising from 0 to 50 over
    // a length of 100, a shape of length 40 has its middle at 25 and its ends at 15 and 35.
    const std::int64_t dz = static_cast<std::int64_t>(seg[1].z) - seg[0].z;
    mz = (static_cast<std::int64_t>(seg[0].z) + seg[1].z) / 2;
    lz = alongSegment(length, dz, f.m);
    if (shift != 0) mz += static_cast<std::int64_t>(shift) * dz / f.m;
}

}  // namespace

// Length, width and the fit test are measured on the ground, so steep segments are not refused for
// their rise. The tip gets the height of the front end.
int MapViewport::arrowHead3(const Point3 seg[2], std::int32_t width, std::int32_t length, Point3 out[3],
                            std::int32_t& segLength, std::int32_t shift) {
    SegmentFrame f;
    if (!frameOf(seg[0].x, seg[0].y, seg[1].x, seg[1].y, width, length, shift, f)) return 0;
    std::int64_t mz, lz;
    heightsOf(seg, length, shift, f, mz, lz);
    out[0] = Point3{narrow(f.mx - f.lx + f.wx), narrow(f.my - f.ly + f.wy), narrow(mz - lz)};
    out[1] = Point3{narrow(f.mx - f.lx - f.wx), narrow(f.my - f.ly - f.wy), narrow(mz - lz)};
    out[2] = Point3{narrow(f.mx + f.lx), narrow(f.my + f.ly), narrow(mz + lz)};
    segLength = narrow(f.m);
    return 1;
}

int MapViewport::arrowBody3(const Point3 seg[2], std::int32_t width, std::int32_t length, Point3 out[4],
                            std::int32_t shift) {
    SegmentFrame f;
    if (!frameOf(seg[0].x, seg[0].y, seg[1].x, seg[1].y, width, length, shift, f)) return 0;
    std::int64_t mz, lz;
    heightsOf(seg, length, shift, f, mz, lz);
    // The two corners at each end share one height, so the shape follows the slope lengthwise but
    // stays level across its width.
    out[0] = Point3{narrow(f.mx - f.lx + f.wx), narrow(f.my - f.ly + f.wy), narrow(mz - lz)};
    out[1] = Point3{narrow(f.mx - f.lx - f.wx), narrow(f.my - f.ly - f.wy), narrow(mz - lz)};
    out[2] = Point3{narrow(f.mx + f.lx - f.wx), narrow(f.my + f.ly - f.wy), narrow(mz + lz)};
    out[3] = Point3{narrow(f.mx + f.lx + f.wx), narrow(f.my + f.ly + f.wy), narrow(mz + lz)};
    return 1;
}

}  // namespace render
