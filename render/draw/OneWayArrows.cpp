/*
 * Places arrows along a road's polyline, each a shaft with a head painted over it, spaced by the
 * visible road passed since the last one. Both public entries run one template, and a shape struct
 * supplies the point type and matching view calls. Sizes are converted once from display pixels to
 * map units; each segment's arrow is then built in map space and projected. Only the running
 * length carries over between segments.
 */
#include "render/draw/OneWayArrows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Visible road between two arrows, in display pixels at LogPixel 1.
constexpr std::int32_t kArrowSpacingPixels = 140;
constexpr std::uint32_t kArrowMaxHalfWidth = 0xFFFF;
// Half a pixel in 24.8.
constexpr std::int32_t kArrowHalfPixelQ8 = 128;

// The template takes a result of 0 from head or body as no shape made, and reads len as the
// segment's length only when head succeeds.
struct ArrowShapesFlat {
    using P = os::Point;
    static int head(const P seg[2], std::int32_t w, std::int32_t l, P out[3], std::int32_t& len,
                    std::int32_t shift) {
        return MapViewport::arrowHead(seg, w, l, out, len, shift);
    }
    static int body(const P seg[2], std::int32_t w, std::int32_t l, P out[4], std::int32_t shift) {
        return MapViewport::arrowBody(seg, w, l, out, shift);
    }
    static void toScreen(const MapViewport& view, const P& p, os::Point& out) {
        view.projectedPointToScreenQ8(p, out);
    }
    // Passes a count of four, so in must hold a whole shaft outline. The result is the number of
    // points to draw, which clipping can change.
    static std::uint32_t shaftToScreen(const MapViewport& view, const P* in, os::Point* out,
                                       std::uint32_t capacity) {
        return view.projPointsToQ8ClippedPublic(in, 4, out, capacity, true);
    }
};

// Must offer the same names and parameters as ArrowShapesFlat, since the template calls both
// alike.
struct ArrowShapesWithHeight {
    using P = os::Point3;
    static int head(const P seg[2], std::int32_t w, std::int32_t l, P out[3], std::int32_t& len,
                    std::int32_t shift) {
        return MapViewport::arrowHead3(seg, w, l, out, len, shift);
    }
    static int body(const P seg[2], std::int32_t w, std::int32_t l, P out[4], std::int32_t shift) {
        return MapViewport::arrowBody3(seg, w, l, out, shift);
    }
    static void toScreen(const MapViewport& view, const P& p, os::Point& out) {
        view.projectedPoint3ToScreenQ8(p, out);
    }
    static std::uint32_t shaftToScreen(const MapViewport& view, const P* in, os::Point* out,
                                       std::uint32_t capacity) {
        return view.projPoints3ToQ8ClippedPublic(in, 4, out, capacity, true);
    }
};

// Saturates instead of wrapping, so an oversized length keeps its sign: 3000000000 becomes
// 2147483647.
std::int32_t arrowNarrow(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Falls back to 1 without a current skin or for a value below 1, because the arrow spacing is
// multiplied by it.
std::int32_t arrowLogPixel() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t value = skin ? skin->logPixel() : 1;
    return value > 0 ? value : 1;
}

template <class P>
bool arrowSegmentVisible(const P& a, const P& b, const os::Rect& r) {
    // Compares bounding boxes, edges included, so a diagonal passing just outside a corner may
    // still count as visible.
    return std::min(a.x, b.x) <= r.x1 && std::max(a.x, b.x) >= r.x0 && std::min(a.y, b.y) <= r.y1 &&
           std::max(a.y, b.y) >= r.y0;
}

template <class P>
std::int64_t arrowSegmentLength(const P& a, const P& b) {
    // Widened before subtracting, since the difference of two far-apart integer coordinates can
    // overflow. Heights do not count.
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return static_cast<std::int64_t>(std::llround(std::hypot(dx, dy)));
}

