#include "graphics/raster/lines/BorderedLine.h"

#include <cstdint>

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/CoverageTables.h"
#include "graphics/raster/core/Plot.h"

namespace graphics {

namespace {

using plotdetail::offset;

std::int64_t absolute(std::int64_t v) { return v < 0 ? -v : v; }

// The per-segment state and the column writers shared by the thin and the
// wide line.  PenPlot and BorderPlot are alpha policies, StampPlot an opaque
// one.  Distances are kept in 64 bits: the 16.16 steps are rounded, so over
// a walk of a billion pixels the accumulated distance could leave int32, and
// a column loop must never wrap around its limit.
template <class Px, auto PenPlot, auto BorderPlot, auto StampPlot>
struct BorderedWalk {
    Painter& p;
    std::uint32_t pen;
    std::uint32_t border;
    EdgeStepper edge;
    std::int64_t limit = 0;
    std::int64_t across = 0;  // distance per pixel across the line
    std::int64_t along = 0;
    std::int64_t diagonal = 0;
    std::int32_t adx = 0;  // the across move, away from the line on the first side
    std::int32_t ady = 0;
    bool flipped = false;  // orientation negation applied
    bool xMajor = true;
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk{};

    BorderedWalk(Painter& painter, std::uint32_t penValue, std::uint32_t borderValue)
        : p(painter), pen(penValue), border(borderValue) {}

    std::uint32_t coverage(std::int64_t v) const {
        if (edge.table == nullptr) return 0;
        const std::uint64_t magnitude = static_cast<std::uint64_t>(v < 0 ? -v : v);
        const std::uint64_t index = magnitude >> edge.table->shift;
        return index < static_cast<std::uint64_t>(edge.table->count) ? edge.table->entries[index] : 0u;
    }

    void penAt(std::int32_t qx, std::int32_t qy, std::uint32_t alpha) { PenPlot(p, qx, qy, pen, alpha); }
    void borderAt(std::int32_t qx, std::int32_t qy, std::int64_t v) {
        BorderPlot(p, qx, qy, border, coverage(v));
    }

    // False for a segment the stepper cannot walk (deltas beyond its range).
    bool setUp(const Point& from, const Point& to) {
        const std::int64_t dx = std::int64_t{to.x} - from.x;
        const std::int64_t dy = std::int64_t{to.y} - from.y;
        if (absolute(dx) > plotdetail::kMaxWalkDelta || absolute(dy) > plotdetail::kMaxWalkDelta)
            return false;
        x = from.x;
        y = from.y;
        walk.init(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), &x, &y);
        xMajor = absolute(dx) >= absolute(dy);
        major = xMajor ? absolute(dx) : absolute(dy);
        minor = xMajor ? absolute(dy) : absolute(dx);
        const std::int32_t majorSign = (xMajor ? dx : dy) >= 0 ? 1 : -1;
        const std::int32_t minorSign = (xMajor ? dy : dx) >= 0 ? 1 : -1;

        std::int32_t width = p.borderWidth;
        if (width < 1) width = p.penWidth >= 1 ? 2 : 1;
        FixedPointTables::select(edge, width, p.lineMode);

        // A single point has no direction; it takes the steps of a horizontal
        // line so that the set-up never divides by a major delta of 0.
        edge.init(xMajor ? 0 : minorSign, xMajor ? minorSign : 0,
                  static_cast<std::int32_t>(major == 0 ? 1 : major), static_cast<std::int32_t>(minor));
        limit = edge.limit;
        across = edge.across;
        along = edge.along;
        diagonal = edge.diagonal;
        adx = edge.acrossDx;
        ady = edge.acrossDy;
        flipped = xMajor ? majorSign == minorSign : majorSign != minorSign;
        if (flipped) {
            along = -along;
            diagonal = -diagonal;
            adx = -adx;
            ady = -ady;
        }
        return true;
    }

    void firstEdge(std::int32_t qx, std::int32_t qy, std::int64_t d) {
        if (d >= 0) penAt(qx, qy, 255);
        borderAt(qx, qy, d);
        std::int32_t cx = qx;
        std::int32_t cy = qy;
        for (std::int64_t v = -d + across; v < limit; v += across) {
            cx = offset(cx, adx);
            cy = offset(cy, ady);
            borderAt(cx, cy, v);
        }
        std::int64_t v = d + across;
        if (v < limit) {
            cx = offset(qx, -adx);
            cy = offset(qy, -ady);
            penAt(cx, cy, 255);
            borderAt(cx, cy, v);
            for (v += across; v < limit; v += across) {
                cx = offset(cx, -adx);
                cy = offset(cy, -ady);
                borderAt(cx, cy, v);
            }
        }
    }

    void secondEdge(std::int32_t qx, std::int32_t qy, std::int64_t d, bool innerPen) {
        if (d < 0) penAt(qx, qy, 255);
        borderAt(qx, qy, d);
        std::int32_t cx = qx;
        std::int32_t cy = qy;
        std::int64_t v = across - d;
        if (v < limit) {
            cx = offset(qx, adx);
            cy = offset(qy, ady);
            if (innerPen) penAt(cx, cy, 255);
            borderAt(cx, cy, v);
            for (v += across; v < limit; v += across) {
                cx = offset(cx, adx);
                cy = offset(cy, ady);
                borderAt(cx, cy, v);
            }
        }
        cx = qx;
        cy = qy;
        for (v = d + across; v < limit; v += across) {
            cx = offset(cx, -adx);
            cy = offset(cy, -ady);
            borderAt(cx, cy, v);
        }
    }

