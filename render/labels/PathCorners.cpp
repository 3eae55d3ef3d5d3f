/*
 * Replaces one corner of an integer path by points on a circle of fixed radius. roundPathCorner
 * first removes degenerate corners, then compares the legs with the tangent length to find the
 * circle's centre and the two ends of the arc, inserting those ends where they are not path points
 * already. appendArc then swaps the corner for points obtained by rotating the arc's end back
 * towards its start. The angle helpers work on rescaled copies of the arms, so the path itself
 * changes only through insertions and erasures. These shift indices, which is why the points
 * needed later are copied out first.
 */
#include "render/labels/PathCorners.h"

#include <cmath>
#include <cstdlib>

#include "base/system/IntMath.h"
#include "graphics/raster/lines/PolylineOffset.h"

namespace render {

// Must stay ahead of kArcCosTable, whose entries are computed from it: within one file,
// initialisation follows the order of definition.
const float kArcStep = static_cast<float>(std::acos(static_cast<double>(0.955f)));

namespace {

// The step angle is formed in single precision, its cosine in double.
std::int32_t arcCos(int k) {
    const float angle = static_cast<float>(k) * kArcStep;
    return static_cast<std::int32_t>(std::cos(static_cast<double>(angle)) * 1024.0);
}

constexpr float kRadius = kFilletRadius;
// The arc has at most ten points, and a fillet adds two tangent points.
constexpr std::uint32_t kMaxInserted = 12;

std::int32_t roundHalfUp(float v) { return os::floatToInt(v + 0.5f); }

// Keeps the low 32 bits, so a result out of range wraps instead of saturating.
std::int32_t narrow(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int64_t dist2(const PathPoint& p, const PathPoint& q) {
    const std::int64_t dx = std::int64_t{p.x} - q.x;
    const std::int64_t dy = std::int64_t{p.y} - q.y;
    const std::uint64_t sum = static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy);
    // Only the far corners of the 32-bit plane overflow; they count as far.
    return sum > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(sum);
}

// Positive when v points to the left of u in a y-up frame: (1, 0) and (0, 1) give 1.
std::int64_t cross(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy) {
    return ux * vy - uy * vx;
}

// Exact in single precision for short vectors (from the offsetting code's
// table), the integer square root otherwise.
float segmentLength(std::int64_t dx, std::int64_t dy) {
    const std::int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    if (ax <= 50 && ay <= 50)
        return graphics::shortVectorLength(static_cast<std::int32_t>(ax), static_cast<std::int32_t>(ay));
    const std::uint64_t squared = static_cast<std::uint64_t>(ax * ax) + static_cast<std::uint64_t>(ay * ay);
    if (squared <= UINT32_MAX) return static_cast<float>(os::isqrt(static_cast<std::uint32_t>(squared)));
    // Floored so that long vectors get whole lengths, as they do from the integer root.
    return static_cast<float>(std::floor(std::sqrt(static_cast<double>(squared))));
}

float segmentLength(const PathPoint& from, const PathPoint& to) {
    return segmentLength(std::int64_t{to.x} - from.x, std::int64_t{to.y} - from.y);
}

// From (qx, qy) sideways by k relative to the direction (dx, dy) of length
// len: positive k is to the right of the direction in a y-up frame.
PathPoint moveSideways(std::int32_t qx, std::int32_t qy, float dx, float dy, float len, float k) {
    // Divides by len, so both callers deal with a zero length first. Direction (10, 0) with k = 40
    // leaves x alone and lowers y by 40.
    return {roundHalfUp(static_cast<float>(qx) + dy * k / len),
            roundHalfUp(static_cast<float>(qy) - dx * k / len), 0};
}

// The point t along s -> e, moved sideways by k.
PathPoint offsetPoint(const PathPoint& s, const PathPoint& e, float t, float k) {
    const float len = segmentLength(s, e);
    // Coinciding ends give no direction to move in, so the start itself is returned.
    if (len == 0.0f) return {s.x, s.y, 0};
    const auto dx = static_cast<float>(std::int64_t{e.x} - s.x);
    const auto dy = static_cast<float>(std::int64_t{e.y} - s.y);
    const std::int32_t qx = narrow(std::int64_t{s.x} + roundHalfUp(dx * (t / len)));
    const std::int32_t qy = narrow(std::int64_t{s.y} + roundHalfUp(dy * (t / len)));
    return moveSideways(qx, qy, dx, dy, len, k);
}

// The point on the perpendicular bisector of s and e at signed distance k
// from their midpoint.
PathPoint bisectorPoint(const PathPoint& s, const PathPoint& e, float k) {
    const float len = segmentLength(s, e);
    // Summed in 64 bits because two large coordinates can exceed 32.
    const auto mx = static_cast<std::int32_t>((std::int64_t{s.x} + e.x) / 2);
    const auto my = static_cast<std::int32_t>((std::int64_t{s.y} + e.y) / 2);
    if (len == 0.0f) return {mx, my, 0};
    const auto dx = static_cast<float>(std::int64_t{e.x} - s.x);
    const auto dy = static_cast<float>(std::int64_t{e.y} - s.y);
    return moveSideways(mx, my, dx, dy, len, k);
}

// A positive theta turns clockwise in a y-up frame: a quarter turn takes (1, 0) to (0, -1).
PathPoint rotateAbout(const PathPoint& p, const PathPoint& o, float theta) {
    const auto dx = static_cast<float>(std::int64_t{p.x} - o.x);
    const auto dy = static_cast<float>(std::int64_t{p.y} - o.y);
    const float c = os::fastCos(theta), s = os::fastSin(theta);
    return {narrow(std::int64_t{o.x} + roundHalfUp(dx * c + dy * s)),
            narrow(std::int64_t{o.y} + roundHalfUp(dy * c - dx * s)), p.z};
}

// Grows the path by one, moves the tail up and stores p; index may equal the old size, which
// appends. p must not refer into the path, since the shift overwrites elements before the final
// store.
void insertAt(Path& path, std::uint32_t index, const PathPoint& p) {
    // The caller reserved room, so this cannot fail.
    path.pushBack(p);
    for (std::uint32_t j = path.size() - 1; j > index; --j) path[j] = path[j - 1];
    path[index] = p;
}

// The arms of a corner after rescaling, with their squared lengths.
struct Arms {
    std::int64_t ax, ay, cx, cy;
    // Here a and c are the squared arms and b is the squared distance between their outer ends,
    // the side opposite the corner.
    std::int64_t a, c, b;
    bool degenerate;
};

Arms scaledArms(const PathPoint& aIn, const PathPoint& b, const PathPoint& cIn) {
    PathPoint a = aIn, c = cIn;
    // Compared before rescaling, which can bring different points together: with b at 0, ends at x
    // = 10 and x = 20 both land on 80.
    const bool sameEnds = a.samePosition(c);
    rescaleArm(a, b);
    rescaleArm(c, b);
    Arms arms{};
    arms.ax = std::int64_t{a.x} - b.x;
    arms.ay = std::int64_t{a.y} - b.y;
    arms.cx = std::int64_t{c.x} - b.x;
    arms.cy = std::int64_t{c.y} - b.y;
    arms.a = dist2(a, b);
    arms.c = dist2(c, b);
    arms.b = dist2(a, c);
    arms.degenerate = sameEnds || arms.a == 0 || arms.c == 0;
    return arms;
}

// After rescaling both squared arms are at most 10000 (a few more from
// rounding), so their product fits 32 bits.
float rootOfProduct(const Arms& arms) {
    const std::uint64_t product = static_cast<std::uint64_t>(arms.a) * static_cast<std::uint64_t>(arms.c);
    if (product <= UINT32_MAX) return static_cast<float>(os::isqrt(static_cast<std::uint32_t>(product)));
    return static_cast<float>(std::floor(std::sqrt(static_cast<double>(product))));
}

}  // namespace

const std::int32_t kArcCosTable[10] = {arcCos(1), arcCos(2), arcCos(3), arcCos(4), arcCos(5),
                                       arcCos(6), arcCos(7), arcCos(8), arcCos(9), arcCos(10)};

PathPoint interpolatePoint(const PathPoint& from, const PathPoint& to, float f) {
    auto along = [f](std::int32_t a, std::int32_t b) {
        // Truncation applies to the sum, not to the step: from 10 to 0 with f = 0.25 gives 7.5,
        // hence 7.
        return static_cast<std::int32_t>(static_cast<float>(std::int64_t{b} - a) * f + static_cast<float>(a));
    };
    PathPoint p{along(from.x, to.x), along(from.y, to.y), from.z};
    // A shared z bypasses the float arithmetic, which cannot hold every integer above 2^24.
    if (from.z != to.z) p.z = along(from.z, to.z);
    return p;
}

void rescaleArm(PathPoint& p, const PathPoint& b) {
    std::int64_t d2 = dist2(p, b);
    if (d2 == 0) return;
    std::int64_t k = 1;
    if (d2 < 2500) {
        // Doubling the arm quadruples its square, and the range's bounds are also a factor of four
        // apart, so no step can jump over it. An arm of 10 goes 100, 400, 1600, 6400 with k = 8
        // and ends up 80 long.
        while (d2 < 2500) {
            k *= 2;
            d2 *= 4;
        }
        p.x = narrow(k * p.x - (k - 1) * b.x);
        p.y = narrow(k * p.y - (k - 1) * b.y);
    } else if (d2 > 10000) {
        while (d2 > 10000) {
            d2 /= 4;
            k *= 2;
        }
        // The point is b + (p - b) / k, rounded to the nearest unit: an arm of 300 goes 90000,
        // 22500, 5625 with k = 4 and becomes 75.
        const double inv = 1.0 / static_cast<double>(k);
        auto scaled = [&](std::int32_t pc, std::int32_t bc) {
            const double v = (static_cast<double>(k - 1) * bc + pc) * inv;
            return narrow(static_cast<std::int64_t>(std::floor(v + 0.5)));
        };
        p.x = scaled(p.x, b.x);
        p.y = scaled(p.y, b.y);
    }
}

// Law of cosines on the rescaled arms. A degenerate corner counts as angle 0, with cosine 1 and,
// in cornerSin, sine 0.
float cornerCos(const PathPoint& a, const PathPoint& b, const PathPoint& c) {
    const Arms arms = scaledArms(a, b, c);
    if (arms.degenerate) return 1.0f;
    const float root = rootOfProduct(arms);
    return (static_cast<float>(arms.c + arms.a) - static_cast<float>(arms.b)) / (2.0f * root);
}

// The cross product over the product of the arm lengths. Its absolute value is taken, so the
// result does not tell a left turn from a right one.
float cornerSin(const PathPoint& a, const PathPoint& b, const PathPoint& c) {
    const Arms arms = scaledArms(a, b, c);
    if (arms.degenerate) return 0.0f;
    const std::int64_t area = std::llabs(cross(arms.ax, arms.ay, arms.cx, arms.cy));
    return static_cast<float>(area) / rootOfProduct(arms);
}

float halfAngleCot2(const PathPoint& a, const PathPoint& b, const PathPoint& c) {
    const Arms arms = scaledArms(a, b, c);
    // d is the dot product and e the product of the lengths, so (d + e) / (e - d) equals (1 + cos)
    // / (1 - cos): 1 for a right angle, 0 for a straight path.
    const auto d = static_cast<float>(arms.cx * arms.ax + arms.cy * arms.ay);
    const float e = rootOfProduct(arms);
    // Arms pointing the same way: the half angle is 0 and its cotangent
    // unbounded.
    if (e - d <= 0.0f) return INFINITY;
    return (d + e) / (e - d);
}

float halfAngleCot(const PathPoint& a, const PathPoint& b, const PathPoint& c) {
    return static_cast<float>(std::sqrt(static_cast<double>(halfAngleCot2(a, b, c))));
}

std::int32_t cornerCosQ10(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
                          std::int32_t cy) {
    const PathPoint a{ax, ay, 0}, b{bx, by, 0}, c{cx, cy, 0};
    // The squared arms must fit 32 bits here, as nothing is rescaled.
    const auto g = static_cast<std::uint32_t>(dist2(a, b));
    const auto h = static_cast<std::uint32_t>(dist2(c, b));
    if (g == 0 || h == 0) return 1024;
    const std::int64_t chord = dist2(a, c);
    std::int64_t numerator = (std::int64_t{g} + h - chord) * 1024;
    std::int64_t root = 0;
    bool shift = false;
    const std::uint64_t product = std::uint64_t{g} * h;
    if (g < 65536 && h < 65536) {
        // Below 2^22 the product can take a factor of 1024 and still fit 32 bits. That keeps five
        // more bits of the root, which is then 32 times too large, as shift records.
        if (product < 4194304) {
            root = os::isqrt(static_cast<std::uint32_t>(product * 1024));
            shift = true;
        } else {
            root = os::isqrt(static_cast<std::uint32_t>(product));
        }
    } else if (g < 65536 || h < 65536) {
        const std::uint32_t larger = g > h ? g : h, smaller = g > h ? h : g;
        root = std::int64_t{os::isqrt(larger)} * os::isqrt(smaller * 1024);
        shift = true;
    } else {
        root = std::int64_t{os::isqrt(g)} * os::isqrt(h);
    }
    std::int64_t denominator = 2 * root;
    if (shift) {
        // Makes up for the factor 32 in root, on the numerator while that stays below 2^31, else
        // on the denominator. Arms (10, 0) and (8, 6) give numerator 163840 and root 3200, so
        // 5242880 / 6400 = 819, which is 0.8 in 1/1024 units.
        if (std::llabs(numerator) >= 67108864) {
            denominator = root >> 5;
            numerator /= 2;
        } else {
            numerator *= 32;
        }
    }
    if (denominator == 0) denominator = 1;
    return narrow(numerator / denominator);
}

void appendArc(Path& path, std::uint32_t s, std::uint32_t e, const PathPoint& center, std::uint32_t& next,
               bool turnsLeft) {
    const PathPoint start = path[s], end = path[e];
    next = s + 1;
    // Erases from the back so that the lower indices stay valid; s must be less than e.
    for (std::uint32_t j = e - 1; j > s; --j) path.eraseAt(j);
    const std::int32_t g = cornerCosQ10(start.x, start.y, center.x, center.y, end.x, end.y);
    // Counts the whole steps that fit into the arc's angle. A right angle has g = 0 and gets n =
    // 5, since five steps span about 86 degrees and six about 104.
    std::int32_t n = 0;
    while (n < 10 && kArcCosTable[n] >= g) ++n;
    // The z step for one rotation. With z falling from 100 to 0 over n = 5 it is 20, so the points
    // get 100, 80, 60, 40 and 20.
    const std::int32_t dz = n == 0 ? 0 : narrow((std::int64_t{start.z} - end.z) / n);
    PathPoint arc[10];
    std::uint32_t count = 0;
    // j = n is the rotation nearest the start, so the points come out in
    // path order.
    for (std::int32_t j = n; j >= 1; --j) {
        const float angle = static_cast<float>(j) * kArcStep;
        // Each point is rotated from the end itself, not from its neighbour, so rounding does not
        // build up. A left turn runs counterclockwise about its centre, so going back is
        // clockwise, the positive sense of rotateAbout.
        PathPoint p = rotateAbout(end, center, turnsLeft ? angle : -angle);
        p.z = narrow(std::int64_t{end.z} + std::int64_t{j} * dz);
        // When the angle is almost a whole number of steps, the first point falls on the start and
        // would only double it.
        if (std::llabs(std::int64_t{p.x} - start.x) < 2 && std::llabs(std::int64_t{p.y} - start.y) < 2)
            continue;
        arc[count++] = p;
    }
    for (std::uint32_t j = 0; j < count; ++j) insertAt(path, s + 1 + j, arc[j]);
    // Now the index of the arc's end point, which has moved up behind the inserted ones.
    next += count;
}

bool roundPathCorner(Path& path, std::uint32_t i, std::uint32_t& next) {
    const PathPoint a = path[i - 1], b = path[i], c = path[i + 1];
    // The path doubles back on itself: the corner and one of the two equal neighbours go, the
    // higher index first so that i - 1 stays valid. next keeps the caller's value.
    if (a.samePosition(c)) {
        path.eraseAt(i);
        path.eraseAt(i - 1);
        return true;
    }
    if (b.samePosition(c) || b.samePosition(a)) {
        path.eraseAt(i);
        return true;
    }
    const float lenAB = segmentLength(a, b);
    const float lenBC = segmentLength(b, c);
    const float cosB = cornerCos(a, b, c);
    const float sinB = cornerSin(a, b, c);
    const std::int64_t ab = dist2(a, b), bc = dist2(b, c), ac = dist2(a, c);
    const bool turnsLeft = cross(std::int64_t{b.x} - a.x, std::int64_t{b.y} - a.y, std::int64_t{c.x} - b.x,
                                 std::int64_t{c.y} - b.y) > 0;
    // Only a cosine of exactly 1 or -1 truncates to a magnitude of 1.
    if (std::fabs(static_cast<float>(static_cast<std::int32_t>(cosB))) > 0.955f) return false;
    // Neighbours 23 units apart (529) lose the corner, while 24 (576) go on to be rounded.
    if (ac <= kMinChordSquared) {
        next = i;
        path.eraseAt(i);
        while (i < path.size() && path[i] == path[i - 1]) path.eraseAt(i);
        return true;
    }
    // Room for every point the fillet may add, so that the inserts below
    // cannot fail halfway; without it the corner stays as it is.
    if (!path.reserve(path.size() + kMaxInserted)) return false;
    next = i + 1;
    // Puts the centre on the inner side of the bend: negative offsets lie to the left of the
    // direction of travel.
    const float side = turnsLeft ? -kRadius : kRadius;

    const float q = halfAngleCot2(a, b, c);
    // The tangent points lie 40 cot(half angle) from the corner, so both legs must be longer than
    // that; squares save the root. At a right angle q is 1 and each leg must exceed 40. An
    // infinite q fails the test.
    if (static_cast<float>(ab < bc ? ab : bc) > 1600.0f * q) {
        const float t = halfAngleCot(a, b, c) * kRadius;
        const PathPoint p1 = interpolatePoint(b, a, t / lenAB);
        const PathPoint p2 = interpolatePoint(b, c, t / lenBC);
        const PathPoint center = offsetPoint(b, c, t, side);
        // Truncation can put the tangent point on A, which then serves as the arc's start itself;
        // likewise C as its end.
        if (p1.samePosition(a)) {
            if (!p2.samePosition(c)) insertAt(path, i + 1, p2);
            appendArc(path, i - 1, i + 1, center, next, turnsLeft);
        } else {
            // After both inserts the order is A, p1, B, p2, C with p1 at i, so the arc from i to i
            // + 2 replaces just B.
            insertAt(path, i, p1);
            if (!p2.samePosition(c)) insertAt(path, i + 2, p2);
            appendArc(path, i, i + 2, center, next, turnsLeft);
        }
        return true;
    }

    // Legs shorter than the tangent length: the arc passes through A, C or
    // both.
    const float h = sinB * lenBC;
    if (h < 80.0f) {
        const float d = std::sqrt(80.0f * h - h * h);
        // The circle through C would touch AB at cosB * lenBC + d from the corner. Beyond A that
        // is no use, so the same is tried with the legs swapped; if both fail, the arc runs from A
        // to C.
        if (lenAB < cosB * lenBC + d) {
            const float h2 = sinB * lenAB;
            if (h2 < 80.0f) {
                const double d2 = std::sqrt(80.0 * static_cast<double>(h2) - static_cast<double>(h2) * h2);
                if (static_cast<double>(lenBC) < static_cast<double>(cosB) * lenAB + d2) {
                    // The chord AC is at most 2R here, up to rounding.
                    const std::int64_t rest = 1600 - ac / 4;
                    // Distance of the centre from the middle of AC, by Pythagoras: a chord of 48
                    // has ac = 2304, and 1600 - 576 = 1024 gives 32.
                    float s = std::sqrt(static_cast<float>(rest > 0 ? rest : 0));
                    if (turnsLeft) s = -s;
                    const PathPoint center = bisectorPoint(a, c, s);
                    appendArc(path, i - 1, i + 1, center, next, turnsLeft);
                    return true;
                }
            }
        }
    }
    // How far from the corner the circle touches one leg when it passes through the end of the
    // other. At a right angle with a leg of 20 this is sqrt(1600 - 400), about 34.6. The clamp
    // keeps rounding from producing the root of a negative number.
    auto reach = [cosB, sinB](float leg) {
        const float under = sinB * leg * 80.0f - (1.0f - cosB * cosB) * leg * leg;
        return cosB * leg + std::sqrt(under > 0.0f ? under : 0.0f);
    };
    if (lenAB <= lenBC) {
        // Touches BC and passes through A.
        const float t = reach(lenAB);
        const PathPoint p = interpolatePoint(b, c, t / lenBC);
        const PathPoint center = offsetPoint(b, c, t, side);
        if (!p.samePosition(c)) insertAt(path, i + 1, p);
        appendArc(path, i - 1, i + 1, center, next, turnsLeft);
        return true;
    }
    // Touches AB and passes through C.
    const float t = reach(lenBC);
    const PathPoint p = interpolatePoint(b, a, t / lenAB);
    // Measured from A so that the direction stays that of travel; going from B to A would flip the
    // meaning of side.
    const PathPoint center = offsetPoint(a, b, lenAB - t, side);
    if (p.samePosition(a)) {
        appendArc(path, i - 1, i + 1, center, next, turnsLeft);
    } else {
        insertAt(path, i, p);
        appendArc(path, i, i + 2, center, next, turnsLeft);
    }
    return true;
}

}  // namespace render