template <class Shapes>
void drawArrowsAlong(const MapViewport& view, graphics::Painter& painter, const typename Shapes::P* points,
                     std::uint32_t count, graphics::Color fill, graphics::Color outline,
                     std::uint32_t halfWidth, std::int32_t factor) {
    using P = typename Shapes::P;
    // A fully transparent fill drops the whole arrow, outline included.
    if ((fill >> 24) == 0 || view.isBetweenLevels()) return;
    if (view.tilt() == view.topDownTilt() && !view.isPlainTopDown()) return;
    if (points == nullptr || count < 2) return;

    // The points are projected: so is the rectangle they are tested against.
    os::Rect mapArea, visible;
    view.visibleMapArea(view.screenSize, mapArea, nullptr, &visible, nullptr, nullptr);

    // Half widths past any screen are held to one.
    const std::uint32_t pixels = std::clamp<std::uint32_t>(halfWidth, 3, kArrowMaxHalfWidth);
    const std::int64_t size = view.pixelsToMap(static_cast<std::int32_t>(pixels), 0);
    const std::int64_t spacing = view.pixelsToMap(kArrowSpacingPixels * arrowLogPixel(), 0);
    const std::int64_t e = factor;
    // With size 100 and factor 1, headLength is 150, shift -225 and needed 500. Factor -1 flips
    // the first two signs, and needed stays 500 through the absolute value. Factor 0 keeps the
    // length of 150, but shift is then -150.
    const std::int64_t headLength = 3 * (e != 0 ? e * size : size) / 2;
    const std::int64_t shift = -headLength - 3 * e * size / 4;
    const std::int32_t w = arrowNarrow(size), h = arrowNarrow(headLength), g = arrowNarrow(shift);
    const std::int64_t needed = std::llabs(2 * headLength) + 2 * size;
    const std::uint64_t spacingU = static_cast<std::uint32_t>(arrowNarrow(spacing));

    // A short road may carry its arrow on its only segment at once.
    std::uint64_t run = count <= 2 ? spacingU : 0;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const P seg[2] = {points[i], points[i + 1]};
        if (!arrowSegmentVisible(seg[0], seg[1], visible)) continue;
        P head[3];
        std::int32_t reported = 0;
        const bool headMade = Shapes::head(seg, w, h, head, reported, g) != 0;
        // A segment too short for the head still counts towards the spacing.
        const std::int64_t length = headMade ? reported : arrowSegmentLength(seg[0], seg[1]);
        // With a spacing of 1400 and visible segments of 600, run reaches 600, 1200, then 1800:
        // the third gets the arrow and run restarts at 0, dropping the extra 400. Hidden segments
        // neither add nor reset.
        run += static_cast<std::uint64_t>(length);
        if (length < needed || !headMade || run < spacingU) continue;

        os::Point screenHead[3];
        Shapes::toScreen(view, head[0], screenHead[0]);
        Shapes::toScreen(view, head[1], screenHead[1]);
        // Skips a head whose first two points project to nearly the same spot. run is kept, so the
        // next long enough segment can take the arrow.
        if (std::llabs(std::int64_t{screenHead[0].x} - screenHead[1].x) < kArrowHalfPixelQ8 &&
            std::llabs(std::int64_t{screenHead[0].y} - screenHead[1].y) < kArrowHalfPixelQ8)
            continue;
        Shapes::toScreen(view, head[2], screenHead[2]);

        // A fifth of the head's width value, twice its length and set back one more head length:
        // 20, 300 and -375 for size 100, factor 1. Built before any painting, so a failure leaves
        // no lone head.
        P shaft[4];
        if (Shapes::body(seg, w / 5, arrowNarrow(2 * headLength), shaft, arrowNarrow(shift - headLength)) ==
            0)
            continue;
        os::Point screenShaft[8];
        const std::uint32_t n = Shapes::shaftToScreen(view, shaft, screenShaft, 8);
        // Clipping may reduce the shaft to a line or to nothing; the head is still painted, and
        // last, so it lies on top.
        if (n > 2) {
            painter.fillPolygonOutlined(screenShaft, n, fill, outline);
        } else if (n == 2) {
            painter.drawSegment(screenShaft[0], screenShaft[1], outline);
        }
        painter.fillPolygonOutlined(screenHead, 3, fill, outline);
        run = 0;
    }
}

}  // namespace

void OneWayArrows::draw(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                        std::uint32_t count, graphics::Color fill, graphics::Color outline,
                        std::uint32_t halfWidth, std::int32_t factor) {
    drawArrowsAlong<ArrowShapesFlat>(view, painter, points, count, fill, outline, halfWidth, factor);
}

void OneWayArrows::drawWithHeight(const MapViewport& view, graphics::Painter& painter,
                                  const os::Point3* points, std::uint32_t count, graphics::Color fill,
                                  graphics::Color outline, std::uint32_t halfWidth, std::int32_t factor) {
    drawArrowsAlong<ArrowShapesWithHeight>(view, painter, points, count, fill, outline, halfWidth, factor);
}

}  // namespace render
