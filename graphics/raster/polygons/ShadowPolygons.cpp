// Shadow polygons: instead of painting, the covered pixels are darkened (a
// full pixel halved, a partial one by its coverage), or their darkness is
// recorded in the painter's level map, where overlapping shadows keep the
// strongest level rather than darkening twice.
#include <bit>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/lines/CoverageRowWalk.h"
#include "graphics/raster/polygons/FillTarget.h"

namespace graphics {

namespace {

inline void darken(Pixel32, std::uint32_t* d, std::uint32_t a) { pixel::darkenPixel32(d, a); }
inline void darken(Pixel565, std::uint16_t* d, std::uint32_t a) { pixel::darkenPixel565(d, a); }
inline void darken(Pixel555, std::uint16_t* d, std::uint32_t a) { pixel::darkenPixel555(d, a); }

// Full runs halve every channel; a partial pixel is darkened by 32 a covered
// sub-sample, or, without antialiasing, halved from 4 of 8 on.
template <class Px, bool Antialiased>
void renderDarkening(PolygonRasterizer& r, Surface& s) {
    auto run = [&](std::int32_t x0, std::int32_t x1, std::int32_t y) { s.halveRow(x0, x1, y); };
    auto partial = [&](std::int32_t x, std::int32_t y, std::uint32_t mask, std::uint8_t) {
        typename Px::Type* d = Px::at(s, x, y);
        if constexpr (Antialiased) {
            const std::uint32_t a = coveragerows::coverageAlpha(mask);
            if (a != 0) darken(Px{}, d, a);
        } else {
            if (std::popcount(mask & 255u) >= 4) darken(Px{}, d, 255);
        }
    };
    coveragerows::walk<false>(r, s.width, s.height, run, partial);
}

// Full runs set level 15; a partial pixel raises its level to 2 a covered
// sub-sample (at most 14), or, without antialiasing, to 15 from 4 of 8 on.
template <bool Antialiased>
void renderLevels(PolygonRasterizer& r, Painter& p) {
    auto run = [&](std::int32_t x0, std::int32_t x1, std::int32_t y) { p.fillLevelSpan(x0, x1, y); };
    auto partial = [&](std::int32_t x, std::int32_t y, std::uint32_t mask, std::uint8_t) {
        if constexpr (Antialiased) {
            p.raiseLevel(x, y, static_cast<std::uint8_t>(coveragerows::coverageAlpha(mask)));
        } else {
            if (std::popcount(mask & 255u) >= 4) p.raiseLevel(x, y, 255);
        }
    };
    coveragerows::walk<false>(r, p.target->width, p.target->height, run, partial);
}

template <bool Antialiased>
void renderShadow(PolygonRasterizer& r, Painter& p, bool toLevelMap) {
    if (toLevelMap) {
        renderLevels<Antialiased>(r, p);
    } else if (coveragerows::drawable(*p.target)) {
        withPixelType(p.target->format,
                      [&](auto px) { renderDarkening<decltype(px), Antialiased>(r, *p.target); });
    }
    r.reset();
}

}  // namespace

void Painter::shadowPolygon(const Point* points, std::uint32_t count, bool toLevelMap) {
    if (points) {
        PainterCall call{PainterCall::CoverPolygon, points, count};
        call.a = toLevelMap ? 1 : 0;
        observe(call);
    }
    if (toLevelMap) levelMapDirty = 1;
    // Darkening needs pixels it can read; the level map is drawn whatever
    // the surface holds.
    if (!toLevelMap && !coveragerows::drawable(*target)) return;
    if (!points) return;
    // A pending batch is drawn in its own style; other leftovers dropped.
    PolygonRasterizer* r = filltarget::emptyRasterizer(*this);
    if (!r) return;
    r->setSize(target->width, target->height);
    if (!r->setClip(rasterClip)) return;
    r->addPolygon(points, static_cast<std::uint16_t>(count));
    r->prepare();
    if (antialiasParam != 0)
        renderShadow<true>(*r, *this, toLevelMap);
    else
        renderShadow<false>(*r, *this, toLevelMap);
}

std::int32_t Painter::shadowPending(bool toLevelMap) {
    PainterCall call{PainterCall::ResolveCoverage};
    call.a = toLevelMap ? 1 : 0;
    observe(call);
    if (!rasterizer) return 0;
    if (toLevelMap) {
        levelMapDirty = 1;
        rasterizer->prepare();
        renderShadow<true>(*rasterizer, *this, true);
        return 1;
    }
    if (!filltarget::drawable(*target)) {
        // Nothing is drawn, and the pieces must not wait for another fill.
        rasterizer->reset();
        return 1;
    }
    rasterizer->prepare();
    renderShadow<true>(*rasterizer, *this, false);
    return 0;
}

std::int32_t Painter::shadowLine(const Point& from, const Point& to) {
    const Point points[2] = {from, to};
    observe(PainterCall{PainterCall::CoverLine, points, 2});
    shadowPolylineFixed(points, 2, clipFixed, false);
    return 1;
}

}  // namespace graphics
