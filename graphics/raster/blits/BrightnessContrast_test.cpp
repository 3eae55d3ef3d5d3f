/*
 * Pins the exact results of Painter::adjustBrightnessContrast on Argb32, Rgb565 and Rgb555 pixels
 * and on a palette surface. Each test builds a small painter, adjusts it in place and compares the
 * stored values, so a change in rounding, clamping or clipping shows up. Brightness 50 with
 * contrast 50 is the neutral setting the tables depart from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::makePainter;
using testing::pixelsOf;

namespace {

// v must fit in a byte, or it spills into the next channel. Alpha is 0x80, not 0xFF, so that a
// change to it would show.
std::uint32_t grey(std::uint32_t v) { return 0x80000000u | v | v << 8 | v << 16; }

TEST(BrightnessContrast, Argb32ChannelsByTable) {
    struct Case {
        std::int32_t brightness;
        std::int32_t contrast;
        std::uint32_t out[4];  // for 0, 64, 128, 255
    };
    // The rows fit v * factor / 128 + offset, clamped to 0..255. With factor 192 and offset -64,
    // 64 gives 96 - 64 = 32, and 255 gives 382 - 64 = 318, held at 255.
    const Case cases[] = {
        {50, 50, {0, 64, 128, 255}},     {100, 50, {127, 191, 255, 255}},  // offset 127
        {0, 50, {0, 0, 1, 128}},                                           // offset -127
        {50, 100, {0, 32, 128, 255}},                                      // factor 192, offset -64
        {50, 0, {64, 96, 128, 191}},                                       // factor 64, offset 64
        {75, 30, {89, 140, 191, 255}},                                     // factor 102, shift 63
        {50, 200, {64, 96, 128, 191}},    // 64 + 256: the factor keeps its low 8 bits
        {200, 50, {125, 189, 253, 255}},  // shift 381 kept as a signed byte: 125
    };
    for (const Case& c : cases) {
        Painter p = makePainter(Argb32, 4, 1, 0, {grey(0), grey(64), grey(128), grey(255)});
        p.adjustBrightnessContrast(c.brightness, c.contrast);
        EXPECT_EQ(pixelsOf(p), (std::vector<std::uint32_t>{grey(c.out[0]), grey(c.out[1]), grey(c.out[2]),
                                                           grey(c.out[3])}))
            << c.brightness << "/" << c.contrast;
    }
}

TEST(BrightnessContrast, SixteenBitFieldsUseFlooredOffsets) {
    struct Case {
        std::int32_t format;
        std::int32_t brightness;
        std::uint32_t in;
        std::uint32_t out;
    };
    // In the last row green clamps: 31 + 15 = 46 passes the five-bit maximum and stays 31.
    const Case cases[] = {
        // Offsets 15 and 31: red 10 -> 25, green 20 -> 51, blue 0 -> 15.
        {Rgb565, 100, (10u << 11) | (20u << 5), (25u << 11) | (51u << 5) | 15u},
        // -127 >> 3 = -16 and -127 >> 2 = -32 (truncation would give -15, -31).
        {Rgb565, 0, (20u << 11) | (40u << 5) | 31u, (4u << 11) | (8u << 5) | 15u},
        {Rgb555, 0, (20u << 10) | (30u << 5) | 31u, (4u << 10) | (14u << 5) | 15u},
        {Rgb555, 100, (10u << 10) | (31u << 5), (25u << 10) | (31u << 5) | 15u},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(c.format, 1, 1, c.in);
        p.adjustBrightnessContrast(c.brightness, 50);
        EXPECT_EQ(testing::nativeAt(p, 0, 0), c.out) << c.format << "/" << c.brightness;
    }
}

TEST(BrightnessContrast, OnlyTheClipChanges) {
    Painter p = makePainter(Argb32, 3, 2, grey(10));
    // Covers columns 1 and 2 of row 1, so the last two pixels rise from 10 to 10 + 127 = 137.
    p.setClip(Rect{1, 1, 3, 2});
    p.adjustBrightnessContrast(100, 50);
    EXPECT_EQ(pixelsOf(p),
              (std::vector<std::uint32_t>{grey(10), grey(10), grey(10), grey(10), grey(137), grey(137)}));

    Painter palette = testing::palettePainter(Rgb565, 3, 3);
    palette.adjustBrightnessContrast(0, 100);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

}  // namespace

}  // namespace graphics
