#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"

using testing_raster::changedPixels;
using testing_raster::makePainter;
using testing_raster::nativeAt;

namespace {

using PixelSet = std::set<std::pair<std::int32_t, std::int32_t>>;

PixelSet drawn(const Painter& p, std::uint32_t back) {
    PixelSet out;
    for (const Point& q : changedPixels(p, back)) out.insert({q.x, q.y});
    return out;
}

// The thin-line walk written out plainly: x major on a tie, signs +1 for a
// zero delta, error 2m - M, error 0 moves the minor coordinate; every
// visited pixel, both ends included.
std::vector<Point> referenceWalk(Point a, Point b) {
    const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t M = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t m = xMajor ? std::llabs(dy) : std::llabs(dx);
    const std::int64_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    std::int64_t x = a.x, y = a.y, e = 2 * m - M;
    std::vector<Point> out{a};
    for (std::int64_t i = 0; i < M; ++i) {
        if (e >= 0) {
            (xMajor ? y : x) += xMajor ? sy : sx;
            e += 2 * m - 2 * M;
        } else {
            e += 2 * m;
        }
        (xMajor ? x : y) += xMajor ? sx : sy;
        out.push_back(Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return out;
}

// The square of the width around every pixel of the walk, inside w x h.
PixelSet referenceSquares(Point a, Point b, std::int32_t width, std::int32_t w, std::int32_t h) {
    PixelSet out;
    if (a == b) return out;
    const std::int32_t lo = -(width / 2), hi = lo + width - 1;
    for (const Point& c : referenceWalk(a, b))
        for (std::int32_t dy = lo; dy <= hi; ++dy)
            for (std::int32_t dx = lo; dx <= hi; ++dx) {
                const std::int64_t x = std::int64_t{c.x} + dx, y = std::int64_t{c.y} + dy;
                if (x >= 0 && x < w && y >= 0 && y < h)
                    out.insert({std::int32_t(x), std::int32_t(y)});
            }
    return out;
}

PixelSet clipWalk(const std::vector<Point>& walk, const Rect& clip) {
    PixelSet out;
    for (const Point& q : walk)
        if (clip.containsPixel(q.x, q.y)) out.insert({q.x, q.y});
    return out;
}

TEST(DrawLineWidth, OnePixelWalkIncludesBothEnds) {
    Painter p = makePainter(Argb32, 4, 3, 0);
    p.drawLineWidth(0, 0, 2, 1, 0xFF0000FF, 1);
    EXPECT_EQ(drawn(p, 0), (PixelSet{{0, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(nativeAt(p, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(p.penColor, 0xFF0000FFu);

    Painter back = makePainter(Argb32, 4, 3, 0);
    back.drawLineWidth(2, 1, 0, 0, 0xFF0000FF, 0);
    EXPECT_EQ(drawn(back, 0), (PixelSet{{2, 1}, {1, 0}, {0, 0}}));

    Painter p565 = makePainter(Rgb565, 4, 4, 0);
    p565.drawLineWidth(0, 3, 3, 0, 0xFF00FF00, -4);
    EXPECT_EQ(drawn(p565, 0), (PixelSet{{0, 3}, {1, 2}, {2, 1}, {3, 0}}));
    EXPECT_EQ(nativeAt(p565, 2, 1), 0x07E0u);
    EXPECT_EQ(p565.penColor, 0x07E0u);
}

TEST(DrawLineWidth, EqualEndPointsDrawNothing) {
    for (std::int32_t width : {0, 1, 2, 5}) {
        Painter p = makePainter(Argb32, 4, 4, 0);
        p.drawLineWidth(2, 2, 2, 2, 0xFFFFFFFF, width);
        EXPECT_TRUE(changedPixels(p, 0).empty()) << width;
    }
}

TEST(DrawLineWidth, ClippedSegmentsKeepThePixelsOfTheWholeWalk) {
    // Segments reaching far outside a clip: what is drawn is exactly the
    // whole walk's pixels that fall inside the clip.
    const std::pair<Point, Point> segments[] = {
        {{-5000, -3001}, {7000, 9000}}, {{7000, 9000}, {-5000, -3001}},
        {{-900, 13}, {1200, 2}},        {{17, -4000}, {3, 5000}},
        {{-30, 70}, {70, -30}},         {{5, -100}, {5, 100}},
        {{-100, 7}, {100, 7}},          {{20, 20}, {-3000, -2999}},
        // Minor deltas of half the major one: the error term meets 0 often.
        {{-40, -20}, {40, 20}},         {{60, 32}, {-60, -28}},
        {{10, -50}, {-14, 46}},
    };
    const Rect clip{3, 2, 19, 15};
    for (const auto& [a, b] : segments) {
        SCOPED_TRACE(testing::Message() << a.x << "," << a.y << " -> " << b.x << "," << b.y);
        Painter p = makePainter(Argb32, 24, 20, 0);
        p.setClip(clip);
        p.drawLineWidth(a.x, a.y, b.x, b.y, 0xFFFFFFFF, 1);
        EXPECT_EQ(drawn(p, 0), clipWalk(referenceWalk(a, b), clip));
    }
}

TEST(DrawLineWidth, ExtremeEndPoints) {
    // The walk over the whole int32 range, without walking it.
    Painter diagonal = makePainter(Argb32, 5, 5, 0);
    diagonal.drawLineWidth(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFFFF, 1);
    EXPECT_EQ(drawn(diagonal, 0), (PixelSet{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));

    Painter row = makePainter(Argb32, 5, 5, 0);
    row.drawLineWidth(INT_MAX, 3, INT_MIN, 3, 0xFFFFFFFF, 1);
    EXPECT_EQ(drawn(row, 0), (PixelSet{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));

    // Steep, one column across: the minor step falls where 2n + M reaches
    // 2M, n = 2^31 - 1 steps from the start, at y = 1.
    Painter steep = makePainter(Argb32, 3, 4, 0);
    steep.drawLineWidth(0, INT_MIN + 2, 1, INT_MAX, 0xFFFFFFFF, 1);
    EXPECT_EQ(drawn(steep, 0), (PixelSet{{0, 0}, {1, 1}, {1, 2}, {1, 3}}));

    Painter none = makePainter(Argb32, 5, 5, 0);
    none.drawLineWidth(INT_MIN, INT_MIN, INT_MAX, INT_MIN, 0xFFFFFFFF, 1);
    none.drawLineWidth(INT_MIN, 10, 10, INT_MIN, 0xFFFFFFFF, 1);
    none.drawLineWidth(-7, 0, -1, INT_MAX, 0xFFFFFFFF, 7);
    EXPECT_TRUE(changedPixels(none, 0).empty());
}

TEST(DrawLineWidth, WiderPensStampASquareOfTheWidth) {
    Painter three = makePainter(Argb32, 9, 8, 0);
    three.drawLineWidth(2, 5, 6, 5, 0xFFFFFFFF, 3);
    PixelSet want;
    for (std::int32_t y = 4; y <= 6; ++y)
        for (std::int32_t x = 1; x <= 7; ++x) want.insert({x, y});
    EXPECT_EQ(drawn(three, 0), want);

    Painter two = makePainter(Argb32, 9, 8, 0);
    two.drawLineWidth(2, 5, 2, 1, 0xFFFFFFFF, 2);
    want.clear();
    for (std::int32_t y = 0; y <= 5; ++y)
        for (std::int32_t x = 1; x <= 2; ++x) want.insert({x, y});
    EXPECT_EQ(drawn(two, 0), want);

    // Slanted segments, partly outside: the union of the squares.
    const std::pair<Point, Point> segments[] = {
        {{-10, -3}, {30, 17}}, {{25, 0}, {-5, 12}}, {{3, 40}, {9, -20}},
        {{-7, 21}, {26, -2}},  {{4, 4}, {5, 5}},
    };
    for (std::int32_t width : {2, 3, 4, 7}) {
        for (const auto& [a, b] : segments) {
            SCOPED_TRACE(testing::Message() << width << ": " << a.x << "," << a.y << " -> " << b.x
                                            << "," << b.y);
            Painter p = makePainter(Rgb555, 20, 16, 0);
            p.drawLineWidth(a.x, a.y, b.x, b.y, 0xFFFFFFFF, width);
            EXPECT_EQ(drawn(p, 0), referenceSquares(a, b, width, 20, 16));
            EXPECT_EQ(p.penColor, 0x7FFFu);
        }
    }
}

TEST(DrawLineWidth, WideExtremes) {
    // A pen wider than everything covers the surface from a short segment.
    Painter all = makePainter(Argb32, 6, 5, 0);
    all.drawLineWidth(2, 2, 3, 3, 0xFFFFFFFF, INT_MAX);
    EXPECT_EQ(changedPixels(all, 0xFFFFFFFF).size(), 0u);

    Painter across = makePainter(Argb32, 6, 5, 0);
    across.drawLineWidth(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFFFF, 3);
    PixelSet want;
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = std::max(0, y - 2); x <= std::min(5, y + 2); ++x) want.insert({x, y});
    EXPECT_EQ(drawn(across, 0), want);

    Painter huge = makePainter(Argb32, 6, 5, 0);
    huge.drawLineWidth(INT_MIN, 0, INT_MAX, 4, 0xFFFFFFFF, INT_MAX);
    EXPECT_EQ(changedPixels(huge, 0xFFFFFFFF).size(), 0u);
}

TEST(DrawPolylineWidth, OpenPolylineOfSegments) {
    const Point points[4] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    Painter p = makePainter(Argb32, 7, 6, 0);
    p.drawPolylineWidth(points, 4, 0xFF0000FF, 1);
    PixelSet want;
    for (std::int32_t x = 1; x <= 5; ++x) want.insert({x, 1}), want.insert({x, 4});
    for (std::int32_t y = 1; y <= 4; ++y) want.insert({5, y});
    EXPECT_EQ(drawn(p, 0), want);  // open: no closing left side

    // Fewer than two points and all-equal points draw nothing, but the pen
    // colour is still the colour of the call.
    Painter q = makePainter(Rgb565, 7, 6, 0);
    q.drawPolylineWidth(points, 1, 0xFFFFFFFF, 1);
    q.drawPolylineWidth(nullptr, 0, 0xFFFFFFFF, 3);
    const Point same[3] = {{2, 2}, {2, 2}, {2, 2}};
    q.drawPolylineWidth(same, 3, 0xFF0000FF, 4);
    EXPECT_TRUE(changedPixels(q, 0).empty());
    EXPECT_EQ(q.penColor, 0xF800u);

    // Wide: each segment stamped, joints covered by both.
    Painter wide = makePainter(Argb32, 12, 12, 0);
    const Point bend[3] = {{-4, 2}, {6, 6}, {2, 30}};
    wide.drawPolylineWidth(bend, 3, 0xFFFFFFFF, 3);
    PixelSet both = referenceSquares(bend[0], bend[1], 3, 12, 12);
    const PixelSet second = referenceSquares(bend[1], bend[2], 3, 12, 12);
    both.insert(second.begin(), second.end());
    EXPECT_EQ(drawn(wide, 0), both);
}

TEST(DrawPolylineWidth, ExtremeVertices) {
    const Point points[5] = {
        {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {2, 2}};
    for (std::int32_t width : {1, 2, 9}) {
        Painter p = makePainter(Argb32, 5, 5, 0);
        p.drawPolylineWidth(points, 5, 0xFFFFFFFF, width);
        // Only the last segment, ending at (2, 2), comes near the surface.
        const PixelSet got = drawn(p, 0);
        EXPECT_FALSE(got.empty());
        EXPECT_TRUE(got.count({2, 2}));
    }
}

TEST(DrawPolylineWidth, PaletteSurfacesAreNotDrawn) {
    // One byte a pixel in rows of 8 bytes, the block no larger than its rows:
    // a 4-byte or 2-byte store anywhere would change the indices or run past
    // the block.
    for (std::int32_t format : {Argb32, Rgb565}) {
        SCOPED_TRACE(format);
        Painter source(format, 5, 3);
        const std::uint32_t palette[256] = {};
        source.target->setPalette(palette);
        std::memset(source.target->pixels, 7, 24);
        Painter p(os::RefPtr<Surface>::adopt(new Surface(*source.target, false)));
        p.resetClip();
        ASSERT_EQ(p.target->capacity, 24u);
        const Point zigzag[4] = {{0, 0}, {4, 2}, {0, 2}, {4, 0}};
        for (std::int32_t width : {1, 3}) p.drawPolylineWidth(zigzag, 4, 0xFF0000FF, width);
        p.drawLineWidth(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFF0000FF, 1);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(p.target->pixels);
        EXPECT_EQ(std::count(bytes, bytes + 24, 7), 24);
    }
}

}  // namespace
