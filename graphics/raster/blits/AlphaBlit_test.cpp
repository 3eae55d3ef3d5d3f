/*
 * Checks blitAlphaRect from two sides: fixed native pixel values pin the arithmetic of each format
 * and flag combination, and larger blits are then compared with 1 x 1 blits or with a rule written
 * out per byte. The remaining tests cover refusals, clipping, extreme coordinates and palette
 * surfaces. Nearly all of them build painters with makePainter, blit once and read native pixels
 * back, so expected values are in the destination's own format. The pseudo-random data comes from
 * fixed seeds, so a failure repeats on the next run.
 */
#include "graphics/raster/blits/AlphaBlit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

// One source pixel over one destination pixel: the whole blit is 1 x 1.
std::uint32_t blendOne(std::int32_t dstFormat, std::uint32_t dstPixel, std::int32_t srcFormat,
                       std::uint32_t srcPixel, std::uint8_t opacity, bool perPixel) {
    // Both pixels are given in the native layout of their own format, and the result comes back in
    // the destination's. The blit must also report true when it draws nothing, as the opacity 0
    // cases rely on.
    Painter src = makePainter(srcFormat, 1, 1, srcPixel);
    Painter dst = makePainter(dstFormat, 1, 1, dstPixel);
    EXPECT_TRUE(blitAlphaRect(src, dst, 0, 0, 1, 1, 0, 0, blitFlags(opacity, perPixel)));
    return nativeAt(dst, 0, 0);
}

// One row of the arithmetic table. dst and expected are native to dstFormat, src is native to
// srcFormat, and what labels the row in a failure message.
struct PixelCase {
    const char* what;
    std::int32_t dstFormat;
    std::uint32_t dst;
    std::int32_t srcFormat;
    std::uint32_t src;
    std::uint8_t opacity;
    bool perPixel;
    std::uint32_t expected;
};

