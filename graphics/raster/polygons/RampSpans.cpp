// The colour-ramp rows: the coverage walk of the antialiased fills with the
// run markers on, colouring each drawn pixel from the ramp at the row's
// current (u, v) and stepping (u, v) once a pixel drawn.
#include "graphics/raster/polygons/RampSpans.h"

#include <cstring>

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
    if (!r.hasStore() || r.lastRow() < r.firstRow()) return;
    Painter& p = *span.painter;
    Surface& s = *p.target;
    CoverageMask& m1 = p.mask1;
    SpanInterpolator& it = span.interpolator;

    const std::int32_t width = r.width();
    const std::int32_t drawWidth = s.width < width ? s.width : width;
    std::int32_t first = r.firstRow() < 0 ? 0 : r.firstRow();
    std::int32_t last = r.lastRow() < 0 ? 0 : r.lastRow();
    if (last >= r.height()) last = r.height() - 1;
    if (last >= s.height) last = s.height - 1;
    std::uint8_t* f = r.flags();
    std::uint8_t* mk = r.markers();
    PolygonRasterizer::ActiveEdges active;
    PolygonRasterizer::ActiveEdges activeValues;

    // The native value of the next pixel drawn; (u, v) then steps on.
    auto next = [&](std::int32_t x) {
        const Point uv = it.at(x);
        it.valueX = wrapAdd(it.valueX, it.slopeX);
        it.valueY = wrapAdd(it.valueY, it.slopeY);
        return color::toNative(Px::format, colourAt(uv.x, uv.y));
    };
    auto run = [&](std::int32_t x0, std::int32_t x1, std::int32_t y) {
        if (x1 > drawWidth) x1 = drawWidth;
        typename Px::Type* d = Px::at(s, x0, y);
        for (std::int32_t x = x0; x < x1; ++x) {
            Px::store(d++, next(x));
            if constexpr (SetMask) m1.set(x, y);
        }
    };
    auto partial = [&](std::int32_t x, std::int32_t y, std::uint32_t mask) {
        // A pixel that only hard edges pass through is drawn whole.
        const std::uint32_t alpha = mk[x] == 1 ? 255u : coveragerows::coverageAlpha(mask);
        mk[x] = 0;
        if (alpha == 0 || x >= drawWidth) return;
        typename Px::Type* d = Px::at(s, x, y);
        const std::uint32_t v = next(x);
        if (alpha == 255)
            Px::store(d, v);
        else
            Px::blend(d, v, alpha);
        if constexpr (SetMask) m1.set(x, y);
    };

    for (std::int32_t y = first; y <= last; ++y) {
        PolygonRasterizer::XRange range;
        PolygonRasterizer::SpanEnds ends;
        r.stepRow(y, active, activeValues, range, &ends, true);
        r.clearVertexMarkers(y);
        if (range.min > range.max) continue;
        const std::int32_t lo = range.min;
        const std::int32_t end = range.max + 1 < width ? range.max + 1 : width;
        if (lo < 0 || lo >= end || ends.right.x < ends.left.x) {
            // Not drawn; its bytes must still not reach the next row.
            const std::int32_t a = lo < 0 ? 0 : lo;
            const std::int32_t b = range.max + 1 < width + 2 ? range.max + 1 : width + 2;
            if (a <= b) {
                std::memset(f + a, 0, static_cast<std::size_t>(b - a + 1));
                std::memset(mk + a, 0, static_cast<std::size_t>(b - a + 1));
            }
            continue;
        }
        it.init(ends.left.x, ends.right.x, Point{ends.left.value[0], ends.left.value[1]},
                Point{ends.right.value[0], ends.right.value[1]});

        // Index of the next non-zero flag byte after i, or end + 1.
        auto nextSet = [f, end](std::int32_t i) {
            ++i;
            while (i <= end && f[i] == 0) ++i;
            return i;
        };
        std::int32_t x = lo;
        std::uint32_t m = f[x];
        f[x] = 0;
        for (;;) {
            if (m == 0) {
                const std::int32_t i = nextSet(x);
                if (i > end) break;
                x = i;
                m = f[x];
                f[x] = 0;
            } else if (m == 255) {
                const std::int32_t i = nextSet(x);
                const std::int32_t stop = i < end ? i : end;
                if (x < stop) run(x, stop, y);
                if (i > end) break;
                x = i;
                m = 255u ^ f[x];
                f[x] = 0;
            } else {
                if (x >= end) break;
                partial(x, y, m);
                ++x;
                m ^= f[x];
                f[x] = 0;
            }
        }
        // Markers inside runs and gaps too: none may carry into a later row.
        std::memset(mk + lo, 0, static_cast<std::size_t>(end - lo + 1));
    }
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
    Point mapped[kMaxRampVertices] = {};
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
