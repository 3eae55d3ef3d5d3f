// Moving the view by a finger or a zoom factor, fitting points and
// rectangles into the free part of the screen, and the sizes that decide what
// is worth showing and how far around a tap to look.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "base/geometry/FixedTrig.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "base/text/Units.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

constexpr std::int32_t kHalfTurn = 0x40000000;
constexpr std::int32_t kTopDown = 90;
// 13.3 degrees in map units: the view ray of the highest row that fitting
// counts as ground.
constexpr std::int32_t kFitTopAngle = 79337591;

std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

// A coordinate moved by a full turn when it lies beyond +-180 degrees.
std::int32_t wrapHalfTurn(std::int64_t v) {
    if (v > kHalfTurn) v -= std::int64_t{1} << 31;
    if (v < -kHalfTurn) v += std::int64_t{1} << 31;
    return static_cast<std::int32_t>(v);
}

// a / b rounded toward zero; a zero divisor (an edge of the area exactly on
// the horizon) makes the ground beyond it unbounded.
std::int64_t divOrMax(std::int64_t a, std::int64_t b) {
    if (b == 0) return a == 0 ? 0 : INT32_MAX;
    return a / b;
}

}  // namespace

// --- Panning and zooming -----------------------------------------------------

void MapViewport::panByScreenDelta(MapViewportListener* listener, const Point& from, const Point& to) {
    if (isGlobe()) {
        const std::int64_t sx = static_cast<std::int64_t>(from.x) - to.x;
        const std::int64_t sy = static_cast<std::int64_t>(to.y) - from.y;
        // The drag turned into map directions, in pixels.
        const auto east = static_cast<std::int32_t>((rotationSin * sy + rotationCos * sx) >> 10);
        const auto north = static_cast<std::int32_t>((rotationCos * sy - rotationSin * sx) >> 10);
        const std::int32_t dx = os::mulDiv(east, lengthDen, ratioNum);
        const std::int32_t dy = os::mulDiv(north, lengthDen, ratioNum);
        static const std::int32_t kLatitudeLimit = os::geo::degreesToUnits(72.0);
        const std::int64_t y = std::clamp<std::int64_t>(static_cast<std::int64_t>(center.y) + dy,
                                                        -kLatitudeLimit, kLatitudeLimit);
        center.x = wrapHalfTurn(static_cast<std::int64_t>(center.x) + dx);
        center.y = wrapHalfTurn(y);
        os::fixedSinCos(-center.x, globeSin, globeCos);
        os::fixedSinCos(center.y, latSin, latCos);
    } else {
        Point a = from;
        Point b = to;
        if (tiltInUse != kTopDown) {
            a.y = std::max(a.y, skyRow);
            b.y = std::max(b.y, skyRow);
        }
        Point mapA;
        Point mapB;
        screenToMap(a.x, a.y, mapA);
        screenToMap(b.x, b.y, mapB);
        std::int64_t y = static_cast<std::int64_t>(center.y) + mapA.y - mapB.y;
        if (isFlatProjection()) y = std::clamp<std::int64_t>(y, -kFlatLatitudeLimit, kFlatLatitudeLimit);
        center.y = clampToInt32(y);
        const bool mercator = ProjectionMode::isMercator();
        if (mercator) {
            latSin = 0;
            latCos = 0x8000;
        } else {
            os::fixedSinCos(center.y, latSin, latCos);
        }
        screenToMap(b.x, b.y, mapB);
        std::int64_t x = static_cast<std::int64_t>(center.x) + mapA.x - mapB.x;
        if (mercator) x = std::clamp<std::int64_t>(x, -kHalfTurn, kHalfTurn);
        center.x = clampToInt32(x);
        projectedCenter =
            mercator ? Point{center.x, mercatorY(center.y)}
                     : Point{static_cast<std::int32_t>(static_cast<std::int64_t>(center.x) * latCos / 0x8000),
                             center.y};
    }
    if (listener) listener->centerChanged(center.x, center.y);
}

float MapViewport::scaleForZoomFactor(float factor, const os::UnitPreferences& units) const {
    if (factor == 1.0f) return scale;
    const float target = static_cast<float>(lengthDen) / static_cast<float>(ratioNum) / factor;
    const auto pixelSize = [&](std::uint32_t at) {
        std::int32_t num = 0;
        std::int32_t den = 0;
        levelRatio(at, num, den, units.distanceUnit, density);
        return static_cast<float>(den) / static_cast<float>(num);
    };
    const std::uint32_t last = maxScaleLevel();
    std::uint32_t at = last;
    float size = pixelSize(at);
    while (!(size < target)) {
        if (at == 0) return 0.0f;
        size = pixelSize(--at);
    }
    if (at == last) return static_cast<float>(last);
    const float coarser = pixelSize(at + 1);
    return static_cast<float>(at) + (target - size) / (coarser - size);
}

