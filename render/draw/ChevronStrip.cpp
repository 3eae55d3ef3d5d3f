#include "render/draw/ChevronStrip.h"

#include <algorithm>
#include <cmath>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "render/view/MapViewport.h"

namespace render {

ChevronParams roadTypeScales(std::uint32_t type) {
    const std::uint32_t t = type & 0xFFF;
    if (t == 256) return ChevronParams{8000, 205, 307, 256};
    if (t == 257) return ChevronParams{4000, 205, 307, 333};
    if (t == 258) return ChevronParams{3000, 205, 307, 333};
    if (t >= 259 && t <= 271) return ChevronParams{0, 256, 384, 256};
    return ChevronParams{};
}

namespace {

constexpr std::uint32_t kChevronMaxHalfWidth = 0xFFFF;

std::int32_t chevronNarrow(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// a b / c through a 128-bit product, truncated toward zero and held to
// 64 bits; c is never 0 here.
std::int64_t chevronScaled(std::int64_t a, std::int64_t b, std::int64_t c) {
    const __int128 q = static_cast<__int128>(a) * b / c;
    return static_cast<std::int64_t>(std::clamp<__int128>(q, INT64_MIN, INT64_MAX));
}

struct ChevronFlat {
    using P = os::Point;
    static os::Vector<P>& points(ChevronScratch& s) { return s.points; }
    static os::Vector<ChevronSegment>& segments(ChevronScratch& s) { return s.segments; }
    static P at(std::int64_t x, std::int64_t y, std::int64_t) {
        return P{chevronNarrow(x), chevronNarrow(y)};
    }
    static std::int64_t z(const P&) { return 0; }
    static std::uint32_t piece(const MapViewport& view, const P* in, std::uint32_t n, os::Point* out,
                               std::uint32_t capacity) {
        return view.projPointsToQ8ClippedPublic(in, n, out, capacity, false);
    }
    static void toScreen(const MapViewport& view, const P& p, os::Point& out) {
        view.projectedPointToScreenQ8(p, out);
    }
};

struct ChevronWithHeight {
    using P = os::Point3;
    static os::Vector<P>& points(ChevronScratch& s) { return s.points3; }
    static os::Vector<ChevronSegment>& segments(ChevronScratch& s) { return s.segments3; }
    static P at(std::int64_t x, std::int64_t y, std::int64_t z) {
        return P{chevronNarrow(x), chevronNarrow(y), chevronNarrow(z)};
    }
    static std::int64_t z(const P& p) { return p.z; }
    static std::uint32_t piece(const MapViewport& view, const P* in, std::uint32_t n, os::Point* out,
                               std::uint32_t capacity) {
        return view.projPoints3ToQ8ClippedPublic(in, n, out, capacity, false);
    }
    static void toScreen(const MapViewport& view, const P& p, os::Point& out) {
        view.projectedPoint3ToScreenQ8(p, out);
    }
};

// The stretch [first, last] of a segment's length, in map units along it,
// that comes within margin of the rectangle; false when none does.  Only
// used to pass over chevrons that cannot show, so a little slack is fine.
bool chevronVisibleStretch(const os::Point& p, std::int32_t dx, std::int32_t dy, std::int64_t len,
                           const os::Rect& r, std::int64_t margin, std::int64_t& first, std::int64_t& last) {
    double t0 = 0, t1 = 1;
    const double m = static_cast<double>(margin);
    const auto clip = [&](double start, double delta, double lo, double hi) {
        if (delta == 0) return start >= lo && start <= hi;
        double a = (lo - start) / delta, b = (hi - start) / delta;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    if (!clip(p.x, dx, r.x0 - m, r.x1 + m) || !clip(p.y, dy, r.y0 - m, r.y1 + m)) return false;
    first = static_cast<std::int64_t>(std::floor(t0 * static_cast<double>(len))) - 1;
    last = static_cast<std::int64_t>(std::ceil(t1 * static_cast<double>(len))) + 1;
    return true;
}

// The chevron walk of one strip: the derived sizes and what draws a piece.
template <class Kind>
class ChevronWalk {
public:
    using P = typename Kind::P;

    ChevronWalk(const MapViewport& view, graphics::Painter& painter, graphics::Color fill,
                graphics::Color outline, std::int64_t unit, std::int64_t width)
        : view_(view), painter_(painter), fill_(fill), outline_(outline), unit_(unit), width_(width) {}

    // Draws the chevrons of the segment p -> q from w on; returns w for the
    // next segment.
    std::int64_t segment(const P& p, const P& q, const ChevronSegment& s, std::int64_t w,
                         std::int64_t spacing, const os::Rect& visible) {
        p_ = p;
        q_ = q;
        dx_ = s.dx;
        dy_ = s.dy;
        dz_ = Kind::z(q) - Kind::z(p);
        len_ = s.length;
        const std::int64_t L = unit_;
        // The half width of the head's base and of the shaft.
        const std::int64_t hwx = chevronScaled(-dy_, width_, len_) / 2,
                           hwy = chevronScaled(dx_, width_, len_) / 2;
        const std::int64_t tx = hwx / 5, ty = hwy / 5;
        const std::int64_t ax = chevronScaled(2 * L, dx_, len_), ay = chevronScaled(2 * L, dy_, len_);

        std::int64_t first = 0, last = 0;
        const bool shows = chevronVisibleStretch(os::Point{p.x, p.y}, s.dx, s.dy, len_, visible,
                                                 3 * L + width_, first, last);
        if (shows && w + 3 * L < first) w += (first - 3 * L - w) / spacing * spacing;
        const std::int64_t stop = shows ? std::min(len_, last + 1) : w;

        for (; w < stop; w += spacing) {
            // Drawn whole in the segment before.
            if (w <= -3 * L) continue;
            const std::int64_t qx = p.x + chevronScaled(w, dx_, len_), qy = p.y + chevronScaled(w, dy_, len_);
            const std::int64_t q2x = qx + ax, q2y = qy + ay;
            const std::int64_t qz = along(w), q2z = along(w + 2 * L);

            // The shaft, unless it lies wholly behind p.  A shaft that would
            // end exactly at p or a head that would start exactly at q has
            // nothing to draw there: it is drawn whole in the other segment.
            const bool headOverStart = w < 0 && -w >= 2 * L;
            const bool shaftOverEnd = w >= len_ - 2 * L;
            if (!headOverStart) {
                P shaft[4];
                const bool cutAtStart = w < 0;
                const std::int64_t sx = cutAtStart ? p.x : qx, sy = cutAtStart ? p.y : qy;
                const std::int64_t sz = cutAtStart ? Kind::z(p) : qz;
                const std::int64_t ex = shaftOverEnd ? q.x : q2x, ey = shaftOverEnd ? q.y : q2y;
                const std::int64_t ez = shaftOverEnd ? Kind::z(q) : q2z;
                shaft[0] = Kind::at(sx + tx, sy + ty, sz);
                shaft[1] = Kind::at(sx - tx, sy - ty, sz);
                shaft[2] = Kind::at(ex - tx, ey - ty, ez);
                shaft[3] = Kind::at(ex + tx, ey + ty, ez);
                drawShaft(shaft);
            }
            if (shaftOverEnd) continue;

            // The head: its base at q2, or its width at p when it crosses p;
            // its tip, or its width at q when it crosses q.
            P head[4];
            std::uint32_t n = 0;
            if (headOverStart) {
                const std::int64_t wide = chevronScaled(width_, w + 3 * L, L);
                const std::int64_t hx = chevronScaled(-dy_, wide, len_) / 2,
                                   hy = chevronScaled(dx_, wide, len_) / 2;
                head[n++] = Kind::at(p.x + hx, p.y + hy, Kind::z(p));
                head[n++] = Kind::at(p.x - hx, p.y - hy, Kind::z(p));
            } else {
                head[n++] = Kind::at(q2x + hwx, q2y + hwy, q2z);
                head[n++] = Kind::at(q2x - hwx, q2y - hwy, q2z);
            }
            if (w > len_ - 3 * L) {
                const std::int64_t wide = chevronScaled(width_, w + 3 * L - len_, L);
                const std::int64_t hx = chevronScaled(-dy_, wide, len_) / 2,
                                   hy = chevronScaled(dx_, wide, len_) / 2;
                head[n++] = Kind::at(q.x - hx, q.y - hy, Kind::z(q));
                head[n++] = Kind::at(q.x + hx, q.y + hy, Kind::z(q));
            } else if (headOverStart) {
                head[n++] = Kind::at(p.x + chevronScaled(w + 3 * L, dx_, len_),
                                     p.y + chevronScaled(w + 3 * L, dy_, len_), along(w + 3 * L));
            } else {
                head[n++] = Kind::at(q2x + ax / 2, q2y + ay / 2, along(w + 3 * L));
            }
            os::Point screen[4];
            for (std::uint32_t i = 0; i < n; ++i) Kind::toScreen(view_, head[i], screen[i]);
            painter_.fillPolygonOutlined(screen, n, fill_, outline_);
        }
        // Past the chevrons that cannot show: w continues the spacing.
        if (w < len_) w += (len_ - w + spacing - 1) / spacing * spacing;
        // The last chevron comes again in the next segment, starting behind
        // its first point, to draw what is left of it.
        return w - len_ - spacing;
    }

private:
    // The height at a distance along the segment.
    std::int64_t along(std::int64_t u) const { return Kind::z(p_) + chevronScaled(u, dz_, len_); }

    void drawShaft(const P shaft[4]) {
        os::Point screen[8];
        const std::uint32_t n = Kind::piece(view_, shaft, 4, screen, 8);
        if (n > 2) {
            painter_.fillPolygonOutlined(screen, n, fill_, outline_);
        } else if (n == 2) {
            // The painter's line takes whole pixels.
            const os::Point a = geo::q8Round(screen[0]), b = geo::q8Round(screen[1]);
            painter_.drawLineWidth(a.x, a.y, b.x, b.y, outline_, 1);
        }
    }

    const MapViewport& view_;
    graphics::Painter& painter_;
    graphics::Color fill_, outline_;
    std::int64_t unit_, width_;
    P p_{}, q_{};
    std::int64_t dx_ = 0, dy_ = 0, dz_ = 0, len_ = 1;
};

template <class Kind>
void drawChevronsAlong(const MapViewport& view, graphics::Painter& painter, const typename Kind::P* points,
                       std::uint32_t count, graphics::Color fill, graphics::Color outline,
                       std::uint32_t halfWidth, const ChevronParams& params, std::uint32_t phase,
                       ChevronScratch& scratch) {
    using P = typename Kind::P;
    if ((fill >> 24) == 0 || view.isBetweenLevels()) return;
    if (view.tilt() == view.topDownTilt() && !view.isPlainTopDown()) return;
    if (points == nullptr || count < 2) return;
    // The points are projected: so is the rectangle they are tested against.
    os::Rect mapArea, visible;
    view.visibleMapArea(view.screenSize, mapArea, nullptr, &visible, nullptr, nullptr);

    os::Vector<P>& copy = Kind::points(scratch);
    os::Vector<ChevronSegment>& segments = Kind::segments(scratch);
    // Storage that cannot grow drops the strip.
    if (!copy.resize(count) || !segments.resize(count - 1)) return;
    std::copy(points, points + count, copy.data());
    std::int64_t total = 0;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const std::int64_t dx = std::int64_t{copy[i + 1].x} - copy[i].x;
        const std::int64_t dy = std::int64_t{copy[i + 1].y} - copy[i].y;
        ChevronSegment& s = segments[i];
        s = ChevronSegment{};
        // A step too long for the records (only damaged data has one) is
        // passed over like a point repeated.
        if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) continue;
        s.dx = static_cast<std::int32_t>(dx);
        s.dy = static_cast<std::int32_t>(dy);
        s.length = chevronNarrow(os::hypot(s.dx, s.dy));
        total += s.length;
    }

    // Half widths past any screen are held to one: every product below then
    // stays within 64 bits.
    const std::uint32_t pixels = std::clamp<std::uint32_t>(halfWidth, 3, kChevronMaxHalfWidth);
    const std::int64_t size = view.pixelsToMap(static_cast<std::int32_t>(pixels), 0);
    const std::int64_t unit = (std::int64_t{params.lengthScale} * size) >> 8;
    const std::int64_t width = (std::int64_t{params.widthScale} * size) >> 8;
    const std::int64_t spacing = (4 * unit * params.spacingScale) >> 8;
    if (33 * unit > 10 * total) return;
    // Chevrons without length or spacing would never move along.
    if (unit <= 0 || spacing <= 0) return;

    std::int64_t w = -3 * unit;
    if (params.period > 0) {
        // spacing x (phase mod period) / period, in two parts that cannot
        // overflow.
        const std::int64_t period = params.period;
        const std::int64_t at = phase % static_cast<std::uint32_t>(params.period);
        w += spacing / period * at + spacing % period * at / period;
    }

    ChevronWalk<Kind> walk(view, painter, fill, outline, unit, width);
    for (std::uint32_t j = 0; j + 1 < count; ++j) {
        const P& p = copy[j];
        const P& q = copy[j + 1];
        if (std::min(p.x, q.x) > visible.x1 || std::max(p.x, q.x) < visible.x0 ||
            std::min(p.y, q.y) > visible.y1 || std::max(p.y, q.y) < visible.y0)
            continue;
        const ChevronSegment& s = segments[j];
        if ((s.dx == 0 && s.dy == 0) || s.length == 0) continue;
        w = walk.segment(p, q, s, w, spacing, visible);
    }
}

}  // namespace

void ChevronStrip::draw(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                        std::uint32_t count, graphics::Color fill, graphics::Color outline,
                        std::uint32_t halfWidth, const ChevronParams& params, std::uint32_t phase,
                        ChevronScratch& scratch) {
    drawChevronsAlong<ChevronFlat>(view, painter, points, count, fill, outline, halfWidth, params, phase,
                                   scratch);
}

void ChevronStrip::drawWithHeight(const MapViewport& view, graphics::Painter& painter,
                                  const os::Point3* points, std::uint32_t count, graphics::Color fill,
                                  graphics::Color outline, std::uint32_t halfWidth,
                                  const ChevronParams& params, std::uint32_t phase, ChevronScratch& scratch) {
    drawChevronsAlong<ChevronWithHeight>(view, painter, points, count, fill, outline, halfWidth, params,
                                         phase, scratch);
}

}  // namespace render