TEST(BlitAlphaRect, PixelArithmeticOfEveryFamily) {
    // Products are shifted down by 8, not divided by 255, so white at opacity 128 gives 255 * 128
    // >> 8 = 127 = 0x7F. Over alpha 100 the alpha becomes 128 + (100 * 128 >> 8) = 178 = 0xB2.
    // Widening fills the low bits with zeros: a full 5-bit field becomes 248, and 248 * 128 >> 8 =
    // 124 = 0x7C. With per-pixel alpha the source colour is added as it is: 100 + (200 * 128 >> 8)
    // = 200 = 0xC8.
    const PixelCase cases[] = {
        // Constant opacity onto Argb32: alpha 0 is empty (its colour does not
        // count), alpha 255 stays, others combine; the source alpha is ignored.
        {"white over empty", Argb32, 0x00123456, Argb32, 0xFFFFFFFF, 128, false, 0x807F7F7F},
        {"white over black", Argb32, 0xFF000000, Argb32, 0xFFFFFFFF, 128, false, 0xFF7F7F7F},
        {"white over alpha 100", Argb32, 0x64000000, Argb32, 0xFFFFFFFF, 128, false, 0xB27F7F7F},
        {"source alpha ignored", Argb32, 0xFF000000, Argb32, 0x00FFFFFF, 128, false, 0xFF7F7F7F},
        {"alpha sum capped", Argb32, 0xFE000000, Argb32, 0xFF000000, 254, false, 0xFF000000},
        {"565 source widened", Argb32, 0x00000000, Rgb565, 0xFFFF, 128, false, 0x807C7E7C},
        {"555 source widened", Argb32, 0xFF000000, Rgb555, 0x7FFF, 64, false, 0xFF3E3E3E},
        // Constant opacity onto 16-bit.
        {"Argb32 onto 565", Rgb565, 0x0000, Argb32, 0xFFFFFFFF, 128, false, 0x7BEF},
        {"Argb32 onto 555", Rgb555, 0x7FFF, Argb32, 0xFF000000, 128, false, 0x3DEF},
        {"565 fields in place", Rgb565, 0x001F, Rgb565, 0xF800, 128, false, 0x780F},
        {"565 identical stays", Rgb565, 0x1234, Rgb565, 0x1234, 77, false, 0x1234},
        {"555 as 565 identical", Rgb565, 0x7BCF, Rgb555, 0x3DEF, 10, false, 0x7BCF},
        {"565 as 555 loses green bit", Rgb555, 0x3DEF, Rgb565, 0x7BEF, 200, false, 0x3DEF},
        // The source's own alpha at full strength.
        {"premultiplied half over 200", Argb32, 0xFFC8C8C8, Argb32, 0x80646464, 255, true, 0xFFC8C8C8},
        {"premultiplied half over empty", Argb32, 0x00000000, Argb32, 0x80646464, 255, true, 0x80646464},
        {"alpha combined", Argb32, 0x64000000, Argb32, 0x80000000, 255, true, 0xB2000000},
        {"opaque source stored", Argb32, 0xFF102030, Argb32, 0xFF0A0B0C, 255, true, 0xFF0A0B0C},
        {"transparent source skipped", Argb32, 0xFF102030, Argb32, 0x00FFFFFF, 255, true, 0xFF102030},
        {"channel capped at 255", Argb32, 0xFFFFFFFF, Argb32, 0x80FFFFFF, 255, true, 0xFFFFFFFF},
        {"over 565 white", Rgb565, 0xFFFF, Argb32, 0x80646464, 255, true, 0xE71C},
        {"opaque onto 555", Rgb555, 0x0000, Argb32, 0xFFFFFFFF, 255, true, 0x7FFF},
        // The source's alpha scaled by the opacity.
        {"scaled over empty", Argb32, 0x00000000, Argb32, 0x80646464, 128, true, 0x40323232},
        {"scaled over opaque keeps 255", Argb32, 0xFFC8C8C8, Argb32, 0x80646464, 128, true, 0xFFC8C8C8},
        {"scaled opaque source", Argb32, 0xFF000000, Argb32, 0xFFFFFFFF, 128, true, 0xFF7F7F7F},
        {"scaled onto 565", Rgb565, 0x0000, Argb32, 0x80646464, 128, true, 0x3186},
        {"scaled transparent skipped", Argb32, 0x12345678, Argb32, 0x00FFFFFF, 100, true, 0x12345678},
        // Nothing at all.
        {"opacity 0", Argb32, 0x12345678, Argb32, 0xFFFFFFFF, 0, false, 0x12345678},
        {"opacity 0 per pixel", Argb32, 0x12345678, Argb32, 0xFFFFFFFF, 0, true, 0x12345678},
        {"16-bit source per pixel", Argb32, 0x12345678, Rgb565, 0xFFFF, 255, true, 0x12345678},
        {"16-bit source scaled", Rgb565, 0x1234, Rgb565, 0xFFFF, 128, true, 0x1234},
    };
    // EXPECT_EQ rather than an assertion lets the remaining rows run after a mismatch, and the
    // trace names the row that failed.
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(blendOne(c.dstFormat, c.dst, c.srcFormat, c.src, c.opacity, c.perPixel), c.expected);
    }
}

// Runs of one source colour over changing backgrounds: the one-entry result
// cache of the alpha families must never hand out a stale result.
TEST(BlitAlphaRect, RepeatedPixelsOverChangingBackgrounds) {
    // Opacity 255 and 128 reach the full-strength and the scaled variant, which need separate
    // expected values.
    for (std::uint8_t opacity : {std::uint8_t{255}, std::uint8_t{128}}) {
        SCOPED_TRACE(opacity);
        Painter src = makePainter(Argb32, 6, 1, 0x80646464);
        // The source pixel is the same in all six columns while the background switches at x = 2,
        // 3 and 4. A cache that compared only the source would repeat the opaque result at x = 2.
        Painter dst = makePainter(Argb32, 6, 1, 0,
                                  {0xFFC8C8C8, 0xFFC8C8C8, 0x00000000, 0xFFC8C8C8, 0x00000000, 0x00000000});
        ASSERT_TRUE(blitAlphaRect(src, dst, 0, 0, 6, 1, 0, 0, blitFlags(opacity, true)));
        // The opaque result is the same at both strengths: 100 + (200 * 128 >> 8) = 200 at full
        // strength, and 50 + (200 * 192 >> 8) = 200 at half, where the source alpha falls from 128
        // to 64. Only the results over empty pixels tell the two apart.
        const std::uint32_t overOpaque = 0xFFC8C8C8;
        const std::uint32_t overEmpty = opacity == 255 ? 0x80646464 : 0x40323232;
        const std::uint32_t expected[] = {overOpaque, overOpaque, overEmpty,
                                          overOpaque, overEmpty,  overEmpty};
        for (int x = 0; x < 6; ++x) EXPECT_EQ(nativeAt(dst, x, 0), expected[x]) << x;
    }
}

