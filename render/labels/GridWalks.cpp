#include "render/labels/GridWalks.h"

#include <climits>
#include <cmath>

#include "base/system/IntMath.h"

namespace render {

namespace {

constexpr std::int64_t kMaxWalkDelta = 0x3FFFFFFF;

std::int32_t absCellCount(std::int32_t v) { return v < 0 ? -v : v; }

// The length of a cell vector as the band's perpendicular is scaled by:
// exact for short vectors, the integer square root beyond.
float bandLength(std::int64_t dx, std::int64_t dy) {
    const std::uint64_t squared = static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy);
    if (dx >= -50 && dx <= 50 && dy >= -50 && dy <= 50) {
        return std::sqrt(static_cast<float>(squared));
    }
    return static_cast<float>(os::isqrt64(squared));
}

// v rounded half away from zero; 0 becomes 1, and a band never grows wider
// than kMaxBandCells.
std::int32_t perpendicularCells(float v) {
    const float limit = static_cast<float>(ThickLineWalk::kMaxBandCells);
    if (!(v > -limit)) return -ThickLineWalk::kMaxBandCells;
    if (!(v < limit)) return ThickLineWalk::kMaxBandCells;
    const auto n = static_cast<std::int32_t>(std::lround(v));
    return n == 0 ? 1 : n;
}

// A half-open rectangle in 64 bits, so that a tile square at the end of the
// coordinate range can still be grown by one unit.
struct WideRect {
    std::int64_t x0, y0, x1, y1;

