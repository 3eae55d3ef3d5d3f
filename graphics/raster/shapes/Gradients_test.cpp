#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/system/Random.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Ramps.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

namespace {

constexpr Color kFirst = 0xFF0000FFu;
constexpr Color kLast = 0x40FF8000u;
constexpr std::uint32_t kBackground = 0x01020304u;

std::vector<Color> ramp(std::uint32_t count, Color from, Color to, std::int32_t start = 0,
                        std::int32_t length = -1) {
    std::vector<Color> r(count);
    gradientRow(r.data(), count, from, to, start, length);
    return r;
}

// Columns follow the ramp over the clipped width: a partly visible
// rectangle shows the whole ramp in what is visible.
TEST(FillGradientHorizontal, ColumnsFollowTheClippedRamp) {
    for (const std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        Painter p = makePainter(format, 16, 8, kBackground & 0xFFFF);
        p.setClip(Rect{3, 0, 16, 8});
        p.fillGradientHorizontal(Rect{-5, 2, 10, 6}, kFirst, kLast, 0, 0, -1);
        const std::vector<Color> r = ramp(7, kFirst, kLast);
        for (std::int32_t y = 2; y < 6; ++y)
            for (std::int32_t x = 3; x < 10; ++x)
                EXPECT_EQ(nativeAt(p, x, y), color::toNative(format, r[x - 3])) << format;
        EXPECT_EQ(changedPixels(p, kBackground & 0xFFFF).size(), 28u);
    }
    // Two columns: the first colour, then the last; start and length shape
    // the ramp as for the vertical one.
    Painter two = makePainter(Argb32, 4, 2, kBackground);
    two.fillGradientHorizontal(Rect{1, 0, 3, 2}, kFirst, kLast, 0, 0, -1);
    EXPECT_EQ(nativeAt(two, 1, 1), kFirst);
    EXPECT_EQ(nativeAt(two, 2, 1), kLast);
    Painter shaped = makePainter(Argb32, 12, 1, kBackground);
    shaped.fillGradientHorizontal(Rect{0, 0, 12, 1}, kFirst, kLast, 0, 3, 5);
    const std::vector<Color> r = ramp(12, kFirst, kLast, 3, 5);
    for (std::int32_t x = 0; x < 12; ++x) EXPECT_EQ(nativeAt(shaped, x, 0), r[x]) << x;
}

// Equal colours are a plain fill, noise or not; with noise the pixels take
// the painter's noise sequence row by row, left to right.
TEST(RectangleNoise, PlainFillsAndTheNoiseSequence) {
    Painter plain = makePainter(Argb32, 8, 8, kBackground);
    plain.fillRect(Rect{1, 1, 6, 5}, kFirst);
    Painter a = makePainter(Argb32, 8, 8, kBackground);
    a.fillGradientHorizontal(Rect{1, 1, 6, 5}, kFirst, kFirst, 0x00101010u, 0, -1);
    EXPECT_EQ(pixelsOf(a), pixelsOf(plain));
    Painter b = makePainter(Argb32, 8, 8, kBackground);
    b.fillGradientRadial(Rect{1, 1, 6, 5}, Point{2, 2}, Point{5, 5}, kFirst, kFirst, 0x101010u);
    EXPECT_EQ(pixelsOf(b), pixelsOf(plain));
    Painter c = makePainter(Argb32, 8, 8, kBackground);
    c.fillRectNoise(Rect{1, 1, 6, 5}, kFirst, 0);
    EXPECT_EQ(pixelsOf(c), pixelsOf(plain));

    const Color base = 0xFF808080u;
    const std::uint32_t amplitude = 0x00202020u;
    os::seedRandom(77);
    Painter noisy = makePainter(Argb32, 8, 8, kBackground);
    noisy.fillRectNoise(Rect{1, 1, 6, 5}, base, amplitude);
    os::seedRandom(77);
    Painter model = makePainter(Argb32, 1, 1, 0);
    bool varied = false;
    for (std::int32_t y = 1; y < 5; ++y) {
        for (std::int32_t x = 1; x < 6; ++x) {
            const Color expected = NoiseTable::next(model, base, amplitude);
            EXPECT_EQ(nativeAt(noisy, x, y), expected) << x << "," << y;
            varied |= expected != base;
        }
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(changedPixels(noisy, kBackground).size(), 20u);
}

// The radial rectangle: inner at the centre, the ramp of floor(distance)
// entries along the radius, outer from the rim's distance on.
TEST(FillGradientRadial, ColoursAlongTheRadius) {
    Painter p = makePainter(Argb32, 20, 20, kBackground);
    p.fillGradientRadial(Rect{0, 0, 20, 20}, Point{5, 5}, Point{11, 13}, kFirst, kLast, 0);
    const std::vector<Color> r = ramp(10, kFirst, kLast);
    for (std::int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(nativeAt(p, 5 + i, 5), i < 10 ? r[i] : kLast) << i;
        EXPECT_EQ(nativeAt(p, 5, 5 + i), i < 10 ? r[i] : kLast) << i;
    }
    EXPECT_EQ(nativeAt(p, 8, 9), r[5]);  // (3, 4)
    EXPECT_EQ(nativeAt(p, 0, 0), r[7]);  // (5, 5): 7.07
    EXPECT_EQ(nativeAt(p, 19, 19), kLast);

    // Wholly beyond the rim: the outer colour everywhere.
    Painter beyond = makePainter(Rgb565, 10, 10, 0);
    beyond.fillGradientRadial(Rect{5, 5, 10, 10}, Point{0, 0}, Point{3, 0}, kFirst, kLast, 0);
    for (std::int32_t y = 5; y < 10; ++y)
        for (std::int32_t x = 5; x < 10; ++x)
            EXPECT_EQ(nativeAt(beyond, x, y), color::toNative(Rgb565, kLast));
}

// A rim on the centre leaves an empty ramp: the rectangle takes the inner
// colour (with or without noise) and nothing is read past a table.
TEST(FillGradientRadial, RimOnTheCentreFillsWithTheInnerColour) {
    Painter p = makePainter(Argb32, 10, 10, kBackground);
    p.fillGradientRadial(Rect{1, 1, 9, 9}, Point{4, 4}, Point{4, 4}, kFirst, kLast, 0);
    for (std::int32_t y = 1; y < 9; ++y)
        for (std::int32_t x = 1; x < 9; ++x) EXPECT_EQ(nativeAt(p, x, y), kFirst);
    EXPECT_EQ(changedPixels(p, kBackground).size(), 64u);
    Painter noisy = makePainter(Argb32, 10, 10, kBackground);
    noisy.fillGradientRadial(Rect{1, 1, 9, 9}, Point{40, -4}, Point{40, -4}, 0xFF808080u, kLast, 0x00040404u);
    for (std::int32_t y = 1; y < 9; ++y) {
        for (std::int32_t x = 1; x < 9; ++x) {
            const std::uint32_t v = nativeAt(noisy, x, y);
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_LE(std::abs(static_cast<int>((v >> shift) & 0xFF) - 0x80), 4);
        }
    }
    // The ellipse form of one pixel height goes the same way.
    Painter flat = makePainter(Argb32, 10, 10, kBackground);
    flat.fillEllipseRadial(1, 1, 9, 2, Point{4, 4}, Point{4, 4}, kFirst, kLast, 0);
    EXPECT_EQ(nativeAt(flat, 1, 1), kFirst);
}

// Along the direction start -> end: the start colour up to the start and on
// its far side, the end colour from the end on, the row ramp's blend between;
// every pixel on a line across the direction takes one colour.
TEST(FillLinearGradient, ColoursFollowTheProjectionOntoTheDirection) {
    // Each byte ((1024 - w) from + w to) >> 10, w the projection's share of the length.
    const auto blend = [](std::uint32_t w) {
        Color out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((1024 - w) * ((kFirst >> shift) & 0xFF)) + w * ((kLast >> shift) & 0xFF)) >> 10)
                   << shift;
        return out;
    };
    Painter p = makePainter(Argb32, 20, 6, kBackground);
    p.fillLinearGradient(Rect{0, 0, 20, 6}, Point{8, 3}, Point{16, 3}, kFirst, kLast, 0);
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            const Color want = x <= 8    ? kFirst
                               : x >= 16 ? kLast
                                         : blend(static_cast<std::uint32_t>(x - 8) * 128);
            EXPECT_EQ(nativeAt(p, x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(nativeAt(p, 12, 0), 0x9F7F407Fu);  // half way

    // Upward from the middle: rows below the start keep the start colour.
    Painter up = makePainter(Argb32, 6, 20, kBackground);
    up.fillLinearGradient(Rect{0, 0, 6, 20}, Point{3, 10}, Point{3, 0}, kFirst, kLast, 0);
    for (std::int32_t y = 0; y < 20; ++y)
        EXPECT_EQ(nativeAt(up, 0, y),
                  y >= 10 ? kFirst : blend(static_cast<std::uint32_t>(10 - y) * 1024 / 10))
            << y;

    // Diagonal: (x, y) and (x + 1, y - 1) lie on one line across it.
    Painter diagonal = makePainter(Argb32, 12, 12, kBackground);
    diagonal.fillLinearGradient(Rect{0, 0, 12, 12}, Point{2, 2}, Point{9, 9}, kFirst, kLast, 0);
    for (std::int32_t y = 1; y < 12; ++y)
        for (std::int32_t x = 0; x < 11; ++x)
            EXPECT_EQ(nativeAt(diagonal, x, y), nativeAt(diagonal, x + 1, y - 1)) << x << "," << y;
    EXPECT_EQ(nativeAt(diagonal, 0, 0), kFirst);
    EXPECT_EQ(nativeAt(diagonal, 11, 11), kLast);
    EXPECT_NE(nativeAt(diagonal, 5, 6), kFirst);
    EXPECT_NE(nativeAt(diagonal, 5, 6), kLast);
}

TEST(FillLinearGradient, EqualColoursOrNoDirectionFillPlainly) {
    for (const std::int32_t format : {Argb32, Rgb565}) {
        Painter same = makePainter(format, 8, 8, 0);
        same.fillLinearGradient(Rect{1, 1, 7, 7}, Point{0, 0}, Point{8, 0}, kFirst, kFirst, 0x00040404u);
        Painter still = makePainter(format, 8, 8, 0);
        still.fillLinearGradient(Rect{1, 1, 7, 7}, Point{4, 4}, Point{4, 4}, kFirst, kLast, 0);
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x < 7 && y >= 1 && y < 7;
                const std::uint32_t want = inside ? color::toNative(format, kFirst) : 0u;
                EXPECT_EQ(nativeAt(same, x, y), want);
                EXPECT_EQ(nativeAt(still, x, y), want);
            }
        }
    }
    // Noise jitters each channel within its amplitude.
    Painter noisy = makePainter(Argb32, 16, 4, kBackground);
    noisy.fillLinearGradient(Rect{0, 0, 16, 4}, Point{0, 0}, Point{15, 0}, 0xFF808080u,
                             0xFF808080u + 0x00101010u, 0x00040404u);
    for (std::int32_t x = 0; x < 16; ++x) {
        const std::uint32_t v = nativeAt(noisy, x, 1);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs(static_cast<int>((v >> shift) & 0xFF) - 0x80 - (x * 16 / 15)), 5) << x;
    }
}