// A large blit gives every pixel what a blit of that pixel alone gives: the
// row loops, their result caches and any wide path agree with the pixel
// arithmetic checked above.
TEST(BlitAlphaRect, WholeRowsMatchPixelByPixel) {
    // 23 is not a multiple of four, so groups of four leave a tail of three in each row, and the
    // runs of four built below start at a different phase in every row.
    constexpr std::int32_t W = 23, H = 3;
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped. What
        // remains is a 24-bit value.
        return seed >> 8;
    };
    // Runs of transparent, opaque, premultiplied and arbitrary pixels, and
    // repeats, so that the wide path meets whole groups of each.
    std::vector<std::uint32_t> source, background;
    for (std::int32_t i = 0; i < W * H; ++i) {
        // kind changes every four pixels and comes round after twenty: pixels 0-3 are transparent,
        // 4-7 opaque, 8-15 premultiplied and 16-19 arbitrary.
        const std::uint32_t r = next(), kind = (i / 4) % 5;
        const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : (r >> 16) & 0xFF;
        std::uint32_t rgb = r & 0xFFFFFF;
        // Scaling by alpha / 255 keeps each channel at or below alpha. The arbitrary kind skips
        // this, so its channels may exceed alpha and reach the cap at 255; the transparent kind
        // keeps a nonzero colour that must not show.
        if (kind == 2 || kind == 3) {
            rgb = ((r & 0xFF) * alpha / 255) | ((((r >> 8) & 0xFF) * alpha / 255) << 8) |
                  ((((r >> 16) & 0xFF) * alpha / 255) << 16);
        }
        // Pixels 3, 10, 17 and so on repeat the one before them, which gives a result cache
        // something to hit, also across the border between two kinds.
        source.push_back(i % 7 == 3 && i > 0 ? source.back() : rgb | (alpha << 24));
        const std::uint32_t b = next();
        // b has only 24 bits, so it is moved up by 8 to give the alpha byte varied values too; its
        // low byte is used twice to fill the gap.
        background.push_back(i % 3 == 0 ? 0xFF204060 : (b << 8) | (b & 0xFF));
    }
    // Three strengths of per-pixel alpha, with 1 as the smallest that can still draw, and one
    // constant blend. Together with the nine format pairs this makes 36 combinations; those with a
    // 16-bit source and the per-pixel flag must leave the background as it was.
    const std::uint32_t flagSets[] = {blitFlags(255, true), blitFlags(128, true), blitFlags(1, true),
                                      blitFlags(200, false)};
    for (std::int32_t srcFormat : {Argb32, Rgb565, Rgb555})
        for (std::int32_t dstFormat : {Argb32, Rgb565, Rgb555})
            for (std::uint32_t flags : flagSets) {
                SCOPED_TRACE(::testing::Message()
                             << srcFormat << " onto " << dstFormat << " flags " << std::hex << flags);
                Painter src = makePainter(srcFormat, W, H);
                Painter dst = makePainter(dstFormat, W, H);
                for (std::int32_t i = 0; i < W * H; ++i) {
                    // The generated values are Argb32 and are converted to each surface's format
                    // first, so that both routes below start from the same native pixels.
                    src.target->storePixel(i % W, i / W, color::toNative(srcFormat, source[i]));
                    dst.target->storePixel(i % W, i / W, color::toNative(dstFormat, background[i]));
                }
                // These two 1 x 1 painters are reused for every pixel. Both are refilled before
                // each blit, so no result carries over into the next.
                Painter single = makePainter(dstFormat, 1, 1);
                Painter pixel = makePainter(srcFormat, 1, 1);
                std::vector<std::uint32_t> expected;
                // The expected pixels must be collected before the large blit, because they are
                // computed from the backgrounds in dst that the blit overwrites. They are gathered
                // row by row, the order in which pixelsOf lists them.
                for (std::int32_t i = 0; i < W * H; ++i) {
                    single.target->storePixel(0, 0, nativeAt(dst, i % W, i / W));
                    pixel.target->storePixel(0, 0, nativeAt(src, i % W, i / W));
                    ASSERT_TRUE(blitAlphaRect(pixel, single, 0, 0, 1, 1, 0, 0, flags));
                    expected.push_back(nativeAt(single, 0, 0));
                }
                ASSERT_TRUE(blitAlphaRect(src, dst, 0, 0, W, H, 0, 0, flags));
                EXPECT_EQ(testing::pixelsOf(dst), expected);
            }
}