    bool holds(std::int64_t x, std::int64_t y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
};

int sideOfLine(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
               std::int64_t cy) {
    const __int128 cross =
        static_cast<__int128>(bx - ax) * (cy - ay) - static_cast<__int128>(by - ay) * (cx - ax);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

// The open segments ab and cd meet in one point that is an end of neither.
bool segmentsCrossProperly(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                           std::int64_t cx, std::int64_t cy, std::int64_t dx, std::int64_t dy) {
    return sideOfLine(ax, ay, bx, by, cx, cy) * sideOfLine(ax, ay, bx, by, dx, dy) < 0 &&
           sideOfLine(cx, cy, dx, dy, ax, ay) * sideOfLine(cx, cy, dx, dy, bx, by) < 0;
}

bool spanReaches(std::int64_t a, std::int64_t b, std::int64_t lo, std::int64_t hiExclusive) {
    const std::int64_t low = a < b ? a : b;
    const std::int64_t high = a < b ? b : a;
    return low < hiExclusive && high >= lo;
}

bool segmentMeets(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, const WideRect& r) {
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return false;
    const bool aInside = r.holds(ax, ay);
    const bool bInside = r.holds(bx, by);
    if (aInside != bInside) return true;
    if (aInside) return false;
    // Through the inside: every chord cuts one of the diagonals.
    if (segmentsCrossProperly(ax, ay, bx, by, r.x0, r.y0, r.x1, r.y1) ||
        segmentsCrossProperly(ax, ay, bx, by, r.x0, r.y1, r.x1, r.y0)) {
        return true;
    }
    // Otherwise only the boundary is met.  Of it the rectangle holds its low
    // edges, and a segment from outside to outside that meets them passes
    // through the corner they share: so a segment along a tile's boundary
    // line belongs to the tiles on its high side, and a walk along it
    // finds them.
    return sideOfLine(ax, ay, bx, by, r.x0, r.y0) == 0 && spanReaches(ax, bx, r.x0, r.x0 + 1) &&
           spanReaches(ay, by, r.y0, r.y0 + 1);
}

constexpr std::int32_t kTileStepX[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
constexpr std::int32_t kTileStepY[8] = {0, 0, -1, 1, -1, -1, 1, 1};

}  // namespace

bool ThickLineWalk::init(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                         std::int32_t thickness) {
    x = x0;
    y = y0;
    index = 0;
    onGapFill = false;
    brushCount = 0;
    gapFillCount = 0;
    // An empty band: its center walk has no step to take.
    centerWalk.init(0, 0, &x, &y);
    if (x0 == x1 && y0 == y1) return true;

    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    if (dx > kMaxWalkDelta || dx < -kMaxWalkDelta || dy > kMaxWalkDelta || dy < -kMaxWalkDelta) return false;

    // The perpendicular of the band's thickness, its halves rounded away
    // from zero; a zero component still spans one cell.
    const float length = bandLength(dx, dy);
    const std::int32_t nx =
        perpendicularCells(-(static_cast<float>(dy) * static_cast<float>(thickness) / length));
    const std::int32_t ny =
        perpendicularCells(static_cast<float>(dx) * static_cast<float>(thickness) / length);

    // The brush runs across |nx| columns and |ny| rows about the center.
    std::int32_t bx0 = -(nx / 2);
    std::int32_t by0 = -(ny / 2);
    const std::int32_t bx = nx > 0 ? nx - 1 : nx + 1;
    const std::int32_t by = ny > 0 ? ny - 1 : ny + 1;
    const std::int32_t count =
        (absCellCount(bx) > absCellCount(by) ? absCellCount(bx) : absCellCount(by)) + 1;
    const std::int32_t gaps = absCellCount(bx) < absCellCount(by) ? absCellCount(bx) : absCellCount(by);

    brush = inlineBrush_;
    gapFill = inlineGapFill_;
    if (count > kInlineOffsets) {
        if (!wideBrush_.resizeNoInit(static_cast<std::uint32_t>(count)) ||
            !wideGapFill_.resizeNoInit(static_cast<std::uint32_t>(gaps))) {
            return false;
        }
        brush = wideBrush_.data();
        gapFill = wideGapFill_.data();
    }

    std::int32_t px = bx0;
    std::int32_t py = by0;
    os::LineStepper across;
    across.init(bx, by, &px, &py);
    std::int32_t n = 0;
    std::int32_t g = 0;
    brush[n++] = CellOffset{px, py};
    for (;;) {
        const std::int32_t oldX = px;
        const std::int32_t oldY = py;
        if (!across.step()) break;
        brush[n++] = CellOffset{px, py};
        if (px != oldX && py != oldY) {
            // The corner that a diagonal step of the center would leave open.
            const bool sameWay = (px > oldX) == (py > oldY);
            gapFill[g++] = sameWay ? CellOffset{oldX, py} : CellOffset{px, oldY};
        }
    }
    brushCount = n;
    gapFillCount = g;

    centerWalk.init(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), &x, &y);
    return true;
}

bool ThickLineWalk::advanceCenter() {
    const std::int32_t oldX = x;
    const std::int32_t oldY = y;
    if (!centerWalk.step()) return false;
    index = 0;
    onGapFill = x != oldX && y != oldY && gapFillCount > 0;
    return true;
}

bool ThickLineWalk::next() {
    if (!onGapFill) {
        if (index >= brushCount - 1) return advanceCenter();
    } else if (index >= gapFillCount - 1) {
        onGapFill = false;
        index = 0;
        return true;
    }
    ++index;
    return true;
}

bool segmentCrossesRect(os::Point p0, os::Point p1, const os::Rect& rect) {
    return segmentMeets(p0.x, p0.y, p1.x, p1.y, WideRect{rect.x0, rect.y0, rect.x1, rect.y1});
}

void TileLineWalker::init(os::Point from, os::Point to, std::int32_t tileShift) {
    p0 = from;
    p1 = to;
    shift = tileShift < 0 ? 0 : (tileShift > 31 ? 31 : tileShift);
    side = std::int64_t{1} << shift;
    previous = os::Rect();
    done = false;
    const std::int64_t low = side - 1;
    current = os::Rect(static_cast<std::int32_t>(from.x & ~low), static_cast<std::int32_t>(from.y & ~low),
                       static_cast<std::int32_t>(from.x | low), static_cast<std::int32_t>(from.y | low));
    dx = std::int64_t{to.x} - from.x;
    dy = std::int64_t{to.y} - from.y;
    if (dx == 0) {
        directionCount = 1;
        directions[0] = dy > 0 ? 3 : 2;
    } else if (dy == 0) {
        directionCount = 1;
        directions[0] = dx > 0 ? 1 : 0;
    } else {
        directionCount = 3;
        directions[0] = dx > 0 ? 1 : 0;
        directions[1] = dy > 0 ? 3 : 2;
        directions[2] = dy > 0 ? (dx > 0 ? 7 : 6) : (dx > 0 ? 5 : 4);
    }
}

void TileLineWalker::next() {
    if (done) return;
    if (current.containsPoint(p1)) {
        done = true;
        return;
    }
    for (std::int32_t i = 0; i < directionCount; ++i) {
        const std::uint8_t d = directions[i];
        const std::int64_t x0 = current.x0 + kTileStepX[d] * side;
        const std::int64_t y0 = current.y0 + kTileStepY[d] * side;
        // No square beyond the ends of the coordinate range.
        if (x0 < INT32_MIN || x0 + side - 1 > INT32_MAX || y0 < INT32_MIN || y0 + side - 1 > INT32_MAX)
            continue;
        const os::Rect candidate(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                                 static_cast<std::int32_t>(x0 + side - 1),
                                 static_cast<std::int32_t>(y0 + side - 1));
        if (candidate == previous) continue;
        if (segmentMeets(p0.x, p0.y, p1.x, p1.y, WideRect{x0, y0, x0 + side, y0 + side})) {
            previous = current;
            current = candidate;
            return;
        }
    }
    // No square onwards: the segment cannot be followed further (it ran
    // off the coordinate range), so the walk ends rather than spin.
    done = true;
}

}  // namespace render
