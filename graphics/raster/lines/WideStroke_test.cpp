#include "graphics/raster/lines/WideStroke.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/lines/AaPolyline.h"
#include "graphics/raster/lines/CoverageRows.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

using Piece = std::vector<Point>;
using Pieces = std::vector<Piece>;

constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kRed = 0xFFFF0000u;
constexpr Color kBlue = 0xFF0000FFu;

constexpr std::int32_t px(std::int32_t v) { return v * 256; }

class Recorder final : public StrokePieceSink {
public:
    void addPiece(const Point* points, std::int32_t count) override {
        pieces.emplace_back(points, points + count);
    }
    Pieces pieces;
};

// A culling rectangle far larger than any test geometry.
constexpr Rect kEverywhere{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

Pieces piecesOf(std::vector<Point> points, std::int32_t width, bool closed = false, bool caps = false,
                const Rect& cull = kEverywhere) {
    Recorder r;
    buildStrokePieces(points.data(), static_cast<std::uint32_t>(points.size()), closed,
                      StrokeSetup{width, caps, cull}, r);
    return r.pieces;
}

Piece quadOf(const Point& a, const Point& b, const Point& h) {
    return {{a.x - h.x, a.y - h.y}, {b.x - h.x, b.y - h.y}, {b.x + h.x, b.y + h.y}, {a.x + h.x, a.y + h.y}};
}

// On a transparent Argb32 surface opaque white leaves the coverage alpha in
// the alpha byte of a blended pixel and 255 in a stored one.
std::int32_t alphaAt(const Painter& p, std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(nativeAt(p, x, y) >> 24);
}

double coveredArea(const Painter& p) {
    double sum = 0;
    for (std::int32_t y = 0; y < p.height(); ++y)
        for (std::int32_t x = 0; x < p.width(); ++x) sum += alphaAt(p, x, y) / 255.0;
    return sum;
}

// The same polygons straight through the rasterizer, as the stroke draws them.
std::vector<std::uint32_t> rasterized(const Pieces& pieces, std::int32_t w, std::int32_t h) {
    Painter p = makePainter(Argb32, w, h);
    EXPECT_TRUE(p.rasterizerFor());
    for (const Piece& piece : pieces)
        p.rasterizer->addPolygon(piece.data(), static_cast<std::int32_t>(piece.size()));
    p.rasterizer->prepare();
    renderCoverageRowsAA(*p.rasterizer, RowPaint{&p, p.nativeColor(kWhite)}, RowPolicy::Plain);
    return pixelsOf(p);
}

// --- Widths ------------------------------------------------------------------------

TEST(WideStroke, OnePixelOrLessIsTheThinPolylineAndWiderIsTheRasterizedQuad) {
    const std::vector<Point> line{{px(2), px(5)}, {px(10), px(5)}, {px(14), px(9)}};
    Painter thin = makePainter(Argb32, 20, 12);
    drawPolylineAA(RowPaint{&thin, thin.nativeColor(kWhite)}, line.data(), 3, thin.clipFixed, false,
                   AaPolicy::Plain);
    for (std::int32_t width : {INT_MIN, -5, 0, 100, 255, 256}) {
        Painter p = makePainter(Argb32, 20, 12);
        p.setMaskActive(1);  // no caps on the thin path
        p.strokePolylineFixed(line.data(), 3, kWhite, width);
        EXPECT_EQ(pixelsOf(p), pixelsOf(thin)) << width;
    }

    // 257: two points give exactly their quad, h = (0, 129).
    const std::vector<Point> two{{px(2), px(5)}, {px(10), px(5)}};
    Painter wide = makePainter(Argb32, 20, 12);
    Painter thinTwo = makePainter(Argb32, 20, 12);
    wide.strokePolylineFixed(two.data(), 2, kWhite, 257);
    thinTwo.strokePolylineFixed(two.data(), 2, kWhite, 256);
    EXPECT_NE(pixelsOf(wide), pixelsOf(thinTwo));
    EXPECT_EQ(piecesOf(two, 257), (Pieces{quadOf(two[0], two[1], {0, 129})}));
    EXPECT_EQ(pixelsOf(wide), rasterized({quadOf(two[0], two[1], {0, 129})}, 20, 12));
    // The ends are pixel middles: half columns there, full ones between.
    EXPECT_EQ(alphaAt(wide, 2, 5), 128);
    for (std::int32_t x = 3; x <= 9; ++x) EXPECT_EQ(nativeAt(wide, x, 5), kWhite) << x;
    EXPECT_EQ(alphaAt(wide, 10, 5), 128);
    EXPECT_EQ(alphaAt(wide, 1, 5), 0);
    EXPECT_EQ(alphaAt(wide, 11, 5), 0);
}

TEST(WideStroke, PixelWidthsAreWholePixels) {
    const std::vector<Point> line{{px(3), px(4)}, {px(30), px(17)}};
    Painter a = makePainter(Rgb565, 40, 24);
    Painter b = makePainter(Rgb565, 40, 24);
    a.strokePolylineFixedPx(line.data(), 2, kRed, 3);
    b.strokePolylineFixed(line.data(), 2, kRed, 768);
    EXPECT_EQ(pixelsOf(a), pixelsOf(b));
    EXPECT_FALSE(changedPixels(a, 0).empty());
}

TEST(WideStroke, PenWidthIsHalfAPixelMoreAndAtLeastOne) {
    const std::vector<Point> line{{px(3), px(4)}, {px(30), px(17)}, {px(12), px(20)}};
    struct Case {
        std::int32_t penWidth;
        std::int32_t fixedWidth;
    };
    for (const Case& c : {Case{1, 384}, Case{3, 896}, Case{0, 256}, Case{-4, 256}}) {
        Painter a = makePainter(Argb32, 40, 24);
        Painter b = makePainter(Argb32, 40, 24);
        a.strokePolylinePen(line.data(), 3, StrokePen{0, c.penWidth, kRed});
        b.strokePolylineFixed(line.data(), 3, kRed, c.fixedWidth);
        EXPECT_EQ(pixelsOf(a), pixelsOf(b)) << c.penWidth;
        EXPECT_EQ(a.penColor, a.nativeColor(kRed));
    }
    // 1.5 pixels differs from 1 and from 2.
    Painter one = makePainter(Argb32, 40, 24);
    Painter two = makePainter(Argb32, 40, 24);
    Painter pen = makePainter(Argb32, 40, 24);
    one.strokePolylineFixed(line.data(), 3, kRed, 256);
    two.strokePolylineFixed(line.data(), 3, kRed, 512);
    pen.strokePolylinePen(line.data(), 3, StrokePen{0, 1, kRed});
    EXPECT_NE(pixelsOf(pen), pixelsOf(one));
    EXPECT_NE(pixelsOf(pen), pixelsOf(two));
}

TEST(WideStroke, PenDashStylesAreTheDashedPolylineAndOtherStylesDrawNothing) {
    const std::vector<Point> line{{px(2), px(3)}, {px(50), px(3)}, {px(50), px(20)}};
    struct Case {
        std::int32_t style;
        std::uint32_t pattern;
        std::int32_t length;
    };
    for (const Case& c : {Case{1, 63, 12}, Case{2, 7, 6}}) {
        for (std::int32_t width : {1, 9}) {
            Painter a = makePainter(Argb32, 60, 24);
            Painter b = makePainter(Argb32, 60, 24);
            a.strokePolylinePen(line.data(), 3, StrokePen{c.style, width, kBlue});
            dashedPolylineByMode(b, line.data(), 3, kBlue, c.pattern, c.length);
            EXPECT_EQ(pixelsOf(a), pixelsOf(b)) << c.style;
            EXPECT_FALSE(changedPixels(a, 0).empty());
        }
    }
    for (std::int32_t style : {3, 5, -1}) {
        Painter p = makePainter(Argb32, 60, 24);
        p.strokePolylinePen(line.data(), 3, StrokePen{style, 4, kBlue});
        EXPECT_TRUE(changedPixels(p, 0).empty()) << style;
    }
    Painter single = makePainter(Argb32, 60, 24);
    single.strokePolylinePen(line.data(), 1, StrokePen{0, 4, kBlue});
    EXPECT_TRUE(changedPixels(single, 0).empty());
}

// --- Joins ---------------------------------------------------------------------------

// Width 512 (two pixels) from (0, 0) along x to v = (2560, 0), then to P.
// The pieces are the join, the first quad cut back to the crossing X, then
// the second quad from V.  Values worked by hand; the slight turn's normal
// uses the nearest length of (2560, 512), 2611 (2610 rounded down would give
// (-100, 502)).
TEST(WideStroke, JoinsByTurnReplaceTheOverlapWhenTheInnerEdgesCrossWithinBoth) {
    const Point a{0, 0};
    const Point v{2560, 0};
    struct Case {
        const char* name;
        Point p;
        Piece join;
        Point x;      // end of the first quad
        Point start;  // start of the second
        Point h2;     // second quad's half normal
    };
    const Case cases[] = {
        {"slight, 4 points",
         {5120, 512},
         {{2538, 256}, {2538, -256}, {2638, -245}, {2538, 256}},
         {2538, 0},
         {2588, 6},
         {-50, 251}},
        {"moderate, 6 points",
         {5120, 2560},
         {{2454, 256}, {2454, -256}, {2560, -256}, {2741, -181}, {2816, -106}, {2454, 256}},
         {2454, 0},
         {2635, 75},
         {-181, 181}},
        {"right angle, 7 points",
         {2560, 2560},
         {{2304, 256}, {2304, -256}, {2560, -256}, {2741, -181}, {2816, 0}, {2816, 256}, {2304, 256}},
         {2304, 0},
         {2560, 256},
         {-256, 0}},
    };
    for (const Case& c : cases) {
        const Pieces got = piecesOf({a, v, c.p}, 512);
        const Pieces want{c.join, quadOf(a, c.x, {0, 256}), quadOf(c.start, c.p, c.h2)};
        EXPECT_EQ(got, want) << c.name;
    }
    // A turn the other way mirrors the right angle.
    const Pieces left = piecesOf({a, v, {2560, -2560}}, 512);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(
        left[0],
        (Piece{{2304, -256}, {2304, 256}, {2560, 256}, {2741, 181}, {2816, 0}, {2816, -256}, {2304, -256}}));
}

// With a short last segment the crossing lies beyond it: a wedge on the
// outer side of the vertex, and no end point moves.
TEST(WideStroke, JoinsOutsideEitherSegmentAreWedgesAtTheVertex) {
    const Point a{0, 0};
    const Point v{2560, 0};
    struct Case {
        const char* name;
        Point p;
        Piece wedge;
        Point h2;
    };
    const Case cases[] = {
        {"under a right angle, 3 points", {2620, 60}, {{2560, -256}, {2741, -181}, v}, {-181, 181}},
        {"obtuse, 4 points", {2510, 50}, {{2560, -256}, {2796, -97}, {2740, 180}, v}, {-180, -180}},
        {"sharp, 5 points",
         {2500, 20},
         {{2560, -256}, {2816, -128}, {2844, 42}, {2641, 244}, v},
         {-81, -244}},
    };
    for (const Case& c : cases) {
        const Pieces got = piecesOf({a, v, c.p}, 512);
        const Pieces want{c.wedge, quadOf(a, v, {0, 256}), quadOf(v, c.p, c.h2)};
        EXPECT_EQ(got, want) << c.name;
    }
    // A vertex outside the culling rectangle gets no wedge.
    const Rect cull{-1000, -1000, 2560, 1000};
    const Pieces culled = piecesOf({a, v, {2510, 50}}, 512, false, false, cull);
    EXPECT_EQ(culled, (Pieces{quadOf(a, v, {0, 256}), quadOf(v, {2510, 50}, {-180, -180})}));
}

TEST(WideStroke, StraightContinuationHasNoJoin) {
    const Pieces got = piecesOf({{0, 0}, {2560, 0}, {5120, 0}}, 512);
    EXPECT_EQ(got, (Pieces{quadOf({0, 0}, {2560, 0}, {0, 256}), quadOf({2560, 0}, {5120, 0}, {0, 256})}));
}

// --- Merging of short segments -------------------------------------------------------

TEST(WideStroke, ShortSegmentsMergeExceptForTwoPointsAndTheLastPoint) {
    const std::int32_t w = 1024;  // half 512
    // Two points are stroked however short.
    EXPECT_EQ(piecesOf({{0, 0}, {40, 30}}, w), (Pieces{quadOf({0, 0}, {40, 30}, {-307, 410})}));
    // A short first step grows until the segment is long.
    EXPECT_EQ(piecesOf({{0, 0}, {40, 30}, {2560, 0}}, w), (Pieces{quadOf({0, 0}, {2560, 0}, {0, 512})}));
    // A short middle step is skipped: the next is measured from the vertex,
    // here straight on, so no join either.
    EXPECT_EQ(piecesOf({{0, 0}, {2560, 0}, {2600, 30}, {5120, 0}}, w),
              (Pieces{quadOf({0, 0}, {2560, 0}, {0, 512}), quadOf({2560, 0}, {5120, 0}, {0, 512})}));
    // Exactly half on both axes is still short; one more is long.
    EXPECT_EQ(piecesOf({{0, 0}, {2560, 0}, {3072, 512}, {5120, 0}}, w).size(), 2u);
    EXPECT_GT(piecesOf({{0, 0}, {2560, 0}, {3073, 512}, {5120, 0}}, w).size(), 3u);
    // A short last segment is drawn, with its join.
    const Pieces last = piecesOf({{0, 0}, {2560, 0}, {2600, 30}}, w);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[2], quadOf({2560, 0}, {2600, 30}, {-307, 410}));
    // Repeated points are skipped.
    EXPECT_EQ(piecesOf({{0, 0}, {0, 0}, {2560, 0}, {2560, 0}}, w),
              (Pieces{quadOf({0, 0}, {2560, 0}, {0, 512})}));
}

