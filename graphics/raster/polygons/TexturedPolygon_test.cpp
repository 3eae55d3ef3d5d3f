/*
 * Checks Painter::fillTexturedPolygon by drawing small images onto rectangles whose covered pixels
 * can be worked out by hand, then reading the surface back in its native format. The shared
 * helpers fix one vertex order, and the corner lists and edge masks passed in the tests are
 * meaningful only against it. Most expected colours are texels or blends computed directly; the
 * mode test instead draws a reference first and compares the other painters with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/RecordingPainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

// 24.8 coordinates of pixel boundaries.
constexpr std::int32_t px(std::int32_t x) { return x * 256 - 128; }
// Rows are cut 160/256 before the integer, columns 128/256: py(1) is 96, so the middle of row 1 is
// 224, while the middle of column 2 is px(2) + 128 = 512.
constexpr std::int32_t py(std::int32_t y) { return y * 256 - 160; }

// Differs from the four texel colours, so a pixel that received a texel can be told from an
// untouched one.
constexpr Color kBackground = 0xFF204060u;
constexpr Color kRed = 0xFF0000FFu;
constexpr Color kGreen = 0xFF00FF00u;
constexpr Color kBlue = 0xFFFF0000u;
constexpr Color kWhite = 0xFFFFFFFFu;
// Entry i names the vertex that receives image corner i, counted top left, top right, bottom
// right, bottom left.
constexpr std::int32_t kQuadCorners[4] = {1, 2, 3, 0};

// Red and green on the top row, blue and white below.
Painter fourTexels() { return makePainter(Argb32, 2, 2, 0, {kRed, kGreen, kBlue, kWhite}); }

// Vertex 1 top left, 2 top right, 3 bottom right, 0 bottom left: with the
// corners {1, 2, 3, 0} u runs left to right and v top to bottom.
std::vector<Point> quad(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // Edge i runs from vertex i to the next, so this order makes edge 0 the left side, 1 the top,
    // 2 the right and 3 the bottom; the mask bits follow it.
    return {{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};
}

TEST(FillTexturedPolygon, TheImageIsStretchedOverTheCornersInEveryFormat) {
    const Painter texture = fourTexels();
    const std::vector<Point> points = quad(px(2), py(1), px(10), py(9));
    struct Case {
        // With {2, 3, 0, 1} the image's top left goes to vertex 2, the top right of the square, so
        // red is expected there, green below it, white at bottom left and blue at top left.
        std::int32_t corners[4];
        Color topLeft, topRight, bottomLeft, bottomRight;
    };
    // The corners turned by one: the image lies on its side.
    const Case cases[] = {{{1, 2, 3, 0}, kRed, kGreen, kBlue, kWhite},
                          {{2, 3, 0, 1}, kBlue, kRed, kWhite, kGreen}};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(format);
            const std::uint32_t background = color::toNative(format, kBackground);
            Painter p = makePainter(format, 12, 10, background);
            // Mask 15 smooths all four edges, yet they lie on pixel boundaries, so no pixel is
            // partly covered and the texel colours stay exact.
            EXPECT_EQ(p.fillTexturedPolygon(points.data(), 4, &texture, c.corners, 15), 1);
            // Every pixel of the 8 x 8 square is drawn; the quarters away
            // from the texel boundary show one texel each.
            EXPECT_EQ(changedPixels(p, background).size(), 64u);
            // The square spans columns 2 to 9 and rows 1 to 8; columns 5 and 6 and rows 4 and 5
            // touch the texel boundary and are left out.
            for (std::int32_t y : {1, 2, 3, 6, 7, 8})
                for (std::int32_t x : {2, 3, 4, 7, 8, 9}) {
                    const Color want =
                        y < 5 ? (x < 6 ? c.topLeft : c.topRight) : (x < 6 ? c.bottomLeft : c.bottomRight);
                    EXPECT_EQ(nativeAt(p, x, y), color::toNative(format, want)) << x << "," << y;
                }
            // The call must leave no edges behind in the painter's rasterizer.
            EXPECT_EQ(p.rasterizer->store()->edges.size(), 0u);
        }
    }
}

TEST(FillTexturedPolygon, OnlyTheMaskedEdgesAreAntialiased) {
    // The left side (edge 0) and the top (edge 1) through the middle of their
    // pixels; a one-texel image so that every drawn pixel is that texel.
    const Painter texture = makePainter(Argb32, 1, 1, kRed);
    // The right and bottom sides stay on pixel boundaries, so smoothing them changes nothing.
    const std::vector<Point> points = quad(px(2) + 128, py(1) + 128, px(10), py(5));
    std::uint32_t half = kBackground;
    pixel::blendPixel32(&half, kRed, 128);
    struct Case {
        std::uint16_t mask;
        Color left, top;
    };
    // Mask 5 selects edges 0 and 2, left and right, and so looks like mask 1. Without its bit, a
    // half-covered edge pixel takes the full texel.
    const Case cases[] = {
        {0, kRed, kRed}, {1, half, kRed}, {2, kRed, half}, {5, half, kRed}, {15, half, half}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Painter p = makePainter(Argb32, 12, 6, kBackground);
        EXPECT_EQ(p.fillTexturedPolygon(points.data(), 4, &texture, kQuadCorners, c.mask), 1);
        EXPECT_EQ(nativeAt(p, 2, 3), c.left);
        EXPECT_EQ(nativeAt(p, 5, 1), c.top);
        EXPECT_EQ(nativeAt(p, 5, 3), kRed);
        EXPECT_EQ(nativeAt(p, 1, 3), kBackground);
    }
}

TEST(FillTexturedPolygon, TexelAlphaBlends) {
    const Painter texture = makePainter(Argb32, 1, 1, 0x800000FFu);
    // Pixel-aligned sides give full coverage, leaving the texel's own alpha of 128 as the blend
    // weight.
    const std::vector<Point> points = quad(px(1), py(1), px(5), py(3));
    Painter p = makePainter(Argb32, 6, 4, kBackground);
    p.fillTexturedPolygon(points.data(), 4, &texture, kQuadCorners, 15);
    std::uint32_t want = kBackground;
    pixel::blendPixel32(&want, 0x800000FFu, 128);
    EXPECT_EQ(nativeAt(p, 2, 1), want);
    // A fully transparent texel leaves the surface as it was.
    const Painter clear = makePainter(Argb32, 1, 1, 0x000000FFu);
    Painter q = makePainter(Argb32, 6, 4, kBackground);
    q.fillTexturedPolygon(points.data(), 4, &clear, kQuadCorners, 15);
    EXPECT_TRUE(changedPixels(q, kBackground).empty());
}

TEST(FillTexturedPolygon, ModesRefusalsAndTheObserver) {
    const Painter texture = fourTexels();
    const std::vector<Point> points = quad(px(2) + 100, py(1) + 60, px(9) + 30, py(4) + 90);
    Painter reference = makePainter(Argb32, 12, 6, kBackground);
    ASSERT_EQ(reference.fillTexturedPolygon(points.data(), 4, &texture, kQuadCorners, 15), 1);
    // Just columns 3 to 8 of rows 2 and 3 are fully covered, 12 pixels, so a count above 20 proves
    // that partly covered edge pixels are in the reference too.
    ASSERT_GT(changedPixels(reference, kBackground).size(), 20u);

    for (std::int32_t mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        Painter p = makePainter(Argb32, 12, 6, kBackground);
        p.setMode(mode);
        // The other modes must return 0 and leave both the surface and mask1 untouched.
        const bool draws = mode == 1 || mode == 4;
        EXPECT_EQ(p.fillTexturedPolygon(points.data(), 4, &texture, kQuadCorners, 15), draws ? 1 : 0);
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t x = 0; x < 12; ++x) {
                const bool written = nativeAt(reference, x, y) != kBackground;
                EXPECT_EQ(nativeAt(p, x, y), draws ? nativeAt(reference, x, y) : kBackground)
                    << x << "," << y;
                // Mode 4 marks every pixel written.
                EXPECT_EQ(p.mask1.test(x, y), mode == 4 && written) << x << "," << y;
            }
    }

    Painter p = makePainter(Argb32, 12, 6, kBackground);
    testing::RecordingPainter recording(p);
    const Painter empty(Argb32);
    EXPECT_EQ(p.fillTexturedPolygon(points.data(), 4, nullptr, kQuadCorners, 15), 0);
    EXPECT_EQ(p.fillTexturedPolygon(points.data(), 4, &empty, kQuadCorners, 15), 0);
    EXPECT_EQ(p.fillTexturedPolygon(nullptr, 4, &texture, kQuadCorners, 15), 0);
    std::vector<Point> many(33, Point{px(3), py(2)});
    EXPECT_EQ(p.fillTexturedPolygon(many.data(), 33, &texture, kQuadCorners, 15), 0);
    EXPECT_TRUE(changedPixels(p, kBackground).empty());
    // Every call with points is told, with its corners and edge mask.
    const std::int32_t corners[4] = {2, 3, 0, 1};
    p.fillTexturedPolygon(points.data(), 4, &texture, corners, 5);
    const auto calls = recording.of(PainterCall::TexturedPolygon);
    // The null and empty textures, the 33 points and the final drawing count; the call with null
    // points is not recorded. Index 3 is therefore the drawing call.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].points, points);
    EXPECT_EQ(calls[3].a, 5);
    EXPECT_EQ(std::vector<std::int32_t>(calls[3].corners, calls[3].corners + 4),
              (std::vector<std::int32_t>{2, 3, 0, 1}));

    Painter palette = testing::palettePainter(Argb32, 12, 6);
    // A palette surface refuses the same arguments that draw on a direct-colour one.
    EXPECT_EQ(palette.fillTexturedPolygon(points.data(), 4, &texture, kQuadCorners, 15), 0);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

}  // namespace

}  // namespace graphics
