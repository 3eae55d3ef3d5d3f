// Textured polygons: a 24.8 polygon of at most 32 vertices filled with an
// image stretched over it.  Four corner vertices get the image corners (0, 0),
// (0xFFFF, 0), (0xFFFF, 0xFFFF) and (0, 0xFFFF), the vertices between are
// spread along the outline, and the rasterizer carries (u, v) down the edges
// to the rows, which read the nearest texel.  Only the edges named in the
// edge mask are antialiased, so that pieces laid edge to edge show no seam.
#include <cstdint>

#include "graphics/raster/core/EdgeFlagWalk.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/core/RasterAccess.h"
#include "graphics/raster/lines/CoverageRowWalk.h"
#include "graphics/raster/polygons/FillTarget.h"
#include "graphics/raster/polygons/RampSpans.h"

namespace graphics {

namespace {

// The texel under (u, v), u and v 0..0xFFFF over the image (held there when
// the row interpolation overshoots), as a colour with its alpha.
struct TexelReader {
    const Surface& image;

    Color operator()(std::int32_t u, std::int32_t v) const {
        const std::int32_t x = texelIndex(u, image.width);
        const std::int32_t y = texelIndex(v, image.height);
        const std::uint8_t* row = image.row(y);
        if (image.format == Argb32) return reinterpret_cast<const std::uint32_t*>(row)[x];
        return color::fromNative(image.format, reinterpret_cast<const std::uint16_t*>(row)[x]);
    }

    static std::int32_t texelIndex(std::int32_t t, std::int32_t size) {
        if (t <= 0) return 0;
        if (t >= 0xFFFF) return size - 1;
        return static_cast<std::int32_t>((static_cast<std::int64_t>(t) * size) >> 16);
    }
};

bool readableTexture(const Painter* texture) {
    if (!texture || !texture->target) return false;
    const Surface& s = *texture->target;
    return s.pixels != nullptr && s.palette == nullptr && s.width > 0 && s.height > 0 &&
           (s.format == Argb32 || s.format == Rgb565 || s.format == Rgb555);
}

template <class Px, bool SetMask>
void renderTexturedRows(PolygonRasterizer& r, Painter& p, const TexelReader& texel) {
    Surface& s = *p.target;
    CoverageMask& m1 = p.mask1;
    SpanInterpolator it;

    // The texel of the next pixel drawn; (u, v) then steps on.
    auto next = [&](std::int32_t x) {
        const Point uv = it.at(x);
        it.valueX = static_cast<std::int32_t>(static_cast<std::uint32_t>(it.valueX) +
                                              static_cast<std::uint32_t>(it.slopeX));
        it.valueY = static_cast<std::int32_t>(static_cast<std::uint32_t>(it.valueY) +
                                              static_cast<std::uint32_t>(it.slopeY));
        return texel(uv.x, uv.y);
    };
    // A texel with its own alpha is blended by it on top of the coverage.
    auto put = [&](typename Px::Type* d, Color c, std::uint32_t coverage) {
        const std::uint32_t texelAlpha = color::alpha(c);
        const std::uint32_t a = texelAlpha == 255 ? coverage : coverage * texelAlpha / 255;
        if (a == 0) return;
        const std::uint32_t native = color::toNative(Px::format, c);
        if (a >= 255)
            Px::store(d, native);
        else
            Px::blend(d, native, a);
    };
    PolygonRasterizer::SpanEnds ends;
    auto beginRow = [&](std::int32_t) {
        if (ends.right.x < ends.left.x) return false;
        it.init(ends.left.x, ends.right.x, Point{ends.left.value[0], ends.left.value[1]},
                Point{ends.right.value[0], ends.right.value[1]});
        return true;
    };
    auto run = [&](std::int32_t x0, std::int32_t x1, std::int32_t y) {
        typename Px::Type* d = Px::at(s, x0, y);
        for (std::int32_t x = x0; x < x1; ++x, ++d) {
            put(d, next(x), 255);
            if constexpr (SetMask) m1.set(x, y);
        }
    };
    auto partial = [&](std::int32_t x, std::int32_t y, std::uint32_t mask, std::uint8_t marker) {
        // A pixel that only hard edges pass through is drawn whole.
        const std::uint32_t alpha = coveragerows::markedAlpha(mask, marker);
        if (alpha == 0) return;
        put(Px::at(s, x, y), next(x), alpha);
        if constexpr (SetMask) m1.set(x, y);
    };
    walkEdgeFlagRows<true>(r, s.width, s.height, &ends, beginRow, run, partial);
}

}  // namespace

std::int32_t Painter::fillTexturedPolygon(const Point* points, std::int32_t count, const Painter* texture,
                                          const std::int32_t corners[4], std::uint16_t edgeMask) {
    if (points && corners && count > 0) {
        PainterCall call{PainterCall::TexturedPolygon, points, static_cast<std::uint32_t>(count)};
        call.a = edgeMask;
        for (int k = 0; k < 4; ++k) call.corners[k] = corners[k];
        observe(call);
    }
    // The coordinate table is a fixed array: longer polygons are refused.
    if (!points || !corners || count <= 0 || count > kMaxRampVertices) return 0;
    if (!readableTexture(texture) || !filltarget::drawable(*target)) return 0;
    if (!coveragerows::drawable(*target)) return 0;
    bool setMask;
    if (mode == DrawModeNormal || mode == DrawModeOnce)
        setMask = false;
    else if (mode == DrawModeMask)
        setMask = true;
    else
        return 0;
    PolygonRasterizer* r = ensureRasterizer();
    if (!r) return 0;
    Rect bounds;
    Rect::boundsOfPoints(bounds, points, static_cast<std::uint32_t>(count));
    if (!bounds.overlapsPixels(clipFixed)) return 0;

    // rampCoordinates writes the first 2 * count, all that is read.
    std::int32_t values[2 * kMaxRampVertices];
    rampCoordinates(corners, count, values);

    // A pending batch is drawn in its own style; other leftovers dropped.
    filltarget::emptyRasterizer(*this);
    r->setSize(target->width, target->height);
    if (!r->setClip(rasterClip)) return 0;
    r->addContour(points, static_cast<std::uint16_t>(count), values, edgeMask);
    r->prepare();
    const TexelReader texel{*texture->target};
    withPixelType(target->format, [&](auto px) {
        using Px = decltype(px);
        if (setMask)
            renderTexturedRows<Px, true>(*r, *this, texel);
        else
            renderTexturedRows<Px, false>(*r, *this, texel);
    });
    r->reset();
    return 1;
}

}  // namespace graphics