// The full-strength family onto Argb32 against its rule written out per
// byte, for every width up to 13 and every alignment of source and
// destination: wide groups, their tails and mixed groups (transparent,
// opaque and partly covered pixels side by side) all give the rule's pixels.
TEST(BlitAlphaRect, FullStrengthOntoArgb32FollowsTheRuleAtEveryAlignment) {
    // For example, source 0x80646464 over 0xFFC8C8C8 gives 100 + (200 * 128 >> 8) = 200 in each
    // channel. The early return for alpha 0 is needed, because the formula would otherwise add the
    // colour of a transparent source pixel to the destination.
    const auto rule = [](std::uint32_t d, std::uint32_t s) {
        const std::uint32_t sa = s >> 24, da = d >> 24;
        if (sa == 0) return d;
        if (sa == 255) return s;
        std::uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t sc = (s >> (8 * i)) & 0xFF, dc = (d >> (8 * i)) & 0xFF;
            out |= std::min<std::uint32_t>(255, sc + ((dc * (256 - sa)) >> 8)) << (8 * i);
        }
        // An empty destination takes the source's alpha and an opaque one stays opaque. In between
        // the two combine: 128 over 128 gives 128 + (128 * 128 >> 8) = 192.
        const std::uint32_t alpha = da == 0     ? sa
                                    : da == 255 ? 255
                                                : std::min<std::uint32_t>(255, sa + ((da * (256 - sa)) >> 8));
        return out | (alpha << 24);
    };
    std::uint32_t seed = 99;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // The widest blit ends at column 3 + 13 = 16 in both source and destination, so nothing is
    // clipped and untouched columns remain on the right to show an overrun.
    constexpr std::int32_t W = 20;
    // 0 and 255 are listed twice so that the two shortcuts of the rule come up often; 1 and 254
    // are their nearest neighbours, which must go through the full formula.
    const std::uint32_t alphas[] = {0, 0, 255, 255, 1, 128, 254, 77};
    const std::uint32_t backgrounds[] = {0x00000000, 0xFF000000, 0xFFFFFFFF, 0x80402010};
    // Width 13 makes three groups of four and a tail of one. Offsets 0 to 3 on both sides cover
    // each pairing of source and destination position within a group of four pixels.
    for (std::int32_t width = 1; width <= 13; ++width)
        for (std::int32_t srcX = 0; srcX < 4; ++srcX)
            for (std::int32_t x = 0; x < 4; ++x) {
                SCOPED_TRACE(::testing::Message() << width << " from " << srcX << " at " << x);
                Painter src = makePainter(Argb32, W, 2);
                Painter dst = makePainter(Argb32, W, 2);
                for (std::int32_t y = 0; y < 2; ++y)
                    for (std::int32_t i = 0; i < W; ++i) {
                        const std::uint32_t r = next();
                        // Runs of four alike half the time, so whole groups
                        // of transparent or opaque pixels occur as well.
                        const std::uint32_t sa = alphas[((r >> 29) & 1) ? (i / 4) % 8 : r % 8];
                        // The colour takes bits 5-28 of r, apart from bit 29 and the low three
                        // bits that choose the alpha. It is not premultiplied, so channels above
                        // alpha occur and exercise the cap.
                        src.target->storePixel(i, y, (sa << 24) | ((r >> 5) & 0xFFFFFF));
                        const std::uint32_t b = next();
                        // The low two bits decide between an arbitrary pixel and the fixed list,
                        // and the next two bits choose the entry from the list.
                        dst.target->storePixel(i, y, (b & 3) == 0 ? b : backgrounds[(b >> 2) % 4]);
                    }
                // The rule needs the destination as it was, so it is copied before the blit
                // changes it.
                const std::vector<std::uint32_t> before = testing::pixelsOf(dst);
                ASSERT_TRUE(blitAlphaRect(src, dst, x, 0, width, 2, srcX, 0, blitFlags(255, true)));
                for (std::int32_t y = 0; y < 2; ++y)
                    for (std::int32_t i = 0; i < W; ++i) {
                        const std::uint32_t d = before[y * W + i];
                        // Column i takes source column srcX + i - x: with srcX 3 and x 2, column 5
                        // reads column 6. Columns outside x to x + width - 1 must keep their old
                        // pixel, which catches a wide group that writes past its end.
                        const std::uint32_t want =
                            i >= x && i < x + width ? rule(d, nativeAt(src, srcX + i - x, y)) : d;
                        ASSERT_EQ(nativeAt(dst, i, y), want) << i << "," << y;
                    }
            }
}