// --- Fitting -------------------------------------------------------------------

void MapViewport::groundExtents(const Point& size, const Rect& area, std::int32_t tilt, std::uint32_t level,
                                const os::UnitPreferences& units, std::int32_t& left, std::int32_t& right,
                                std::int32_t& top, std::int32_t& bottom) const {
    std::int32_t num = 0;
    std::int32_t den = 0;
    std::uint32_t row = level;
    levelRatio(row, num, den, units.distanceUnit, density);
    // A density of 0 has no pixels: no ground reaches any edge.
    if (num == 0) {
        left = right = top = bottom = 0;
        return;
    }
    const std::int64_t ax = anchor.x;
    const std::int64_t ay = anchor.y;
    if (tilt == kTopDown) {
        left = clampToInt32((ax - area.x0) * den / num);
        right = clampToInt32((area.x1 - ax) * den / num);
        top = clampToInt32((ay - area.y0) * den / num);
        bottom = clampToInt32((area.y1 - ay) * den / num);
        return;
    }
    std::int64_t f;
    std::int64_t d;
    std::int64_t t;
    if (tilt == tiltInUse && std::fabs(scale - static_cast<float>(level)) <= 0.5f) {
        f = horizonPx;
        d = cameraDistPx;
        t = fitTopRow;
    } else {
        const std::int64_t e = static_cast<std::int64_t>(size.y) * 11 / 10;
        const std::int32_t tu = os::floatToInt(static_cast<float>(tilt) * 5965232.5f);
        std::int32_t s = 0;
        std::int32_t c = 0;
        os::fixedSinCos(tu, s, c);
        f = divOrMax(s * e, c);
        d = divOrMax(e << 15, c);
        t = ay - lengthTimesTan(static_cast<std::int32_t>(e), tu - kFitTopAngle);
    }
    const std::int64_t g = f + area.y1 - ay;
    left = clampToInt32(abs64(divOrMax((ax - area.x0) * f * den / num, g)));
    right = clampToInt32(abs64(divOrMax((ax - area.x1) * f * den / num, g)));
    bottom = clampToInt32(abs64(divOrMax((area.y1 - ay) * d * den / num, g)));
    const std::int64_t h = std::max<std::int64_t>(t, area.y0);
    top = clampToInt32(abs64(divOrMax((ay - h) * d * den / num, h + f - ay)));
}

std::uint32_t MapViewport::fitLevel(const Point& size, const os::UnitPreferences& units, const Point* points,
                                    std::uint32_t count, const Rect* area, const Point* reference,
                                    std::span<const std::int32_t> margins) const {
    if (points == nullptr || count < 2) return level;

    // The box of the points as the rotated view sees them, x in ground units.
    const std::int64_t c = os::fixedCos(points[0].y);
    const Point pivot = reference ? *reference : points[0];
    std::int64_t bx0 = INT64_MAX, by0 = INT64_MAX, bx1 = INT64_MIN, by1 = INT64_MIN;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int64_t x = points[i].x;
        std::int64_t y = points[i].y;
        if (rotation != 0) {
            const std::int64_t dx = (x - pivot.x) * c / 0x8000;
            const std::int64_t dy = y - pivot.y;
            x = pivot.x + ((dx * rotationCos - dy * rotationSin) >> 10);
            y = pivot.y + ((rotationCos * dy + dx * rotationSin) >> 10);
        }
        bx0 = std::min(bx0, x);
        by0 = std::min(by0, y);
        bx1 = std::max(bx1, x);
        by1 = std::max(by1, y);
    }
    std::int64_t west = reference ? abs64(reference->x - bx0) : bx1 - bx0;
    std::int64_t east = reference ? abs64(bx1 - reference->x) : bx1 - bx0;
    if (rotation == 0) {
        west = west * c / 0x8000;
        east = east * c / 0x8000;
    }
    // Without a reference both sides are the whole (ground) width.
    const std::int64_t width = west;
    const std::int64_t height = by1 - by0;
    const Rect baseArea = area ? *area : Rect(0, 0, size.x, size.y);

    const auto fits = [&](std::uint32_t at) {
        Rect levelArea = baseArea;
        if (at < margins.size()) {
            const std::int32_t m = margins[at];
            levelArea = Rect(clampToInt32(std::int64_t{levelArea.x0} + m),
                             clampToInt32(std::int64_t{levelArea.y0} + m),
                             clampToInt32(std::int64_t{levelArea.x1} - m),
                             clampToInt32(std::int64_t{levelArea.y1} - m));
        }
        const std::int32_t tilt =
            at == level ? tiltInUse : std::max(tiltAsked, tiltTable()[tiltRowFor(tiltAsked, at)].tilt);
        std::int32_t left, right, top, bottom;
        groundExtents(size, levelArea, tilt, at, units, left, right, top, bottom);
        std::int64_t slack;
        if (reference) {
            const auto atLeast0 = [](std::int64_t v) { return v < 1 ? 0 : v; };
            slack = std::min({top - atLeast0(by1 - reference->y), bottom - atLeast0(reference->y - by0),
                              left - west, right - east});
        } else {
            slack = std::min(std::int64_t{left} + right - width, std::int64_t{top} + bottom - height);
        }
        return slack >= 0;
    };

    const bool fitsNow = fits(level);
    if (fitsNow && level == 0) return 0;
    const std::int64_t direction = fitsNow ? -1 : 1;
    const std::uint32_t maxLevel = maxScaleLevel();
    std::int64_t at = static_cast<std::int64_t>(level) + direction;
    // Stepping below 0 wraps to a huge unsigned level and ends the search.
    while (static_cast<std::uint32_t>(at) < maxLevel) {
        if (fits(static_cast<std::uint32_t>(at)) != fitsNow) {
            if (fitsNow) ++at;
            break;
        }
        at += direction;
    }
    if (at < 0) at = 0;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(at, maxLevel));
}

