// The painter's rasterizer access and the small helpers of the polygon fills.
#include "graphics/raster/core/RasterAccess.h"

#include <new>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"

namespace graphics {

// --- The painter's rasterizer -------------------------------------------------

PolygonRasterizer* Painter::ensureRasterizer() {
    // A failed allocation leaves the member null, so the next call tries again.
    if (!rasterizer) rasterizer = new (std::nothrow) PolygonRasterizer(PolygonRasterizer::kDefaultCapacity);
    return rasterizer;
}

// False means no rasterizer or a false from setClip; target must already be set, since its size is
// read here unchecked.
bool Painter::rasterizerFor() {
    PolygonRasterizer* r = ensureRasterizer();
    if (!r) return false;
    r->setSize(target->width, target->height);
    return r->setClip(rasterClip);
}

void Painter::rasterizerAdd(const Point* points, std::uint16_t count) {
    if (points) {
        PainterCall call{PainterCall::BatchPolygon, points, count};
        call.a = FillNone;
        observe(call);
    }
    // Nothing is created here: without an earlier ensureRasterizer that succeeded, the polygon is
    // dropped.
    if (rasterizer) rasterizer->addPolygon(points, count);
}

// --- Polygon helpers ------------------------------------------------------------

bool polygonWinding(const Point* points, std::int32_t count) {
    // Fewer than three points give no corner to test and fall through to true.
    for (std::int32_t i = 0; i + 2 < count; ++i) {
        const std::int64_t ax = static_cast<std::int64_t>(points[i].x) - points[i + 1].x;
        const std::int64_t ay = static_cast<std::int64_t>(points[i].y) - points[i + 1].y;
        const std::int64_t bx = static_cast<std::int64_t>(points[i + 1].x) - points[i + 2].x;
        const std::int64_t by = static_cast<std::int64_t>(points[i + 1].y) - points[i + 2].y;
        // Differences of 32-bit values: each product fits 64 bits, their
        // difference may not, so it is taken in 128.
        const __int128 cross = static_cast<__int128>(by) * ax - static_cast<__int128>(ay) * bx;
        // Truncates toward zero, so cross products from -255 to 255 count as straight whichever
        // way they turn; a right shift would make -1 a negative turn.
        const __int128 q = cross / 256;
        if (q != 0) return q > 0;
    }
    return true;
}

void mapTextureCorners(const std::int32_t corners[4], Point* out, std::int32_t count) {
    if (!out || count <= 0) return;
    auto wrap = [count](std::int64_t i) {
        // Corners are nearly always given in range: no division for them.
        if (i >= 0 && i < count) return static_cast<std::int32_t>(i);
        std::int64_t r = i % count;
        return static_cast<std::int32_t>(r < 0 ? r + count : r);
    };
    for (int j = 0; j < 4; ++j) {
        const std::int32_t i = wrap(corners[j]);
        // The previous corner: j = 0 takes corner 3, which closes the outline.
        const std::int32_t p = wrap(corners[(j + 3) & 3]);
        if (i == p) continue;
        const Point tj = kTextureCorners[j];
        const Point tp = kTextureCorners[(j + 3) & 3];
        // Forward steps from p to i round the outline: from 1 to 5 of 7 vertices is 4, from 6 to 0
        // is wrap(-6) = 1.
        const std::int32_t n = wrap(static_cast<std::int64_t>(i) - p);
        for (std::int32_t t = 1; t < n; ++t) {
            Point& m = out[wrap(static_cast<std::int64_t>(p) + t)];
            // The midpoint comes out the same in either direction: 0x7FFF between 0 and 0xFFFF.
            // The general branch would give 0x8000 when going down from 0xFFFF.
            if (n == 2) {
                m.x = (tp.x + tj.x) / 2;
                m.y = (tp.y + tj.y) / 2;
            } else {
                m.x = static_cast<std::int32_t>(tp.x + static_cast<std::int64_t>(tj.x - tp.x) * t / n);
                m.y = static_cast<std::int32_t>(tp.y + static_cast<std::int64_t>(tj.y - tp.y) * t / n);
            }
        }
        out[i] = tj;
    }
}

bool PatternCursor::init(std::int32_t x, std::int32_t y, const Painter* patternPainter) {
    // Cleared before the checks, so a failed init keeps nothing of an earlier pattern.
    pattern = nullptr;
    row = width = column = 0;
    if (!patternPainter) return false;
    Surface* s = patternPainter->target;
    if (!s || s->width <= 0 || s->height <= 0 || !s->pixels) return false;
    pattern = s;
    width = s->width;
    // The unsigned remainder keeps a negative y in range: -1 is 4294967295, which gives row 3 for
    // a height of 7.
    row = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) % static_cast<std::uint32_t>(s->height));
    column = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) % static_cast<std::uint32_t>(s->width));
    return true;
}

void storeCount(const CountHolder& holder) {
    if (holder.target && *holder.target) **holder.target = holder.count;
}

}  // namespace graphics
