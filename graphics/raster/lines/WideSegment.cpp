/*
 * Draws a wide segment in two layers: the pen body first, then the separators over it, since the
 * reverse order would let the body cover them. Painter::drawWideSegment turns the surface format
 * into a pixel type and hands over to drawWideSegmentOf, which leaves early for thin pens.
 * Separators go through drawLaneLine or its antialiased counterpart, and dashPhase in the painter
 * links one to the next.
 */
#include "graphics/raster/lines/WideSegment.h"

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/lines/DashedLine.h"
#include "graphics/raster/lines/PenStamp.h"
#include "graphics/raster/lines/ThinLine.h"

namespace graphics {

namespace {

// Keeps the low 32 bits, so an endpoint shifted past the range wraps instead of overflowing:
// INT_MAX + 3 becomes INT_MIN + 2.
std::int32_t wrapped(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace

template <class Px>
void plotDashSameMasks(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t value) {
    if (dashdetail::dashOn(p)) plotSameMasks<Px>(p, x, y, value);
    // Advances for withheld pixels too, so gaps and masks do not shift the pattern along the line.
    dashdetail::advanceDash(p);
}

template <class Px>
void drawLaneLine(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk;
    if (!thinline::startWalk(from, to, walk, x, y)) return;
    do {
        plotDashSameMasks<Px>(p, x, y, value);
    } while (walk.step());
}

template <class Px>
void drawWideSegmentOf(Painter& p, const Point& from, const Point& to, const Point& penVector) {
    // The border's edge columns take back pixels only where this segment
    // marked them, so each segment starts from an empty mask2.
    if (p.antialias && p.mode == DrawModeOnce && p.borderWidth > 0) p.mask2.clear();
    if (p.penWidth == 0 || p.penWidth == 1) {
        p.drawThinLine(from, to);
        return;
    }
    // A pen whose stamp cannot be built is not drawn at all, separators
    // included: they belong to its lanes.
    if (!p.buildStamp(penVector)) return;
    drawStampedLineOf<Px>(p, from, to);

    const std::int64_t n = p.outlineWidth;
    const std::int64_t px = penVector.x;
    const std::int64_t py = penVector.y;
    // Rejecting n <= 1 first also keeps zero out of the divisions below. The 64-bit magnitude
    // holds even for INT_MIN.
    if (n <= 1 || (px < 0 ? -px : px) < 2 * n) return;
    const std::int64_t ox = p.outlineFlag ? 0 : -(px / 2);
    const std::int64_t oy = p.outlineFlag ? 0 : -(py / 2);
    for (std::int64_t i = 1; i < n; ++i) {
        // Multiplying before dividing spreads the rounding: px = 8, n = 3 gives 2 and 5, not 2 and
        // 4. Centred, ox = -4 makes them -2 and 1.
        const std::int64_t ex = px * i / n + ox;
        const std::int64_t ey = py * i / n + oy;
        const Point a{wrapped(from.x + ex), wrapped(from.y + ey)};
        const Point b{wrapped(to.x + ex), wrapped(to.y + ey)};
        if (p.antialias)
            drawDashedLineAA<Px, &plotAlphaSameMasks<Px>>(p, a, b, p.outlineColor);
        else
            drawLaneLine<Px>(p, a, b, p.outlineColor);
    }
}

void Painter::drawWideSegment(const Point& from, const Point& to, const Point& penVector) {
    if (!drawable(*this)) return;
    withPixelType(format(), [&](auto px) { drawWideSegmentOf<decltype(px)>(*this, from, to, penVector); });
}

#define ORVALIS_WIDE_SEGMENT_INSTANCES(Px)                                                   \
    template void drawWideSegmentOf<Px>(Painter&, const Point&, const Point&, const Point&); \
    template void drawLaneLine<Px>(Painter&, const Point&, const Point&, std::uint32_t);     \
    template void plotDashSameMasks<Px>(Painter&, std::int32_t, std::int32_t, std::uint32_t);

// The template bodies live here, so a further pixel format needs its own line.
ORVALIS_WIDE_SEGMENT_INSTANCES(Pixel32)
ORVALIS_WIDE_SEGMENT_INSTANCES(Pixel565)
ORVALIS_WIDE_SEGMENT_INSTANCES(Pixel555)

#undef ORVALIS_WIDE_SEGMENT_INSTANCES

}  // namespace graphics