// --- Caps ----------------------------------------------------------------------------

TEST(WideStroke, CapPolygonsCloseTheEndsBeyondTheEndPoints) {
    Point start[5];
    Point end[5];
    strokeCapPolygon({1000, 2000}, {0, 512}, true, start);
    strokeCapPolygon({1000, 2000}, {0, 512}, false, end);
    // e = 256 * 707 / 1000 = 180: half an octagon behind, or ahead of, c.
    EXPECT_EQ(std::vector<Point>(start, start + 5),
              (std::vector<Point>{{1000, 1744}, {820, 1820}, {744, 2000}, {820, 2180}, {1000, 2256}}));
    EXPECT_EQ(std::vector<Point>(end, end + 5),
              (std::vector<Point>{{1000, 2256}, {1180, 2180}, {1256, 2000}, {1180, 1820}, {1000, 1744}}));
}

TEST(WideStroke, CapsOnlyWithMaskActiveOnOpenEndsAtTheGivenEndPoints) {
    const std::vector<Point> two{{px(10), px(10)}, {px(30), px(10)}};
    Point capA[5];
    Point capB[5];
    strokeCapPolygon(two[0], {0, 1024}, true, capA);
    strokeCapPolygon(two[1], {0, 1024}, false, capB);
    const Piece startCap(capA, capA + 5);
    const Piece endCap(capB, capB + 5);
    const Piece quad = quadOf(two[0], two[1], {0, 512});
    EXPECT_EQ(piecesOf(two, 1024, false, true), (Pieces{startCap, endCap, quad}));
    EXPECT_EQ(piecesOf(two, 1024, false, false), (Pieces{quad}));

    const std::vector<Point> three{{px(10), px(10)}, {px(20), px(10)}, {px(30), px(10)}};
    const Pieces walked = piecesOf(three, 1024, false, true);
    EXPECT_EQ(walked.front(), startCap);
    EXPECT_EQ(walked[2], endCap);

    // A first segment dropped by the culling rectangle takes its cap along.
    const std::vector<Point> farStart{{px(-4000), px(10)},
                                      {px(-3000), px(10)},
                                      {px(10), px(10)},
                                      {px(30), px(10)}};
    const Rect cull{px(0), px(0), px(40), px(40)};
    for (const Piece& piece : piecesOf(farStart, 1024, false, true, cull)) EXPECT_NE(piece, startCap);

    // In pixels: with maskActive the round ends reach beyond the end points.
    for (std::uint8_t active : {0, 1}) {
        Painter p = makePainter(Argb32, 40, 20);
        p.setMaskActive(active);
        p.strokePolylineFixed(two.data(), 2, kWhite, 1024);
        if (active) {
            EXPECT_EQ(nativeAt(p, 10, 10), kWhite);
        } else
            EXPECT_EQ(alphaAt(p, 10, 10), 128);
        EXPECT_EQ(alphaAt(p, 8, 10) > 0, active == 1);
        EXPECT_EQ(alphaAt(p, 32, 10) > 0, active == 1);
        EXPECT_EQ(nativeAt(p, 20, 10), kWhite);
    }
    // Never on a closed polyline.
    const std::vector<Point> tri{{px(10), px(10)}, {px(30), px(10)}, {px(20), px(30)}};
    for (const Piece& piece : piecesOf(tri, 1024, true, false)) EXPECT_NE(piece.size(), 5u);
    Painter closedWithMask = makePainter(Argb32, 40, 40);
    Painter closedNoMask = makePainter(Argb32, 40, 40);
    closedWithMask.setMaskActive(1);
    strokePolylineAA(closedWithMask, tri.data(), 3, 1024, true);
    strokePolylineAA(closedNoMask, tri.data(), 3, 1024, true);
    EXPECT_EQ(pixelsOf(closedWithMask), pixelsOf(closedNoMask));
}