TEST(RectangleGradients, ExtremeAndEmptyRectangles) {
    const Rect rects[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {-100, -100, 3, 3},
                          {15, 15, 40, 40},
                          {5, 5, 5, 9},
                          {9, 9, 2, 2},
                          {INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX}};
    for (const std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (const Rect& r : rects) {
            Painter p = makePainter(format, 20, 20, 0);
            p.setClip(Rect{2, 3, 18, 17});
            p.fillGradientHorizontal(r, kFirst, kLast, 0x00030303u, 0, -1);
            p.fillGradientHorizontal(r, kFirst, kLast, 0, 5, 2);
            p.fillRectNoise(r, kFirst, 0x00030303u);
            p.fillGradientRadial(r, Point{INT_MIN, 0}, Point{INT_MAX, 0}, kFirst, kLast, 0);
            p.fillGradientRadial(r, Point{7, 7}, Point{9, 1}, kFirst, kLast, 0x00030303u);
            p.fillLinearGradient(r, Point{INT_MIN, INT_MIN}, Point{INT_MAX, INT_MAX}, kFirst, kLast, 0);
            p.fillLinearGradient(r, Point{7, 7}, Point{9, 1}, kFirst, kLast, 0x00030303u);
            for (const Point& q : changedPixels(p, 0))
                EXPECT_TRUE(Rect(2, 3, 18, 17).containsPixel(q.x, q.y));
        }
    }
    Painter empty = makePainter(Argb32, 8, 8, kBackground);
    empty.fillGradientHorizontal(Rect{4, 4, 4, 8}, kFirst, kLast, 0, 0, -1);
    empty.fillGradientRadial(Rect{4, 4, 2, 8}, Point{1, 1}, Point{5, 5}, kFirst, kLast, 0);
    empty.fillRectNoise(Rect{4, 4, 8, 4}, kFirst, 0x00030303u);
    empty.fillLinearGradient(Rect{4, 4, 2, 8}, Point{1, 1}, Point{5, 5}, kFirst, kLast, 0);
    EXPECT_TRUE(changedPixels(empty, kBackground).empty());
}

TEST(RectangleGradients, PaletteSurfacesAreNotDrawn) {
    Painter p = testing::palettePainter(Rgb565, 12, 12);
    const Rect r{0, 0, 12, 12};
    p.fillGradientHorizontal(r, kFirst, kLast, 0, 0, -1);
    p.fillGradientHorizontal(r, kFirst, kLast, 0x00030303u, 0, -1);
    p.fillGradientHorizontal(r, kFirst, kFirst, 0, 0, -1);
    p.fillRectNoise(r, kFirst, 0x00030303u);
    p.fillRectNoise(r, kFirst, 0);
    p.fillGradientRadial(r, Point{3, 3}, Point{8, 8}, kFirst, kLast, 0);
    p.fillGradientRadial(r, Point{3, 3}, Point{3, 3}, kFirst, kLast, 0);
    p.fillLinearGradient(r, Point{3, 3}, Point{8, 8}, kFirst, kLast, 0);
    EXPECT_TRUE(testing::paletteUntouched(p));
}

}  // namespace

}  // namespace graphics