    std::int64_t minorOf(const Point& o) const { return xMajor ? o.y : o.x; }

    // The step indices are what the last stamp build left; a fringe whose
    // index does not name an element of the current stamp is not drawn.
    bool fringeIndexValid(std::int32_t i) const {
        return i >= 0 && static_cast<std::uint32_t>(i) < p.stamp.size();
    }

    void fringe(std::int32_t px, std::int32_t py, std::int64_t e, bool firstSide) {
        if (p.stampFirstStep <= 0 || p.stamp.size() == 0) return;
        const std::int32_t index = firstSide ? p.stampFirstStep : p.stampLastStep;
        if (!fringeIndexValid(index)) return;
        const Point& c = p.stamp[index];
        const Point& outer = firstSide ? p.stamp[0] : p.stamp[p.stamp.size() - 1];
        const std::int64_t k = absolute(minorOf(outer) - minorOf(c)) + 1;
        std::int64_t v = k * across + (firstSide ? e : -e);
        const std::int32_t step = firstSide ? -1 : 1;
        std::int32_t qx = offset(px, c.x);
        std::int32_t qy = offset(py, c.y);
        for (; v < limit; v += across) {
            borderAt(qx, qy, v);
            qx = offset(qx, step * adx);
            qy = offset(qy, step * ady);
        }
    }

    // The distance one step beyond the end, from the stepper's last error.
    void endFringe(std::int64_t d) {
        const std::int64_t e = d + (walk.error < 0 ? along : diagonal);
        fringe(x, y, e, !flipped);
    }

    // The distance one step before the start.
    void startFringe(const Point& from) {
        const std::int64_t e = 2 * minor > major ? -diagonal : -along;
        fringe(from.x, from.y, e, flipped);
    }

    void columnSet(std::int32_t px, std::int32_t py, std::int64_t d) {
        penAt(px, py, coverage(d));
        firstEdge(px, py, d);
        secondEdge(px, py, d, true);
    }

    void stampInterior(std::int32_t px, std::int32_t py) {
        const std::uint32_t n = p.stamp.size();
        for (std::uint32_t i = 1; i + 1 < n; ++i)
            StampPlot(p, offset(px, p.stamp[i].x), offset(py, p.stamp[i].y), pen);
    }

    void thinLine(const Point& from, const Point& to) {
        if (!setUp(from, to)) return;
        std::int64_t d = 0;
        std::int32_t px = x;
        std::int32_t py = y;
        while (walk.step()) {
            columnSet(px, py, d);
            const bool sameMinor = xMajor ? py == y : px == x;
            d += sameMinor ? along : diagonal;
            px = x;
            py = y;
        }
        columnSet(px, py, d);
        endFringe(d);
    }

    void wideLine(const Point& from, const Point& to) {
        if (p.stamp.size() == 0 || !setUp(from, to)) return;
        const Point first = p.stamp[0];
        const Point last = p.stamp[p.stamp.size() - 1];
        // Outer elements two pixels apart against the across move leave the
        // pixel between them to the first column's inner pen write.
        const bool skipInnerPen =
            std::int64_t{first.x} - 2 * adx == last.x && std::int64_t{first.y} - 2 * ady == last.y;
        stampInterior(x, y);
        startFringe(from);
        std::int64_t d = 0;
        std::int32_t px = x;
        std::int32_t py = y;
        while (walk.step()) {
            stampInterior(x, y);
            firstEdge(offset(px, first.x), offset(py, first.y), d);
            secondEdge(offset(px, last.x), offset(py, last.y), d, !skipInnerPen);
            const bool sameMinor = xMajor ? py == y : px == x;
            d += sameMinor ? along : diagonal;
            px = x;
            py = y;
        }
        firstEdge(offset(px, first.x), offset(py, first.y), d);
        secondEdge(offset(px, last.x), offset(py, last.y), d, true);
        endFringe(d);
    }
};

template <class Px>
using PlainWalk = BorderedWalk<Px, &plotAlpha<Px>, &plotAlpha<Px>, &plotStore<Px>>;
template <class Px>
using MaskWalk = BorderedWalk<Px, &plotAlphaUnderMask<Px>, &plotAlphaReclaim<Px>, &plotMark<Px>>;

// Runs f with a walk of the member that the target's format and the drawing
// mode select; nothing for palette surfaces and modes other than 0, 1 and 2.
template <class F>
void withMember(Painter& p, std::uint32_t pen, std::uint32_t border, F&& f) {
    if (p.target == nullptr || !drawable(p)) return;
    const std::int32_t mode = p.mode;
    if (mode != 0 && mode != 1 && mode != 2) return;
    withPixelType(p.format(), [&](auto px) {
        using Px = decltype(px);
        if (mode == 1) {
            MaskWalk<Px> walk(p, pen, border);
            f(walk);
        } else {
            PlainWalk<Px> walk(p, pen, border);
            f(walk);
        }
    });
}

}  // namespace

void drawBorderedLineAA(Painter& p, const Point& from, const Point& to, std::uint32_t penValue,
                        std::uint32_t borderValue) {
    withMember(p, penValue, borderValue, [&](auto& walk) { walk.thinLine(from, to); });
}

void drawBorderedWideLineAA(Painter& p, const Point& from, const Point& to, std::uint32_t penValue,
                            std::uint32_t borderValue) {
    withMember(p, penValue, borderValue, [&](auto& walk) { walk.wideLine(from, to); });
}

}  // namespace graphics