// --- Coverage ---------------------------------------------------------------------

TEST(WideStroke, StraightSegmentCoversLengthTimesWidth) {
    struct Case {
        Point a;
        Point b;
        std::int32_t width;
    };
    const Case cases[] = {
        {{5200, 7860}, {46130, 24370}, 1920},
        {{2600, 3000}, {9000, 28000}, 3100},
        {{40000, 3333}, {3000, 20111}, 700},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 200, 130);
        const Point pts[2] = {c.a, c.b};
        p.strokePolylineFixed(pts, 2, kWhite, c.width);
        const double len = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y) / 256.0;
        const double want = len * c.width / 256.0;
        EXPECT_NEAR(coveredArea(p), want, want * 0.01 + 1.0) << c.width;
    }
}

// Every pixel whose middle lies on the centre line is fully covered: the
// joins neither leave gaps nor cancel where pieces meet.
TEST(WideStroke, CentreLineIsFullyCoveredThroughJoinsOfEveryKind) {
    const std::vector<Point> zigzag{{px(20), px(20)},  {px(120), px(20)},  {px(140), px(30)},
                                    {px(160), px(80)}, {px(120), px(110)}, {px(70), px(100)},
                                    {px(40), px(140)}, {px(120), px(150)}, {px(121), px(190)},
                                    {px(20), px(190)}};
    const std::size_t n = zigzag.size();
    for (std::int32_t width : {768, 1536, 3072}) {
        for (bool closed : {false, true}) {
            Painter p = makePainter(Argb32, 180, 210);
            p.penColor = p.nativeColor(kWhite);
            strokePolylineAA(p, zigzag.data(), static_cast<std::uint32_t>(n), width, closed);
            for (std::size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
                const Point a = zigzag[i];
                const Point b = zigzag[(i + 1) % n];
                const std::int32_t steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 64;
                for (std::int32_t k = 0; k <= steps; ++k) {
                    // Open ends are half covered.  A closed stroke starts
                    // with its closing segment and so has no join at its
                    // last point, where the two quads overlap and cancel.
                    const bool nearStart = k * 64 < width;
                    const bool nearEnd = (steps - k) * 64 < width;
                    const bool skip = closed ? (i + 2 == n && nearEnd) || (i + 1 == n && nearStart)
                                             : (i == 0 && nearStart) || (i + 2 == n && nearEnd);
                    if (skip) continue;
                    const double x = a.x + double(b.x - a.x) * k / steps;
                    const double y = a.y + double(b.y - a.y) * k / steps;
                    const auto cx = static_cast<std::int32_t>(std::floor((x + 128) / 256));
                    const auto cy = static_cast<std::int32_t>(std::floor((y + 128) / 256));
                    ASSERT_EQ(nativeAt(p, cx, cy), kWhite) << width << (closed ? " closed" : " open")
                                                           << " segment " << i << " at " << cx << "," << cy;
                }
            }
        }
    }
    // No points, nothing drawn.
    Painter none = makePainter(Argb32, 20, 20);
    strokePolylineAA(none, zigzag.data(), 0, 768, false);
    EXPECT_TRUE(changedPixels(none, 0).empty());
}

