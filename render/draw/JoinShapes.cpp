/*
 * Sorts corners by comparing squared lengths, which needs no square root, and finds arc points by
 * scaling direction vectors to the pen radius.
 */
#include "render/draw/JoinShapes.h"

#include "base/system/IntMath.h"

namespace render {

namespace {

// Halves toward zero, as the corner arithmetic always did.
os::Point midpoint(const os::Point& a, const os::Point& b) {
    return os::Point{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
}

// Both vectors scaled by len over the length of v.
void scaleBothToLength(os::Point& v, os::Point& w, std::int32_t len) {
    const std::int32_t length = static_cast<std::int32_t>(os::hypot(v.x, v.y));
    v = os::Point{os::mulDiv(v.x, len, length), os::mulDiv(v.y, len, length)};
    // Divides by the length of v, not of w, so w ends near len only when the two were about
    // equally long.
    w = os::Point{os::mulDiv(w.x, len, length), os::mulDiv(w.y, len, length)};
}

os::Point scaleToLength(const os::Point& v, std::int32_t len) {
    const std::int32_t length = static_cast<std::int32_t>(os::hypot(v.x, v.y));
    return os::Point{os::mulDiv(v.x, len, length), os::mulDiv(v.y, len, length)};
}

}  // namespace

std::int32_t joinKind(const os::Point& v, std::int32_t r) {
    const std::int64_t l = static_cast<std::int64_t>(v.x) * v.x + static_cast<std::int64_t>(v.y) * v.y;
    const std::int64_t r2 = static_cast<std::int64_t>(r) * r;
    // Each test relies on the earlier ones having failed: with r = 10, a squared length below 5
    // gives -1, below 50 gives 0, and 200 or more gives 3 except at exactly 400.
    if (r2 > 20 * l) return -1;
    if (r2 > 2 * l) return 0;
    if (l >= 2 * r2) return l == 4 * r2 ? 0 : 3;
    return 1;
}

void roundJoinPoint(os::Point& out, const os::Point& center, const os::Point& base, const os::Point& p,
                    const os::Point& q, std::int32_t r) {
    const os::Point m = midpoint(p, q);
    const os::Point d = scaleToLength(os::Point{m.x - center.x, m.y - center.y}, r);
    out = os::Point{base.x + d.x, base.y + d.y};
}

void roundJoinPoints(const os::Point& center, const os::Point& base, const os::Point& p, const os::Point& q,
                     os::Point out[3], std::int32_t r) {
    os::Point m;
    roundJoinPoint(m, center, base, p, q, r);
    out[1] = m;
    // Extends m by half its distance from q, then subtracts base to get a direction; t does the
    // same from p, which fans the two apart around m.
    os::Point s{m.x + (m.x - q.x) / 2 - base.x, m.y + (m.y - q.y) / 2 - base.y};
    os::Point t{m.x + (m.x - p.x) / 2 - base.x, m.y + (m.y - p.y) / 2 - base.y};
    scaleBothToLength(t, s, r);
    out[2] = os::Point{base.x + t.x, base.y + t.y};
    out[0] = os::Point{base.x + s.x, base.y + s.y};
}

}  // namespace render
