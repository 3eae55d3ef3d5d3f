#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

namespace {

constexpr Color kOpaque = 0xFF2050A0;  // R 0xA0, G 0x50, B 0x20

struct MaskValueCase {
    std::int32_t format;
    std::uint32_t background;
    Color colour;
    std::uint8_t mask;
    std::uint32_t expected;
};

// One pixel through a 1 x 1 mask: the stores and blends of each format.
TEST(DrawMask, MaskValueStoresOrBlendsPerFormat) {
    const MaskValueCase cases[] = {
        // An opaque colour: 255 stores the native value, 128 blends with 128.
        {Argb32, 0xFF000000, kOpaque, 255, 0xFF2050A0},
        {Argb32, 0xFF000000, kOpaque, 128, 0xFF102850},
        {Rgb565, 0x0000, kOpaque, 255, 0xA284},
        {Rgb565, 0x0000, kOpaque, 128, 0x5142},
        {Rgb565, 0xFFFF, kOpaque, 128, 0xCD31},
        {Rgb555, 0x0000, kOpaque, 255, 0x5144},
        {Rgb555, 0x0000, kOpaque, 128, 0x28A2},
        {Rgb555, 0x7FFF, kOpaque, 128, 0x6691},
        // A colour of alpha 128: mask 255 blends with 128, mask 128 with 64.
        {Argb32, 0xFF000000, 0x80FFFFFF, 255, 0xFF7F7F7F},
        {Argb32, 0xFF000000, 0x80FFFFFF, 128, 0xFF3F3F3F},
        {Rgb565, 0x0000, 0x80FFFFFF, 255, 0x7BEF},
        {Rgb565, 0x0000, 0x80FFFFFF, 128, 0x39E7},
        {Rgb555, 0x0000, 0x80FFFFFF, 255, 0x3DEF},
        {Rgb555, 0x0000, 0x80FFFFFF, 128, 0x1CE7},
        // Onto a transparent Argb32 pixel the colour lands premultiplied.
        {Argb32, 0x00000000, 0x80FFFFFF, 255, 0x807F7F7F},
        // Mask 0 and colour alpha 0 leave the pixel.
        {Argb32, 0xFF123456, kOpaque, 0, 0xFF123456},
        {Rgb565, 0x1234, 0x00FFFFFF, 255, 0x1234},
    };
    for (const MaskValueCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " mask " << int(c.mask) << " colour "
                                          << std::hex << c.colour);
        Painter p = makePainter(c.format, 3, 3, c.background);
        p.drawMask(Rect{1, 1, 2, 2}, &c.mask, 0, c.colour);
        EXPECT_EQ(nativeAt(p, 1, 1), c.expected);
        EXPECT_EQ(changedPixels(p, c.background).size(), c.expected == c.background ? 0u : 1u);
    }
}

TEST(DrawMask, SixteenBitPixelEqualToTheCutColourIsLeftAlone) {
    // 0xFF2050A0 cut to 565 is 0xA284; a blend would otherwise move it.
    const std::uint8_t m = 100;
    Painter p565 = makePainter(Rgb565, 1, 1, 0xA284);
    p565.drawMask(Rect{0, 0, 1, 1}, &m, 0, 0x802050A0);
    EXPECT_EQ(nativeAt(p565, 0, 0), 0xA284u);
    Painter p555 = makePainter(Rgb555, 1, 1, 0x5144);
    p555.drawMask(Rect{0, 0, 1, 1}, &m, 0, 0x402050A0);
    EXPECT_EQ(nativeAt(p555, 0, 0), 0x5144u);
}

// White through an 8-bit mask onto transparent black leaves the mask value
// in the alpha byte (255 stores 0xFFFFFFFF): the position of every mask byte
// can be read back.
std::uint32_t alphaAt(const Painter& p, std::int32_t x, std::int32_t y) { return nativeAt(p, x, y) >> 24; }

TEST(DrawMask, ClippedRectangleReadsTheMatchingOffsets) {
    // A 5 x 4 rectangle hanging off the top-left of the surface and cut by a
    // clip on the right: the visible pixels take the bytes at their own
    // offsets in the unclipped mask.
    std::vector<std::uint8_t> mask(20);
    for (int i = 0; i < 20; ++i) mask[i] = static_cast<std::uint8_t>(10 + i);
    Painter p = makePainter(Argb32, 6, 6, 0);
    p.setClip(Rect{0, 0, 2, 6});
    const Rect dest{-2, -1, 3, 3};
    p.drawMask(dest, mask.data(), 0, 0xFFFFFFFF);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 6; ++x) {
            const bool visible = x < 2 && y < 3;
            const std::uint32_t want = visible ? mask[(y + 1) * 5 + (x + 2)] : 0;
            EXPECT_EQ(alphaAt(p, x, y), want) << x << "," << y;
        }
}