// --- Modes -------------------------------------------------------------------------

TEST(WideStroke, ModesPlainOnceOrNothing) {
    const std::vector<Point> line{{px(4), px(6)}, {px(40), px(6)}, {px(40), px(24)}};
    Painter plain = makePainter(Argb32, 48, 32);
    plain.strokePolylineFixed(line.data(), 3, kWhite, 1024);
    ASSERT_FALSE(changedPixels(plain, 0).empty());

    // Unmask draws plainly and leaves mask1 alone.
    Painter unmask = makePainter(Argb32, 48, 32);
    unmask.setMode(DrawModeUnmask);
    unmask.mask1.set(20, 6);
    unmask.strokePolylineFixed(line.data(), 3, kWhite, 1024);
    EXPECT_EQ(pixelsOf(unmask), pixelsOf(plain));
    EXPECT_TRUE(unmask.mask1.test(20, 6));

    // Once: only where mask1 is clear, mask2 cleared first (a stale mask2
    // bit equal to mask1 would let the pixel through).
    for (std::int32_t width : {1024, 256}) {
        Painter ref = makePainter(Argb32, 48, 32);
        ref.setMode(DrawModeOnce);
        ref.strokePolylineFixed(line.data(), 3, kWhite, width);
        Painter once = makePainter(Argb32, 48, 32);
        once.setMode(DrawModeOnce);
        for (std::int32_t x = 10; x < 20; ++x) {
            once.mask1.set(x, 6);
            once.mask2.set(x, 6);
        }
        once.mask2.set(30, 6);
        once.strokePolylineFixed(line.data(), 3, kWhite, width);
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 48; ++x) {
                const bool masked = y == 6 && x >= 10 && x < 20;
                EXPECT_EQ(nativeAt(once, x, y), masked ? 0u : nativeAt(ref, x, y))
                    << width << " " << x << "," << y;
            }
        EXPECT_FALSE(once.mask2.test(10, 6));
    }

    // Modes that draw nothing leave nothing behind: a later fill in another
    // colour draws only its own polygon.
    for (std::int32_t mode : {DrawModeUnderMask, DrawModeMask, DrawModeMarkLine, DrawModeUnderLine}) {
        for (std::int32_t width : {1024, 256}) {
            Painter p = makePainter(Argb32, 48, 32);
            p.setMode(mode);
            p.strokePolylineFixed(line.data(), 3, kRed, width);
            EXPECT_TRUE(changedPixels(p, 0).empty()) << mode;
            p.setMode(DrawModeNormal);
            ASSERT_TRUE(p.rasterizerFor());
            const Point square[4] = {{px(1), px(28)}, {px(3), px(28)}, {px(3), px(30)}, {px(1), px(30)}};
            p.rasterizerAdd(square, 4);
            p.rasterizer->prepare();
            renderCoverageRowsAA(*p.rasterizer, RowPaint{&p, p.nativeColor(kBlue)}, RowPolicy::Plain);
            for (const Point& q : changedPixels(p, 0))
                EXPECT_TRUE(q.x < 4 && q.y >= 27) << mode << " " << q.x << "," << q.y;
        }
    }
}

