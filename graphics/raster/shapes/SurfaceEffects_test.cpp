#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::makePainter;
using testing::nativeAt;

namespace {

// --- Grey and half brightness ------------------------------------------------------

struct PixelCase {
    std::int32_t format;
    std::uint32_t before;
    std::uint32_t grey;
    std::uint32_t halved;
};

const PixelCase kPixels[] = {
    // Argb32: the mean of R, G and B, truncated; alpha stays.
    {Argb32, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF7F7F7Fu},
    {Argb32, 0x800000FFu, 0x80555555u, 0x8000007Fu},
    {Argb32, 0x331F140Au, 0x33141414u, 0x330F0A05u},
    {Argb32, 0x00FF7F01u, 0x007F7F7Fu, 0x007F3F00u},
    // Rgb555: the mean of the three 5-bit fields; bit 15 stays.
    {Rgb555, 0xFFFFu, 0xFFFFu, 0xBDEFu},
    {Rgb555, 0x7C00u, 0x294Au, 0x3C00u},
    {Rgb555, 0x8000u | (1u << 10) | (2u << 5) | 4u, 0x8000u | 0x0842u, 0x8000u | (1u << 5) | 2u},
    // Rgb565: green counts in half steps; the grey has green at twice the
    // 5-bit level.
    {Rgb565, 0xF800u, 0x528Au, 0x7800u},
    {Rgb565, 0x07E0u, 0x528Au, 0x03E0u},
    {Rgb565, 0xFFFFu, 0xFFDFu, 0x7BEFu},
    {Rgb565, 0x0821u, 0x0000u, 0x0000u},
};

TEST(SurfaceEffects, GreyscaleAndDarkenAllExactValues) {
    for (const PixelCase& c : kPixels) {
        Painter g = makePainter(c.format, 3, 2, c.before);
        g.setClip(Rect{0, 0, 1, 1});  // the clip does not matter
        g.toGreyscale();
        for (std::uint32_t v : testing::pixelsOf(g))
            EXPECT_EQ(v, c.grey) << c.format << " " << std::hex << c.before;

        Painter d = makePainter(c.format, 3, 2, c.before);
        d.setClip(Rect{0, 0, 1, 1});
        d.darkenAll();
        for (std::uint32_t v : testing::pixelsOf(d))
            EXPECT_EQ(v, c.halved) << c.format << " " << std::hex << c.before;
    }
}

TEST(SurfaceEffects, Rgb565GreyIsEvenWhenWidened) {
    // Every 565 value becomes a pixel whose three channels widen equally.
    Painter p(Rgb565, 256, 256);
    for (std::uint32_t v = 0; v < 65536; ++v) p.target->storePixel(v % 256, v / 256, v);
    p.toGreyscale();
    for (std::uint32_t v = 0; v < 65536; ++v) {
        const Color c = color::fromRgb565(nativeAt(p, v % 256, v / 256));
        ASSERT_TRUE(color::red(c) == color::green(c) && color::green(c) == color::blue(c)) << std::hex << v;
    }
}

TEST(SurfaceEffects, PaletteAndPixelLessSurfacesAreLeftAlone) {
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        Painter p = testing::palettePainter(format, 5, 3);
        p.toGreyscale();
        p.darkenAll();
        p.resizeLevelMap();
        p.fillLevelSpan(0, 5, 1);
        p.levelMapDirty = 1;
        p.applyLevelMap();
        EXPECT_TRUE(testing::paletteUntouched(p)) << format;
        EXPECT_EQ(p.countColor(0x5A5A5A5Au, 0), 0u);
        EXPECT_FALSE(p.hasColor(0x5A5A5A5Au, 0));
    }
    Painter none(Argb32);
    none.toGreyscale();
    none.darkenAll();
    none.levelMapDirty = 1;
    none.applyLevelMap();
    EXPECT_EQ(none.countColor(0, 0), 0u);
    EXPECT_FALSE(none.hasColor(0, 0));
}

// --- Queries -------------------------------------------------------------------

TEST(SurfaceEffects, CountColorByStartRow) {
    const Color c = 0xFF102030u;
    // Matches at (1, 0), (0, 1), (2, 1) and (3, 2); an alpha-only difference
    // at (0, 2) is not one.
    Painter p = makePainter(Argb32, 4, 3, 0xFF000000u, {0, c, 0, 0, c, 0, c, 0, 0x7F102030u, 0, 0, c});
    p.setClip(Rect{3, 2, 4, 3});  // ignored
    struct {
        std::int32_t fromRow;
        std::uint32_t count;
    } const cases[] = {{INT_MIN, 4}, {-1, 4}, {0, 4}, {1, 3}, {2, 1}, {3, 0}, {4, 0}, {INT_MAX, 0}};
    for (const auto& k : cases) {
        EXPECT_EQ(p.countColor(c, k.fromRow), k.count) << k.fromRow;
        EXPECT_EQ(p.hasColor(c, k.fromRow), k.count != 0) << k.fromRow;
    }
    EXPECT_EQ(p.countColor(0x7F102030u, 0), 1u);
    EXPECT_EQ(p.countColor(0xFF000000u, 0), 0u);  // the fill is 0 where listed
    EXPECT_EQ(p.countColor(0u, 0), 7u);
}

