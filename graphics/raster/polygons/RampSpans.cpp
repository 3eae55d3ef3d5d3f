// The colour-ramp rows: the rasterizer's row walk with the run markers on,
// colouring each drawn pixel from the ramp at the row's current (u, v) and
// stepping (u, v) once a pixel drawn.
#include "graphics/raster/polygons/RampSpans.h"

#include <algorithm>

#include "graphics/raster/core/EdgeFlagWalk.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/lines/CoverageRowWalk.h"

namespace graphics {

namespace {

std::int32_t holdParameter(std::int32_t t) { return t < 0 ? 0 : (t > 65535 ? 65535 : t); }

// 32-bit arithmetic that wraps, as the ramp's products and the stepped
// parameters do, without the overflow being undefined.
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

Color opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | ((b & 0xFF) << 16) | ((g & 0xFF) << 8) | (r & 0xFF);
}

struct OneParameter {
    const ColorRamp& ramp;
    Color operator()(std::int32_t u, std::int32_t) const { return rampColor(ramp, u); }
};

struct TwoParameters {
    const ColorRamp2& ramp;
    Color operator()(std::int32_t u, std::int32_t v) const { return rampColor2(ramp, u, v); }
};

// One renderer: pixel type, ramp kind and mask policy fixed at compile time.
template <class Px, class Ramp, bool SetMask>
void renderRows(PolygonRasterizer& r, RampSpan& span, const Ramp& colourAt) {
    Painter& p = *span.painter;
    Surface& s = *p.target;
    CoverageMask& m1 = p.mask1;
    SpanInterpolator& it = span.interpolator;

    // The native value of the next pixel drawn; (u, v) then steps on.
    auto next = [&](std::int32_t x) {
        const Point uv = it.at(x);
        it.valueX = wrapAdd(it.valueX, it.slopeX);
        it.valueY = wrapAdd(it.valueY, it.slopeY);
        return color::toNative(Px::format, colourAt(uv.x, uv.y));
    };
    // (u, v) run between the row's leftmost and rightmost value edges; a row
    // that no value edge crosses is not drawn.
    PolygonRasterizer::SpanEnds ends;
    auto beginRow = [&](std::int32_t) {
        if (ends.right.x < ends.left.x) return false;
        it.init(ends.left.x, ends.right.x, Point{ends.left.value[0], ends.left.value[1]},
                Point{ends.right.value[0], ends.right.value[1]});
        return true;
    };
    auto run = [&](std::int32_t x0, std::int32_t x1, std::int32_t y) {
        typename Px::Type* d = Px::at(s, x0, y);
        for (std::int32_t x = x0; x < x1; ++x) {
            Px::store(d++, next(x));
            if constexpr (SetMask) m1.set(x, y);
        }
    };
    auto partial = [&](std::int32_t x, std::int32_t y, std::uint32_t mask, std::uint8_t marker) {
        // A pixel that only hard edges pass through is drawn whole.
        const std::uint32_t alpha = coveragerows::markedAlpha(mask, marker);
        if (alpha == 0) return;
        typename Px::Type* d = Px::at(s, x, y);
        const std::uint32_t v = next(x);
        if (alpha == 255)
            Px::store(d, v);
        else
            Px::blend(d, v, alpha);
        if constexpr (SetMask) m1.set(x, y);
    };
    walkEdgeFlagRows<true>(r, s.width, s.height, &ends, beginRow, run, partial);
}

template <class Ramp>
void renderFor(PolygonRasterizer& r, RampSpan& span, const Ramp& colourAt, bool setMask) {
    withPixelType(span.painter->target->format, [&](auto px) {
        using Px = decltype(px);
        if (setMask)
            renderRows<Px, Ramp, true>(r, span, colourAt);
        else
            renderRows<Px, Ramp, false>(r, span, colourAt);
    });
}

}  // namespace

bool rampCoordinates(const std::int32_t corners[4], std::int32_t count,
                     std::int32_t values[2 * kMaxRampVertices]) {
    if (!corners || count <= 0 || count > kMaxRampVertices) return false;
    // Vertices no corner reaches keep (0, 0); those past count are never read.
    Point mapped[kMaxRampVertices];
    std::fill_n(mapped, count, Point{0, 0});
    mapTextureCorners(corners, mapped, count);
    for (std::int32_t i = 0; i < count; ++i) {
        values[2 * i] = mapped[i].x;
        values[2 * i + 1] = mapped[i].y;
    }
    return true;
}

std::uint32_t rampComponent(const RampSegments& g, std::int32_t split, std::int32_t t, int k) {
    t = holdParameter(t);
    std::int32_t c;
    if (t < split)
        c = wrapAdd(g.start0[k], wrapMul(t, g.slope0[k]) >> 23);
    else
        c = wrapAdd(g.start1[k], wrapMul(wrapSub(t, split), g.slope1[k]) >> 23);
    return static_cast<std::uint32_t>(c) & 0xFF;
}

Color rampColor(const ColorRamp& ramp, std::int32_t t) {
    return opaque(rampComponent(ramp.segments, ramp.split, t, 0),
                  rampComponent(ramp.segments, ramp.split, t, 1),
                  rampComponent(ramp.segments, ramp.split, t, 2));
}

Color rampColor2(const ColorRamp2& ramp, std::int32_t u, std::int32_t v) {
    v = holdParameter(v);
    std::uint32_t c[3];
    for (int k = 0; k < 3; ++k) {
        const std::int32_t a = static_cast<std::int32_t>(rampComponent(ramp.a, ramp.split, u, k));
        const std::int32_t b = static_cast<std::int32_t>(rampComponent(ramp.b, ramp.split, u, k));
        c[k] = static_cast<std::uint32_t>(a + ((v * (b - a)) >> 16)) & 0xFF;
    }
    return opaque(c[0], c[1], c[2]);
}

bool renderRampRows(PolygonRasterizer& rasterizer, RampSpan& span, bool setMask) {
    const bool ok = span.painter && span.painter->target && coveragerows::drawable(*span.painter->target) &&
                    (span.ramp || span.ramp2);
    if (ok) {
        if (span.ramp)
            renderFor(rasterizer, span, OneParameter{*span.ramp}, setMask);
        else
            renderFor(rasterizer, span, TwoParameters{*span.ramp2}, setMask);
    }
    rasterizer.reset();
    return ok;
}

}  // namespace graphics