// Pieces another call left in the rasterizer are never drawn in the
// stroke's colour, nor later in another fill's colour; a pending batch is
// drawn in its own.
TEST(WideStroke, LeftoversInTheRasterizerAreNotDrawnInAnotherColour) {
    const std::vector<Point> line{{px(4), px(6)}, {px(40), px(6)}, {px(40), px(24)}};
    const Point leftover[4] = {{px(2), px(26)}, {px(8), px(26)}, {px(8), px(30)}, {px(2), px(30)}};
    const Point batched[4] = {{px(20), px(14)}, {px(30), px(14)}, {px(30), px(20)}, {px(20), px(20)}};
    for (std::int32_t mode : {DrawModeNormal, DrawModeOnce, DrawModeUnmask, DrawModeUnderMask, DrawModeMask,
                              DrawModeMarkLine, DrawModeUnderLine}) {
        Painter p = makePainter(Argb32, 48, 32);
        p.setMode(mode);
        ASSERT_TRUE(p.rasterizerFor());
        p.rasterizerAdd(leftover, 4);
        p.strokePolylineFixed(line.data(), 3, kRed, 1024);
        p.setMode(DrawModeNormal);
        p.fillRectFixed(Rect{px(44), px(28), px(46), px(30)}, kBlue);
        EXPECT_EQ(nativeAt(p, 5, 28), 0u) << mode;
        EXPECT_EQ(nativeAt(p, 45, 29), p.nativeColor(kBlue)) << mode;
        const bool draws = mode <= DrawModeUnmask;
        EXPECT_EQ(nativeAt(p, 20, 6), draws ? p.nativeColor(kRed) : 0u) << mode;
    }
    Painter p = makePainter(Argb32, 48, 32);
    ASSERT_TRUE(p.rasterizerFor());
    p.batchPolygon(batched, 4, FillStyle{FillSolid, kBlue, nullptr});
    p.strokePolylineFixed(line.data(), 3, kRed, 1024);
    EXPECT_EQ(nativeAt(p, 25, 17), p.nativeColor(kBlue));
    EXPECT_EQ(nativeAt(p, 20, 6), p.nativeColor(kRed));
}

