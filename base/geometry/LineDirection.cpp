#include "base/geometry/LineDirection.h"

#include <climits>

#include "base/system/IntMath.h"

namespace os::geom {

namespace {

// Coordinate differences wrap as 32-bit differences do, without the
// overflow being undefined.
std::int32_t wrappedDifference(std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

std::int64_t magnitude64(std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

}  // namespace

std::int32_t uprightAngleDegrees(std::int32_t a, std::int32_t b) {
    // Rounded down after adding a half: a segment running straight down
    // gets -90, so its label reads down along it, where truncating toward
    // zero would give 91 and turn the glyphs against their own march.
    const std::int32_t up = a == INT_MIN ? INT_MAX : -a;
    float theta = os::fastAtan2(up, b);
    constexpr float kPi = 3.14159265358979f;
    if (theta >= kPi) theta -= kPi;
    if (theta < -kPi) theta += kPi;
    std::int32_t d = os::floatToInt(theta * 57.29578f + 0.5f);
    if (a <= 0 && d < 0) d += 180;
    if (b > 0) return d;
    if (d >= 1 && d <= 89) d -= 180;
    if (d >= -89 && d <= 0) d += 180;
    return d;
}

bool segmentRunsForward(const Point& a, const Point& b) {
    const std::int32_t dx = wrappedDifference(a.x, b.x);
    const std::int32_t dy = wrappedDifference(a.y, b.y);
    if (magnitude64(dx) * 16 < magnitude64(dy)) return dy > 0;
    return dx > 0;
}

bool polylineRunsForward(const Point* points, std::uint32_t count) {
    if (points == nullptr || count < 2) return true;
    const bool first = segmentRunsForward(points[0], points[1]);
    bool mixed = false;
    for (std::uint32_t i = 2; i < count && !mixed; ++i)
        mixed = segmentRunsForward(points[i - 1], points[i]) != first;
    if (!mixed) return first;

    std::uint64_t forward = 0;
    std::uint64_t backward = 0;
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint32_t length = os::hypot(wrappedDifference(points[i - 1].x, points[i].x),
                                               wrappedDifference(points[i - 1].y, points[i].y));
        (segmentRunsForward(points[i - 1], points[i]) ? forward : backward) += length;
    }
    return forward > backward;
}

}  // namespace os::geom