TEST(DrawMask, TurnedAndMirroredPlaceTheFirstByte) {
    struct Case {
        std::uint32_t flags;
        std::int32_t x, y;
    };
    // A 3 x 2 mask whose only non-zero byte is its first one.
    const Case cases[] = {{0, 0, 0}, {2, 2, 1}, {4, 2, 0}, {6, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::uint8_t mask[6] = {255, 0, 0, 0, 0, 0};
        Painter p = makePainter(Argb32, 5, 4, 0xFF000000);
        p.drawMask(Rect{1, 1, 4, 3}, mask, c.flags, 0xFF0000FF);
        const std::vector<Point> changed = changedPixels(p, 0xFF000000);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0], (Point{1 + c.x, 1 + c.y}));
        EXPECT_EQ(nativeAt(p, 1 + c.x, 1 + c.y), 0xFF0000FFu);
    }
}

TEST(DrawMask, TurnedEightBitMaskUnderAClip) {
    // Turned: mask row h - 1 - j, column w - 1 - i, also for a clipped part.
    std::vector<std::uint8_t> mask(12);
    for (int i = 0; i < 12; ++i) mask[i] = static_cast<std::uint8_t>(20 + 10 * i);
    Painter p = makePainter(Argb32, 4, 3, 0);
    p.setClip(Rect{1, 1, 4, 3});
    p.drawMask(Rect{0, 0, 4, 3}, mask.data(), 2, 0xFFFFFFFF);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            const bool visible = x >= 1 && y >= 1;
            const std::uint32_t want = visible ? mask[(2 - y) * 4 + (3 - x)] : 0;
            EXPECT_EQ(alphaAt(p, x, y), want) << x << "," << y;
        }
}