TEST(WideStroke, OutlinedPolygonIsTheFillWithItsClosedThinOutlineOnTop) {
    const std::vector<Point> shape{{px(4), px(4)}, {px(30), px(6)}, {px(20), px(25)}};
    for (std::int32_t format : {Argb32, Rgb555}) {
        Painter p = makePainter(format, 40, 30);
        Painter ref = makePainter(format, 40, 30);
        p.setMaskActive(1);  // no caps on a closed outline
        EXPECT_TRUE(p.fillPolygonOutlined(shape.data(), 3, kBlue, kRed));
        ref.fillPolygon(shape.data(), 3, kBlue);
        drawPolylineAA(RowPaint{&ref, ref.nativeColor(kRed)}, shape.data(), 3, ref.clipFixed, true,
                       AaPolicy::Plain);
        EXPECT_EQ(pixelsOf(p), pixelsOf(ref)) << format;
        EXPECT_EQ(p.penColor, p.nativeColor(kRed));
        EXPECT_EQ(nativeAt(p, 18, 12), p.nativeColor(kBlue));
    }
    Painter pal = testing::palettePainter(Argb32, 40, 30);
    EXPECT_FALSE(pal.fillPolygonOutlined(shape.data(), 3, kBlue, kRed));
    EXPECT_TRUE(testing::paletteUntouched(pal));
}