std::uint32_t MapViewport::levelToFitRect(const Point& size, const os::UnitPreferences& units,
                                          const Rect& rect, const Rect* area) const {
    if (rect.isEmpty()) return level;
    const Point corners[4] = {{rect.x0, rect.y0}, {rect.x1, rect.y0}, {rect.x1, rect.y1}, {rect.x0, rect.y1}};
    return fitLevel(size, units, corners, 4, area, nullptr, {});
}

std::uint32_t MapViewport::levelToFitRectAt(const Point& size, const os::UnitPreferences& units,
                                            const Point& newCenter, const Rect& rect) {
    const Point saved = center;
    setCenter(nullptr, newCenter);
    const std::uint32_t result = levelToFitRect(size, units, rect, nullptr);
    setCenter(nullptr, saved);
    return result;
}

void MapViewport::showRect(const Point& size, const os::UnitPreferences& units, MapViewportListener* listener,
                           const Rect& rect, const Rect* area) {
    if (rect.isEmpty()) return;
    const std::uint32_t fit = std::max<std::uint32_t>(levelToFitRect(size, units, rect, area), 2);
    setScale(size, units, listener, static_cast<float>(fit));
    const Rect screen = area ? *area : Rect(0, 0, size.x, size.y);
    std::int32_t left, right, top, bottom;
    groundExtents(size, screen, tiltInUse, fit, units, left, right, top, bottom);

    const std::int64_t midX = (std::int64_t{rect.x0} + rect.x1) / 2;
    const std::int64_t midY = (std::int64_t{rect.y0} + rect.y1) / 2;
    // The extents are ground lengths: east of the rectangle's middle the
    // centre goes by this much ground, which is more map x away from the
    // equator (an area off the anchor's middle, beside a column of
    // controls, would else get the rectangle off its own middle).
    const std::int64_t groundDx = left - (std::int64_t{left} + right) / 2;
    const std::int64_t cosine = std::max(os::fixedCos(static_cast<std::int32_t>(midY)), 1);
    std::int64_t x = midX + groundDx * 0x8000 / cosine;
    std::int64_t y;
    if (tiltInUse == kTopDown) {
        y = midY + (std::int64_t{top} + bottom) / 2 - top;
    } else {
        // The southern edge goes on the row that leaves the rectangle its
        // share of the ground between the anchor and the top.
        const std::int64_t v = std::max<std::int64_t>(std::int64_t{top} + bottom, 1);
        const std::int64_t u = std::int64_t{rect.y1} - rect.y0;
        const std::int64_t areaHeight = screen.y1 >= screen.y0 ? std::int64_t{screen.y1} - screen.y0 : 0;
        const std::int64_t row = areaHeight * (5 * v + u) / (6 * v);
        const std::int64_t below = row - anchor.y;
        const std::int64_t denominator = horizonPx + below;
        y = denominator == 0
                ? midY
                : ((rect.y0 + std::int64_t{cameraDist}) * below + std::int64_t{rect.y0} * horizonPx) /
                      denominator;
    }
    if (rotation != 0) {
        // The offset is turned on the ground and its east-west part goes
        // back to map x (else a turned view far north or south ends
        // off-centre).
        const std::int64_t dx = groundDx;
        const std::int64_t dy = y - midY;
        x = midX + (((rotationSin * dy + dx * rotationCos) >> 10) * 0x8000 / cosine);
        y = midY + ((rotationCos * dy - dx * rotationSin) >> 10);
    }
    setCenter(listener, Point{clampToInt32(x), clampToInt32(y)});
}