TEST(DrawMask, OneBitRowsMostSignificantBitFirst) {
    // Ten pixels a row in two bytes.  Row 0 sets pixels 0, 2, 3 and 9;
    // row 1 sets pixels 1 and 8.
    const std::uint8_t mask[4] = {0xB0, 0x40, 0x40, 0x80};
    const std::vector<std::vector<int>> set = {{0, 2, 3, 9}, {1, 8}};
    auto isSet = [&](int row, int col) {
        for (int v : set[row])
            if (v == col) return true;
        return false;
    };
    struct Case {
        std::uint32_t flags;
        Rect clip;
    };
    // Plain, with a clip that starts inside the first byte and inside the
    // second, and turned.
    const Case cases[] = {{1, Rect{0, 0, 12, 4}},
                          {1, Rect{3, 0, 12, 4}},
                          {1, Rect{9, 0, 12, 4}},
                          {3, Rect{0, 0, 12, 4}},
                          {3, Rect{2, 2, 12, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " clip x0 " << c.clip.x0);
        Painter p = makePainter(Argb32, 12, 4, 0xFF000000);
        p.setClip(c.clip);
        p.drawMask(Rect{1, 1, 11, 3}, mask, c.flags, 0xFFFFFFFF);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 12; ++x) {
                bool want = false;
                if (x >= 1 && x < 11 && y >= 1 && y < 3 && c.clip.containsPixel(x, y)) {
                    const int i = x - 1;
                    const int j = y - 1;
                    want = (c.flags & 2) ? isSet(1 - j, 9 - i) : isSet(j, i);
                }
                EXPECT_EQ(nativeAt(p, x, y), want ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            }
    }
}

TEST(DrawMask, OneBitWithTranslucentColourBlends) {
    const std::uint8_t mask[1] = {0x80};
    Painter p = makePainter(Rgb565, 2, 1, 0x0000);
    p.drawMask(Rect{0, 0, 2, 1}, mask, 1, 0x80FFFFFF);
    EXPECT_EQ(nativeAt(p, 0, 0), 0x7BEFu);
    EXPECT_EQ(nativeAt(p, 1, 0), 0x0000u);
}

TEST(DrawMask, ExtremeAndNegativeRectanglesStayInsideTheSurface) {
    std::vector<std::uint8_t> mask(64, 255);
    const Rect rects[] = {
        Rect{INT_MAX - 8, INT_MAX - 8, INT_MAX, INT_MAX},
        Rect{INT_MIN, INT_MIN, INT_MIN + 8, INT_MIN + 8},
        Rect{INT_MIN, 0, INT_MIN + 8, 8},
        Rect{0, INT_MAX - 8, 8, INT_MAX},
        Rect{5, 5, -3, -3},
    };
    for (std::uint32_t flags : {0u, 1u, 2u, 3u, 4u, 6u}) {
        for (const Rect& r : rects) {
            Painter p = makePainter(Argb32, 4, 4, 0xFF000000);
            p.drawMask(r, mask.data(), flags, 0xFFFFFFFF);
            EXPECT_TRUE(changedPixels(p, 0xFF000000).empty());
        }
        // An 8 x 8 rectangle over a 4 x 4 surface at negative coordinates:
        // only the overlap is drawn.
        Painter p = makePainter(Rgb565, 4, 4, 0);
        p.drawMask(Rect{-6, -5, 2, 3}, mask.data(), flags, 0xFFFFFFFF);
        EXPECT_EQ(changedPixels(p, 0).size(), 6u);
    }
}

// The drawing pixel by pixel, straight from the rules: the mask byte (or
// bit) under each visible pixel, a store where the opaque colour is fully
// covered, otherwise the format's blend with the combined alpha.
void referenceDrawMask(Surface& s, const Rect& clip, const Rect& dest, const std::vector<std::uint8_t>& mask,
                       std::uint32_t flags, Color c) {
    const bool oneBit = (flags & 1) != 0;
    const bool turned = (flags & 2) != 0;
    const bool mirrored = (flags & 4) != 0;
    const std::int32_t w = dest.x1 - dest.x0;
    const std::int32_t h = dest.y1 - dest.y0;
    const std::int32_t rowBytes = oneBit ? (w + 7) / 8 : w;
    const std::uint32_t alpha = c >> 24;
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) {
            if (!clip.containsPixel(x, y) || !dest.containsPixel(x, y)) continue;
            const std::int32_t i = x - dest.x0;
            const std::int32_t j = y - dest.y0;
            const std::int32_t column = turned != mirrored ? w - 1 - i : i;
            const std::int32_t row = turned ? h - 1 - j : j;
            std::uint32_t m = 0;
            if (oneBit)
                m = (mask[row * rowBytes + column / 8] >> (7 - column % 8)) & 1 ? 255 : 0;
            else
                m = mask[row * rowBytes + column];
            if (m == 0) continue;
            const bool store = alpha == 255 && m == 255;
            const std::uint32_t a = alpha == 255 ? m : m == 255 ? alpha : (m * alpha) >> 8;
            switch (s.format) {
            case Argb32:
                if (store)
                    *s.pixel32(x, y) = c;
                else
                    pixel::blendSourceAlpha32(s.pixel32(x, y), (c & 0xFFFFFFu) | (a << 24));
                break;
            case Rgb565:
                if (store)
                    *s.pixel16(x, y) = static_cast<std::uint16_t>(color::toRgb565(c));
                else
                    pixel::blendPixel565(s.pixel16(x, y), color::toRgb565(c), a);
                break;
            case Rgb555:
                if (store)
                    *s.pixel16(x, y) = static_cast<std::uint16_t>(color::toRgb555(c));
                else
                    pixel::blendPixel555(s.pixel16(x, y), color::toRgb555(c), a);
                break;
            }
        }
}

