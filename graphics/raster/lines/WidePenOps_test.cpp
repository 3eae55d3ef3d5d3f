// Wide lines and polylines on real surfaces: bodies, caps, joins, borders,
// dots and corner pixels as pixels, the pen styles, the outlined polygon, and
// inputs that must draw nothing or stay inside the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

using PixelSet = std::set<std::pair<std::int32_t, std::int32_t>>;

PixelSet drawn(const Painter& p, std::uint32_t back = 0) {
    PixelSet out;
    for (const Point& q : changedPixels(p, back)) out.insert({q.x, q.y});
    return out;
}

PixelSet box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    PixelSet out;
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x) out.insert({x, y});
    return out;
}

bool contains(const PixelSet& big, const PixelSet& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

constexpr Color kRed = 0xFF0000FF;  // R in the low byte
constexpr Color kBlue = 0xFFFF0000;
constexpr Color kWhite = 0xFFFFFFFF;

TEST(DrawLineWidth, OnePixelPenIsTheBresenhamWalk) {
    Painter p = makePainter(Argb32, 4, 3, 0);
    p.drawLineWidth(0, 0, 2, 1, kRed, 1);
    EXPECT_EQ(drawn(p), (PixelSet{{0, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(p.penColor, 0xFF0000FFu);
    Painter back = makePainter(Rgb565, 4, 3, 0);
    back.drawLineWidth(2, 1, 0, 0, kRed, 0);  // width 0 strokes as 1
    EXPECT_EQ(drawn(back), (PixelSet{{2, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(nativeAt(back, 1, 0), 0xF800u);
}

TEST(DrawLineWidth, EqualEndPointsDrawNothing) {
    for (std::int32_t width : {-3, 0, 1, 2, 5, 9}) {
        for (std::uint8_t aa : {0, 1}) {
            Painter p = makePainter(Argb32, 8, 8, 0);
            p.setAntialias(aa, 0);
            p.maskActive = 1;
            p.drawLineWidth(4, 4, 4, 4, kWhite, width);
            EXPECT_TRUE(changedPixels(p, 0).empty()) << width;
        }
    }
}

TEST(DrawLineWidth, WidePenBodyAndCaps) {
    // Pen vector (0, 9): rows 6..14 at every column of the walk.
    Painter p = makePainter(Argb32, 40, 20, 0);
    p.drawLineWidth(5, 10, 30, 10, kWhite, 9);
    EXPECT_EQ(drawn(p), box(5, 6, 30, 14));
    EXPECT_EQ(p.penWidth, 9);
    EXPECT_EQ(p.fillColor, 0xFFFFFFFFu);
    EXPECT_EQ(p.thickEdges, 0);

    // With maskActive the ends get trapezoids reaching half the width
    // beyond them: the start cap (5,6), (1,8), (1,12), (5,14).
    Painter caps = makePainter(Argb32, 40, 20, 0);
    caps.maskActive = 1;
    caps.drawLineWidth(5, 10, 30, 10, kWhite, 9);
    const PixelSet got = drawn(caps);
    EXPECT_TRUE(contains(got, box(5, 6, 30, 14)));
    EXPECT_TRUE(contains(got, box(1, 8, 4, 12)));
    EXPECT_TRUE(contains(got, box(31, 8, 34, 12)));
    EXPECT_TRUE(contains(box(1, 6, 34, 14), got));
    for (const auto& corner : PixelSet{{1, 6}, {1, 14}, {34, 6}, {34, 14}, {0, 10}, {35, 10}})
        EXPECT_FALSE(got.count(corner)) << corner.first << "," << corner.second;
}

TEST(DrawPolylineWidth, RightAngleIsBevelledOutside) {
    // Antialias off, width 9: the first body ends at (46, 10), the second
    // starts at (50, 14), and the join polygon (46,14), (46,6), (50,6),
    // (53,7), (54,10), (54,14) fills the corner without its outer tip.
    const Point pts[3] = {{10, 10}, {50, 10}, {50, 50}};
    Painter p = makePainter(Argb32, 64, 64, 0);
    p.drawPolylineWidth(pts, 3, kWhite, 9);
    const PixelSet got = drawn(p);
    EXPECT_TRUE(contains(got, box(10, 6, 46, 14)));
    EXPECT_TRUE(contains(got, box(46, 14, 54, 50)));
    EXPECT_TRUE(contains(got, box(46, 6, 50, 14)));
    EXPECT_TRUE(contains(got, box(51, 8, 53, 13)));
    EXPECT_TRUE(contains(box(10, 6, 54, 50), got));
    for (const auto& tip : PixelSet{{54, 6}, {53, 6}, {54, 7}})
        EXPECT_FALSE(got.count(tip)) << tip.first << "," << tip.second;
    // Nothing of the inside corner beyond the pen.
    EXPECT_FALSE(got.count({45, 15}));
}

TEST(DrawPolylineWidth, NarrowAntialiasedCornerPixel) {
    // The corner piece alone: alpha 127 one pixel beyond the vertex, on the
    // side of the new segment's pen vector (-3, 0) turned as the walk turns.
    Painter p = makePainter(Rgb565, 50, 10, 0);
    p.penColor = 0xF800;
    p.plotCornerPixel(Point{40, 0}, Point{-3, 0}, false);
    EXPECT_EQ(drawn(p), (PixelSet{{41, 0}}));
    EXPECT_EQ(nativeAt(p, 41, 0), 0x7800u);  // 0xF800 at 127 / 256 over black

    struct Case {
        std::int32_t mode;
        std::int32_t border;
        bool maskSet;
        std::uint32_t want;
    };
    const Case cases[] = {
        {DrawModeNormal, 0, false, 0x7800u}, {DrawModeNormal, 2, false, 0x03E0u},
        {DrawModeOnce, 0, false, 0x7800u},   {DrawModeOnce, 2, true, 0u},
        {DrawModeMarkLine, 0, true, 0u},     {DrawModeUnderLine, 0, false, 0x7800u},
        {DrawModeUnmask, 0, false, 0u},      {DrawModeUnderMask, 0, false, 0u},
        {DrawModeMask, 0, false, 0u},
    };
    for (const Case& c : cases) {
        Painter q = makePainter(Rgb565, 8, 8, 0);
        q.setMode(c.mode);
        q.penColor = 0xF800;
        q.borderColor = 0x07E0;
        q.borderWidth = c.border;
        if (c.maskSet) q.mask1.set(3, 4);
        q.plotCornerPixel(Point{4, 4}, Point{2, 0}, false);  // pixel (3, 4)
        EXPECT_EQ(nativeAt(q, 3, 4), c.want) << c.mode << " " << c.border;
        EXPECT_EQ(changedPixels(q, 0).size(), c.want ? 1u : 0u);
    }
}

TEST(DrawPolylineWidth, CornerPixelComesBeforeTheBodies) {
    // Width 4 with antialias: the walk plots the corner (41, 0) at alpha 127
    // first; the second body's stamp (x offsets 2, 1, 0, -1 at (40, 0)) then
    // stores the pen colour over it, so the full stroke leaves it opaque.
    const Point pts[3] = {{0, 0}, {40, 0}, {40, 40}};
    for (std::int32_t format : {Argb32, Rgb565}) {
        Painter p = makePainter(format, 48, 48, 0);
        p.antialias = 1;
        p.drawPolylineWidth(pts, 3, kRed, 4);
        EXPECT_EQ(nativeAt(p, 41, 0), p.nativeColor(kRed)) << format;
        EXPECT_EQ(nativeAt(p, 42, 0), p.nativeColor(kRed)) << format;
    }
}

TEST(DrawPenDot, SolidPixelOrAFivePixelRow) {
    Painter plain = makePainter(Rgb565, 20, 20, 0);
    plain.penColor = 0xF800;
    plain.drawPenDot(Point{10, 10}, Point{0, 1});  // one beyond: (9, 10)
    EXPECT_EQ(drawn(plain), (PixelSet{{9, 10}}));
    EXPECT_EQ(nativeAt(plain, 9, 10), 0xF800u);

    Painter aa = makePainter(Rgb565, 20, 20, 0);
    aa.setAntialias(1, 0);
    aa.penColor = 0xF800;
    aa.drawPenDot(Point{10, 10}, Point{0, 1});
    EXPECT_EQ(drawn(aa), (PixelSet{{9, 8}, {9, 9}, {9, 10}, {9, 11}, {9, 12}}));
    EXPECT_EQ(nativeAt(aa, 9, 10), 0xF800u);
    EXPECT_EQ(nativeAt(aa, 9, 9), 0x7800u);
    EXPECT_EQ(nativeAt(aa, 9, 11), 0x7800u);
    EXPECT_EQ(nativeAt(aa, 9, 8), 0x3800u);
    EXPECT_EQ(nativeAt(aa, 9, 12), 0x3800u);

    // A border paints the dot in the border colour; modes other than 0 and
    // 1 draw nothing.
    Painter bordered = makePainter(Rgb565, 20, 20, 0);
    bordered.penColor = 0xF800;
    bordered.borderColor = 0x001F;
    bordered.borderWidth = 1;
    bordered.drawPenDot(Point{10, 10}, Point{1, 0});  // (10, 9)
    EXPECT_EQ(nativeAt(bordered, 10, 9), 0x001Fu);
    for (std::int32_t mode : {DrawModeUnmask, DrawModeUnderMask, DrawModeMask}) {
        Painter q = makePainter(Rgb565, 20, 20, 0);
        q.setMode(mode);
        q.penColor = 0xF800;
        q.drawPenDot(Point{10, 10}, Point{1, 0});
        q.drawPenCap(Point{10, 10}, 0, 9, true);
        const Point join[4] = {{2, 2}, {12, 2}, {12, 12}, {2, 2}};
        q.drawPenJoin(join, 4, false, false);
        EXPECT_TRUE(changedPixels(q, 0).empty()) << mode;
    }
}

TEST(DrawPenCap, SmallPenIsADot) {
    // (3, 0) without antialias is shortened to (2, 0): a dot, one pixel
    // before a start point.
    Painter p = makePainter(Argb32, 20, 20, 0);
    p.penColor = 0xFF00FF00;
    p.fillColor = 0xFF00FF00;
    p.drawPenCap(Point{10, 10}, 3, 0, true);
    EXPECT_EQ(drawn(p), (PixelSet{{10, 11}}));
}

TEST(DrawPolylineBordered, BorderBeyondTheInnerPen) {
    // Width 9 with a border of 2, no antialias: inner width 5 in the pen
    // colour, two rows of border on each side.
    Painter p = makePainter(Argb32, 40, 20, 0);
    const Point pts[2] = {{5, 10}, {30, 10}};
    p.drawPolylineBordered(pts, 2, kRed, kBlue, 9, 2);
    EXPECT_EQ(drawn(p), box(5, 6, 30, 14));
    for (std::int32_t y = 6; y <= 14; ++y) {
        const std::uint32_t want = (y <= 7 || y >= 13) ? 0xFFFF0000u : 0xFF0000FFu;
        EXPECT_EQ(nativeAt(p, 17, y), want) << y;
    }
    EXPECT_EQ(p.borderWidth, 2);
    EXPECT_EQ(p.penWidth, 5);
}

TEST(DrawPenJoin, BorderEdgesOnlyWhereTheJoinIsOutside) {
    // Fill first, then the one-sided border (right of travel, two pixels)
    // over it.  A wedge borders its first edge only: the edge back to the
    // vertex lies inside the stroke.  A join that replaces the overlap
    // borders its inner edges only: its first and last edges touch the
    // segment bodies.
    const Point wedge[3] = {{10, 10}, {20, 10}, {20, 20}};
    const Point replacing[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 10}};
    struct Case {
        const Point* points;
        std::int32_t count;
        bool replaces;
        std::uint32_t row11, column19;
    };
    const Case cases[] = {
        {wedge, 3, false, 0xFFFF0000u, 0xFF0000FFu},
        {replacing, 4, true, 0xFF0000FFu, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 32, 32, 0);
        p.fillColor = p.penColor = 0xFF0000FF;
        p.borderColor = 0xFFFF0000;
        p.borderWidth = 2;
        p.drawPenJoin(c.points, c.count, true, c.replaces);
        EXPECT_EQ(nativeAt(p, 15, 11), c.row11) << c.replaces;
        EXPECT_EQ(nativeAt(p, 15, 12), c.row11) << c.replaces;
        EXPECT_EQ(nativeAt(p, 19, 15), c.column19) << c.replaces;
        EXPECT_EQ(nativeAt(p, 18, 15), c.column19) << c.replaces;
        EXPECT_EQ(nativeAt(p, 11, 15), 0u) << c.replaces;  // left of the triangle
    }
}

TEST(DrawBorderEdge, AntialiasedEdgeInTheBorderColour) {
    for (std::int32_t border : {1, 3}) {
        Painter p = makePainter(Argb32, 32, 32, 0);
        p.setAntialias(1, 0);
        p.penColor = 0xFF0000FF;
        p.borderColor = 0xFFFF0000;
        p.borderWidth = border;
        p.penWidth = 6;
        p.drawBorderEdge(Point{4, 10}, Point{24, 10});
        EXPECT_EQ(p.penWidth, 6);
        EXPECT_EQ(p.borderWidth, border);
        // Border 1 is the one-pixel column line (coverage 199 on the line),
        // border 3 a stamp two pixels wide with antialiased sides.
        Painter ref = makePainter(Argb32, 1, 1, 0);
        plotAlpha<Pixel32>(ref, 0, 0, 0xFFFF0000, border == 1 ? 199 : 255);
        EXPECT_EQ(nativeAt(p, 14, 10), nativeAt(ref, 0, 0)) << border;
        for (const Point& q : changedPixels(p, 0)) {
            EXPECT_GE(q.y, 10 - border - 1);
            EXPECT_LE(q.y, 10 + border + 1);
            // Blends of the border colour over black: no blue.
            EXPECT_EQ(nativeAt(p, q.x, q.y) & 0xFFu, 0u);
        }
    }
}

TEST(FillPixelPolygonOutlined, FillThenOnePixelOutline) {
    const Point square[4] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    // The fill is never antialiased: antialiasParam is cleared around it.
    Painter p = makePainter(Argb32, 12, 12, 0);
    p.setAntialias(0, 1);
    EXPECT_EQ(p.fillPixelPolygonOutlined(square, 4, kRed, kBlue), 1);
    std::uint8_t on = 0, param = 0;
    p.getAntialias(on, param);
    EXPECT_EQ(param, 1);
    EXPECT_EQ(p.penColor, 0xFFFF0000u);
    const PixelSet got = drawn(p);
    EXPECT_TRUE(contains(got, box(3, 3, 7, 7)));
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 12; ++x) {
            const std::uint32_t v = nativeAt(p, x, y);
            // No blended edge: every pixel is background, fill or outline.
            EXPECT_TRUE(v == 0 || v == 0xFFFF0000u || v == 0xFF0000FFu) << x << "," << y;
            const bool edge = (x == 2 || x == 8) && y >= 2 && y <= 8;
            const bool edgeRow = (y == 2 || y == 8) && x >= 2 && x <= 8;
            if (edge || edgeRow) {
                EXPECT_EQ(v, 0xFFFF0000u) << x << "," << y;
            }
        }
    }

    // A fill that draws nothing strokes no outline and leaves the pen colour.
    Painter outside = makePainter(Argb32, 12, 12, 0);
    outside.penColor = 7;
    const Point far[3] = {{100, 100}, {140, 100}, {120, 130}};
    EXPECT_EQ(outside.fillPixelPolygonOutlined(far, 3, kRed, kBlue), 0);
    EXPECT_EQ(outside.penColor, 7u);
    Painter masked = makePainter(Argb32, 12, 12, 0);
    masked.setMode(DrawModeUnderMask);
    EXPECT_EQ(masked.fillPixelPolygonOutlined(square, 4, kRed, kBlue), 0);
    EXPECT_TRUE(changedPixels(masked, 0).empty());
    EXPECT_EQ(masked.fillPixelPolygonOutlined(square, -4, kRed, kBlue), 0);
}

TEST(DrawPolylinePen, Styles) {
    const Point line[2] = {{0, 5}, {23, 5}};
    struct Case {
        StrokePen pen;
        std::vector<std::int32_t> columns;
    };
    std::vector<std::int32_t> all(24);
    for (std::int32_t i = 0; i < 24; ++i) all[i] = i;
    const Case cases[] = {
        {StrokePen{2, 5, kRed}, {0, 1, 2, 6, 7, 8, 12, 13, 14, 18, 19, 20}},
        {StrokePen{1, 5, kRed}, {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17}},
        {StrokePen{0, 0, kRed}, all},
        {StrokePen{0, -4, kRed}, all},
        {StrokePen{5, 3, kRed}, {}},
        {StrokePen{3, 3, kRed}, {}},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 30, 10, 0);
        p.drawPolylinePen(line, 2, &c.pen);
        PixelSet want;
        for (std::int32_t x : c.columns) want.insert({x, 5});
        EXPECT_EQ(drawn(p), want) << c.pen.style << " " << c.pen.width;
    }
    // Width 3 solid: three rows.
    Painter wide = makePainter(Argb32, 30, 10, 0);
    const StrokePen solid{0, 3, kRed};
    wide.drawPolylinePen(line, 2, &solid);
    EXPECT_EQ(drawn(wide), box(0, 4, 23, 6));
    // One point, or no pen: nothing.
    Painter none = makePainter(Argb32, 30, 10, 0);
    none.drawPolylinePen(line, 1, &solid);
    none.drawPolylinePen(line, 2, nullptr);
    EXPECT_TRUE(changedPixels(none, 0).empty());
}

TEST(StrokePolyline, FieldsAndEmptyLists) {
    Painter p = makePainter(Argb32, 10, 10, 0);
    p.penWidth = 77;
    p.borderWidth = 5;
    p.thickEdges = 1;
    p.strokePolyline(nullptr, 0, 9, false, 1);
    const Point one[1] = {{3, 3}};
    p.strokePolyline(one, 0, 9, false, 1);
    EXPECT_EQ(p.penWidth, 77);  // n = 0 changes nothing
    EXPECT_EQ(p.borderWidth, 5);
    EXPECT_EQ(p.thickEdges, 1);
    p.penColor = 0x123456;
    p.strokePolyline(one, 1, 9, false, 1);
    EXPECT_EQ(p.penWidth, 7);  // 9 - 2 * 1
    EXPECT_EQ(p.borderWidth, 1);
    EXPECT_EQ(p.thickEdges, 0);
    EXPECT_EQ(p.fillColor, 0x123456u);
    const Point same[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    for (bool closed : {false, true}) p.strokePolyline(same, 4, 9, closed, 0);
    EXPECT_TRUE(changedPixels(p, 0).empty());
}

TEST(StrokePolyline, ExtremeCoordinatesStayInsideTheClip) {
    const Point pts[] = {{INT_MIN, INT_MIN},
                         {INT_MAX, INT_MIN},
                         {INT_MAX, INT_MAX},
                         {INT_MIN, INT_MAX},
                         {6, 5},
                         {INT_MIN, 5},
                         {6, 5},
                         {-100000, 7},
                         {INT_MAX, INT_MAX - 1},
                         {7, 6},
                         {8, 6}};
    const std::uint32_t n = sizeof(pts) / sizeof(pts[0]);
    const Rect clip{2, 3, 14, 11};
    const auto check = [&](std::int32_t format, std::int32_t mode, std::uint8_t aa, auto&& draw) {
        Painter p = makePainter(format, 16, 14, 0);
        p.setMode(mode);
        p.setAntialias(aa, aa);
        p.maskActive = 1;
        p.setClip(clip);
        p.penColor = p.borderColor = p.nativeColor(kWhite);
        draw(p);
        const std::vector<Point> changed = changedPixels(p, 0);
        for (const Point& q : changed) EXPECT_TRUE(clip.containsPixel(q.x, q.y)) << q.x << "," << q.y;
        return changed.size();
    };
    for (std::int32_t format : {Argb32, Rgb565}) {
        for (std::int32_t mode : {DrawModeNormal, DrawModeOnce, DrawModeMarkLine}) {
            for (std::uint8_t aa : {0, 1}) {
                for (std::int32_t width : {1, 2, 4, 9, 40}) {
                    SCOPED_TRACE(::testing::Message()
                                 << format << " " << mode << " " << int(aa) << " " << width);
                    const std::size_t changed = check(format, mode, aa, [&](Painter& p) {
                        for (std::uint32_t k = 2; k <= n; ++k)
                            for (std::int32_t bw : {0, 2})
                                for (bool closed : {false, true}) p.strokePolyline(pts, k, width, closed, bw);
                    });
                    if (mode == DrawModeNormal) {
                        EXPECT_GT(changed, 0u);
                    }
                }
            }
        }
    }
    // Widths and borders at the ends of int32.
    for (std::int32_t width : {INT_MAX, INT_MIN}) {
        for (std::int32_t bw : {0, INT_MAX, INT_MIN}) {
            for (std::uint8_t aa : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << width << " " << bw << " " << int(aa));
                check(Argb32, DrawModeNormal, aa, [&](Painter& p) {
                    p.strokePolyline(pts, n, width, false, bw);
                    p.strokePolyline(pts + 4, 3, width, true, bw);
                });
            }
        }
    }
}

TEST(StrokePolyline, PaletteSurfacesAreNotDrawn) {
    // One byte a pixel in rows of 8 bytes: any 4-byte or 2-byte store would
    // change the indices or run past the block.
    for (std::int32_t format : {Argb32, Rgb565}) {
        SCOPED_TRACE(format);
        Painter source(format, 5, 3);
        const std::uint32_t palette[256] = {};
        source.target->setPalette(palette);
        std::memset(source.target->pixels, 7, 24);
        Painter p(os::RefPtr<Surface>::adopt(new Surface(*source.target, false)));
        p.resetClip();
        ASSERT_EQ(p.target->capacity, 24u);
        p.maskActive = 1;
        const Point zigzag[4] = {{0, 0}, {4, 2}, {0, 2}, {4, 0}};
        for (std::int32_t width : {1, 3, 9}) p.drawPolylineWidth(zigzag, 4, kRed, width);
        p.drawPolylineBordered(zigzag, 4, kRed, kBlue, 9, 2);
        p.drawLineWidth(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed, 5);
        EXPECT_EQ(p.fillPixelPolygonOutlined(zigzag, 4, kRed, kBlue), 0);
        const StrokePen pens[3] = {{0, 4, kRed}, {1, 1, kRed}, {2, 1, kRed}};
        for (const StrokePen& pen : pens) p.drawPolylinePen(zigzag, 4, &pen);
        p.drawPenCap(Point{2, 1}, 0, 9, true);
        p.drawPenDot(Point{2, 1}, Point{0, 1});
        p.plotCornerPixel(Point{2, 1}, Point{1, 0}, true);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(p.target->pixels);
        EXPECT_EQ(std::count(bytes, bytes + 24, 7), 24);
    }
}

}  // namespace

}  // namespace graphics
