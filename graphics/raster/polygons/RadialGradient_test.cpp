#include "graphics/raster/polygons/RadialGradient.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

constexpr Color kInner = 0xFF0000FFu;
constexpr Color kOuter = 0x80FF2000u;
constexpr std::uint32_t kBackground = 0x01020304u;

std::vector<Color> ramp(std::uint32_t count, Color from, Color to) {
    std::vector<Color> r(count);
    gradientRow(r.data(), count, from, to, 0, -1);
    return r;
}

TEST(RadialGradient, PlainEllipseForEqualColoursOrPoints) {
    for (const std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        Painter plain = makePainter(format, 20, 16, 0);
        plain.fillEllipse(1, 2, 18, 14, kInner);
        Painter same = makePainter(format, 20, 16, 0);
        same.fillEllipseRadial(1, 2, 18, 14, Point{5, 5}, Point{9, 9}, kInner, kInner, 0);
        EXPECT_EQ(pixelsOf(same), pixelsOf(plain));
        Painter onPoint = makePainter(format, 20, 16, 0);
        onPoint.fillEllipseRadial(1, 2, 18, 14, Point{5, 5}, Point{5, 5}, kInner, kOuter, 0);
        EXPECT_EQ(pixelsOf(onPoint), pixelsOf(plain));
    }
}

// The table has floor(distance) entries: a rim 10 pixels away gives ten,
// entry i at distance i, the outer colour from the rim's distance on.
TEST(RadialGradient, ColoursAlongTheRadius) {
    const std::vector<Color> r = ramp(10, kInner, kOuter);
    Painter p = makePainter(Argb32, 24, 24, kBackground);
    EXPECT_EQ(p.fillEllipseRadial(0, 0, 23, 23, Point{11, 11}, Point{17, 19}, kInner, kOuter, 0), 1);
    for (std::int32_t i = 0; i <= 11; ++i) {
        EXPECT_EQ(nativeAt(p, 11 + i, 11), i < 10 ? r[i] : kOuter) << i;
        EXPECT_EQ(nativeAt(p, 11, 11 - i), i < 10 ? r[i] : kOuter) << i;
    }
    // Off the axes the distance rounds down: (3, 4) is 5, (6, 6) is 8.
    EXPECT_EQ(nativeAt(p, 14, 15), r[5]);
    EXPECT_EQ(nativeAt(p, 5, 5), r[8]);
    // A middle point outside the box still measures from there.
    Painter far = makePainter(Argb32, 24, 24, kBackground);
    far.fillEllipseRadial(4, 4, 15, 15, Point{-10, 9}, Point{20, 9}, kInner, kOuter, 0);
    const std::vector<Color> r30 = ramp(30, kInner, kOuter);
    EXPECT_EQ(nativeAt(far, 9, 9), r30[19]);
    EXPECT_EQ(nativeAt(far, 4, 9), r30[14]);
    EXPECT_EQ(radial::rampEntry(0, 30, kInner, kOuter), kInner);
    for (std::int64_t i = 0; i < 30; ++i)
        EXPECT_EQ(radial::rampEntry(i, 30, kInner, kOuter), r30[static_cast<std::size_t>(i)]);
    // A rim one pixel away: the one-entry ramp holds the outer colour, the
    // middle pixel included.
    EXPECT_EQ(radial::rampEntry(0, 1, kInner, kOuter), ramp(1, kInner, kOuter)[0]);
    Painter near = makePainter(Argb32, 24, 24, kBackground);
    near.fillEllipseRadial(4, 4, 15, 15, Point{9, 9}, Point{10, 9}, kInner, kOuter, 0);
    EXPECT_EQ(nativeAt(near, 9, 9), kOuter);
    EXPECT_EQ(nativeAt(near, 4, 9), kOuter);
}

// The spans cover the same pixels as the plain fill, circles and ellipses;
// a square box of extent w spans its w + 1 columns on the widest row.
TEST(RadialGradient, SpansCoverThePlainShape) {
    for (std::int32_t pw = 3; pw <= 12; ++pw) {
        for (std::int32_t ph = 3; ph <= 12; ++ph) {
            Painter plain = makePainter(Argb32, 16, 16, kBackground);
            plain.fillEllipse(1, 2, 1 + pw, 2 + ph, kInner);
            Painter p = makePainter(Argb32, 16, 16, kBackground);
            p.fillEllipseRadial(1, 2, 1 + pw, 2 + ph, Point{0, 0}, Point{15, 15}, kInner, kOuter, 0);
            const auto a = changedPixels(plain, kBackground);
            const auto b = changedPixels(p, kBackground);
            ASSERT_EQ(a.size(), b.size()) << pw << "x" << ph;
            for (std::size_t i = 0; i < a.size(); ++i)
                EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y) << pw << "x" << ph;
        }
    }
    Painter square = makePainter(Argb32, 16, 16, kBackground);
    square.fillEllipseSpans(2, 2, 9, 9);  // no gradient set: nothing drawn
    EXPECT_TRUE(changedPixels(square, kBackground).empty());
    square.fillEllipseRadial(2, 2, 12, 12, Point{2, 6}, Point{14, 6}, kInner, kOuter, 0);
    for (std::int32_t x = 2; x <= 11; ++x) EXPECT_NE(nativeAt(square, x, 6), kBackground);
    EXPECT_EQ(nativeAt(square, 12, 6), kBackground);
}

