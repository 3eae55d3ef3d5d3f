/*
 * Measures, cuts and interpolates polylines in integers, for flat points and for points with a
 * height, which share one template for trimming. Path lengths all come from one x/y distance, so
 * pathLength adds up the same steps that trimPath walks. Trimming edits the vector in place: it
 * drops the skipped part first, then measures the kept part from the new start. The reading
 * direction and the glyph restart are worked out from screen points that stay unchanged.
 */
#include "render/labels/StreetPaths.h"

#include <cstdlib>

#include "base/system/IntMath.h"

namespace render {

namespace {

// Keeps the low 32 bits, so a value past the range wraps around; saturated() caps instead.
std::int32_t narrow(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The 16.16 fraction d / len of the way, 0 for a segment without length.
std::int64_t fraction(std::int32_t d, std::int32_t len) {
    if (len == 0) return 0;
    // Remainders are dropped here and again in along(): two thirds of the way from 0 to 9 gives 2
    // * 65536 / 3 = 43690, then 9 * 43690 / 65536 = 5, not 6.
    return std::int64_t{d} * 65536 / len;
}

std::int32_t along(std::int32_t a, std::int32_t b, std::int64_t f) {
    return narrow(a + (std::int64_t{b} - a) * f / 65536);
}

// A length never turns negative: the points of a far-off part of a tilted
// view lie near the ends of the 32-bit range, and their distances do not fit
// it.
std::int32_t saturated(std::uint32_t length) {
    return length > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(length);
}

std::int32_t distance(const os::Point& a, const os::Point& b) {
    return saturated(os::hypot(narrow(std::int64_t{b.x} - a.x), narrow(std::int64_t{b.y} - a.y)));
}

// Height takes no part: a trim is measured flat, and z is only interpolated at the cuts.
std::int32_t distance(const PathPoint& a, const PathPoint& b) {
    return saturated(os::hypot(narrow(std::int64_t{b.x} - a.x), narrow(std::int64_t{b.y} - a.y)));
}

template <typename P>
void trim(os::Vector<P>& points, std::int32_t skip, std::int32_t keep) {
    if (points.size() < 2) return;
    if (skip > 0) {
        std::int64_t walked = 0;
        bool cut = false;
        for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
            const std::int32_t d = distance(points[i], points[i + 1]);
            // Strictly greater, so a skip that ends on a corner goes on to the next segment and
            // cuts it at 0; the path then starts with that corner once, not twice.
            if (walked + d > skip) {
                points[i] = pointAlong(points[i], points[i + 1], static_cast<std::int32_t>(skip - walked), d);
                for (std::uint32_t j = 0; j < i; ++j) points.eraseAt(0);
                cut = true;
                break;
            }
            walked += d;
        }
        if (!cut) {
            // Copied before the resize, which drops the element it comes from.
            const P last = points.back();
            points.resize(1);
            points[0] = last;
            return;
        }
    }
    std::int64_t walked = 0;
    for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
        const std::int32_t d = distance(points[i], points[i + 1]);
        // Reaching keep exactly ends the path on this corner. A keep of 0 leaves two equal points,
        // not one.
        if (walked + d >= keep) {
            points[i + 1] = pointAlong(points[i], points[i + 1], static_cast<std::int32_t>(keep - walked), d);
            points.resize(i + 2);
            return;
        }
        walked += d;
    }
}

}  // namespace

std::int32_t streetTextRoom(std::int32_t width, std::int32_t cellWidth) {
    const std::int32_t tenth = width / 10;
    const std::int32_t cells = 2 * cellWidth;
    return width + (tenth > cells ? tenth : cells);
}

os::Point pointAlong(const os::Point& from, const os::Point& to, std::int32_t d, std::int32_t len) {
    const std::int64_t f = fraction(d, len);
    return {along(from.x, to.x, f), along(from.y, to.y, f)};
}

PathPoint pointAlong(const PathPoint& from, const PathPoint& to, std::int32_t d, std::int32_t len) {
    const std::int64_t f = fraction(d, len);
    return {along(from.x, to.x, f), along(from.y, to.y, f), along(from.z, to.z, f)};
}

void trimPath(os::Vector<os::Point>& points, std::int32_t skip, std::int32_t keep) {
    trim(points, skip, keep);
}

void trimPath(Path& points, std::int32_t skip, std::int32_t keep) { trim(points, skip, keep); }

std::int32_t pathLength(const Path& points) {
    std::int64_t total = 0;
    for (std::uint32_t i = 1; i < points.size(); ++i) total += distance(points[i - 1], points[i]);
    return total > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(total);
}

bool pathReadsForward(const os::Point* points, std::int32_t count) {
    std::int64_t forward = 0, backward = 0;
    bool anyForward = false, anyBackward = false;
    for (std::int32_t i = 1; i < count; ++i) {
        const std::int64_t dx = std::int64_t{points[i].x} - points[i - 1].x;
        const std::int64_t dy = std::int64_t{points[i].y} - points[i - 1].y;
        if (dx == 0 && dy == 0) continue;
        const bool steep = std::llabs(dy) > 16 * std::llabs(dx);
        const bool reads = steep ? dy > 0 : dx > 0;
        const std::int32_t len = distance(points[i - 1], points[i]);
        if (reads) {
            anyForward = true;
            forward += len;
        } else {
            anyBackward = true;
            backward += len;
        }
    }
    // Also the answer when no segment counted, where comparing 0 > 0 would say backward.
    if (!anyBackward) return true;
    if (!anyForward) return false;
    return forward > backward;
}

os::Point nextGlyphStart(const os::Point& start, const os::Point& end, const os::Point& next) {
    const std::int64_t ux = std::int64_t{end.x} - start.x, uy = std::int64_t{end.y} - start.y;
    const std::int64_t vx = std::int64_t{next.x} - end.x, vy = std::int64_t{next.y} - end.y;
    // A cross product of 16.16 vectors: square pixels times 2^32.  Negative
    // is a left turn with y growing downward.
    // Differences of 16.16 points span 33 bits, so the products take 128.
    const __int128 turn = static_cast<__int128>(ux) * vy - static_cast<__int128>(uy) * vx;
    // The added 65536 lets a turn of exactly 30 count: 10 pixels right, then 3 up, gives -30 *
    // 2^32, just below the limit.
    if (turn >= -30 * static_cast<__int128>(4294967296) + 65536) return end;
    const std::int32_t len = distance(end, next);
    if (len == 0) return end;
    return {narrow(end.x + vx * 131072 / len), narrow(end.y + vy * 131072 / len)};
}

}  // namespace render
