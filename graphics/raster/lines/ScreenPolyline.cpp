#include "graphics/raster/lines/ScreenPolyline.h"

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

// Cross products of coordinate differences fit 64 bits for any screen the
// painter can hold; the wider type only keeps points at the ends of the
// int32 range from overflowing.
using ThickWide = __int128;

// The low 32 bits, as the program's 32-bit coordinate arithmetic wraps.
std::int32_t thickLow32(ThickWide v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

Point thickPlus(const Point& a, const Point& b) {
    return {thickLow32(ThickWide{a.x} + b.x), thickLow32(ThickWide{a.y} + b.y)};
}
Point thickMinus(const Point& a, const Point& b) {
    return {thickLow32(ThickWide{a.x} - b.x), thickLow32(ThickWide{a.y} - b.y)};
}

void thickIntersect(Point& out, const Point& base, const Point& direction, ThickWide numerator,
                    ThickWide denominator) {
    if (denominator == 0) {
        out = base;
        return;
    }
    out = {thickLow32(ThickWide{base.x} + ThickWide{direction.x} * numerator / denominator),
           thickLow32(ThickWide{base.y} + ThickWide{direction.y} * numerator / denominator)};
}

// Half of the perpendicular of the given width: the offset of each side of
// the band from the centre line, halved toward zero.
Point thickHalfOffset(std::int32_t width, const Point& direction) {
    Point perp;
    ScreenPolyline::perpendicular(width, direction.x, direction.y, perp.x, perp.y);
    return {perp.x / 2, perp.y / 2};
}

// A quadrilateral whose ends have collapsed onto each other, the piece of a
// zero-length segment, is left out.  One collapsed onto the centre line (a
// width below 2) is not: it fills a one-pixel line.
void thickQuad(ScreenPolyline::PieceSink& sink, const Point& a, const Point& b, const Point& c,
               const Point& d) {
    if ((a == c && b == d) || (a == b && c == d)) return;
    const Point points[] = {a, b, c, d};
    sink.piece(points, 4);
}

class ThickFillingSink final : public ScreenPolyline::PieceSink {
public:
    ThickFillingSink(Painter& painter, Color color) : painter_(painter), color_(color) {}
    void piece(const Point* points, std::uint32_t count) override {
        painter_.fillPixelPolygon(points, count, color_);
    }

private:
    Painter& painter_;
    Color color_;
};

}  // namespace

std::uint32_t ScreenPolyline::perpendicular(std::int32_t w, std::int32_t dx, std::int32_t dy,
                                            std::int32_t& outX, std::int32_t& outY) {
    // ThickWide strokes go in 1/64 steps so that the products stay small.
    const bool coarse = w > 16383;
    if (coarse) {
        w /= 64;
        dx /= 64;
        dy /= 64;
    }
    const std::uint32_t len = os::hypot(dx, dy);
    if (len == 0) {
        outX = 0;
        outY = 0;
        return 0;
    }
    const auto rounded = [len](std::int64_t product) {
        const std::int64_t half = len / 2;
        return (product >= 0 ? product + half : product - half) / static_cast<std::int64_t>(len);
    };
    const std::int64_t x = rounded(-static_cast<std::int64_t>(dy) * w);
    const std::int64_t y = rounded(static_cast<std::int64_t>(dx) * w);
    if (!coarse) {
        outX = thickLow32(x);
        outY = thickLow32(y);
        return len;
    }
    outX = thickLow32(ThickWide{x} * 64);
    outY = thickLow32(ThickWide{y} * 64);
    return len * 64;
}

void ScreenPolyline::intersect(Point& out, const Point& base, const Point& direction, std::int64_t numerator,
                               std::int64_t denominator) {
    thickIntersect(out, base, direction, numerator, denominator);
}

void ScreenPolyline::strokePieces(const Point* points, std::uint32_t count, std::int32_t width,
                                  PieceSink& sink) {
    if (points == nullptr || count < 2) return;
    Point d1 = thickMinus(points[1], points[0]);
    Point e1 = thickHalfOffset(width, d1);
    // The two corners where the current segment starts, at +e and -e.
    Point ls = thickPlus(points[0], e1);
    Point rs = thickMinus(points[0], e1);
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        const Point& v = points[i];
        const Point d2 = thickMinus(points[i + 1], v);
        const ThickWide c = ThickWide{d1.x} * d2.y - ThickWide{d1.y} * d2.x;
        const Point e2 = thickHalfOffset(width, d2);
        // The corners where the current segment ends, at +e and -e.
        Point le = thickPlus(v, e1);
        Point re = thickMinus(v, e1);
        bool cut = false;
        if (c < 0) {
            // The side at -e is the inner one: it ends where its edge meets
            // the next segment's edge on that side, when that lies within
            // the current segment.
            const ThickWide num =
                (ThickWide{rs.y} - v.y + e2.y) * d2.x - (ThickWide{rs.x} - v.x + e2.x) * d2.y;
            if (c <= num && num <= 0) {
                thickIntersect(re, rs, d1, num, c);
                cut = true;
            }
        } else if (c > 0) {
            const ThickWide num =
                (ThickWide{ls.y} - v.y - e2.y) * d2.x - (ThickWide{ls.x} - v.x - e2.x) * d2.y;
            if (0 <= num && num <= c) {
                thickIntersect(le, ls, d1, num, c);
                cut = true;
            }
        }
        thickQuad(sink, le, ls, rs, re);
        if (c != 0 && ls != rs) {
            // The outer corner, closed by a triangle to the next segment's
            // start on that side.
            const Point bevel[] = {c < 0 ? re : le, c < 0 ? le : re,
                                   c < 0 ? thickPlus(v, e2) : thickMinus(v, e2)};
            sink.piece(bevel, 3);
        }
        ls = c > 0 && cut ? le : thickPlus(v, e2);
        rs = c < 0 && cut ? re : thickMinus(v, e2);
        d1 = d2;
        e1 = e2;
    }
    const Point& last = points[count - 1];
    thickQuad(sink, thickPlus(last, e1), ls, rs, thickMinus(last, e1));
}

void ScreenPolyline::drawThick(Painter& painter, const Point* points, std::uint32_t count,
                               const StrokeSpec& stroke) {
    ThickFillingSink sink(painter, stroke.color);
    strokePieces(points, count, stroke.width, sink);
}

}  // namespace graphics