// A box one pixel high (or two) is the radial rectangle gradient.
TEST(RadialGradient, FlatBoxIsTheRectangleGradient) {
    for (const Rect& box : {Rect{1, 4, 15, 5}, Rect{1, 4, 15, 6}, Rect{6, 0, 7, 12}}) {
        Painter expected = makePainter(Argb32, 16, 16, kBackground);
        expected.fillGradientRadial(box, Point{3, 4}, Point{9, 4}, kInner, kOuter, 0);
        Painter p = makePainter(Argb32, 16, 16, kBackground);
        EXPECT_EQ(p.fillEllipseRadial(box.x0, box.y0, box.x1, box.y1, Point{3, 4}, Point{9, 4}, kInner,
                                      kOuter, 0),
                  1);
        EXPECT_EQ(pixelsOf(p), pixelsOf(expected));
        EXPECT_EQ(nativeAt(p, box.x0, box.y0), expected.target->pixels[box.y0 * 16 + box.x0]);
    }
}

// The 16-bit stores take the top bits of each channel.
TEST(RadialGradient, SixteenBitStores) {
    const std::vector<Color> r = ramp(6, kInner, 0xFF00FF00u);
    for (const std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 16, 16, 0);
        p.fillEllipseRadial(0, 0, 15, 15, Point{7, 7}, Point{13, 7}, kInner, 0xFF00FF00u, 0);
        for (std::int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(nativeAt(p, 7 + i, 7), color::toNative(format, r[i])) << format << " " << i;
        EXPECT_EQ(nativeAt(p, 7, 7), format == Rgb565 ? 0xF800u : 0x7C00u);   // pure red
        EXPECT_EQ(nativeAt(p, 14, 7), format == Rgb565 ? 0x07E0u : 0x03E0u);  // pure green
    }
}

// Noise jitters each entry within the amplitude.
TEST(RadialGradient, NoiseStaysWithinItsAmplitude) {
    Painter p = makePainter(Argb32, 16, 16, 0);
    p.fillEllipseRadial(0, 0, 15, 15, Point{7, 7}, Point{7, 0}, 0xFF808080u, 0xFF404040u, 0x00080808u);
    const std::vector<Color> r = ramp(7, 0xFF808080u, 0xFF404040u);
    for (std::int32_t i = 0; i < 7; ++i) {
        const std::uint32_t v = nativeAt(p, 7 + i, 7);
        for (int shift = 0; shift < 24; shift += 8) {
            const int got = static_cast<int>((v >> shift) & 0xFF);
            const int base = static_cast<int>((r[i] >> shift) & 0xFF);
            EXPECT_LE(std::abs(got - base), 8) << i;
        }
    }
}

// Extreme boxes, middle and rim points stay inside the clip, and a far
// middle point makes no table of billions of entries.
TEST(RadialGradient, ExtremeCoordinates) {
    const Rect boxes[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {-3000, -2000, 3000, 2000},
                          {-4, -4, 30, 30},
                          {INT_MAX - 3, 2, INT_MIN + 3, 9},
                          {-2000000, -3, 2000000, 9}};
    const Point points[][2] = {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
                               {{INT_MAX, 0}, {INT_MIN, 0}},
                               {{3, 3}, {INT_MAX, INT_MIN}},
                               {{INT_MAX, INT_MAX}, {INT_MAX - 40, INT_MAX}}};
    for (const std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (const Rect& b : boxes) {
            for (const auto& pt : points) {
                Painter p = makePainter(format, 20, 14, 0);
                p.setClip(Rect{2, 1, 17, 12});
                p.fillEllipseRadial(b.x0, b.y0, b.x1, b.y1, pt[0], pt[1], kInner, kOuter, 0);
                p.fillGradientRadial(b, pt[0], pt[1], kInner, kOuter, 0x00030303u);
                for (const Point& q : changedPixels(p, 0))
                    EXPECT_TRUE(Rect(2, 1, 17, 12).containsPixel(q.x, q.y));
            }
        }
    }
    // Far beyond the rim everything is the outer colour.
    Painter p = makePainter(Argb32, 8, 8, 0);
    p.fillEllipseRadial(0, 0, 8, 8, Point{INT_MAX, INT_MAX}, Point{INT_MAX - 40, INT_MAX}, kInner, kOuter, 0);
    EXPECT_EQ(nativeAt(p, 4, 4), kOuter);
}

TEST(RadialGradient, PaletteSurfacesAreNotDrawn) {
    Painter p = testing::palettePainter(Argb32, 16, 16);
    p.fillEllipseRadial(0, 0, 12, 12, Point{5, 5}, Point{9, 9}, kInner, kOuter, 0);
    p.fillEllipseRadial(0, 0, 12, 1, Point{5, 5}, Point{9, 9}, kInner, kOuter, 0);
    p.fillEllipseRadial(0, 0, 12, 9, Point{5, 5}, Point{9, 9}, kInner, kOuter, 0x030303);
    p.fillEllipseRadial(0, 0, 12, 9, Point{5, 5}, Point{9, 9}, kInner, kInner, 0);
    EXPECT_TRUE(testing::paletteUntouched(p));
}

}  // namespace

}  // namespace graphics
