#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/testing/RefusingHeap.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/polygons/PathFill.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr Color kRed = 0xFF0000FF;
constexpr Color kBlue = 0xFFFF0000;

// A path built segment by segment; every contour closes implicitly.
struct PathBuilder {
    VectorPath path;
    PathBuilder& start(float x, float y) {
        PathContour c;
        c.startX = x;
        c.startY = y;
        path.contours.pushBack(std::move(c));
        return *this;
    }
    PathBuilder& line(float x, float y) { return segment(SegmentLine, x, y, 0); }
    PathBuilder& cubic(float x1, float y1, float x2, float y2, float x, float y) {
        path.cubics.pushBack(CubicControls{x1, y1, x2, y2});
        return segment(SegmentCubic, x, y, static_cast<std::int32_t>(path.cubics.size() - 1));
    }
    PathBuilder& quad(float cx, float cy, float x, float y) {
        path.quads.pushBack(Point2f{cx, cy});
        return segment(SegmentQuad, x, y, static_cast<std::int32_t>(path.quads.size() - 1));
    }
    PathBuilder& ellipse(float rx, float ry, float x, float y) {
        path.ellipses.pushBack(EllipseRadii{rx, ry, 30.0f, 1, 1});
        return segment(SegmentEllipse, x, y, static_cast<std::int32_t>(path.ellipses.size() - 1));
    }
    PathBuilder& rect(float x0, float y0, float x1, float y1) {
        return start(x0, y0).line(x1, y0).line(x1, y1).line(x0, y1);
    }
    PathBuilder& segment(std::int32_t kind, float x, float y, std::int32_t index) {
        path.contours.back().segments.pushBack(PathSegment{kind, x, y, index});
        return *this;
    }
};

struct Flattened {
    std::uint32_t contours;
    std::vector<Point> points;
    std::vector<std::uint32_t> ends;
};

Flattened flatten(const VectorPath& path, float tolerance, float scale = 1.0f, float offset = 0.0f) {
    os::Vector<Point> points;
    os::Vector<std::uint32_t> ends;
    const std::uint32_t n = VectorPath::flatten(scale, scale, offset, offset, tolerance, path, points, ends);
    return {n, std::vector<Point>(points.begin(), points.end()),
            std::vector<std::uint32_t>(ends.begin(), ends.end())};
}

using Pts = std::vector<Point>;

// --- Flattening ---------------------------------------------------------------

