// Axis-aligned ellipses and circles inscribed in a pixel box: outline, fill
// and bordered fill, aliased or antialiased (by antialiasParam only).  Modes
// and coverage masks do not apply: every pixel is stored or blended
// directly, clip-tested one by one.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/EllipseStepper.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// Beyond this extent the walk would run for millions of steps over pixels
// that are nearly all off the surface; such boxes draw nothing.
constexpr std::int32_t kLargestExtent = 1 << 20;

std::int32_t wrap(std::int32_t base, std::int32_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(offset));
}

void blend(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v, std::int32_t alpha) {
    const auto a = static_cast<std::uint32_t>(alpha) & 0xFF;
    if (a == 0 || !p.clip.containsPixel(x, y)) return;
    p.target->blendPixelAt(x, y, v, a);
}

// Inclusive run; an empty one (a > b) draws nothing.
void run(Painter& p, std::int32_t a, std::int32_t b, std::int32_t y, std::uint32_t v) {
    if (a > b) return;
    p.drawHRun(a, b, y, v);
}

struct Pixel {
    std::int32_t x;
    std::int32_t y;
};

// Plots each pixel of the list once, skipping those equal to an earlier one.
void blendOnce(Painter& p, const Pixel* px, int n, std::uint32_t v, std::int32_t alpha) {
    for (int i = 0; i < n; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) seen = px[j].x == px[i].x && px[j].y == px[i].y;
        if (!seen) blend(p, px[i].x, px[i].y, v, alpha);
    }
}

// The centres of a box: (cxL, cyT) and (cxR, cyB) differ by one where the
// extent is odd, so the shape fills its box symmetrically.
struct Centers {
    std::int32_t left, right, top, bottom;
    Centers(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h)
        : left(wrap(x0, w / 2)), right(wrap(left, w & 1)), top(wrap(y0, h / 2)), bottom(wrap(top, h & 1)) {}
    Pixel tl(std::int32_t x, std::int32_t y) const { return {wrap(left, -x), wrap(top, -y)}; }
    Pixel tr(std::int32_t x, std::int32_t y) const { return {wrap(right, x), wrap(top, -y)}; }
    Pixel bl(std::int32_t x, std::int32_t y) const { return {wrap(left, -x), wrap(bottom, y)}; }
    Pixel br(std::int32_t x, std::int32_t y) const { return {wrap(right, x), wrap(bottom, y)}; }
};

// A walk point: offsets from the centres, its alpha, and for the ellipse
// whether it belongs to the first region (row partners) or the second
// (column partners).
struct WalkPoint {
    std::int32_t x;
    std::int32_t y;
    std::int32_t alpha;
    bool region1;
};

std::vector<WalkPoint> ellipseWalk(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    std::int32_t l = 0, r = 0, t = 0, b = 0;
    EllipseStepper s;
    s.outLeft = &l;
    s.outRight = &r;
    s.outTop = &t;
    s.outBottom = &b;
    s.init(x0, y0, w, h);
    std::vector<WalkPoint> points;
    points.reserve(static_cast<std::size_t>(w / 2 + h / 2 + 2));
    points.push_back({0, static_cast<std::int32_t>(s.y), s.coverage(), true});
    while (s.stepRegion1())
        points.push_back(
            {static_cast<std::int32_t>(s.x), static_cast<std::int32_t>(s.y), s.coverage(), true});
    while (s.stepRegion2())
        points.push_back(
            {static_cast<std::int32_t>(s.x), static_cast<std::int32_t>(s.y), s.coverage(), false});
    return points;
}

std::vector<WalkPoint> circleWalk(std::int32_t d) {
    const std::int32_t r = d / 2;
    std::int32_t x = -1;
    std::int32_t y = r;
    os::CircleStepper s{&x, &y, -r, -1, -2 * r};
    std::vector<WalkPoint> points;
    points.reserve(static_cast<std::size_t>(r + 2));
    while (s.step()) {
        // dy is negative while the walk lasts (y >= x >= 0 keeps it below 0
        // except for r = 0, where the single point takes the plain 127).
        const std::int32_t alpha = s.dy == 0 ? 127 : ((s.decision - s.dx) * 128 / s.dy + 63) & 0xFF;
        points.push_back({x, y, alpha, true});
    }
    return points;
}

