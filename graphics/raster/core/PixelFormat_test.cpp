/*
 * Checks the conversions between 32-bit colours and native pixel values, and the blends that
 * change native pixels in place, against values worked out by hand. A colour keeps red in its low
 * byte and alpha in its high one, while the 16-bit formats keep red in the top field, so those
 * conversions reverse the channel order. The blendPixel functions weight by a and 256 - a and
 * divide by 256 with truncation, so white over black at alpha 255 gives 254. The 32-bit blend is
 * also compared with a plain per-channel form. The table tests copy the destination first, because
 * the functions overwrite it.
 */
#include "graphics/raster/core/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace graphics {

namespace {

// --- Conversions ---------------------------------------------------------------

struct ToNativeCase {
    Color colour;
    std::uint32_t argb32, rgb565, rgb555;
};

// Each channel is shifted down to its field width, without rounding. For 0x80123456 red is 0x56 >>
// 3 = 10, green 0x34 >> 2 = 13 and blue 0x12 >> 3 = 2, which packs to 0x5000 + 0x01A0 + 2 = 0x51A2
// in 565. In 555 green loses one more bit and becomes 6, giving 0x28C2.
TEST(PixelFormat, ColourToNativeDropsLowBitsAndAlphaOn16Bit) {
    const ToNativeCase cases[] = {
        {0xFF0000FFu, 0xFF0000FFu, 0xF800u, 0x7C00u},  // red
        {0xFF00FF00u, 0xFF00FF00u, 0x07E0u, 0x03E0u},  // green
        {0xFFFF0000u, 0xFFFF0000u, 0x001Fu, 0x001Fu},  // blue
        {0x80123456u, 0x80123456u, 0x51A2u, 0x28C2u},
        // Any alpha gives the same 16-bit value as the opaque colour.
        {0x00FFFFFFu, 0x00FFFFFFu, 0xFFFFu, 0x7FFFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFu, 0x7FFFu},
        {0x7F070307u, 0x7F070307u, 0x0000u, 0x0000u},  // below every field's step
    };
    for (const ToNativeCase& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(color::toNative(Argb32, c.colour), c.argb32);
        EXPECT_EQ(color::toNative(Rgb565, c.colour), c.rgb565);
        EXPECT_EQ(color::toNative(Rgb555, c.colour), c.rgb555);
        // A format that has no native layout yields 0 instead of passing the colour through.
        EXPECT_EQ(color::toNative(PixelFormatNone, c.colour), 0u);
        EXPECT_EQ(color::toNative(4, c.colour), 0u);
    }
}

// Fields are shifted back up and the freed low bits stay 0, so a full 5-bit field reads 0xF8 and a
// full 6-bit one 0xFC, never 0xFF. The 16-bit formats store no alpha and read as opaque; Argb32
// passes through unchanged, and the unknown format 7 gives 0.
TEST(PixelFormat, NativeToColourWidensWithZeroLowBits) {
    struct Case {
        std::int32_t format;
        std::uint32_t value;
        Color expected;
    } const cases[] = {
        {Rgb565, 0xFFFF, 0xFFF8FCF8u},     {Rgb565, 0xF800, 0xFF0000F8u},
        {Rgb565, 0x07E0, 0xFF00FC00u},     {Rgb565, 0x001F, 0xFFF80000u},
        {Rgb555, 0x7FFF, 0xFFF8F8F8u},     {Rgb555, 0x03E0, 0xFF00F800u},
        {Argb32, 0x12345678, 0x12345678u}, {7, 0xFFFF, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(color::fromNative(c.format, c.value), c.expected);
    }
    // A colour drawn on a 16-bit surface does not read back as itself.
    EXPECT_EQ(color::fromNative(Rgb565, color::toNative(Rgb565, 0xFFFFFFFFu)), 0xFFF8FCF8u);
    // Going to 555 drops the lowest green bit and going back cannot restore it: green 31 becomes
    // 62, not 63, hence 0xFFDF.
    EXPECT_EQ(color::rgb565To555(0xFFFF), 0x7FFFu);
    EXPECT_EQ(color::rgb555To565(0x7FFF), 0xFFDFu);  // the lowest green bit becomes 0
}

TEST(PixelFormat, FromClampedLimitsEachChannel) {
    EXPECT_EQ(color::fromClamped(-5, 300, 128, 255), 0xFF80FF00u);
    EXPECT_EQ(color::fromClamped(0, 255, 256, -1), 0x00FFFF00u);
    EXPECT_EQ(color::fromClamped(INT32_MIN, INT32_MAX, 1, 254), 0xFE01FF00u);
}

// --- Independent per-channel forms of the blends ----------------------------

std::uint32_t channel(std::uint32_t c, int i) { return (c >> (8 * i)) & 0xFF; }

// The expected result of blendPixel32, one channel at a time. Only the three colour channels of v
// are read; its top byte plays no part, since the weight comes in as a.
std::uint32_t referenceBlend32(std::uint32_t d, std::uint32_t v, std::uint32_t a) {
    const std::uint32_t da = d >> 24;
    std::uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // Over alpha 0 the old colour is ignored, even when its channels are not 0. Otherwise the
        // weights add up to 256, so the quotient is at most 255 and cannot carry into the next
        // channel.
        const std::uint32_t ch =
            da == 0 ? channel(v, i) * a / 256 : (channel(v, i) * a + channel(d, i) * (256 - a)) / 256;
        out |= ch << (8 * i);
    }
    std::uint32_t alpha = da == 0 ? a : da == 255 ? 255 : a + da - a * da / 256;
    // The sum can reach 256, as with a = 255 over da = 254. Shifted left by 24 bits, 256 would
    // leave the word and turn the pixel fully transparent.
    if (alpha > 255) alpha = 255;
    return out | (alpha << 24);
}

// Colours whose channels take the extremes and odd values in every lane.
constexpr std::uint32_t kSamples[] = {0x00000000u, 0xFFFFFFFFu, 0x80FF00FFu, 0x7F00FF00u,
                                      0x01010101u, 0xFE7F80FFu, 0x40C0A020u, 0xFF123456u};

// Runs 8 * 8 * 256 blends. A packed blend that handles several channels in one word can leak
// carries between them; the samples put high and low channels side by side so that such a leak
// shows up. The first mismatch ends the test and prints its inputs in hex.
TEST(PixelBlend, Blend32LanesMatchPerChannelArithmeticForEveryAlpha) {
    for (std::uint32_t d : kSamples)
        for (std::uint32_t v : kSamples)
            for (std::uint32_t a = 0; a <= 255; ++a) {
                std::uint32_t p = d;
                pixel::blendPixel32(&p, v, a);
                ASSERT_EQ(p, referenceBlend32(d, v, a)) << std::hex << d << " " << v << " " << a;
            }
}

struct Blend32Case {
    std::uint32_t dest, value, alpha, expected;
};

// Covers the branches on the destination's alpha. For 0x80204060 at alpha 64, red is (255 * 64 +
// 96 * 192) / 256 = 135 = 0x87, and green and blue come to 0x6F and 0x57 the same way.
TEST(PixelBlend, Blend32ByDestinationAlpha) {
    const Blend32Case cases[] = {
        // Onto alpha 0 the colour lands premultiplied with alpha a.
        {0x00000000u, 0x00FFFFFFu, 128, 0x807F7F7Fu},
        {0x00FFFFFFu, 0xFF00FF00u, 255, 0xFF00FE00u},
        // Onto an opaque pixel alpha stays 255.
        {0xFF000000u, 0x00FFFFFFu, 128, 0xFF7F7F7Fu},
        // Otherwise the two alphas combine: 64 + 128 - 32.
        {0x80204060u, 0x00FFFFFFu, 64, 0xA0576F87u},
        // ... limited to 255: 255 + 254 - 253.
        {0xFE000000u, 0x000000FFu, 255, 0xFF0000FEu},
    };
    for (const Blend32Case& c : cases) {
        std::uint32_t p = c.dest;
        pixel::blendPixel32(&p, c.value, c.alpha);
        EXPECT_EQ(p, c.expected) << std::hex << c.dest << " " << c.value;
    }
    std::uint32_t p = 0x00000000u;
    pixel::blendSourceAlpha32(&p, 0x80FFFFFFu);  // alpha taken from the colour
    EXPECT_EQ(p, 0x807F7F7Fu);
}

struct Blend16Case {
    std::int32_t format;
    std::uint16_t dest;
    std::uint32_t value, alpha;
    std::uint16_t expected;
};

// Any format other than Rgb565 is treated as Rgb555, so the tables must hold just these two.
void blend16(std::int32_t format, std::uint16_t* d, std::uint32_t v, std::uint32_t a) {
    if (format == Rgb565)
        pixel::blendPixel565(d, v, a);
    else
        pixel::blendPixel555(d, v, a);
}

// Here the value is already native and the fields are blended at their own width. White over black
// at 128 gives 31 * 128 / 256 = 15 for red and blue and 63 * 128 / 256 = 31 for green, hence
// 0x7BEF. Blending a pixel with its own value must return it at every weight.
TEST(PixelBlend, Blend16FieldsInPlace) {
    const Blend16Case cases[] = {
        {Rgb565, 0x0000, 0xFFFF, 128, 0x7BEF}, {Rgb565, 0xFFFF, 0x0000, 128, 0x7BEF},
        {Rgb565, 0x001F, 0xF800, 64, 0x3817},  // 0x3E00 & 0xF800, blue 31 * 192 / 256
        {Rgb565, 0x1234, 0x1234, 17, 0x1234},  {Rgb555, 0x0000, 0x7FFF, 128, 0x3DEF},
        {Rgb555, 0x7C00, 0x03E0, 255, 0x03C0},  // green 31 * 255 / 256, red truncated away
        {Rgb555, 0x5555, 0x5555, 200, 0x5555},
    };
    for (const Blend16Case& c : cases) {
        std::uint16_t p = c.dest;
        blend16(c.format, &p, c.value, c.alpha);
        EXPECT_EQ(p, c.expected) << c.format << " " << std::hex << c.dest << " " << c.value;
    }
}

// The colour stays at 8 bits here: the destination is widened, blended and narrowed again. In the
// 0x400000FF row red 249 >> 3 = 31 and the others 186 >> 3 = 23, which packs to 0x7EF7.
TEST(PixelBlend, SourceAlphaOn16BitBlendsWidenedChannels) {
    struct Case {
        std::int32_t format;
        std::uint16_t dest;
        Color colour;
        std::uint16_t expected;
    } const cases[] = {
        {Rgb565, 0x0000, 0x80FFFFFFu, 0x7BEF},  // 127 in every channel
        {Rgb565, 0xF800, 0x00FFFFFFu, 0xF800},  // alpha 0 leaves the pixel
        {Rgb565, 0xFFFF, 0xFF000000u, 0x0000},  // (0 * 255 + 248) / 256
        {Rgb565, 0x0000, 0xFFFFFFFFu, 0xFFFF},  // 254 keeps the top bits
        {Rgb555, 0x0000, 0x80FFFFFFu, 0x3DEF},
        {Rgb555, 0x7FFF, 0x400000FFu, 0x7EF7},  // red (255 * 64 + 248 * 192) / 256 = 249
        {Rgb555, 0x7FFF, 0x40000000u, 0x5EF7},  // 248 * 192 / 256 = 186
    };
    for (const Case& c : cases) {
        std::uint16_t p = c.dest;
        if (c.format == Rgb565)
            pixel::blendSourceAlpha565(&p, c.colour);
        else
            pixel::blendSourceAlpha555(&p, c.colour);
        EXPECT_EQ(p, c.expected) << c.format << " " << std::hex << c.colour;
    }
}

// The colour is added as it is, and only the destination is scaled, by (256 - alpha) / 256. A
// colour whose channels exceed its alpha, such as 0x80FF0000, can therefore pass 255, and the sum
// has to be limited.
TEST(PixelBlend, AddPremultiplied) {
    struct Case {
        std::uint32_t dest;
        Color colour;
        std::uint32_t expected;
    } const cases32[] = {
        {0x20FFFFFFu, 0xFF102030u, 0xFF102030u},  // alpha 255 replaces, alpha included
        {0x20FFFFFFu, 0x00102030u, 0x20FFFFFFu},  // alpha 0 leaves
        {0x20FFFFFFu, 0x80404040u, 0x20BFBFBFu},  // 64 + 127, alpha byte kept
        {0xFFFFFFFFu, 0x80FF0000u, 0xFFFF7F7Fu},  // blue 255 + 127 limited to 255
        {0x00000000u, 0x01010101u, 0x00010101u},
    };
    for (const auto& c : cases32) {
        std::uint32_t p = c.dest;
        pixel::addPremultiplied32(&p, c.colour);
        EXPECT_EQ(p, c.expected) << std::hex << c.dest << " " << c.colour;
    }
    const Case cases565[] = {
        {0xFFFF, 0xFF0000FFu, 0xF800},
        {0x1234, 0x00FFFFFFu, 0x1234},
        {0xFFFF, 0x80404040u, 0xBDF7},  // 64 + 124, 64 + 126, 64 + 124
        {0xFFFF, 0x80FFFFFFu, 0xFFFF},  // every channel limited to 255
    };
    for (const auto& c : cases565) {
        std::uint16_t p = static_cast<std::uint16_t>(c.dest);
        pixel::addPremultiplied565(&p, c.colour);
        EXPECT_EQ(p, c.expected) << std::hex << c.dest << " " << c.colour;
    }
    const Case cases555[] = {
        {0x7FFF, 0xFF0000FFu, 0x7C00},
        {0x1234, 0x00FFFFFFu, 0x1234},
        {0x7FFF, 0x80404040u, 0x5EF7},
    };
    for (const auto& c : cases555) {
        std::uint16_t p = static_cast<std::uint16_t>(c.dest);
        pixel::addPremultiplied555(&p, c.colour);
        EXPECT_EQ(p, c.expected) << std::hex << c.dest << " " << c.colour;
    }
}

// The rows fit a factor k = 255 - alpha / 2 over 256. At alpha 100, k = 205 and 255 * 205 / 256 =
// 204 = 0xCC, while a 5-bit field goes from 31 to 24. Alpha 0 still takes a step off: 255 becomes
// 254. The alpha byte of a 32-bit pixel is kept.
TEST(PixelBlend, DarkenHalvesAtFullAlphaAndScalesOtherwise) {
    struct Case {
        std::uint32_t alpha, argb, argbExpected, v565, v565Expected, v555, v555Expected;
    } const cases[] = {
        {255, 0x80FFFEFDu, 0x807F7F7Eu, 0xFFFF, 0x7BEF, 0x7FFF, 0x3DEF},
        {254, 0x80FFFEFDu, 0x807F7F7Eu, 0xFFFF, 0x7BEF, 0x7FFF, 0x3DEF},  // k = 128
        {0, 0x80FFFEFDu, 0x80FEFDFCu, 0xFFFF, 0xF7DE, 0x7FFF, 0x7BDE},    // k = 255
        {100, 0x00FFFFFFu, 0x00CCCCCCu, 0xF800, 0xC000, 0x03E0, 0x0300},  // k = 205
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        std::uint32_t p = c.argb;
        pixel::darkenPixel32(&p, c.alpha);
        EXPECT_EQ(p, c.argbExpected);
        std::uint16_t q = static_cast<std::uint16_t>(c.v565);
        pixel::darkenPixel565(&q, c.alpha);
        EXPECT_EQ(q, c.v565Expected);
        std::uint16_t r = static_cast<std::uint16_t>(c.v555);
        pixel::darkenPixel555(&r, c.alpha);
        EXPECT_EQ(r, c.v555Expected);
    }
}

}  // namespace

}  // namespace graphics