// A refusal returns false and draws nothing, while a valid call whose area turns out empty returns
// true. Callers can therefore tell the two apart by the result.
TEST(BlitAlphaRect, Declines) {
    Painter src = makePainter(Argb32, 4, 4, 0xFFFFFFFF);
    Painter dst = makePainter(Argb32, 4, 4, 0xFF000000);
    EXPECT_FALSE(blitAlphaRect(dst, dst, 0, 0, 4, 4, 0, 0, blitFlags(128, false)));
    // Bits 0 and 7 are the two ends of the range that must be zero.
    EXPECT_FALSE(blitAlphaRect(src, dst, 0, 0, 4, 4, 0, 0, blitFlags(128, false) | 1));
    EXPECT_FALSE(blitAlphaRect(src, dst, 0, 0, 4, 4, 0, 0, blitFlags(255, true) | 0x80));
    // This has to come before the calls below, so that a pixel changed by a refused blit is not
    // put down to them.
    EXPECT_TRUE(changedPixels(dst, 0xFF000000).empty());
    // Nothing to draw is not a refusal.
    EXPECT_TRUE(blitAlphaRect(src, dst, 0, 0, 0, 4, 0, 0, blitFlags(128, false)));
    // A negative size counts as empty, not as an error or a mirrored copy.
    EXPECT_TRUE(blitAlphaRect(src, dst, 0, 0, 4, -1, 0, 0, blitFlags(128, false)));
    // Column 10 lies beyond the four columns of dst, so clipping leaves nothing.
    EXPECT_TRUE(blitAlphaRect(src, dst, 10, 0, 4, 4, 0, 0, blitFlags(128, false)));
    EXPECT_TRUE(changedPixels(dst, 0xFF000000).empty());
}