TEST(WideStroke, ContourOutlinesAreEachRingClosedAtTheWidth) {
    // A square with a square hole; the rings are open lists, closed by the
    // outline.
    const std::vector<Point> rings{{px(2), px(2)}, {px(12), px(2)}, {px(12), px(12)}, {px(2), px(12)},
                                   {px(5), px(5)}, {px(5), px(9)},  {px(9), px(9)},   {px(9), px(5)}};
    const std::uint16_t counts[] = {4, 4, 0};
    Painter p = makePainter(Argb32, 16, 16);
    p.drawContourOutlinesWide(rings.data(), counts, px(2), kWhite);
    EXPECT_EQ(alphaAt(p, 2, 7), 255);  // the closing edge of the outer ring
    EXPECT_EQ(alphaAt(p, 7, 2), 255);
    EXPECT_EQ(alphaAt(p, 5, 7), 255);  // the closing edge of the hole
    EXPECT_EQ(alphaAt(p, 7, 9), 255);
    EXPECT_EQ(alphaAt(p, 7, 7), 0);  // the middle of the hole
    EXPECT_EQ(alphaAt(p, 0, 7), 0);  // outside
    EXPECT_EQ(alphaAt(p, 14, 14), 0);

    // One pixel is the thin outline of every ring.
    Painter thin = makePainter(Argb32, 16, 16);
    Painter ref = makePainter(Argb32, 16, 16);
    thin.drawContourOutlinesWide(rings.data(), counts, px(1), kWhite);
    ref.drawContourOutlines(rings.data(), counts, kWhite);
    EXPECT_EQ(pixelsOf(thin), pixelsOf(ref));

    Painter none = makePainter(Argb32, 16, 16);
    none.drawContourOutlinesWide(rings.data(), nullptr, px(2), kWhite);
    none.drawContourOutlinesWide(nullptr, counts, px(2), kWhite);
    EXPECT_TRUE(changedPixels(none, 0).empty());
}