bool MapViewport::isRectBlocked(const Rect& area, const Rect* obstacles, std::uint32_t count,
                                const Rect& bounds, std::int32_t margin) {
    const Rect grown(clampToInt32(std::int64_t{bounds.x0} - margin),
                     clampToInt32(std::int64_t{bounds.y0} - margin),
                     clampToInt32(std::int64_t{bounds.x1} + margin),
                     clampToInt32(std::int64_t{bounds.y1} + margin));
    if (!area.containsRect(grown)) return true;
    for (std::uint32_t i = 0; obstacles && i < count; ++i) {
        const Rect& o = obstacles[i];
        if (o.x1 >= o.x0 && o.y1 >= o.y0 && grown.overlapsPixels(o)) return true;
    }
    return false;
}

std::uint32_t MapViewport::levelToFitPoints(const Point& size, const os::UnitPreferences& units,
                                            const Point* points, std::uint32_t count, const Rect* obstacles,
                                            std::uint32_t obstacleCount, const Point* fitCenter,
                                            std::span<const std::int32_t> margins) const {
    if (points == nullptr || count < 2) return level;
    const Rect area(0, 0, size.x, size.y);
    // Every level, the current one too, is measured on a copy centered where
    // the caller asked; without an obstacle list nothing stands in the way.
    const auto isFree = [&](std::uint32_t at) {
        MapViewport copy = *this;
        copy.setCenter(nullptr, fitCenter ? *fitCenter : center);
        copy.setScale(size, units, nullptr, static_cast<float>(at));
        Rect bounds;
        copy.screenBoundsOfPoints(points, count, bounds);
        const std::int32_t margin = at < margins.size() ? margins[at] : 0;
        return !isRectBlocked(area, obstacles, obstacles ? obstacleCount : 0, bounds, margin);
    };
    const std::uint32_t current = level;
    if (isFree(current)) {
        if (current == 0) return 0;
        for (std::uint32_t at = current - 1; at >= 1; --at)
            if (!isFree(at)) return at + 1;
        return 0;
    }
    for (std::uint32_t at = current + 1; at < maxScaleLevel(); ++at)
        if (isFree(at)) return at;
    return current;
}

// --- Sizes on screen -----------------------------------------------------------

bool MapViewport::isRectLargeOnScreen(const Rect& rect, std::int32_t minPixels) const {
    const std::int32_t width = rect.width();
    const std::int32_t height = rect.height();
    if (width > 0x7FFFFF || height > 0x7FFFFF) return true;
    // 128 bits: a large minimum times the square of a long horizon leaves
    // 64 bits behind.
    __int128 m = static_cast<__int128>(minPixels) * 256;
    if (tiltInUse != kTopDown) {
        Point screen;
        mapToScreenQ8(static_cast<std::int32_t>((std::int64_t{rect.x0} + rect.x1) / 2),
                      static_cast<std::int32_t>((std::int64_t{rect.y0} + rect.y1) / 2), screen);
        const std::int64_t d = std::int64_t{horizonPx} * 256;
        const std::int64_t e = d + screen.y - std::int64_t{anchor.y} * 256;
        // Far from the anchor the ground shrinks: ask for more of it.
        if (0 < e && e < d) m = m * d * d / (static_cast<__int128>(e) * e);
    }
    const std::int64_t w = os::mulDiv(os::mulDiv(width * 256, latCos, 0x8000), ratioNum, lengthDen);
    const std::int64_t h = os::mulDiv(height * 256, ratioNum, lengthDen);
    if (w > 0x7FFF || h > 0x7FFF) return true;
    // Here w * h stays below 2^30: a minimum beyond 2^20 is out of reach
    // whatever its exact square.
    const auto limited = static_cast<std::int64_t>(std::clamp<__int128>(m, -(1 << 20), 1 << 20));
    return ((w * h) >> 8) >= ((limited * limited) >> 8);
}

float MapViewport::tapRadiusAt(std::int32_t sx, std::int32_t sy) const {
    Point p0;
    Point p1;
    Point p2;
    screenToMap(sx, sy, p0);
    screenToMap(sx + 1, sy, p1);
    screenToMap(sx, sy + 1, p2);
    const std::int32_t c = os::fixedCos(p0.y);
    const float pixel = std::max(os::geo::distanceWithCos(p0, p1, c), os::geo::distanceWithCos(p0, p2, c));
    return std::min(pixel * static_cast<float>(density) * 11.0f, 500.0f);
}

float MapViewport::tapRadiusAtMapPoint(const Point& p) const {
    Point screen;
    mapToScreen(p.x, p.y, false, screen);
    return tapRadiusAt(screen.x, screen.y);
}

}  // namespace render