// The source pixel (x, y) holds its own coordinates, opaque, so that the
// full-strength family copies it and every destination pixel tells where
// it came from.
Painter coordinateSource(std::int32_t w, std::int32_t h) {
    // Pixel (3, 2) holds 0xFF000203. Each coordinate has one byte, so width and height must not
    // exceed 256.
    Painter src = makePainter(Argb32, w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            src.target->storePixel(x, y,
                                   0xFF000000u | (static_cast<std::uint32_t>(y) << 8) |
                                       static_cast<std::uint32_t>(x));
    return src;
}

// Rectangles are half-open: {2, 3, 6, 7} covers columns 2-5 and rows 3-6. When drawn is empty,
// sourceAtDrawn is not used.
struct ClipCase {
    const char* what;
    Rect clip;
    std::int32_t x, y, width, height, srcX, srcY;
    Rect drawn;           // destination pixels that change
    Point sourceAtDrawn;  // the source pixel at drawn's top-left corner
};

TEST(BlitAlphaRect, ClipsToTheDestinationClipAndTheSourceSurface) {
    // Whatever is cut from the left or top on one side moves the start on the other. With srcX -5
    // the first five columns have no source, so drawing starts at 1 + 5 = 6 and still ends at 1 +
    // 8 = 9. A clip starting at (3, 4) with the blit at (1, 1) starts reading at source (2, 3).
    // From source point (3, 4) only 5 x 4 pixels of the 8 x 8 source remain.
    const ClipCase cases[] = {
        {"inside", {0, 0, 10, 10}, 2, 3, 4, 4, 1, 2, {2, 3, 6, 7}, {1, 2}},
        {"half outside the clip", {0, 0, 5, 10}, 2, 1, 6, 4, 0, 0, {2, 1, 5, 5}, {0, 0}},
        {"cut at the clip's top left", {3, 4, 10, 10}, 1, 1, 6, 6, 0, 0, {3, 4, 7, 7}, {2, 3}},
        {"source point at x -5", {0, 0, 10, 10}, 1, 1, 8, 3, -5, 0, {6, 1, 9, 4}, {0, 0}},
        {"source point (-2, -1)", {0, 0, 10, 10}, 1, 1, 6, 6, -2, -1, {3, 2, 7, 7}, {0, 0}},
        {"source window past the source", {0, 0, 10, 10}, 0, 0, 10, 10, 3, 4, {0, 0, 5, 4}, {3, 4}},
        {"source point past the source", {0, 0, 10, 10}, 0, 0, 10, 10, 8, 0, {0, 0, 0, 0}, {0, 0}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        Painter src = coordinateSource(8, 8);
        // The background has alpha 0x11 while the source pixels are opaque, so an untouched pixel
        // cannot be mistaken for a copied one.
        Painter dst = makePainter(Argb32, 10, 10, 0x11111111);
        dst.setClip(c.clip);
        ASSERT_TRUE(
            blitAlphaRect(src, dst, c.x, c.y, c.width, c.height, c.srcX, c.srcY, blitFlags(255, true)));
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 10; ++x) {
                // In the case with srcX -5, destination (7, 2) lies one right and one below
                // drawn's corner (6, 1), so it must hold source pixel (1, 1), 0xFF000101.
                const std::uint32_t expected =
                    c.drawn.containsPixel(x, y)
                        ? 0xFF000000u |
                              (static_cast<std::uint32_t>(c.sourceAtDrawn.y + y - c.drawn.y0) << 8) |
                              static_cast<std::uint32_t>(c.sourceAtDrawn.x + x - c.drawn.x0)
                        : 0x11111111u;
                ASSERT_EQ(nativeAt(dst, x, y), expected) << x << "," << y;
            }
    }
}

// Whatever the position, size and source point, only pixels inside the
// destination's clip change (and AddressSanitizer watches both blocks).
TEST(BlitAlphaRect, ExtremeRectanglesStayInsideTheClip) {
    // The limits of int make sums such as position plus size exceed 32 bits, and the small values
    // give blits that partly overlap the clip or the source.
    const std::int32_t values[] = {INT_MIN, INT_MIN + 1, -100000, -9,     -1,          0,
                                   1,       3,           7,       100000, INT_MAX - 1, INT_MAX};
    const std::uint32_t flagSets[] = {blitFlags(255, false), blitFlags(128, false), blitFlags(255, true),
                                      blitFlags(77, true)};
    // White over black changes any pixel it reaches at each of these strengths, so a stray write
    // leaves a visible trace.
    Painter src = makePainter(Argb32, 5, 4, 0x80FFFFFF);
    Painter dst = makePainter(Argb32, 12, 9, 0xFF000000);
    // The clip leaves a margin on all four sides of the 12 x 9 surface, so a write past the clip
    // lands on a pixel that the final check can see.
    const Rect clip{2, 1, 10, 7};
    dst.setClip(clip);
    for (std::uint32_t flags : flagSets)
        for (std::int32_t xy : values)
            for (std::int32_t size : values)
                for (std::int32_t s : values) {
                    // Dividing before negating keeps this defined for INT_MIN, whose own negation
                    // does not fit in an int: -(INT_MIN / 2) is 2^30.
                    ASSERT_TRUE(blitAlphaRect(src, dst, xy, -(xy / 2), size, size, s, -(s / 3), flags));
                    // The source's true size at these positions makes sure that some of the blits
                    // draw, where many of the extreme ones above come out empty.
                    ASSERT_TRUE(blitAlphaRect(src, dst, xy, xy, 5, 4, s, s, flags));
                }
    // One check at the end covers all the blits, because dst is not reset between them.
    for (const Point& p : changedPixels(dst, 0xFF000000))
        ASSERT_TRUE(clip.containsPixel(p.x, p.y)) << p.x << "," << p.y;
}

// Palette surfaces hold one byte a pixel under their format code: no
// family reads or writes them.
TEST(BlitAlphaRect, PaletteSurfacesAreLeftAlone) {
    const std::uint32_t flagSets[] = {blitFlags(255, false), blitFlags(128, false), blitFlags(255, true),
                                      blitFlags(77, true)};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555})
        for (std::uint32_t flags : flagSets) {
            SCOPED_TRACE(::testing::Message() << format << " flags " << std::hex << flags);
            Painter src = makePainter(Argb32, 6, 5, 0x80FFFFFF);
            // The indexed surface serves as destination first and as source afterwards, so both
            // directions are tried for each format code.
            Painter indexed = testing::palettePainter(format, 7, 5);
            // A palette surface is not a reason to refuse: the call returns true and draws
            // nothing.
            EXPECT_TRUE(blitAlphaRect(src, indexed, 0, 0, 6, 5, 0, 0, flags));
            EXPECT_TRUE(testing::paletteUntouched(indexed));
            // 0x1234 fits in 16 bits and leaves bit 15 clear, so the same fill serves all three
            // formats.
            Painter dst = makePainter(format, 6, 5, 0x1234);
            EXPECT_TRUE(blitAlphaRect(indexed, dst, 0, 0, 6, 5, 0, 0, flags));
            EXPECT_TRUE(changedPixels(dst, 0x1234).empty());
        }
}

}  // namespace

}  // namespace graphics
