#include "graphics/raster/polygons/RampSpans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

// 24.8 coordinates of pixel boundaries: x = X covers pixels from X on, y = Y
// covers every sub-scanline of the rows from Y on.
constexpr std::int32_t px(std::int32_t x) { return x * 256 - 128; }
constexpr std::int32_t py(std::int32_t y) { return y * 256 - 160; }

constexpr Color kBackground = 0xFF204060u;

ColorRamp redRamp() {
    // Red = t / 256 then from the split 200 + (t - split) / 128, which runs
    // past 255; green falls from 255; blue 7 then 9.
    ColorRamp r{};
    r.segments.start0[0] = 0;
    r.segments.start0[1] = 255;
    r.segments.start0[2] = 7;
    r.segments.slope0[0] = 1 << 15;
    r.segments.slope0[1] = -(1 << 15);
    r.segments.start1[0] = 200;
    r.segments.start1[2] = 9;
    r.segments.slope1[0] = 1 << 16;
    r.split = 32768;
    return r;
}

TEST(ColorRamps, ComponentsWrapInsteadOfSaturating) {
    const ColorRamp r = redRamp();
    struct Case {
        std::int32_t t;
        Color expected;
    };
    const Case cases[] = {
        {0, 0xFF07FF00u},
        {-5, 0xFF07FF00u},            // held to 0
        {8191, 0xFF07DF1Fu},          // red 31, green 255 - 32 (the shift floors)
        {32767, 0xFF077F7Fu},         // last of the first segment
        {32768, 0xFF0900C8u},         // 200 at the split
        {32768 + 8187, 0xFF090007u},  // 200 + 63 = 263: its low byte, 7
        {65535, 0xFF0900C7u},         // 200 + 255 = 455: 0xC7
        {70000, 0xFF0900C7u},         // held to 65535
    };
    for (const Case& c : cases) EXPECT_EQ(rampColor(r, c.t), c.expected) << c.t;
}

TEST(ColorRamps, TwoParameterRampBlendsByVOver65536) {
    ColorRamp2 r{};
    r.split = 65536;  // one segment over the whole range
    r.a.start0[0] = 0;
    r.b.start0[0] = 255;
    r.a.start0[1] = 200;
    r.b.start0[1] = 100;
    r.a.start0[2] = 10;
    r.b.start0[2] = 10;
    struct Case {
        std::int32_t v;
        std::uint32_t red, green;
    };
    const Case cases[] = {
        {0, 0, 200},       {-1, 0, 200},  // held to 0
        {1, 0, 199},                      // (1 * -100) >> 16 floors to -1
        {32768, 127, 150},                // 255 / 2 rounds down
        {65535, 254, 100},                // (65535 * -100) >> 16 floors to -100
        {65536, 254, 100},                // held to 65535
    };
    for (const Case& c : cases) {
        const Color got = rampColor2(r, 1234, c.v);
        EXPECT_EQ(color::red(got), c.red) << c.v;
        EXPECT_EQ(color::green(got), c.green) << c.v;
        EXPECT_EQ(color::blue(got), 10u);
        EXPECT_EQ(color::alpha(got), 255u);
    }
}