TEST(PathFlatten, LinesGiveTheirTruncatedEndsWithoutRepeatsAndOneContourNoEndList) {
    PathBuilder b;
    b.start(-0.7f, 0.5f).line(10.7f, 0.2f).line(10.9f, 0.9f).line(10.2f, 5.9f).line(0.1f, 5.5f);
    const Flattened f = flatten(b.path, 0.25f);
    EXPECT_EQ(f.contours, 1u);
    EXPECT_EQ(f.points, (Pts{{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    EXPECT_TRUE(f.ends.empty());

    // Scale and offset: trunc((p + offset) * scale).
    const Flattened g = flatten(b.path, 0.25f, 2.0f, 1.0f);
    EXPECT_EQ(g.points, (Pts{{0, 3}, {23, 2}, {23, 3}, {22, 13}, {2, 13}}));
}

TEST(PathFlatten, EveryContourStartsWithItsOwnPointAndEndsCountThePoints) {
    PathBuilder b;
    b.start(0, 0).line(4, 0).line(4, 4);
    b.start(4, 4).line(8, 4).line(8, 8);
    b.start(1, 1);  // a contour of one point still ends
    const Flattened f = flatten(b.path, 0.25f);
    EXPECT_EQ(f.contours, 3u);
    EXPECT_EQ(f.points, (Pts{{0, 0}, {4, 0}, {4, 4}, {4, 4}, {8, 4}, {8, 8}, {1, 1}}));
    EXPECT_EQ(f.ends, (std::vector<std::uint32_t>{3, 6, 7}));
    EXPECT_EQ(flatten(VectorPath{}, 0.25f).contours, 0u);
}

TEST(PathFlatten, CurvesEmitTheMidpointsOfTheirFlatPiecesBeforeTheEndPoint) {
    struct Case {
        const char* name;
        PathBuilder path;
        float tolerance;
        Pts expected;
    };
    std::vector<Case> cases;
    // Control points evenly on the chord: d = 0, one piece, its middle.
    cases.push_back({"straight cubic", PathBuilder{}, 0.25f, {{0, 0}, {15, 0}, {30, 0}}});
    cases.back().path.start(0, 0).cubic(10, 0, 20, 0, 30, 0);
    // d = 24 (sum of second differences): flat at 100, split once at 20.
    cases.push_back({"arch at 100", PathBuilder{}, 100.0f, {{0, 0}, {3, 4}, {6, 0}}});
    cases.back().path.start(0, 0).cubic(0, 6, 6, 6, 6, 0);
    cases.push_back({"arch at 20", PathBuilder{}, 20.0f, {{0, 0}, {0, 3}, {5, 3}, {6, 0}}});
    cases.back().path.start(0, 0).cubic(0, 6, 6, 6, 6, 0);
    // A quadratic's measure is its control polygon's L1 length, so one with
    // its control point on P0 is still split: 8 > 3, then 2 | 6, 2.5 | 3.5,
    // 1.625 | 1.875; the first middle (0.5) repeats the start and is dropped.
    cases.push_back({"quadratic", PathBuilder{}, 3.0f, {{0, 0}, {3, 0}, {5, 0}, {7, 0}, {8, 0}}});
    cases.back().path.start(0, 0).quad(0, 0, 8, 0);
    // Radii 0: step pi, n = 2, both points on the centre.
    cases.push_back({"point ellipse", PathBuilder{}, 0.25f, {{5, 5}}});
    cases.back().path.start(5, 5).ellipse(0, 0, 5, 5);
    // r = 10, tolerance 0.25: n = trunc(6.2831855 / step + 0.5) = 14 around
    // (x - rx, y) = (10, 10), from the end point towards +y; rotation and
    // flags play no part.
    cases.push_back({"circle",
                     PathBuilder{},
                     0.25f,
                     {{20, 10},
                      {19, 14},
                      {16, 17},
                      {12, 19},
                      {7, 19},
                      {3, 17},
                      {0, 14},
                      {0, 9},
                      {0, 5},
                      {3, 2},
                      {7, 0},
                      {12, 0},
                      {16, 2},
                      {19, 5},
                      {20, 10}}});
    cases.back().path.start(20, 10).ellipse(10, 10, 20, 10);
    // Any other kind is a line.
    cases.push_back({"unknown kind", PathBuilder{}, 0.25f, {{0, 0}, {9, 9}}});
    cases.back().path.start(0, 0).segment(7, 9, 9, 0);
    for (const Case& c : cases) {
        const Flattened f = flatten(c.path.path, c.tolerance);
        EXPECT_EQ(f.points, c.expected) << c.name;
    }
}

TEST(PathFlatten, NonFiniteAndHugeCurvesEndQuicklyWithBoundedPoints) {
    // Non-finite control points emit nothing of the curve; a non-finite end
    // point maps to 0 (not a number) or the edge of the device range.
    PathBuilder nan;
    nan.start(0, 0).cubic(kNaN, 0, 5, kInf, 9, 9).quad(kInf, kNaN, 3, 3).ellipse(kNaN, 1, 4, 4);
    nan.line(kNaN, kInf);
    const Flattened f = flatten(nan.path, 0.25f);
    EXPECT_EQ(f.points, (Pts{{0, 0}, {9, 9}, {3, 3}, {4, 4}, {0, 1073741824}}));

    // Curves that never get flat (overflowing sums, a tolerance of 0 or
    // below) stop at the depth bound: at most 2^16 middles each.
    PathBuilder huge;
    huge.start(0, 0).cubic(3e38f, -3e38f, -3e38f, 3e38f, 1e30f, 1e30f);
    huge.quad(-3e38f, 3e38f, 0, 0).ellipse(1e30f, 1e30f, 1e30f, 0);
    for (float tolerance : {0.0f, -1.0f, 1e-30f}) {
        const Flattened g = flatten(huge.path, tolerance);
        EXPECT_LE(g.points.size(), 3u * 65536u + 4u) << tolerance;
        for (const Point& p : g.points) {
            EXPECT_LE(std::abs(p.x), 1073741824);
            EXPECT_LE(std::abs(p.y), 1073741824);
        }
    }
    // A record index outside its array draws the segment as a line.
    PathBuilder bad;
    bad.start(0, 0).segment(SegmentCubic, 4, 4, 9).segment(SegmentEllipse, 8, 0, -1);
    EXPECT_EQ(flatten(bad.path, 0.25f).points, (Pts{{0, 0}, {4, 4}, {8, 0}}));
}

// --- Plain antialiased fill ---------------------------------------------------------

struct PainterState {
    Rect clip, clipFixed, rasterClip;
    std::int32_t fillRule;
    std::uint8_t edgeDown;
    std::uint32_t lists;
    explicit PainterState(const Painter& p)
        : clip(p.clip),
          clipFixed(p.clipFixed),
          rasterClip(p.rasterClip),
          fillRule(p.fillRule),
          edgeDown(p.edgeDown),
          lists(p.scanEdges.size()) {}
    bool operator==(const PainterState& o) const {
        return clip == o.clip && clipFixed == o.clipFixed && rasterClip == o.rasterClip &&
               fillRule == o.fillRule && edgeDown == o.edgeDown && lists == o.lists;
    }
};

TEST(PathFill, SquareCoverageIsTwentyEightASampleAndTheStateComesBack) {
    // (1,1)-(4,4) at 3x covers sub-samples 3..12 on both axes, outline
    // included: pixels 1..3 get all nine (252), pixel 4 one column or row.
    struct Case {
        std::int32_t format;
        std::uint32_t background;
        Color colour;
        std::uint32_t full, side, corner;
    };
    const Case cases[] = {
        {Argb32, kBlack, kRed, 0xFF0000FB, 0xFF000053, 0xFF00001B},
        // Alpha 128: 252 * 129 >> 8 = 126; 84 * 129 >> 8 = 42; 28 * 129 >> 8 = 14.
        {Argb32, kBlack, 0x800000FF, 0xFF00007D, 0xFF000029, 0xFF00000D},
        // Alpha 8: 252 * 9 >> 8 = 8, 84 * 9 >> 8 = 2, and 28 * 9 < 256 leaves
        // the single-sample corner alone.
        {Argb32, kBlack, 0x080000FF, 0xFF000007, 0xFF000001, kBlack},
        // Onto alpha 0 the colour lands premultiplied with the coverage.
        {Argb32, 0, kRed, 0xFC0000FB, 0x54000053, 0x1C00001B},
        // 0xF800 blended by 252: (0xF800 * 252 >> 8) & 0xF800 = 0xF000.
        {Rgb565, 0, kRed, 0xF000, 0x5000, 0x1800},
        {Rgb555, 0, kRed, 0x7800, 0x2800, 0x0C00},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(c.format, 6, 6, c.background);
        p.setClip(Rect(0, 0, 6, 6));
        const PainterState before(p);
        PathBuilder b;
        b.rect(1, 1, 4, 4);
        p.fillPath(1, 1, 0, 0, b.path, c.colour);
        EXPECT_TRUE(PainterState(p) == before);
        for (std::int32_t y = 0; y < 6; ++y) {
            for (std::int32_t x = 0; x < 6; ++x) {
                std::uint32_t expected = c.background;
                if (x >= 1 && x <= 4 && y >= 1 && y <= 4) {
                    const bool edgeX = x == 4, edgeY = y == 4;
                    expected = edgeX && edgeY ? c.corner : edgeX || edgeY ? c.side : c.full;
                }
                EXPECT_EQ(nativeAt(p, x, y), expected)
                    << c.format << " colour " << std::hex << c.colour << " at " << std::dec << x << "," << y;
            }
        }
    }
}

TEST(PathFill, ContoursShareOneEvenOddFill) {
    // A ring leaves its hole; a contour drawn twice cancels inside.
    PathBuilder ring;
    ring.rect(0, 0, 9, 9).rect(3, 3, 6, 6);
    PathBuilder twice;
    twice.rect(0, 0, 9, 9).rect(0, 0, 9, 9);
    Painter p = makePainter(Argb32, 10, 10, kBlack);
    p.fillPath(1, 1, 0, 0, ring.path, kRed);
    EXPECT_EQ(nativeAt(p, 1, 1), 0xFF0000FBu);
    EXPECT_EQ(nativeAt(p, 4, 4), kBlack);
    EXPECT_EQ(nativeAt(p, 7, 7), 0xFF0000FBu);

    Painter q = makePainter(Argb32, 10, 10, kBlack);
    q.fillPath(1, 1, 0, 0, twice.path, kRed);
    EXPECT_EQ(nativeAt(q, 4, 4), kBlack);
    EXPECT_EQ(nativeAt(q, 1, 1), kBlack);
    EXPECT_NE(nativeAt(q, 0, 0), kBlack);  // the outline samples
}

TEST(PathFill, NothingForTransparentColoursEmptyPathsAndTinyContours) {
    PathBuilder square;
    square.rect(1, 1, 4, 4);
    PathBuilder tiny;
    tiny.start(2, 2).line(2.1f, 2.1f);
    Painter p = makePainter(Argb32, 6, 6, kBlack);
    p.fillPath(1, 1, 0, 0, square.path, 0x00FFFFFF);
    p.fillPath(1, 1, 0, 0, VectorPath{}, kRed);
    p.fillPath(1, 1, 0, 0, tiny.path, kRed);
    EXPECT_TRUE(changedPixels(p, kBlack).empty());
}

TEST(PathFill, ExtremeCoordinatesStayInsideTheClipAndTheSurface) {
    PathBuilder wild;
    wild.start(-1e9f, -1e9f).line(1e9f, -5e8f).line(2e9f, 3e9f).line(-3e9f, 1e9f);
    wild.start(kNaN, 4).cubic(kInf, 0, 3e38f, -3e38f, 5, 5).line(-2147483648.0f, 7);
    wild.start(3, 3).ellipse(1e30f, 1e30f, 3, 3);
    wild.start(-4, -4).quad(100, -100, 20, 20).line(-4, 20);
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        Painter p = makePainter(format, 8, 8, 0);
        p.setClip(Rect(2, 2, 6, 6));
        const PainterState before(p);
        p.fillPath(1, 1, 0, 0, wild.path, kRed);
        p.fillPath(-3, 1e6f, 2e9f, -5, wild.path, kRed);
        EXPECT_TRUE(PainterState(p) == before);
        for (const Point& at : changedPixels(p, 0)) {
            EXPECT_TRUE(at.x >= 2 && at.x < 6 && at.y >= 2 && at.y < 6)
                << format << ": " << at.x << "," << at.y;
        }
    }
}

TEST(PathFill, RefusedMemoryLeavesThePainterAsItWas) {
    PathBuilder b;
    b.rect(1, 1, 7, 7).rect(2, 2, 3, 3);
    b.start(0, 0).cubic(8, 0, 8, 8, 0, 8);
    for (std::uint32_t refused = 1; refused <= 6; ++refused) {
        Painter p = makePainter(Argb32, 8, 8, kBlack);
        p.setClip(Rect(1, 0, 7, 8));
        const PainterState before(p);
        {
            os::testing::RefusingHeap heap;
            heap.refuseNext(refused);
            p.fillPath(1, 1, 0, 0, b.path, kRed);
        }
        EXPECT_TRUE(PainterState(p) == before) << refused;
        // And the painter's own fills still work afterwards.
        p.fillRect(Rect(0, 0, 8, 8), kBlue);
        EXPECT_EQ(nativeAt(p, 4, 4), kBlue);
    }
}

// --- Gradient paint -------------------------------------------------------------------

GradientPaint redToBlue(float x1, float radius) {
    GradientPaint g;
    g.stops.pushBack(ColorStop{0.0f, kRed});
    g.stops.pushBack(ColorStop{1.0f, kBlue});
    g.x1 = x1;
    g.radius = radius;
    return g;
}

std::uint32_t gradientPixel(const GradientPaint& g, const PathBuilder& b, std::int32_t x, std::int32_t y,
                            Color colour = kRed) {
    Painter p = makePainter(Argb32, 32, 16, kBlack);
    p.gradient = &g;
    p.fillPath(1, 1, 0, 0, b.path, colour);
    p.gradient = nullptr;
    return nativeAt(p, x, y);
}

TEST(GradientFill, LinearAndRadialSamplesAtTheSubSampleGridPoints) {
    PathBuilder band;
    band.rect(10, 0, 20, 3);
    PathBuilder big;
    big.rect(0, 0, 30, 15);
    // Linear 0 -> 30: pixel 15 samples sub-columns 45..47, p = u + v of
    // about 0.5, 0.511, 0.522: red 127, 124, 121 and blue 127, 130, 133,
    // averaged to 124 / 130 and blended by q = 255 onto black.
    const GradientPaint linear = redToBlue(30, 0);
    EXPECT_EQ(gradientPixel(linear, band, 15, 1), 0xFF81007Bu);
    // Radius 0 (and below) is linear, not radial.
    EXPECT_EQ(gradientPixel(redToBlue(30, -1), band, 15, 1), 0xFF81007Bu);
    // Radial radius 30 around the origin.
    const GradientPaint radial = redToBlue(0, 30);
    EXPECT_EQ(gradientPixel(radial, big, 15, 1), 0xFF81007Au);
    EXPECT_EQ(gradientPixel(radial, big, 9, 12), 0xFF82007Au);
    // From 5 to 15: before the first stop the first colour, past the last
    // the last, blended by q = 255 (a full pixel of opaque samples).
    GradientPaint shifted = redToBlue(15, 0);
    shifted.x0 = 5;
    EXPECT_EQ(gradientPixel(shifted, big, 2, 5), 0xFF0000FEu);
    EXPECT_EQ(gradientPixel(shifted, big, 20, 5), 0xFFFE0000u);
    // The fill colour's alpha scales the coverage: 255 * 129 >> 8 = 128.
    EXPECT_EQ(gradientPixel(shifted, big, 2, 5, 0x80000000), 0xFF00007Fu);
    // From the start: p = 0, 1/90, 2/90 over the three sub-columns, red 255,
    // 252, 249 and blue 0, 2, 5 averaged to 252 and 2.
    EXPECT_EQ(gradientPixel(linear, big, 0, 5), 0xFF0100FBu);
}

TEST(GradientFill, HalfCoveredPixelsAverageTheirCoveredSamples) {
    // The pixel at column 1 of a shape ending at x = 1.34: sub-columns 3 and
    // 4 of three rows, all at the exact first stop colour region.
    GradientPaint g;
    g.stops.pushBack(ColorStop{0.5f, 0xFF00FF00});
    g.x1 = 30;
    PathBuilder b;
    b.rect(0, 0, 1.34f, 3);
    // Six samples of green at alpha 255: q = 6 * 255 / 9 = 170.
    EXPECT_EQ(gradientPixel(g, b, 1, 1), 0xFF00A900u);

    // Transparent stops give q = 0: nothing is drawn.
    GradientPaint clear;
    clear.stops.pushBack(ColorStop{0.0f, 0x00FFFFFF});
    EXPECT_EQ(gradientPixel(clear, b, 0, 1), kBlack);
}

TEST(GradientFill, NoStopsOrCoincidentPointsNeverFail) {
    PathBuilder big;
    big.rect(0, 0, 30, 15);
    GradientPaint none;
    none.x1 = 30;
    Painter p = makePainter(Argb32, 32, 16, kBlack);
    p.gradient = &none;
    p.fillPath(1, 1, 0, 0, big.path, kRed);
    EXPECT_TRUE(changedPixels(p, kBlack).empty());

    // Start and end together: the parameter is not a number and the walk
    // ends on the last stop.
    GradientPaint same = redToBlue(0, 0);
    EXPECT_EQ(gradientPixel(same, big, 5, 5), 0xFFFE0000u);

    GradientPaint g;
    g.stops.pushBack(ColorStop{0.0f, kRed});
    g.stops.pushBack(ColorStop{0.5f, 0xFF00FF00});
    g.stops.pushBack(ColorStop{1.0f, kBlue});
    EXPECT_EQ(g.colorAt(-1.0f), kRed);
    EXPECT_EQ(g.colorAt(0.5f), 0xFF00FF00u);
    EXPECT_EQ(g.colorAt(2.0f), kBlue);
    EXPECT_EQ(g.colorAt(0.25f), 0xFF007F7Fu);
    EXPECT_EQ(GradientPaint{}.colorAt(0.0f), 0u);
}

}  // namespace

namespace {

TEST(GradientFill, SixteenBitPixelsTakeTheAveragedColourInTheirFields) {
    // One opaque blue stop: every full pixel blends 0x1F by q = 255; a pixel
    // already holding that value is left as it is.
    GradientPaint g;
    g.stops.pushBack(ColorStop{0.0f, kBlue});
    g.x1 = 10;
    PathBuilder b;
    b.rect(0, 0, 4, 4);
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 6, 6, 0, {0, 0x001F});
        p.gradient = &g;
        p.fillPath(1, 1, 0, 0, b.path, kRed);
        EXPECT_EQ(nativeAt(p, 0, 0), 0x001Eu) << format;
        EXPECT_EQ(nativeAt(p, 1, 0), 0x001Fu) << format;
        EXPECT_EQ(nativeAt(p, 2, 2), 0x001Eu) << format;
        EXPECT_EQ(nativeAt(p, 5, 5), 0u) << format;
    }
}

}  // namespace

}  // namespace graphics