// Random masks over random backgrounds, in runs so that groups of four
// pixels come out all clear, all full and mixed; destination alphas 0, 255
// and in between; rectangles at odd positions and widths so that rows start
// anywhere and end with a tail; opaque and translucent colours under every
// flag combination in every format.
TEST(DrawMask, MatchesThePerPixelRulesOnRandomMasksAndBackgrounds) {
    std::mt19937 rng(20261214);
    auto uniform = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    // A byte from a run of one kind: 0, 255 or anything.
    auto runs = [&](std::size_t n, auto pick) {
        std::vector<std::uint32_t> out;
        while (out.size() < n) {
            const std::int32_t kind = uniform(0, 2);
            for (std::int32_t k = uniform(1, 9); k > 0 && out.size() < n; --k) out.push_back(pick(kind));
        }
        return out;
    };
    const Color colours[] = {0xFF2050A0, 0xFFFFFFFF, 0x802050A0, 0x01FFFFFF, 0xFE0A0B0C};
    constexpr std::int32_t kW = 41, kH = 9;
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (std::uint32_t flags = 0; flags < 8; ++flags) {
            for (Color c : colours) {
                for (int round = 0; round < 6; ++round) {
                    const std::int32_t x0 = uniform(-6, 12);
                    const std::int32_t y0 = uniform(-3, 4);
                    const Rect dest{x0, y0, x0 + uniform(1, 37), y0 + uniform(1, 7)};
                    const Rect clip =
                        round % 3 == 0 ? Rect{uniform(0, 9), uniform(0, 3), uniform(20, kW), uniform(5, kH)}
                                       : Rect{0, 0, kW, kH};
                    SCOPED_TRACE(::testing::Message()
                                 << "format " << format << " flags " << flags << " colour " << std::hex << c
                                 << std::dec << " dest " << dest.x0 << "," << dest.y0 << "," << dest.x1 << ","
                                 << dest.y1 << " clip " << clip.x0 << "," << clip.x1);
                    const std::int32_t w = dest.x1 - dest.x0;
                    const std::size_t size =
                        (flags & 1) ? ((w + 7) / 8) * (dest.y1 - dest.y0) : w * (dest.y1 - dest.y0);
                    std::vector<std::uint8_t> mask;
                    for (std::uint32_t v : runs(size, [&](std::int32_t kind) {
                             return kind == 0 ? 0 : kind == 1 ? 255 : uniform(0, 255);
                         }))
                        mask.push_back(static_cast<std::uint8_t>(v));

                    const std::vector<std::uint32_t> background = runs(kW * kH, [&](std::int32_t kind) {
                        const std::uint32_t rgb = static_cast<std::uint32_t>(rng());
                        if (format != Argb32) return rgb & 0xFFFFu;
                        const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : uniform(1, 254);
                        return (rgb & 0xFFFFFFu) | (a << 24);
                    });
                    Painter p = makePainter(format, kW, kH);
                    Painter want = makePainter(format, kW, kH);
                    for (std::int32_t y = 0; y < kH; ++y)
                        for (std::int32_t x = 0; x < kW; ++x)
                            for (Surface* s : {p.target, want.target}) {
                                const std::uint32_t v = background[y * kW + x];
                                if (format == Argb32)
                                    *s->pixel32(x, y) = v;
                                else
                                    *s->pixel16(x, y) = static_cast<std::uint16_t>(v);
                            }

                    p.setClip(clip);
                    p.drawMask(dest, mask.data(), flags, c);
                    referenceDrawMask(*want.target, clip, dest, mask, flags, c);
                    ASSERT_EQ(pixelsOf(p), pixelsOf(want));
                }
            }
        }
    }
}

TEST(DrawMaskRect, DrawsLikeDrawMask) {
    const std::uint8_t mask[4] = {255, 128, 64, 0};
    Painter a = makePainter(Rgb555, 3, 3, 0x1234);
    Painter b = makePainter(Rgb555, 3, 3, 0x1234);
    a.drawMask(Rect{1, 1, 3, 3}, mask, 4, 0xC0102030);
    b.drawMaskRect(Rect{1, 1, 3, 3}, mask, 4, 0xC0102030);
    EXPECT_EQ(testing::pixelsOf(a), testing::pixelsOf(b));
    EXPECT_EQ(changedPixels(a, 0x1234).size(), 3u);
}

// Palette surfaces hold one byte a pixel under their format code: they are
// left alone under every flag and colour.
TEST(DrawMask, PaletteSurfacesAreLeftAlone) {
    const std::vector<std::uint8_t> mask(8 * 6, 255);
    for (std::int32_t format : {Argb32, Rgb565, Rgb555})
        for (std::uint32_t flags : {0u, 1u, 2u, 3u, 4u, 6u})
            for (Color c : {0xFFFFFFFFu, 0x80FFFFFFu}) {
                SCOPED_TRACE(::testing::Message() << format << " flags " << flags);
                Painter p = testing::palettePainter(format, 8, 6);
                p.drawMask(Rect{0, 0, 8, 6}, mask.data(), flags, c);
                EXPECT_TRUE(testing::paletteUntouched(p));
            }
}

}  // namespace

}  // namespace graphics
