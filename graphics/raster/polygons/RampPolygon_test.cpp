/*
 * Draws small polygons filled from one ramp, or from two ramps blended down the polygon, into
 * in-memory surfaces and compares the stored pixels with values worked out by hand or taken from a
 * second painter. Most tests take the same path: a ramp and a list of 24.8 points go to the fill
 * call with four corner indices and edge flags, then pixels are read back in the surface's own
 * format. Exact colours are checked first; later tests cover edge flags, draw modes, refusals, the
 * vertex limit, clipping, extreme input and shapes already waiting in the rasterizer. Counts of
 * changed pixels catch stray writes that sampling single pixels would miss.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/polygons/RampSpans.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

// 24.8 coordinates of pixel boundaries (every sub-sample of the pixels from
// X on, and of the rows from Y on).
constexpr std::int32_t px(std::int32_t x) { return x * 256 - 128; }
// The two offsets make whole-pixel quads: px(2) is 384 and py(1) is 96, and a quad from (px(2),
// py(1)) to (px(10), py(5)) fills columns 2 to 9 of rows 1 to 4, the right and bottom bounds being
// exclusive.
constexpr std::int32_t py(std::int32_t y) { return y * 256 - 160; }

// Differs from the ramp colours tested here, so a pixel equal to it can be read as not drawn.
constexpr Color kBackground = 0xFF204060u;
// Entry k is the index of the vertex that gets the k-th ramp corner, so vertex 1 is at (0, 0) and
// vertex 0 at (0, 65535).
constexpr std::int32_t kQuadCorners[4] = {1, 2, 3, 0};

// Red t / 256, green 255 - t / 256, blue 7; from t = 32768 red
// 200 + (t - 32768) / 128 (wrapping past 255), green 0, blue 9.
ColorRamp redRamp() {
    // Starts zeroed, so channels not set below stay at 0 with no slope: green is 0 and blue
    // constant in the second segment.
    ColorRamp r{};
    r.segments.start0[1] = 255;
    r.segments.start0[2] = 7;
    // A slope counts in 2^-23 of a channel step per unit of t: 1 << 15 gives t / 256, and the 1 <<
    // 16 of the second segment gives t / 128.
    r.segments.slope0[0] = 1 << 15;
    r.segments.slope0[1] = -(1 << 15);
    r.segments.start1[0] = 200;
    r.segments.start1[2] = 9;
    // The second segment measures t from the split. At t = 40955 red is 200 + 8187 / 128 = 263,
    // stored as 7, which is the sixth colour of the exact row test.
    r.segments.slope1[0] = 1 << 16;
    r.split = 32768;
    return r;
}

// Vertex 1 top left, 2 top right, 3 bottom right, 0 bottom left: with the
// corners {1, 2, 3, 0} u runs left to right and v top to bottom.
std::vector<Point> quad(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // The order also fixes the edge numbers: edge 0, bit 0 of the edge flags, runs from vertex 0
    // up to vertex 1 and is the left side.
    return {{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};
}

// Blends a copy of the native background value with the pixel routine for the format, so an
// expected value carries that routine's rounding instead of repeating its arithmetic here.
std::uint32_t blended(std::int32_t format, std::uint32_t under, std::uint32_t over, std::uint32_t alpha) {
    if (format == Argb32) {
        std::uint32_t d = under;
        pixel::blendPixel32(&d, over, alpha);
        return d;
    }
    std::uint16_t d = static_cast<std::uint16_t>(under);
    if (format == Rgb565)
        pixel::blendPixel565(&d, over, alpha);
    else
        pixel::blendPixel555(&d, over, alpha);
    return d;
}

// Pixel i has u = i * 8191. Pixel 4 is at 32764, just below the split, and still takes the first
// segment; pixel 5 at 40955 takes the second, so both sides of the split are covered.
TEST(FillPolygonRamp, ExactColoursAlongEachRowInEveryFormat) {
    // 8 pixels from u 0 to 65535: 8191 a pixel.
    const Color row[8] = {0xFF07FF00u, 0xFF07DF1Fu, 0xFF07BF3Fu, 0xFF079F5Fu,
                          0xFF077F7Fu, 0xFF090007u, 0xFF090047u, 0xFF090087u};
    const ColorRamp ramp = redRamp();
    const std::vector<Point> points = quad(px(2), py(1), px(10), py(5));
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        const std::uint32_t background = color::toNative(format, kBackground);
        Painter p = makePainter(format, 12, 6, background);
        EXPECT_EQ(p.fillPolygonRamp(points.data(), 4, &ramp, kQuadCorners, 15), 1);
        for (std::int32_t y = 1; y < 5; ++y)
            for (std::int32_t i = 0; i < 8; ++i)
                EXPECT_EQ(nativeAt(p, 2 + i, y), color::toNative(format, row[i])) << i << "," << y;
        EXPECT_EQ(changedPixels(p, background).size(), 32u);
        // The fill must leave no edges in the store, or the next shape drawn with this rasterizer
        // would include them.
        EXPECT_EQ(p.rasterizer->store()->edges.size(), 0u);
    }
}

TEST(FillPolygonRamp2, RowsBlendTheTwoRampsByV) {
    // Ramp a red 0, ramp b red 255: red = (v * 255) >> 16 with v the value
    // at the middle of each row of the left edge (v 0 at the top vertex,
    // 65535 at the bottom, 2047 a sub-scanline); green u / 256 on both.
    ColorRamp2 ramp{};
    // The split lies above the largest u, 65535, so only the first segment of each ramp is read
    // and the second can stay zero.
    ramp.split = 65536;
    ramp.b.start0[0] = 255;
    ramp.a.slope0[1] = 1 << 15;
    ramp.b.slope0[1] = 1 << 15;
    Painter p = makePainter(Argb32, 12, 6, kBackground);
    const std::vector<Point> points = quad(px(2), py(1), px(10), py(5));
    EXPECT_EQ(p.fillPolygonRamp2(points.data(), 4, &ramp, kQuadCorners, 15), 1);
    // Four rows of 8 sub-scanlines divide 65535 into steps of 2047. The middle of the first row is
    // 4.5 steps down, 9211, and (9211 * 255) >> 16 is 35; each further row adds 8 * 2047 = 16376
    // to v.
    const std::uint32_t red[4] = {35, 99, 163, 226};  // v = 9211, 25587, 41963, 58339
    for (std::int32_t y = 1; y < 5; ++y) {
        for (std::int32_t i = 0; i < 8; ++i) {
            const Color c = nativeAt(p, 2 + i, y);
            EXPECT_EQ(color::red(c), red[y - 1]) << i << "," << y;
            EXPECT_EQ(color::green(c), static_cast<std::uint32_t>(i * 8191) >> 8);
            EXPECT_EQ(color::blue(c), 0u);
        }
    }
    EXPECT_EQ(changedPixels(p, kBackground).size(), 32u);
}

// Half cover gives alpha 128 of 256, which shows only where the edge is soft; a hard edge stores
// the ramp colour whole.
TEST(FillPolygonRamp, HardEdgesStoreTheirPixelsAndSoftEdgesBlend) {
    // The left side through the middle of pixel 2: 4 of 8 sub-samples.  The
    // left side is edge 0 (vertex 0 to 1).  Its pixels take u held at 0.
    const ColorRamp ramp = redRamp();
    const std::vector<Point> points = quad(px(2) + 128, py(1), px(10), py(5));
    const std::uint32_t start = rampColor(ramp, 0);
    struct Case {
        std::uint16_t flags;
        std::uint32_t expected;
    };
    // Flags 14 set the bits of the other three edges and leave the left one hard, so the result
    // must match flags 0. Flags 1 soften the left edge alone.
    const Case cases[] = {{0, start}, {14, start}, {1, blended(Argb32, kBackground, start, 128)}};
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 12, 6, kBackground);
        p.fillPolygonRamp(points.data(), 4, &ramp, kQuadCorners, c.flags);
        for (std::int32_t y = 1; y < 4; ++y) EXPECT_EQ(nativeAt(p, 2, y), c.expected) << c.flags;
        EXPECT_EQ(nativeAt(p, 1, 2), kBackground);
    }
}

// The result tells whether the polygon passed the argument, surface and bounds checks, not whether
// pixels changed. The mode is looked at after those checks, so a mode that draws nothing still
// returns 1.
TEST(FillPolygonRamp, ModesAndWhatIsReturned) {
    const ColorRamp ramp = redRamp();
    // The sides fall partway through pixels, so the drawing has partly covered border pixels for
    // the mask check below.
    const std::vector<Point> points = quad(px(2) + 100, py(1) + 60, px(9) + 30, py(4) + 90);
    Painter reference = makePainter(Argb32, 12, 6, kBackground);
    ASSERT_EQ(reference.fillPolygonRamp(points.data(), 4, &ramp, kQuadCorners, 15), 1);
    const std::vector<Point> drawn = changedPixels(reference, kBackground);
    // Guards the comparisons that follow: an empty reference would let them pass without testing
    // anything.
    ASSERT_GT(drawn.size(), 20u);

    for (std::int32_t mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        Painter p = makePainter(Argb32, 12, 6, kBackground);
        p.setMode(mode);
        EXPECT_EQ(p.fillPolygonRamp(points.data(), 4, &ramp, kQuadCorners, 15), 1);
        if (mode == 1 || mode == 4) {
            for (std::int32_t y = 0; y < 6; ++y)
                for (std::int32_t x = 0; x < 12; ++x)
                    EXPECT_EQ(nativeAt(p, x, y), nativeAt(reference, x, y)) << x << "," << y;
        } else {
            EXPECT_TRUE(changedPixels(p, kBackground).empty());
        }
        // Mode 4 marks every pixel written, partly covered ones too.
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t x = 0; x < 12; ++x) {
                const bool written = nativeAt(reference, x, y) != kBackground;
                EXPECT_EQ(p.mask1.test(x, y), mode == 4 && written) << x << "," << y;
            }
    }

    // Wholly outside the clip: 0, the rasterizer made but given nothing.
    Painter p = makePainter(Argb32, 12, 6, kBackground);
    // Leaves columns 0 and 1, while the polygon starts at column 4. The rasterizer is created
    // before the bounds are compared with the clip, which is why it exists although 0 is returned.
    p.setClip(Rect{0, 0, 2, 6});
    const std::vector<Point> right = quad(px(4), py(1), px(9), py(4));
    EXPECT_EQ(p.fillPolygonRamp(right.data(), 4, &ramp, kQuadCorners, 15), 0);
    ASSERT_NE(p.rasterizer, nullptr);
    EXPECT_TRUE(changedPixels(p, kBackground).empty());

    // No ramp, no points, palette surfaces: 0 and nothing drawn.
    Painter q = makePainter(Argb32, 12, 6, kBackground);
    EXPECT_EQ(q.fillPolygonRamp(points.data(), 4, nullptr, kQuadCorners, 15), 0);
    EXPECT_EQ(q.fillPolygonRamp(nullptr, 4, &ramp, kQuadCorners, 15), 0);
    EXPECT_TRUE(changedPixels(q, kBackground).empty());
    Painter palette = testing::palettePainter(Argb32, 12, 6);
    EXPECT_EQ(palette.fillPolygonRamp(points.data(), 4, &ramp, kQuadCorners, 15), 0);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

// The coordinate table holds 32 vertices, so 32 is the last count drawn and 33 the first refused,
// with nothing painted.
TEST(FillPolygonRamp, AtMostThirtyTwoVertices) {
    // A rectangle whose top edge carries extra points: corners {k, k + 1, 0, 1}.
    auto polygon = [](std::int32_t count) {
        std::vector<Point> v = {{px(9), py(1)}, {px(9), py(5)}, {px(1), py(5)}, {px(1), py(1)}};
        // Extra points advance 40 units from the left corner. Even the last of 40 vertices is at
        // 128 + 36 * 40 = 1568, short of px(9) = 2176, so the outline stays the same 8 by 4
        // rectangle and fills 32 pixels.
        for (std::int32_t i = 4; i < count; ++i) v.push_back({px(1) + (i - 3) * 40, py(1)});
        return v;
    };
    const ColorRamp ramp = redRamp();
    for (std::int32_t count : {32, 33, 40}) {
        Painter p = makePainter(Argb32, 12, 6, kBackground);
        const std::vector<Point> points = polygon(count);
        const std::int32_t corners[4] = {count - 2, count - 1, 0, 1};
        const std::int32_t result = p.fillPolygonRamp(points.data(), count, &ramp, corners, 0);
        EXPECT_EQ(result, count <= 32 ? 1 : 0) << count;
        EXPECT_EQ(changedPixels(p, kBackground).size(), count <= 32 ? 32u : 0u) << count;
    }
}

// The polygon starts at column 1 and the clip at column 4, so the first visible pixel must be
// three steps of u into the ramp. Starting the ramp at the clip edge would give it the colour of u
// = 0.
TEST(FillPolygonRamp, AClippedPolygonKeepsItsColours) {
    // The interpolator is placed at the first pixel drawn, so the clip does
    // not shift the ramp.
    const ColorRamp ramp = redRamp();
    const std::vector<Point> points = quad(px(1), py(0), px(11), py(6));
    Painter whole = makePainter(Argb32, 12, 6, kBackground);
    whole.fillPolygonRamp(points.data(), 4, &ramp, kQuadCorners, 15);
    Painter clipped = makePainter(Argb32, 12, 6, kBackground);
    const Rect clip{4, 2, 9, 5};
    clipped.setClip(clip);
    EXPECT_EQ(clipped.fillPolygonRamp(points.data(), 4, &ramp, kQuadCorners, 15), 1);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(nativeAt(clipped, x, y), clip.containsPixel(x, y) ? nativeAt(whole, x, y) : kBackground)
                << x << "," << y;
}

// Covers a rectangle over the full coordinate range, a self-crossing outline, a very wide triangle
// and three equal points. The slopes at the ends of the 32-bit range put the same strain on the
// colour arithmetic.
TEST(FillPolygonRamp, ExtremeCoordinatesStayInsideTheClip) {
    const ColorRamp ramp = redRamp();
    ColorRamp2 ramp2{};
    ramp2.split = 100;
    ramp2.a.slope0[0] = INT32_MAX;
    ramp2.b.slope1[2] = INT32_MIN;
    const std::vector<std::vector<Point>> shapes = {
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
        {{INT_MIN, 300},
         {INT_MAX, 700},
         {-5000, INT_MAX},
         {INT_MAX, INT_MIN},
         {0, 0},
         {1 << 30, -(1 << 30)},
         {700, 900}},
        {{-100000, 500}, {100000, 520}, {100, 100000}},
        {{px(3), py(2)}, {px(3), py(2)}, {px(3), py(2)}},
    };
    const Rect clip{3, 2, 9, 6};
    for (std::int32_t format : {Argb32, Rgb565}) {
        for (const auto& shape : shapes) {
            const std::uint32_t background = color::toNative(format, kBackground);
            Painter p = makePainter(format, 12, 8, background);
            p.setClip(clip);
            const std::int32_t n = static_cast<std::int32_t>(shape.size());
            // Four corners are needed even for three points: they become {1, 2, 0, 1}, so vertex 1
            // is named twice.
            const std::int32_t corners[4] = {n - 2, n - 1, 0, 1};
            p.fillPolygonRamp(shape.data(), n, &ramp, corners, 0xFFFF);
            p.fillPolygonRamp2(shape.data(), n, &ramp2, kQuadCorners, 0x5555);
            for (const Point& c : changedPixels(p, background))
                EXPECT_TRUE(clip.contains(c)) << c.x << "," << c.y;
        }
    }
    // The first shape covers the whole clip.
    Painter p = makePainter(Argb32, 12, 8, kBackground);
    p.setClip(clip);
    p.fillPolygonRamp(shapes[0].data(), 4, &ramp, kQuadCorners, 0);
    // The clip is 6 columns by 4 rows, and all 24 pixels must change.
    EXPECT_EQ(changedPixels(p, kBackground).size(), 24u);
}

// Shapes added without a style are dropped, while a batch with a style is drawn before the ramp
// polygon enters the rasterizer. Without that emptying step the old contours would be filled with
// ramp colours.
TEST(FillPolygonRamp, PiecesLeftInTheRasterizerAreNotDrawnInRampColours) {
    const ColorRamp ramp = redRamp();
    Painter p = makePainter(Argb32, 12, 6, kBackground);
    ASSERT_TRUE(p.rasterizerFor());
    const std::vector<Point> left = quad(px(0), py(0), px(3), py(6));
    p.rasterizerAdd(left.data(), 4);
    const std::vector<Point> right = quad(px(6), py(1), px(10), py(5));
    EXPECT_EQ(p.fillPolygonRamp(right.data(), 4, &ramp, kQuadCorners, 15), 1);
    for (const Point& c : changedPixels(p, kBackground)) EXPECT_GE(c.x, 6);
    EXPECT_EQ(changedPixels(p, kBackground).size(), 16u);

    // A pending batch is drawn first, in its own colour.
    Painter q = makePainter(Argb32, 12, 6, kBackground);
    ASSERT_TRUE(q.rasterizerFor());
    q.batchPolygon(left.data(), 4, FillStyle{FillSolid, 0xFF0000FFu, nullptr});
    EXPECT_EQ(q.fillPolygonRamp(right.data(), 4, &ramp, kQuadCorners, 15), 1);
    // Drawing the batch also clears its style, so later shapes do not inherit the solid colour.
    EXPECT_EQ(q.fillStyle.kind, FillNone);
    EXPECT_EQ(nativeAt(q, 1, 3), 0xFF0000FFu);
    EXPECT_EQ(nativeAt(q, 6, 3), rampColor(ramp, 0));
    // The ramp quad covers 4 by 4 pixels and the batch 3 columns of 6 rows; they do not overlap,
    // so the counts add up.
    EXPECT_EQ(changedPixels(q, kBackground).size(), 16u + 18u);
}

}  // namespace

}  // namespace graphics