TEST(WideStroke, SixteenBitFormatsAndUndrawableTargets) {
    const std::vector<Point> line{{px(4), px(6)}, {px(40), px(6)}, {px(40), px(24)}};
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 48, 32);
        p.strokePolylineFixed(line.data(), 3, kWhite, 1024);
        EXPECT_EQ(nativeAt(p, 20, 6), p.nativeColor(kWhite)) << format;
        EXPECT_EQ(nativeAt(p, 20, 12), 0u);
    }
    for (std::int32_t format : {Argb32, Rgb565}) {
        Painter pal = testing::palettePainter(format, 48, 32);
        pal.strokePolylineFixed(line.data(), 3, kWhite, 1024);
        pal.strokePolylinePen(line.data(), 3, StrokePen{0, 3, kWhite});
        pal.strokePolylinePen(line.data(), 3, StrokePen{1, 3, kWhite});
        EXPECT_TRUE(testing::paletteUntouched(pal)) << format;
    }
}

// --- Clipping and extreme input ------------------------------------------------------

TEST(WideStroke, NothingOutsideTheClipWhateverTheCoordinates) {
    const std::vector<std::vector<Point>> lines{
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {px(20), px(20)}},
        {{INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MIN}, {0, INT_MAX}, {INT_MAX, INT_MAX}},
        {{-px(1000000), px(15)}, {px(1000000), px(17)}, {px(25), -px(3000000)}, {px(25), px(3000000)}},
        {{px(5), px(5)}, {px(60), px(5)}, {px(60), px(40)}, {px(5), px(40)}, {px(30), px(1)}},
        {{INT_MAX - 5, INT_MAX}, {INT_MAX, INT_MAX - 5}, {INT_MAX, INT_MAX}},
    };
    const Rect clip{10, 8, 50, 30};
    for (std::int32_t width : {257, 1024, 5000, 1 << 20, INT_MAX}) {
        for (const auto& line : lines) {
            for (bool closed : {false, true}) {
                Painter p = makePainter(Argb32, 64, 48);
                p.setClip(clip);
                p.setMaskActive(1);
                p.penColor = p.nativeColor(kWhite);
                strokePolylineAA(p, line.data(), static_cast<std::uint32_t>(line.size()), width, closed);
                for (const Point& q : changedPixels(p, 0))
                    ASSERT_TRUE(clip.containsPixel(q.x, q.y)) << width << " at " << q.x << "," << q.y;
            }
        }
    }
    // A stroke far wider than the surface still covers only the clip.
    Painter wide = makePainter(Argb32, 64, 48);
    wide.setClip(clip);
    const Point across[2] = {{px(30), px(-10)}, {px(30), px(60)}};
    wide.strokePolylineFixed(across, 2, kWhite, px(1000));
    EXPECT_EQ(changedPixels(wide, 0).size(), static_cast<std::size_t>(40 * 22));
}

TEST(WideStroke, CullRectangleIsTheClipGrownByThreePixelsAndTheWidth) {
    EXPECT_EQ(strokeCullRect(Rect{0, 0, 2560, 1280}, 300), (Rect{-1068, -1068, 2560 + 1068, 1280 + 1068}));
    EXPECT_EQ(strokeCullRect(Rect{INT_MIN + 10, 0, INT_MAX - 10, 10}, INT_MAX),
              (Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
    // A segment whose box lies just beyond the grown clip is dropped; one
    // that reaches into it is kept.
    const Rect cull = strokeCullRect(Rect{0, 0, px(10), px(10)}, 512);
    EXPECT_TRUE(piecesOf({{cull.x1, 0}, {cull.x1 + 3000, 0}, {cull.x1 + 3000, 3000}}, 512, false, false, cull)
                    .empty());
    EXPECT_EQ(piecesOf({{cull.x1 - 1, 0}, {cull.x1 + 3000, 0}}, 512, false, false, cull).size(), 1u);
}

}  // namespace

}  // namespace graphics