// The quadrant pixels of a walk, (x offset, y offset), sorted by row then
// column; the circle adds the swapped points of its other octant.
std::vector<Pixel> quadrantPixels(const std::vector<WalkPoint>& walk, bool circle) {
    std::vector<Pixel> q;
    q.reserve(walk.size() * (circle ? 2 : 1));
    for (const WalkPoint& w : walk) {
        q.push_back({w.x, w.y});
        if (circle) q.push_back({w.y, w.x});
    }
    std::sort(q.begin(), q.end(),
              [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    q.erase(std::unique(q.begin(), q.end(),
                        [](const Pixel& a, const Pixel& b) { return a.x == b.x && a.y == b.y; }),
            q.end());
    return q;
}

// Calls f(rowOffset, first, last) for each row of quadrant pixels, where
// [first, last) indexes its sorted x offsets.
template <class F>
void forEachRow(const std::vector<Pixel>& q, F&& f) {
    std::size_t i = 0;
    while (i < q.size()) {
        std::size_t j = i;
        while (j < q.size() && q[j].y == q[i].y) ++j;
        f(q[i].y, i, j);
        i = j;
    }
}

// A run mirrored onto the one or two rows of the row offset.
void mirroredRun(Painter& p, const Centers& c, std::int32_t a, std::int32_t b, std::int32_t dy,
                 std::uint32_t v) {
    const std::int32_t top = wrap(c.top, -dy);
    const std::int32_t bottom = wrap(c.bottom, dy);
    run(p, a, b, top, v);
    if (bottom != top) run(p, a, b, bottom, v);
}

// The pixels of W stored, runs of a row at a time.
void storeOutline(Painter& p, const Centers& c, const std::vector<Pixel>& q, std::uint32_t v) {
    forEachRow(q, [&](std::int32_t dy, std::size_t first, std::size_t last) {
        std::size_t k = first;
        while (k < last) {
            std::size_t m = k;
            while (m + 1 < last && q[m + 1].x == q[m].x + 1) ++m;
            mirroredRun(p, c, wrap(c.left, -q[m].x), wrap(c.left, -q[k].x), dy, v);
            mirroredRun(p, c, wrap(c.right, q[k].x), wrap(c.right, q[m].x), dy, v);
            k = m + 1;
        }
    });
}

// I: per row the pixels strictly between the outermost W pixels.
void storeInterior(Painter& p, const Centers& c, const std::vector<Pixel>& q, std::uint32_t v,
                   std::int32_t fromRow, std::int32_t toRow) {
    forEachRow(q, [&](std::int32_t dy, std::size_t, std::size_t last) {
        if (dy < fromRow || dy > toRow) return;
        const std::int32_t x = q[last - 1].x;
        mirroredRun(p, c, wrap(c.left, 1 - x), wrap(c.right, x - 1), dy, v);
    });
}

// I without the W pixels inside it: the pixels an antialiased fill stores.
void storeInteriorGaps(Painter& p, const Centers& c, const std::vector<Pixel>& q, std::uint32_t v) {
    forEachRow(q, [&](std::int32_t dy, std::size_t first, std::size_t last) {
        mirroredRun(p, c, wrap(c.left, 1 - q[first].x), wrap(c.right, q[first].x - 1), dy, v);
        for (std::size_t k = first; k + 1 < last; ++k) {
            if (q[k + 1].x == q[k].x + 1) continue;
            mirroredRun(p, c, wrap(c.left, -q[k + 1].x + 1), wrap(c.left, -q[k].x - 1), dy, v);
            mirroredRun(p, c, wrap(c.right, q[k].x + 1), wrap(c.right, q[k + 1].x - 1), dy, v);
        }
    });
}

void storeFilled(Painter& p, const Centers& c, const std::vector<Pixel>& q, std::uint32_t v) {
    forEachRow(q, [&](std::int32_t dy, std::size_t, std::size_t last) {
        const std::int32_t x = q[last - 1].x;
        mirroredRun(p, c, wrap(c.left, -x), wrap(c.right, x), dy, v);
    });
}

// The four (ellipse) or eight (circle) mirror pixels of a walk point, each
// once.
void blendMirrors(Painter& p, const Centers& c, const WalkPoint& w, bool circle, std::uint32_t v) {
    const Pixel px[8] = {c.tl(w.x, w.y), c.tr(w.x, w.y), c.bl(w.x, w.y), c.br(w.x, w.y),
                         c.tl(w.y, w.x), c.tr(w.y, w.x), c.bl(w.y, w.x), c.br(w.y, w.x)};
    blendOnce(p, px, circle ? 8 : 4, v, w.alpha);
}

void ellipseRowPartners(Painter& p, const Centers& c, const WalkPoint& w, bool start, std::uint32_t v) {
    const std::int32_t a = 255 - w.alpha;
    blend(p, wrap(c.left, -w.x), wrap(c.top, 1 - w.y), v, a);
    blend(p, wrap(c.right, w.x), wrap(c.bottom, w.y - 1), v, a);
    if (start && c.left == c.right) return;
    blend(p, wrap(c.right, w.x), wrap(c.top, 1 - w.y), v, a);
    blend(p, wrap(c.left, -w.x), wrap(c.bottom, w.y - 1), v, a);
}

void ellipseColumnPartners(Painter& p, const Centers& c, const WalkPoint& w, std::uint32_t v) {
    const std::int32_t a = 255 - w.alpha;
    blend(p, wrap(c.left, 1 - w.x), wrap(c.top, -w.y), v, a);
    blend(p, wrap(c.right, w.x - 1), wrap(c.bottom, w.y), v, a);
    if (wrap(c.top, -w.y) == wrap(c.bottom, w.y)) return;
    blend(p, wrap(c.right, w.x - 1), wrap(c.top, -w.y), v, a);
    blend(p, wrap(c.left, 1 - w.x), wrap(c.bottom, w.y), v, a);
}

void circlePartners(Painter& p, const Centers& c, const WalkPoint& w, std::uint32_t v) {
    const std::int32_t a = 255 - w.alpha;
    const bool pairSkip = w.x == 0 && c.left == c.right;
    if (w.x != w.y) {
        blend(p, wrap(c.left, -w.x), wrap(c.top, 1 - w.y), v, a);
        blend(p, wrap(c.right, w.x), wrap(c.bottom, w.y - 1), v, a);
        if (!pairSkip) {
            blend(p, wrap(c.left, -w.x), wrap(c.bottom, w.y - 1), v, a);
            blend(p, wrap(c.right, w.x), wrap(c.top, 1 - w.y), v, a);
        }
    }
    if (w.y - w.x > 1) {
        blend(p, wrap(c.left, 1 - w.y), wrap(c.top, -w.x), v, a);
        blend(p, wrap(c.right, w.y - 1), wrap(c.bottom, w.x), v, a);
        if (!pairSkip) {
            blend(p, wrap(c.left, 1 - w.y), wrap(c.bottom, w.x), v, a);
            blend(p, wrap(c.right, w.y - 1), wrap(c.top, -w.x), v, a);
        }
    }
}

// The antialiased outline of a walk: each point's mirrors with its alpha,
// then their inward partners with the complement.
void antialiasedOutline(Painter& p, const Centers& c, const std::vector<WalkPoint>& walk, bool circle,
                        std::uint32_t v) {
    for (std::size_t i = 0; i < walk.size(); ++i) {
        blendMirrors(p, c, walk[i], circle, v);
        if (circle)
            circlePartners(p, c, walk[i], v);
        else if (walk[i].region1)
            ellipseRowPartners(p, c, walk[i], i == 0, v);
        else
            ellipseColumnPartners(p, c, walk[i], v);
    }
}

// The bordered antialiased ellipse (border 1): the interior of the first
// region's rows, the outline of that region, then per second-region point
// its row's interior before its outline; the point where the first region
// ends is plotted again with the column partners.
void antialiasedBorderedEllipse(Painter& p, const Centers& c, const std::vector<WalkPoint>& walk,
                                const std::vector<Pixel>& q, std::uint32_t fill, std::uint32_t border) {
    std::size_t end1 = 0;
    while (end1 + 1 < walk.size() && walk[end1 + 1].region1) ++end1;
    storeInterior(p, c, q, fill, walk[end1].y, walk[0].y);
    for (std::size_t i = 0; i <= end1; ++i) {
        blendMirrors(p, c, walk[i], false, border);
        ellipseRowPartners(p, c, walk[i], i == 0, border);
    }
    blendMirrors(p, c, walk[end1], false, border);
    ellipseColumnPartners(p, c, walk[end1], border);
    for (std::size_t i = end1 + 1; i < walk.size(); ++i) {
        storeInterior(p, c, q, fill, walk[i].y, walk[i].y);
        blendMirrors(p, c, walk[i], false, border);
        ellipseColumnPartners(p, c, walk[i], border);
    }
}

enum class Kind { Outline, Fill };

// The shape of the box (w, h > 1) in the painter's colours: the outline in
// penColor, or the fill in fillColor with a border of borderWidth (0 or 1)
// in borderColor.
void drawShape(Painter& p, Kind kind, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    if (w > kLargestExtent || h > kLargestExtent) return;
    const bool circle = w == h;
    const Centers c(x0, y0, w, h);
    const std::vector<WalkPoint> walk = circle ? circleWalk(w) : ellipseWalk(x0, y0, w, h);
    if (walk.empty()) return;
    const std::vector<Pixel> q = quadrantPixels(walk, circle);
    const bool smooth = p.antialiasParam != 0;
    if (kind == Kind::Outline) {
        if (smooth)
            antialiasedOutline(p, c, walk, circle, p.penColor);
        else
            storeOutline(p, c, q, p.penColor);
        return;
    }
    if (p.borderWidth <= 0) {
        if (!smooth) {
            storeFilled(p, c, q, p.fillColor);
            return;
        }
        storeInteriorGaps(p, c, q, p.fillColor);
        for (const WalkPoint& pt : walk) blendMirrors(p, c, pt, circle, p.fillColor);
        return;
    }
    if (!smooth) {
        storeInterior(p, c, q, p.fillColor, 0, INT32_MAX);
        storeOutline(p, c, q, p.borderColor);
        return;
    }
    if (circle) {
        storeInterior(p, c, q, p.fillColor, 0, INT32_MAX);
        antialiasedOutline(p, c, walk, true, p.borderColor);
        return;
    }
    antialiasedBorderedEllipse(p, c, walk, q, p.fillColor, p.borderColor);
}

// A border of two or more: the whole shape in the border colour, then the
// box inset by the border in the fill colour, unless too small.
void drawFilled(Painter& p, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    const std::int32_t b = p.borderWidth;
    if (b < 2) {
        drawShape(p, Kind::Fill, x0, y0, w, h);
        return;
    }
    const std::uint32_t fill = p.fillColor;
    p.fillColor = p.borderColor;
    p.borderWidth = 0;
    drawShape(p, Kind::Fill, x0, y0, w, h);
    p.fillColor = fill;
    const std::int64_t iw = static_cast<std::int64_t>(w) - 2 * static_cast<std::int64_t>(b);
    const std::int64_t ih = static_cast<std::int64_t>(h) - 2 * static_cast<std::int64_t>(b);
    if (iw < 2 || ih < 2) return;
    drawShape(p, Kind::Fill, wrap(x0, b), wrap(y0, b), static_cast<std::int32_t>(iw),
              static_cast<std::int32_t>(ih));
}

}  // namespace

std::int32_t Painter::drawEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                  Color c) {
    if (!drawableWithFormat(*this)) return 0;
    penColor = nativeColor(c);
    std::int32_t w = 0, h = 0;
    if (!orderBox(x0, y0, x1, y1, w, h)) return 0;
    if (w <= 1 || h <= 1) {
        drawFrame(Rect{x0, y0, x1, y1}, c, 0);
        return 1;
    }
    drawShape(*this, Kind::Outline, x0, y0, w, h);
    return 1;
}

std::int32_t Painter::fillEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                  Color c) {
    if (!drawableWithFormat(*this)) return 0;
    fillColor = nativeColor(c);
    borderWidth = 0;
    std::int32_t w = 0, h = 0;
    if (!orderBox(x0, y0, x1, y1, w, h)) return 0;
    if (w <= 1 || h <= 1) {
        fillRect(Rect{x0, y0, x1, y1}, c);
        return 1;
    }
    drawFilled(*this, x0, y0, w, h);
    return 1;
}

std::int32_t Painter::fillEllipseBordered(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                          Color fill, Color border, std::int32_t width) {
    if (!drawableWithFormat(*this)) return 0;
    borderColor = nativeColor(border);
    borderWidth = width;
    fillColor = nativeColor(fill);
    std::int32_t w = 0, h = 0;
    if (!orderBox(x0, y0, x1, y1, w, h)) return 0;
    if (w <= 1 || h <= 1) {
        fillRect(Rect{x0, y0, x1, y1}, border);
        return 1;
    }
    drawFilled(*this, x0, y0, w, h);
    return 1;
}

}  // namespace graphics
