#include "graphics/pictures/MarkerGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

TEST(Geometry, LengthIsTheRoundedRootTakenIn64Bits) {
    struct Case {
        Point v;
        std::int32_t length;
    };
    const Case cases[] = {
        {{0, 0}, 0},
        {{3, -4}, 5},
        {{1, 1}, 1},
        {{2, 3}, 4},               // sqrt(13) = 3.61 rounds up
        {{-65536, 65536}, 92682},  // the squares alone overflow 32 bits
        {{1 << 30, 0}, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.v.x << "," << c.v.y);
        EXPECT_EQ(Geometry::length(c.v), c.length);
    }
}

TEST(Geometry, CosineAtInUnitsOf256) {
    struct Case {
        Point a, b, c;
        std::int32_t cosine;
    };
    const Case cases[] = {
        {{0, 0}, {256, 0}, {512, 0}, 0},    // straight angle
        {{0, 0}, {256, 0}, {256, 256}, 0},  // right angle
        {{0, 0}, {256, 0}, {0, 0}, 256},    // the same direction
        {{0, 0}, {256, 0}, {0, 256}, 181},  // 45 degrees: 256 cos 45 = 181.02
        {{0, 0}, {0, 0}, {300, 7}, 256},    // b - a is zero
        {{5, 9}, {300, 7}, {300, 7}, 256},  // b - c is zero
        {{0, 0}, {512, 0}, {0, 512}, 181},  // the same angle, longer arms
        {{0, 0}, {256, 0}, {512, 1}, 0},    // just beyond 90 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.c.x << "," << c.c.y);
        EXPECT_EQ(Geometry::cosineAt(c.a, c.b, c.c), c.cosine);
    }
}

TEST(Geometry, FacetCosineTakesTheNormalTowardTheEdgesMiddle) {
    // The facet with its apex at the origin and the far edge on x = 256,
    // given in both orders: the normal points to +x either way.
    const Point b{0, 0};
    const Point c{256, -256};
    const Point d{256, 256};
    struct Case {
        Point light;
        std::int32_t value;
    };
    const Case cases[] = {
        {{512, 0}, 256},    // light along the normal
        {{-256, 0}, 0},     // light behind the facet
        {{512, 512}, 181},  // 45 degrees off the normal: 256 * 256 / 724 = 362, * 256 / 512
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.light.x << "," << k.light.y);
        EXPECT_EQ(Geometry::facetCosine(k.light, b, c, d), k.value);
        EXPECT_EQ(Geometry::facetCosine(k.light, b, d, c), k.value);
    }
}

TEST(Colour, DarkenScalesTheColourChannelsByTheLight) {
    struct Case {
        Color colour;
        std::int32_t g;
        Color result;
    };
    const Case cases[] = {
        {0xFF804020u, 0, 0xFF2E170Bu},    // 92/256: 32 -> 11, 64 -> 23, 128 -> 46
        {0xFF804020u, 256, 0xFF804020u},  // full light
        {0xFFFFFFFFu, 164, 0xFFFFFFFFu},  // 164 + 92 reaches 256
        {0xFFFFFFFFu, 163, 0xFFFEFEFEu},  // 255/256
        {0x80FFFFFFu, 36, 0x807F7F7Fu},   // 255 * 128 / 256 = 127, alpha kept
        {0x00000000u, 0, 0x00000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.colour << " g " << std::dec << c.g);
        EXPECT_EQ(Colour::darken(c.colour, c.g), c.result);
    }
}

TEST(PainterMode, PutsTheSavedModeBack) {
    Bitmap bitmap(8, 8);
    bitmap.setMode(3);
    {
        PainterMode saved(bitmap);
        bitmap.setMode(0);
        EXPECT_EQ(bitmap.mode, 0);
        saved.apply();
        EXPECT_EQ(bitmap.mode, 3);
        bitmap.setMode(5);
    }
    EXPECT_EQ(bitmap.mode, 3);
}

}  // namespace

}  // namespace graphics
