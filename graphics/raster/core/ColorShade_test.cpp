#include "graphics/raster/core/ColorShade.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace graphics::color {
namespace {

constexpr std::uint32_t deg(std::uint32_t degrees) { return degrees << 16; }

TEST(ColorHsv, HueSaturationAndValueOfTheChannels) {
    struct Case {
        std::uint8_t r, g, b;
        std::uint32_t hue;
        std::uint16_t saturation;
        std::uint8_t value;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 0xFFFF, 255},
        {0, 255, 0, deg(120), 0xFFFF, 255},
        {0, 0, 255, deg(240), 0xFFFF, 255},
        {255, 255, 0, deg(60), 0xFFFF, 255},     // red and green tie: red's formula
        {0, 255, 255, deg(180), 0xFFFF, 255},    // green and blue tie: green's
        {255, 0, 255, deg(300), 0xFFFF, 255},    // red and blue tie: red's, below a full turn
        {255, 0, 1, 0x167C3C4, 0xFFFF, 255},     // blue above green: near 360, not negative
        {200, 100, 150, deg(330), 0x8000, 200},  // (100 << 16) / 200
        {10, 20, 30, deg(210), 0xAAAA, 30},      // truncated
        {90, 200, 40, 0x654000, 0xCCCC, 200},    // 101.25 degrees
        {128, 128, 128, 0, 0, 128},              // grey: no hue, no saturation
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Hsv hsv = toHsv(c.r, c.g, c.b);
        SCOPED_TRACE(::testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(hsv.hue, c.hue);
        EXPECT_EQ(hsv.saturation, c.saturation);
        EXPECT_EQ(hsv.value, c.value);
    }
}

TEST(ColorHsv, BackToChannelsBySector) {
    struct Case {
        Hsv hsv;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {{0, 0xFFFF, 255}, 255, 0, 0},
        {{deg(120), 0xFFFF, 255}, 0, 255, 0},
        {{deg(240), 0xFFFF, 255}, 0, 0, 255},
        {{deg(60), 0xFFFF, 255}, 254, 255, 0},    // 0xFFFF is a hair under 1
        {{deg(330), 0x8000, 185}, 185, 92, 138},  // sector 5, half way
        {{deg(30), 0x8000, 200}, 200, 150, 99},   // sector 0
        {{deg(90), 0x8000, 200}, 149, 200, 99},   // sector 1
        {{deg(150), 0x8000, 200}, 99, 200, 150},  // sector 2
        {{deg(210), 0x8000, 200}, 99, 149, 200},  // sector 3
        {{deg(270), 0x8000, 200}, 150, 99, 200},  // sector 4
        {{0, 0, 128}, 128, 127, 127},             // grey
    };
    for (const Case& c : cases) {
        std::uint8_t r = 1, g = 2, b = 3;
        SCOPED_TRACE(c.hsv.hue >> 16);
        EXPECT_TRUE(fromHsv(c.hsv, r, g, b));
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
    // A full turn or more is no sector: the channels stay as they were.
    for (std::uint32_t hue : {deg(360), deg(400), 0xFFFFFFFFu}) {
        std::uint8_t r = 1, g = 2, b = 3;
        EXPECT_FALSE(fromHsv(Hsv{hue, 0x8000, 200}, r, g, b));
        EXPECT_EQ(make(r, g, b), make(1, 2, 3));
    }
}

TEST(ColorShade, LowerLevelsAreDarkerAndOpaque) {
    struct Case {
        Color in;
        std::int32_t level;
        Color out;
    };
    const Case cases[] = {
        // Level 0 and above: unchanged, the alpha included.
        {make(200, 100, 150, 77), 0, make(200, 100, 150, 77)},
        {make(200, 100, 150, 77), 3, make(200, 100, 150, 77)},
        // Value 200 becomes 948 * 200 / 1024 = 185 and 720 * 200 / 1024 = 140.
        {make(200, 100, 150, 77), -1, make(185, 92, 138, 255)},
        {make(200, 100, 150, 77), -4, make(140, 69, 104, 255)},
        {make(255, 0, 0, 128), -1, make(236, 0, 0, 255)},
        {make(255, 0, 0, 128), -4, make(179, 0, 0, 255)},
        {make(90, 200, 40), -3, make(69, 155, 30, 255)},
        // Grey keeps hue and saturation 0; only its value drops.
        {make(128, 128, 128, 10), -1, make(118, 117, 117, 255)},
        // Black stays black but becomes opaque.
        {make(0, 0, 0, 0), -2, make(0, 0, 0, 255)},
        // The last level with a positive factor (36 / 1024), and the first
        // where it would turn negative and wrap to a bright colour.
        {make(255, 255, 255, 0), -13, make(8, 7, 7, 255)},
        {make(255, 255, 255, 0), -14, make(0, 0, 0, 255)},
        {make(255, 255, 255, 0), INT32_MIN, make(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shade(c.in, c.level), c.out) << std::hex << c.in << std::dec << " at " << c.level;
    }
}

TEST(ColorShade, EveryShadeOfAColourIsDarkerThanTheOneAbove) {
    for (const Color c : {make(255, 255, 255), make(17, 240, 99), make(255, 1, 2), make(3, 3, 250)}) {
        Hsv previous = toHsv(static_cast<std::uint8_t>(red(c)), static_cast<std::uint8_t>(green(c)),
                             static_cast<std::uint8_t>(blue(c)));
        for (std::int32_t level = -1; level >= -16; --level) {
            const Color s = shade(c, level);
            const Hsv hsv = toHsv(static_cast<std::uint8_t>(red(s)), static_cast<std::uint8_t>(green(s)),
                                  static_cast<std::uint8_t>(blue(s)));
            EXPECT_LE(hsv.value, previous.value) << std::hex << c << std::dec << " at " << level;
            previous = hsv;
        }
    }
}

}  // namespace
}  // namespace graphics::color
