// Side walls of outlines raised on the screen by a height.  The outline is
// lifted in the caller's array; each run of edges that go from right to left
// (the sides that face the viewer when the outline runs clockwise) becomes a
// band from the lifted edges down to the unlifted ones, and all bands are
// rendered together in one colour.
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/lines/CoverageRows.h"
#include "graphics/raster/polygons/FillTarget.h"

namespace graphics {

namespace {

// A strip holds this many lifted points; its band has twice as many.
constexpr std::int32_t kStripPoints = 25;

// 24.8 coordinates far out wrap instead of overflowing.
std::int32_t shifted(std::int32_t y, std::int32_t by) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(by));
}

struct WallStrip {
    Point band[2 * kStripPoints];
    std::int32_t count = 0;

    void append(const Point& p) { band[count++] = p; }

    // The strip, then its points in reverse order lowered back by height.
    void emit(PolygonRasterizer& r, std::int32_t height) {
        for (std::int32_t i = 0; i < count; ++i) {
            const Point& p = band[count - 1 - i];
            band[count + i] = Point{p.x, shifted(p.y, height)};
        }
        r.addPolygon(band, 2 * count);
        count = 0;
    }
};

// One contour: lifts its points and adds the bands of its leftward runs.
void addContourWalls(PolygonRasterizer& r, Point* c, std::uint16_t n, std::int32_t height) {
    const std::int32_t lift = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(height));
    WallStrip strip;
    c[0].y = shifted(c[0].y, lift);
    for (std::uint32_t i = 1; i <= n; ++i) {
        const bool closing = i == n;
        if (!closing) c[i].y = shifted(c[i].y, lift);
        const Point& current = closing ? c[0] : c[i];
        const Point& previous = c[i - 1];
        const bool wall = current.x < previous.x;
        if (wall) {
            if (strip.count == 0) strip.append(previous);
            strip.append(current);
        }
        if (strip.count > 0 && (!wall || closing || strip.count == kStripPoints)) strip.emit(r, height);
    }
}

}  // namespace

std::int32_t Painter::fillPolygonWalls(Point* points, const std::uint16_t* counts, std::int32_t height,
                                       Color c) {
    const Surface& s = *target;
    if (!filltarget::drawable(s)) return 0;
    if (!points || !counts) return 1;
    // A pending batch is drawn in its own style; other leftovers dropped.
    PolygonRasterizer* r = filltarget::emptyRasterizer(*this);
    if (!r) return 1;
    r->setSize(s.width, s.height);
    if (!r->setClip(rasterClip)) return 1;
    Point* contour = points;
    for (const std::uint16_t* n = counts; *n != 0; ++n) {
        addContourWalls(*r, contour, *n, height);
        contour += *n;
    }
    r->prepare();
    renderCoverageRowsAA(*r, RowPaint{this, nativeColor(c)}, RowPolicy::Plain);
    return 1;
}

}  // namespace graphics