TEST(ColorRamps, CornerCoordinates) {
    struct Case {
        const char* name;
        std::int32_t count;
        std::int32_t corners[4];
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        {"quadrilateral", 4, {1, 2, 3, 0}, {0, 65535, 0, 0, 65535, 0, 65535, 65535}},
        {"seven", 7, {5, 6, 0, 1}, {65535, 65535, 0, 65535, 0, 49152, 0, 32768, 0, 16384, 0, 0, 65535, 0}},
        {"pentagon", 5, {0, 2, 3, 4}, {0, 0, 32767, 0, 65535, 0, 65535, 65535, 0, 65535}},
        // A corner repeated: its pair is skipped, and the next pair starts
        // from the repeated corner's value (vertex 2: between (65535, 65535)
        // and (0, 65535)).
        {"repeated", 4, {0, 1, 1, 3}, {0, 0, 65535, 0, 32767, 65535, 0, 65535}},
        // Indices beyond the polygon are taken modulo the count: {1, 2, 0, 1}.
        {"wrapped", 4, {5, 6, -4, 1}, {65535, 65535, 0, 65535, 65535, 0, 65535, 32767}},
        // No pair reaches any vertex: all keep (0, 0).
        {"one vertex", 3, {1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::int32_t values[2 * kMaxRampVertices];
        for (std::int32_t& v : values) v = -7;
        ASSERT_TRUE(rampCoordinates(c.corners, c.count, values)) << c.name;
        EXPECT_EQ(std::vector<std::int32_t>(values, values + 2 * c.count), c.values) << c.name;
        EXPECT_EQ(values[2 * c.count], -7) << c.name;
    }
    std::int32_t values[2 * kMaxRampVertices] = {};
    const std::int32_t corners[4] = {1, 2, 3, 0};
    EXPECT_TRUE(rampCoordinates(corners, 32, values));
    EXPECT_FALSE(rampCoordinates(corners, 33, values));
    EXPECT_FALSE(rampCoordinates(corners, 0, values));
}

// The renderer on its own: contours with chosen values a vertex.
struct Shaded {
    std::vector<Point> points;
    std::vector<std::int32_t> values;  // u, v a vertex
};

Shaded shadedRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t uLeft,
                  std::int32_t uRight, std::int32_t v) {
    return Shaded{{{px(x0), py(y0)}, {px(x1), py(y0)}, {px(x1), py(y1)}, {px(x0), py(y1)}},
                  {uLeft, v, uRight, v, uRight, v, uLeft, v}};
}

void render(Painter& p, const std::vector<Shaded>& shapes, RampSpan& span,
            const std::vector<std::vector<Point>>& plain = {}, bool setMask = false) {
    ASSERT_TRUE(p.rasterizerFor());
    PolygonRasterizer& r = *p.rasterizer;
    for (const Shaded& s : shapes)
        r.addContour(s.points.data(), static_cast<std::uint16_t>(s.points.size()), s.values.data(), 0);
    for (const auto& q : plain) r.addPolygon(q.data(), static_cast<std::int32_t>(q.size()));
    r.prepare();
    span.painter = &p;
    EXPECT_TRUE(renderRampRows(r, span, setMask));
    EXPECT_EQ(r.store()->edges.size(), 0u);
    for (std::int32_t i = 0; i < r.bufferLength(); ++i) {
        EXPECT_EQ(r.flags()[i], 0) << i;
        EXPECT_EQ(r.markers()[i], 0) << i;
    }
}

TEST(RampRows, StepsOnlyOverDrawnPixels) {
    // Two rectangles in the same rows: value edges at x = 0 (u 0) and x = 10
    // (u 65535) give 6553 a pixel; the gap at 3..5 does not advance u.
    const ColorRamp r = redRamp();
    Painter p = makePainter(Argb32, 12, 4, kBackground);
    RampSpan span;
    span.ramp = &r;
    render(p, {shadedRect(0, 1, 3, 3, 0, 20000, 0), shadedRect(6, 1, 10, 3, 40000, 65535, 0)}, span);
    const std::int32_t drawn[] = {0, 1, 2, 6, 7, 8, 9};
    for (std::int32_t y = 1; y < 3; ++y) {
        for (std::int32_t i = 0; i < 7; ++i)
            EXPECT_EQ(nativeAt(p, drawn[i], y), rampColor(r, i * 6553)) << drawn[i];
        for (std::int32_t x : {3, 4, 5, 10, 11}) EXPECT_EQ(nativeAt(p, x, y), kBackground);
    }
    EXPECT_EQ(changedPixels(p, kBackground).size(), 14u);
}

TEST(RampRows, RowsWithoutValueEdgesAreNotDrawn) {
    // A plain polygon in rows 3..4 has coverage but no value edges.
    const ColorRamp r = redRamp();
    Painter p = makePainter(Argb32, 8, 6, kBackground);
    RampSpan span;
    span.ramp = &r;
    const std::vector<Point> plain = {{px(1), py(3)}, {px(6), py(3)}, {px(6), py(5)}, {px(1), py(5)}};
    render(p, {shadedRect(1, 0, 6, 2, 0, 0, 0)}, span, {plain});
    std::vector<Point> expected;
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 1; x < 6; ++x) expected.push_back({x, y});
    EXPECT_EQ(changedPixels(p, kBackground), expected);
}

TEST(RampRows, TwoParameterRowsAndAOnePixelColumn) {
    ColorRamp2 r{};
    r.split = 65536;
    r.b.start0[0] = 255;      // red: 0 on ramp a, 255 on ramp b
    r.a.slope0[1] = 1 << 15;  // green = u / 256 on both
    r.b.slope0[1] = 1 << 15;
    Painter p = makePainter(Argb32, 8, 4, kBackground);
    RampSpan span;
    span.ramp2 = &r;
    // Rows 0..1: u 0 to 65535 over 4 pixels at v = 32768; rows 2..3: one
    // pixel at u = 5000 whose value edges are a pixel apart.
    render(p, {shadedRect(0, 0, 4, 2, 0, 65535, 32768), shadedRect(6, 2, 7, 4, 5000, 5000, 65535)}, span);
    const Color row[] = {0xFF00007Fu, 0xFF003F7Fu, 0xFF007F7Fu, 0xFF00BF7Fu};
    for (std::int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(nativeAt(p, x, 1), row[x]) << x;
        EXPECT_EQ(nativeAt(p, x, 1), rampColor2(r, x * 16383, 32768)) << x;
    }
    EXPECT_EQ(nativeAt(p, 6, 3), 0xFF0013FEu);  // green 5000 / 256 = 19, red 254
    EXPECT_EQ(changedPixels(p, kBackground).size(), 8u + 2u);
}

TEST(RampRows, ARasterizerLargerThanTheSurfaceDrawsOnlyTheSurface) {
    // A surface shrunk behind the rasterizer's back: every row is walked and
    // cleared, but only the surface's pixels are written.
    const ColorRamp ramp = redRamp();
    Painter p = makePainter(Argb32, 6, 3, kBackground);
    PolygonRasterizer& r = *p.ensureRasterizer();
    r.setSize(16, 8);
    ASSERT_TRUE(r.setClip({0, 0, 16, 8}));
    const Shaded s = shadedRect(0, 0, 10, 6, 0, 65535, 0);
    r.addContour(s.points.data(), 4, s.values.data(), 0);
    r.prepare();
    RampSpan span;
    span.ramp = &ramp;
    span.painter = &p;
    EXPECT_TRUE(renderRampRows(r, span, false));
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(nativeAt(p, x, y), rampColor(ramp, x * 6553)) << x << ", " << y;
    for (std::int32_t i = 0; i < r.bufferLength(); ++i) {
        EXPECT_EQ(r.flags()[i], 0) << i;
        EXPECT_EQ(r.markers()[i], 0) << i;
    }
}

}  // namespace

}  // namespace graphics
