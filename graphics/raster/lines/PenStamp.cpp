/*
 * Draws wide lines by repeating a run of pixel offsets, the painter's stamp, at the pixels of a
 * stepped path. buildStamp turns a pen vector into that run and has to come before
 * drawStampedLine, which draws nothing while the stamp is empty. drawStampedLine picks the pixel
 * format, then the plot functions from the painter's mode, antialiasing and border width.
 * drawSideBorder shares the same stamp and overwrites it with its own run, so the pen's stamp must
 * be built again before the next wide line.
 */
#include "graphics/raster/lines/PenStamp.h"

#include <algorithm>

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/lines/BorderedLine.h"
#include "graphics/raster/lines/ThinLine.h"

namespace graphics {

namespace {

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// Sizes the stamp to n elements.  A stamp that cannot be sized is emptied, so
// that no writer reads elements left from another pen.
bool sizeStamp(Painter& p, std::int64_t n) {
    // The range is tested in 64 bits before the cast: a pen vector of (INT_MIN, INT_MIN) needs
    // 4294967297 elements, which would be cut to 1.
    if (n >= 0 && n <= kMaxStampElements && p.stamp.resize(static_cast<std::uint32_t>(n))) return true;
    p.stamp.resize(0);
    return false;
}

}  // namespace

// Returns false, with the stamp empty, when the run cannot be sized. The result depends on
// antialias, outlineWidth and outlineFlag as they are now, so a change to one of them calls for a
// new build. Both step indices stay -1 for a pen on an axis.
bool Painter::buildStamp(const Point& penVector) {
    stampFirstStep = -1;
    stampLastStep = -1;
    const bool oneSided = outlineWidth != 0 && outlineFlag != 0;
    std::int64_t a = penVector.x;
    std::int64_t b = penVector.y;

    if (a == 0 || b == 0) {
        // On an axis: a straight run along y (a = 0) or along x.  Antialiasing
        // takes one pixel more, since its edge columns blend over the ends.
        const bool alongY = a == 0;
        std::int64_t c = alongY ? b : a;
        if (antialias) c = c >= 0 ? c + 1 : c - 1;
        const std::int64_t n = magnitude(c);
        if (!sizeStamp(*this, n)) return false;
        // Centred, a length of 5 gives c = -2 and the offsets -2 to 2; a length of -5 gives 2 down
        // to -2. One-sided, c keeps the full length, so 5 gives 5 down to 1: the run ends beside
        // the path pixel and leaves offset 0 out.
        if (!oneSided) c = -(c / 2);
        for (std::int64_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::int32_t>(c < 0 ? c + i : c - i);
            stamp[static_cast<std::uint32_t>(i)] = alongY ? Point{0, v} : Point{v, 0};
        }
        return true;
    }

    // Diagonal: a 4-connected run from the start to the start plus the pen
    // vector, so that consecutive stamps along the path leave no holes.
    const std::int64_t n = magnitude(a) + magnitude(b) + 1;
    if (!sizeStamp(*this, n)) return false;
    const bool xIsU = magnitude(a) >= magnitude(b);
    const auto u = static_cast<std::int32_t>(xIsU ? a : b);
    const auto v = static_cast<std::int32_t>(xIsU ? b : a);
    // The walk covers the whole vector from this start. For u = 5 the centred start is 2 - 5 = -3
    // and the end is 2; a one-sided run goes from 0 to 5 and, unlike the run on an axis, includes
    // the path pixel.
    std::int32_t cu = oneSided ? 0 : u / 2 - u;
    std::int32_t cv = oneSided ? 0 : v / 2 - v;
    std::uint32_t at = 0;
    auto append = [&](std::int32_t eu, std::int32_t ev) {
        stamp[at++] = xIsU ? Point{eu, ev} : Point{ev, eu};
    };
    os::LineStepper walk;
    walk.init(u, v, &cu, &cv);
    append(cu, cv);
    for (;;) {
        const std::int32_t oldV = cv;
        if (!walk.step()) break;
        if (cv != oldV) {
            // Where the minor coordinate changes, the pixel at the new major and old minor
            // coordinate fills the corner. One such element per minor step, plus the start and one
            // per major step, makes exactly the n elements sized above.
            append(cu, oldV);
            // stampLastStep is the index of the latest corner pixel, while stampFirstStep is the
            // index of the element just after the first corner. A pen of (4, 1) has a single minor
            // step, so there stampFirstStep is stampLastStep + 1.
            stampLastStep = static_cast<std::int32_t>(at - 1);
            if (stampFirstStep == -1) stampFirstStep = static_cast<std::int32_t>(at);
        }
        append(cu, cv);
    }
    return true;
}

template <class Px>
void stampWalkMark(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    stampWalkWith<&plotMark<Px>>(p, from, to, value);
}

namespace {

template <auto PenPlot, auto BorderPlot>
void borderedWideWalk(Painter& p, const Point& from, const Point& to, std::uint32_t pen,
                      std::uint32_t border) {
    const std::uint32_t n = p.stamp.size();
    if (n == 0) return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk;
    if (!thinline::startWalk(from, to, walk, x, y)) return;
    const bool xMajor = walk.major == &x;
    const Point first = p.stamp[0];
    const Point last = p.stamp[n - 1];
    auto minorOf = [&](const Point& q) { return xMajor ? q.y : q.x; };
    // The border grows outward from the two ends of the stamp, so they are ordered by minor
    // coordinate; which end buildStamp wrote first depends on the sign of the pen vector.
    const bool firstIsLow = minorOf(first) <= minorOf(last);
    const Point low = firstIsLow ? first : last;
    const Point high = firstIsLow ? last : first;
    const std::int64_t width = p.borderWidth > 0 ? p.borderWidth : 0;
    // Pixels beyond the clip are never written, so the border runs stop at it:
    // the same pixels, and a huge width costs no more than the clip.
    const std::int64_t lo = xMajor ? p.clip.y0 : p.clip.x0;
    const std::int64_t hi = (xMajor ? std::int64_t{p.clip.y1} : std::int64_t{p.clip.x1}) - 1;
    auto plotMinor = [&](std::int32_t major, std::int64_t minor) {
        // The cast cannot lose bits, since both border loops keep minor between lo and hi.
        const auto m = static_cast<std::int32_t>(minor);
        if (xMajor)
            BorderPlot(p, major, m, border);
        else
            BorderPlot(p, m, major, border);
    };
    do {
        plotStampWith<PenPlot>(p, x, y, pen);
        const std::int32_t lowMajor = plotdetail::offset(xMajor ? x : y, xMajor ? low.x : low.y);
        const std::int64_t lowMinor = plotdetail::offset(xMajor ? y : x, minorOf(low));
        // With x major, y = 10, stamp ends at -2 and 2 and a border width of 3, this run covers y
        // = 7, 6, 5 and the one below covers 13, 14, 15.
        for (std::int64_t c = std::min(lowMinor - 1, hi); c >= std::max(lowMinor - width, lo); --c)
            plotMinor(lowMajor, c);
        const std::int32_t highMajor = plotdetail::offset(xMajor ? x : y, xMajor ? high.x : high.y);
        const std::int64_t highMinor = plotdetail::offset(xMajor ? y : x, minorOf(high));
        for (std::int64_t c = std::max(highMinor + 1, lo); c <= std::min(highMinor + width, hi); ++c)
            plotMinor(highMajor, c);
    } while (walk.step());
}

}  // namespace

template <class Px>
void drawBorderedWideLine(Painter& p, const Point& from, const Point& to, std::uint32_t pen,
                          std::uint32_t border, bool once) {
    if (once)
        borderedWideWalk<&plotMark<Px>, &plotReclaim<Px>>(p, from, to, pen, border);
    else
        borderedWideWalk<&plotStore<Px>, &plotStore<Px>>(p, from, to, pen, border);
}

template <class Px>
void drawStampedLineOf(Painter& p, const Point& from, const Point& to) {
    if (p.stamp.size() == 0) return;
    const bool aa = p.antialias != 0;
    const std::uint32_t pen = p.penColor;
    if (p.borderWidth != 0) {
        // With a border, the other modes draw nothing at all, not even the pen.
        if (p.mode != DrawModeNormal && p.mode != DrawModeUnmask && p.mode != DrawModeOnce) return;
        if (aa)
            drawBorderedWideLineAA(p, from, to, pen, p.borderColor);
        else
            drawBorderedWideLine<Px>(p, from, to, pen, p.borderColor, p.mode == DrawModeOnce);
        return;
    }
    switch (p.mode) {
    case DrawModeNormal:
    case DrawModeUnmask:
        if (aa)
            aaStampedLine<&plotAlpha<Px>, &plotStore<Px>>(p, from, to, pen);
        else
            stampLineStore<Px>(p, from, to, pen);
        break;
    case DrawModeOnce:
        if (aa)
            aaStampedLine<&plotAlphaOnce<Px>, &plotUnderMask<Px>>(p, from, to, pen);
        else
            stampLineUnderMask<Px>(p, from, to, pen);
        break;
    case DrawModeMarkLine:
        if (aa)
            aaStampedLine<&plotAlphaUnderMask<Px>, &plotMark<Px>>(p, from, to, pen);
        else
            stampWalkMark<Px>(p, from, to, pen);
        break;
    // Antialiased, this mode differs from DrawModeMarkLine only in the second plot function;
    // without antialiasing it draws exactly as DrawModeOnce does.
    case DrawModeUnderLine:
        if (aa)
            aaStampedLine<&plotAlphaUnderMask<Px>, &plotUnderMask<Px>>(p, from, to, pen);
        else
            stampLineUnderMask<Px>(p, from, to, pen);
        break;
    default:
        break;
    }
}

template <class Px>
void drawSideBorderOf(Painter& p, const Point& from, const Point& to, bool rightSide) {
    const std::int64_t n = p.borderWidth > 0 ? p.borderWidth : 0;
    if (!sizeStamp(p, n)) return;
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    const bool mostlyVertical = magnitude(dx) < magnitude(dy);
    // Right of the direction of travel with y downwards: +x when going up,
    // +y when going toward +x.
    std::int32_t s = mostlyVertical ? (dy <= 0 ? 1 : -1) : (dx <= 0 ? -1 : 1);
    if (!rightSide) s = -s;
    // Offsets start at 1, so the path pixel itself is not part of the border. For a line going
    // toward +x with a width of 2, the right side gets (0, 1) and (0, 2), the left side (0, -1)
    // and (0, -2).
    for (std::int32_t k = 1; k <= n; ++k)
        p.stamp[static_cast<std::uint32_t>(k - 1)] = mostlyVertical ? Point{k * s, 0} : Point{0, k * s};
    // Other modes draw nothing, yet the stamp has already been replaced by this point.
    if (p.mode == DrawModeNormal)
        stampLineStore<Px>(p, from, to, p.borderColor);
    else if (p.mode == DrawModeOnce)
        stampLineUnderMask<Px>(p, from, to, p.borderColor);
}

void Painter::drawStampedLine(const Point& from, const Point& to) {
    if (!drawable(*this)) return;
    withPixelType(format(), [&](auto px) { drawStampedLineOf<decltype(px)>(*this, from, to); });
}

void Painter::drawSideBorder(const Point& from, const Point& to, bool rightSide) {
    if (!drawable(*this)) return;
    withPixelType(format(), [&](auto px) { drawSideBorderOf<decltype(px)>(*this, from, to, rightSide); });
}

// The template bodies are in this source file, so other source files can link only to the formats
// instantiated here; a further pixel type needs its own line below.
#define ORVALIS_PEN_STAMP_INSTANCES(Px)                                                         \
    template void drawStampedLineOf<Px>(Painter&, const Point&, const Point&);                  \
    template void stampWalkMark<Px>(Painter&, const Point&, const Point&, std::uint32_t);       \
    template void drawBorderedWideLine<Px>(Painter&, const Point&, const Point&, std::uint32_t, \
                                           std::uint32_t, bool);                                \
    template void drawSideBorderOf<Px>(Painter&, const Point&, const Point&, bool);

ORVALIS_PEN_STAMP_INSTANCES(Pixel32)
ORVALIS_PEN_STAMP_INSTANCES(Pixel565)
ORVALIS_PEN_STAMP_INSTANCES(Pixel555)

#undef ORVALIS_PEN_STAMP_INSTANCES

}  // namespace graphics