TEST(SurfaceEffects, SixteenBitQueriesCompareNativeValues) {
    // Colours that differ only in bits the format drops, or in alpha, are the
    // same native value.
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 3, 2, 0);
        p.target->setPixelColor(2, 0, 0xFF102030u);
        p.target->setPixelColor(1, 1, 0x00112233u);
        EXPECT_EQ(p.countColor(0x80112233u, 0), 2u) << format;
        EXPECT_EQ(p.countColor(0x80112233u, 1), 1u) << format;
        EXPECT_TRUE(p.hasColor(0xFF102030u, 1)) << format;
        EXPECT_FALSE(p.hasColor(0xFF182030u, 0)) << format;
    }
}

// --- The level map ------------------------------------------------------------------

// Each channel c: floor(c (255 - 8 L) / 256); level 0 leaves it.
std::uint32_t scaled(std::uint32_t c, std::uint32_t level) {
    return level == 0 ? c : c * (255 - 8 * level) / 256;
}

// Levels 0..15 across one row of 16 pixels.
Painter levelRamp(std::int32_t format, std::uint32_t fill) {
    Painter p = makePainter(format, 16, 1, fill);
    p.resizeLevelMap();
    for (std::uint32_t x = 0; x < 16; x += 2)
        p.levelMap[x / 2] = static_cast<std::uint8_t>((x << 4) | (x + 1));
    p.levelMapDirty = 1;
    return p;
}

TEST(SurfaceEffects, ApplyLevelMapScalesEveryLevelInEveryFormat) {
    Painter a = levelRamp(Argb32, 0x80C8643Cu);
    a.setClip(Rect{0, 0, 1, 1});  // ignored
    a.applyLevelMap();
    EXPECT_EQ(nativeAt(a, 15, 0), 0x8069341Fu);  // 135 / 256 of 200, 100 and 60
    for (std::uint32_t l = 0; l < 16; ++l)
        EXPECT_EQ(nativeAt(a, static_cast<std::int32_t>(l), 0),
                  0x80000000u | (scaled(200, l) << 16) | (scaled(100, l) << 8) | scaled(60, l))
            << l;

    Painter b = levelRamp(Rgb565, 0xFFFFu);
    b.applyLevelMap();
    EXPECT_EQ(nativeAt(b, 15, 0), (16u << 11) | (33u << 5) | 16u);
    for (std::uint32_t l = 0; l < 16; ++l)
        EXPECT_EQ(nativeAt(b, static_cast<std::int32_t>(l), 0),
                  (scaled(31, l) << 11) | (scaled(63, l) << 5) | scaled(31, l))
            << l;

    Painter c = levelRamp(Rgb555, 0x7FFFu);
    c.applyLevelMap();
    for (std::uint32_t l = 0; l < 16; ++l)
        EXPECT_EQ(nativeAt(c, static_cast<std::int32_t>(l), 0),
                  (scaled(31, l) << 10) | (scaled(31, l) << 5) | scaled(31, l))
            << l;

    // Bit 15 is no field: as in darkenPixel, a scaled pixel comes back
    // without it, while a pixel of level 0 is not touched at all.
    Painter d = levelRamp(Rgb555, 0xFFFFu);
    d.applyLevelMap();
    EXPECT_EQ(nativeAt(d, 0, 0), 0xFFFFu);
    for (std::uint32_t l = 1; l < 16; ++l)
        EXPECT_EQ(nativeAt(d, static_cast<std::int32_t>(l), 0),
                  (scaled(31, l) << 10) | (scaled(31, l) << 5) | scaled(31, l))
            << l;

    // The map is left as it was, and a second pass darkens again.
    EXPECT_EQ(a.levelMap[7], 0xEF);
    EXPECT_EQ(a.levelMapDirty, 1);
}

TEST(SurfaceEffects, ApplyLevelMapOnlyWhenDirtyAndOnlyOnTheSurface) {
    // Width 5: pixel 4 is the high nibble of byte 2; the low nibble belongs
    // to no pixel and must not reach the next row's first pixel.
    Painter p = makePainter(Argb32, 5, 2, 0xFF808080u);
    p.resizeLevelMap();
    p.levelMap[2] = 0xFF;
    p.applyLevelMap();  // clean map: nothing
    EXPECT_EQ(nativeAt(p, 4, 0), 0xFF808080u);
    p.levelMapDirty = 1;
    p.applyLevelMap();
    EXPECT_EQ(nativeAt(p, 4, 0), 0xFF434343u);  // 128 * 135 / 256 = 67
    EXPECT_EQ(testing::changedPixels(p, 0xFF808080u), (std::vector<Point>{{4, 0}}));

    // A map sized for a smaller surface applies where the two overlap.
    Painter q = makePainter(Argb32, 3, 2, 0xFF808080u);
    q.resizeLevelMap();
    std::memset(q.levelMap.data(), 0xFF, q.levelMap.size());
    q.levelMapDirty = 1;
    q.resize(Point{9, 9}, -1);
    q.fillRect(Rect{0, 0, 9, 9}, 0xFF808080u);
    q.applyLevelMap();
    std::vector<Point> overlap;
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 4; ++x) overlap.push_back({x, y});
    EXPECT_EQ(testing::changedPixels(q, 0xFF808080u), overlap);
}

}  // namespace

}  // namespace graphics
