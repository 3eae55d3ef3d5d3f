/*
 * Checks the scaled copies of Painter: nearest-sample stretching with and without blending,
 * bilinear stretching, and halving by 2 x 2 averages. Every test builds small surfaces in memory,
 * calls one static Painter function on them and compares native pixel values, either with numbers
 * worked out by hand or, for stretchBlend, with blitAlpha on a source widened beforehand. The same
 * limits recur throughout: clips, windows partly or wholly off a surface, coordinates near the
 * ends of int32, and palette destinations, which must stay untouched.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

namespace {

using Pixels = std::vector<std::uint32_t>;

// The two colours are picked for their arithmetic: the low bytes 0x30 and 0x71 have an odd sum, so
// a mean shows whether it is floored. kB has alpha 0, so a plain copy that looked at alpha would
// show up as well.
constexpr std::uint32_t kA = 0xFF102030;
constexpr std::uint32_t kB = 0x00305071;
// Marks pixels that were not drawn; changedPixels lists those that differ from it, so it must not
// equal a colour that a test draws.
constexpr std::uint32_t kFill = 0xDEADBEEF;

// Five columns map to source columns 0 0 0 1 1 and three rows to 0 0 1. With a and b on opposite
// diagonals, the last row comes out as the first with its colours exchanged, so a mix-up of rows
// and columns shows.
TEST(StretchBlit, NearestSamplesInEveryFormat) {
    struct Case {
        std::int32_t format;
        std::uint32_t a, b, fill;
    };
    for (const Case& c : {Case{Argb32, kA, kB, kFill}, Case{Rgb565, 0x1234, 0xF00F, 0x5555},
                          Case{Rgb555, 0x0421, 0x7C00, 0x1111}}) {
        // Columns (2 k) / 5 and rows (2 k) / 3.
        const Painter source = makePainter(c.format, 2, 2, 0, {c.a, c.b, c.b, c.a});
        Painter dest = makePainter(c.format, 5, 3, c.fill);
        Painter::stretchBlit(source, dest, 0, 0, 5, 3, 0, 0, 2, 2);
        EXPECT_EQ(pixelsOf(dest),
                  (Pixels{c.a, c.a, c.a, c.b, c.b, c.a, c.a, c.a, c.b, c.b, c.b, c.b, c.b, c.a, c.a}))
            << c.format;
    }
}

// Pins a difference that callers may depend on: at unequal sizes the clip is not applied and all
// three pixels are written, while at equal sizes only column 0, the one inside the clip, changes.
TEST(StretchBlit, ScalingIgnoresTheClipButEqualSizesDoNot) {
    const Painter source = makePainter(Argb32, 2, 1, 0, {kA, kB});
    Painter scaled = makePainter(Argb32, 3, 1, kFill);
    scaled.setClip(Rect{0, 0, 1, 1});
    Painter::stretchBlit(source, scaled, 0, 0, 3, 1, 0, 0, 2, 1);
    EXPECT_EQ(pixelsOf(scaled), (Pixels{kA, kA, kB}));

    Painter same = makePainter(Argb32, 3, 1, kFill);
    same.setClip(Rect{0, 0, 1, 1});
    Painter::stretchBlit(source, same, 0, 0, 2, 1, 0, 0, 2, 1);
    EXPECT_EQ(pixelsOf(same), (Pixels{kA, kFill, kFill}));

    // A part left of the surface is cut without shifting the image.
    Painter shifted = makePainter(Argb32, 3, 1, kFill);
    // Surface columns 0 to 2 are columns 2 to 4 of the five-wide copy, and 2 k / 5 gives 0, 1, 1
    // for them. Restarting the mapping at the surface edge would give kA, kA, kB instead.
    Painter::stretchBlit(source, shifted, -2, 0, 5, 1, 0, 0, 2, 1);
    EXPECT_EQ(pixelsOf(shifted), (Pixels{kA, kB, kB}));
}

TEST(StretchBlit, MismatchesAndExtremeRectanglesStayInside) {
    const Painter source = makePainter(Argb32, 2, 2, kA);
    Painter other = makePainter(Rgb565, 3, 3, 0x5555);
    // The formats differ, and the nearest copy does not convert: the destination must stay as it
    // was.
    Painter::stretchBlit(source, other, 0, 0, 3, 3, 0, 0, 2, 2);
    EXPECT_TRUE(changedPixels(other, 0x5555).empty());

    Painter dest = makePainter(Argb32, 4, 4, kFill);
    Painter::stretchBlit(source, dest, 4, 0, 3, 3, 0, 0, 2, 2);  // wholly outside
    Painter::stretchBlit(source, dest, 0, 0, 0, 3, 0, 0, 2, 2);
    // INT_MIN + INT_MAX is -1, so this rectangle ends left of and above the surface.
    Painter::stretchBlit(source, dest, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 2, 2);
    EXPECT_TRUE(changedPixels(dest, kFill).empty());
    // Source windows past the source surface: samples outside it are not
    // drawn, the others are.
    Painter::stretchBlit(source, dest, 0, 0, 4, 1, -1, 0, 2, 1);
    // Columns 0 to 3 sample window columns 0 0 1 1, which are source x -1 -1 0 0. Only the last
    // two exist.
    EXPECT_EQ(changedPixels(dest, kFill), (std::vector<Point>{Point{2, 0}, Point{3, 0}}));
    // The destination covers the surface, but the source origin plus its size exceeds int32 in x.
    // Sums of position and size therefore need more than 32 bits.
    Painter::stretchBlit(source, dest, INT_MIN / 2, -3, INT_MAX, 9, INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX);

    // The format matches the source, so the palette alone is the reason to draw nothing.
    Painter palette = testing::palettePainter(Argb32, 4, 4);
    Painter::stretchBlit(source, palette, 0, 0, 4, 4, 0, 0, 2, 2);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(StretchBlend, ComposesLikeBlitAlphaOfTheNearestSamples) {
    // A half-transparent premultiplied pixel beside an opaque one, doubled in width and
    // tripled in height: the same as blitAlpha of the source widened by hand.
    constexpr std::uint32_t kHalf = 0x80004000;  // green 0x40 at alpha 0x80
    // Premultiplied means that no colour byte exceeds the alpha, as 0x40 under 0x80 here; the
    // blend adds the source colour without multiplying it by its alpha again.
    const Painter source = makePainter(Argb32, 2, 1, 0, {kHalf, kA});
    const Painter widened =
        makePainter(Argb32, 4, 3, 0, {kHalf, kHalf, kA, kA, kHalf, kHalf, kA, kA, kHalf, kHalf, kA, kA});
    struct Case {
        const char* what;
        std::uint8_t opacity;
        bool perPixel;
    };
    for (const Case& c : {Case{"the source's alpha", 255, true}, Case{"alpha scaled by opacity", 100, true},
                          Case{"constant opacity", 100, false}, Case{"plain copy", 255, false},
                          Case{"opacity 0 draws nothing", 0, false}}) {
        for (std::int32_t format : {Argb32, Rgb565}) {
            const std::uint32_t fill = format == Argb32 ? kFill : 0x5555;
            // The 4 x 3 copy at (1, 1) leaves a border one pixel wide on a 6 x 5 surface, so a
            // write beyond the rectangle also breaks the comparison.
            Painter stretched = makePainter(format, 6, 5, fill);
            Painter expected = makePainter(format, 6, 5, fill);
            // stretchBlend takes the destination as position and size, 1, 1, 4, 3, whereas
            // blitAlpha takes a Rect of edges, 1, 1, 5, 4. Both name the same pixels.
            Painter::stretchBlend(source, stretched, 1, 1, 4, 3, 0, 0, 2, 1, c.opacity, c.perPixel);
            Painter::blitAlpha(widened, expected, Rect{1, 1, 5, 4}, Point{0, 0}, c.opacity, c.perPixel);
            EXPECT_EQ(pixelsOf(stretched), pixelsOf(expected)) << c.what << " format " << format;
        }
    }
}

TEST(StretchBlend, StaysInsideTheClipAndTheSource) {
    const Painter source = makePainter(Argb32, 2, 2, 0, {kA, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000});
    Painter clipped = makePainter(Argb32, 4, 4, kFill);
    clipped.setClip(Rect{1, 1, 3, 3});
    // Unlike stretchBlit at unequal sizes, the blend honours the clip. The clip does not move the
    // mapping: (1, 1) still samples source (0, 0) and (2, 2) samples (1, 1).
    Painter::stretchBlend(source, clipped, 0, 0, 4, 4, 0, 0, 2, 2, 255, true);
    EXPECT_EQ(changedPixels(clipped, kFill),
              (std::vector<Point>{Point{1, 1}, Point{2, 1}, Point{1, 2}, Point{2, 2}}));
    EXPECT_EQ(nativeAt(clipped, 1, 1), kA);
    EXPECT_EQ(nativeAt(clipped, 2, 2), 0xFFFF0000u);

    // Samples left of and below the source are not drawn; the rest keep their places.
    Painter shifted = makePainter(Argb32, 4, 4, kFill);
    // Columns sample source x -1 -1 0 0 and rows sample 3 k / 4 = 0 0 1 2. The source has only
    // rows 0 and 1, so columns 0 and 1 and row 3 keep the fill.
    Painter::stretchBlend(source, shifted, 0, 0, 4, 4, -1, 0, 2, 3, 255, false);
    EXPECT_EQ(nativeAt(shifted, 1, 0), kFill);
    EXPECT_EQ(nativeAt(shifted, 2, 0), kA);
    EXPECT_EQ(nativeAt(shifted, 3, 1), kA);
    EXPECT_EQ(nativeAt(shifted, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(nativeAt(shifted, 2, 3), kFill);

    Painter dest = makePainter(Argb32, 4, 4, kFill);
    Painter::stretchBlend(source, dest, 0, 0, 0, 3, 0, 0, 2, 2, 255, true);
    Painter::stretchBlend(source, dest, 0, 0, 3, 3, 0, 0, 0, 2, 255, true);
    // Source and destination are one surface here; the call must leave it unchanged.
    Painter::stretchBlend(dest, dest, 0, 0, 3, 3, 0, 0, 2, 2, 255, true);
    Painter::stretchBlend(source, dest, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 2, 2, 255, true);
    // This destination does cover the surface, but the source window begins at INT_MAX - 1, far
    // beyond the two columns there are, so no sample can be drawn.
    Painter::stretchBlend(source, dest, INT_MIN / 2, -3, INT_MAX, 9, INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX,
                          255, true);
    EXPECT_TRUE(changedPixels(dest, kFill).empty());

    Painter palette = testing::palettePainter(Argb32, 4, 4);
    Painter::stretchBlend(source, palette, 0, 0, 4, 4, 0, 0, 2, 2, 255, true);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(StretchBlitBilinear, CornersOnCornersAndExactWeights) {
    // 2 -> 3: the middle column has the fraction 128, floor of the mean.
    const Painter row = makePainter(Argb32, 2, 1, 0, {kA, kB});
    Painter dest = makePainter(Argb32, 3, 1, kFill);
    Painter::stretchBlitBilinear(row, dest, 0, 0, 3, 1, 0, 0, 2, 1, 255, false);
    // By channel: alpha (255 + 0) / 2 = 127 = 0x7F, then 0x40 / 2 = 0x20, 0x70 / 2 = 0x38 and 0xA1
    // / 2 = 0x50 with the half dropped. The outer columns carry fraction 0 and return the source
    // pixels exactly.
    EXPECT_EQ(pixelsOf(dest), (Pixels{kA, 0x7F203850, kB}));

    // 2 x 2 -> 3 x 3: the centre weighs the four equally.
    const Painter square = makePainter(Argb32, 2, 2, 0, {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0x03FF0000});
    Painter grid = makePainter(Argb32, 3, 3, kFill);
    Painter::stretchBlitBilinear(square, grid, 0, 0, 3, 3, 0, 0, 2, 2, 255, false);
    // Each colour channel is 255 in just one of the four pixels, so it becomes 255 / 4 = 63 =
    // 0x3F.
    EXPECT_EQ(nativeAt(grid, 1, 1), 0xC03F3F3Fu);  // (255 * 3 + 3) / 4 = 192 alpha
    EXPECT_EQ(nativeAt(grid, 2, 2), 0x03FF0000u);
    EXPECT_EQ(nativeAt(grid, 1, 0), 0xFF00007Fu);

    // Into 16-bit destinations the result is stored converted.
    const Painter red = makePainter(Argb32, 2, 1, 0, {0xFF0000FF, 0xFF000000});
    Painter d565 = makePainter(Rgb565, 3, 1, 0x1111);
    Painter::stretchBlitBilinear(red, d565, 0, 0, 3, 1, 0, 0, 2, 1, 255, false);
    // The low byte of an Argb32 pixel lands in the top 16-bit field. The middle value 127 keeps
    // its upper five bits, 127 >> 3 = 15, giving 15 << 11 = 0x7800 here and 15 << 10 = 0x3C00 in
    // Rgb555.
    EXPECT_EQ(pixelsOf(d565), (Pixels{0xF800, 0x7800, 0x0000}));
    Painter d555 = makePainter(Rgb555, 3, 1, 0x1111);
    Painter::stretchBlitBilinear(red, d555, 0, 0, 3, 1, 0, 0, 2, 1, 255, false);
    EXPECT_EQ(pixelsOf(d555), (Pixels{0x7C00, 0x3C00, 0x0000}));
}

TEST(StretchBlitBilinear, CropsLargerSourcesAndCutsWithoutShifting) {
    // 3 x 3 source into 2 x 1: cut to 2 x 1 from the top-left, unscaled...
    const Painter big = makePainter(Argb32, 3, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Painter crop = makePainter(Argb32, 2, 2, kFill);
    Painter::stretchBlitBilinear(big, crop, 0, 0, 2, 2, 0, 0, 3, 3, 255, false);
    EXPECT_EQ(pixelsOf(crop), (Pixels{1, 2, 4, 5}));

    // ...a destination one pixel wide uses source column sx only...
    Painter thin = makePainter(Argb32, 1, 2, kFill);
    // Column 1 of row 2 holds 8. The window is three wide and would run past the source, but only
    // its first column is read, and its single row serves both destination rows.
    Painter::stretchBlitBilinear(big, thin, 0, 0, 1, 2, 1, 2, 3, 1, 255, false);
    EXPECT_EQ(pixelsOf(thin), (Pixels{8, 8}));

    // ...and a copy starting left of the surface shows the positions the
    // whole copy would have there.
    const Painter row = makePainter(Argb32, 2, 1, 0, {kA, kB});
    Painter cut = makePainter(Argb32, 2, 1, kFill);
    // Uncut, the three columns would be kA, the mean and kB; the first falls off the left edge.
    Painter::stretchBlitBilinear(row, cut, -1, 0, 3, 1, 0, 0, 2, 1, 255, false);
    EXPECT_EQ(pixelsOf(cut), (Pixels{0x7F203850, kB}));
}

TEST(StretchBlitBilinear, BlendComposesPremultipliedInsideTheClip) {
    const Painter source = makePainter(Argb32, 2, 1, 0, {0x80404040, 0x00000000});
    Painter dest = makePainter(Argb32, 4, 1, 0xFFFFFFFF);
    // Columns 0 and 1 see the half-transparent pixel; column 3 only the
    // transparent one and is skipped; column 2 interpolates to alpha 42.
    Painter::stretchBlitBilinear(source, dest, 0, 0, 4, 1, 0, 0, 2, 1, 255, true);
    // 0x40 + 255 * 128 / 256 = 0xBF.  Fraction 85: colour 42, alpha 85, so
    // 42 + 255 * 171 / 256 = 0xD4.  Fraction 170: colour 21, alpha 43, so
    // 21 + 255 * 213 / 256 = 0xE9.
    EXPECT_EQ(pixelsOf(dest), (Pixels{0xFFBFBFBF, 0xFFD4D4D4, 0xFFE9E9E9, 0xFFFFFFFF}));

    // Into Rgb565: (248, 252, 248) halved plus 64 is (188, 190, 188).
    const Painter half = makePainter(Argb32, 2, 1, 0x80404040);
    Painter d565 = makePainter(Rgb565, 3, 1, 0xFFFF);
    Painter::stretchBlitBilinear(half, d565, 0, 0, 3, 1, 0, 0, 2, 1, 255, true);
    // In fields, 188 >> 3 = 23 and 190 >> 2 = 47, and (23 << 11) | (47 << 5) | 23 is 0xBDF7.
    EXPECT_EQ(pixelsOf(d565), (Pixels{0xBDF7, 0xBDF7, 0xBDF7}));

    Painter clipped = makePainter(Argb32, 4, 1, kFill);
    // The copy covers columns 0 to 2 and the clip admits only column 3, so the two do not meet.
    clipped.setClip(Rect{3, 0, 4, 1});
    Painter::stretchBlitBilinear(source, clipped, 0, 0, 3, 1, 0, 0, 2, 1, 255, true);
    EXPECT_TRUE(changedPixels(clipped, kFill).empty());
}

TEST(StretchBlitBilinear, NeverReadsOutsideTheSource) {
    // The source window runs past the surface on the right: columns whose
    // sample would reach past it are left, the others read the last column.
    const Painter source = makePainter(Argb32, 2, 1, 0, {kA, kB});
    Painter dest = makePainter(Argb32, 4, 1, kFill);
    // With corners on corners the columns sample source x 1, 1 2/3, 2 1/3 and 3. The second lies
    // between column 1 and a column 2 that does not exist, so it takes column 1 alone; the last
    // two start beyond the source and are left.
    Painter::stretchBlitBilinear(source, dest, 0, 0, 4, 1, 1, 0, 3, 1, 255, false);
    EXPECT_EQ(pixelsOf(dest), (Pixels{kB, kB, kFill, kFill}));

    Painter left = makePainter(Argb32, 4, 2, kFill);
    Painter::stretchBlitBilinear(source, left, 0, 0, 4, 2, -3, -1, 2, 1, 255, false);
    Painter::stretchBlitBilinear(source, left, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 2, 1, 255, true);
    // The rectangle spans the whole 4 x 2 surface from far outside it, so all 8 pixels change
    // although the step between neighbouring samples is below 1/256 of a pixel.
    Painter::stretchBlitBilinear(source, left, -5, -5, 60000, 70000, 0, 0, 2, 1, 255, false);
    EXPECT_EQ(changedPixels(left, kFill).size(), 8u);
    Painter::stretchBlitBilinear(source, left, 0, 0, 4, 2, 0, 5, 2, 1, 255, false);

    // A source x of -2^24 is -2^32 in 24.8: far left of the source, not on it.
    Painter farLeft = makePainter(Argb32, 4, 1, kFill);
    // Held in 32 bits, -2^32 would wrap to 0 and the copy would wrongly start on source column 0.
    Painter::stretchBlitBilinear(source, farLeft, 0, 0, 4, 1, -(1 << 24), 0, 3, 1, 255, false);
    EXPECT_EQ(pixelsOf(farLeft), (Pixels{kFill, kFill, kFill, kFill}));

    Painter palette = testing::palettePainter(Argb32, 4, 4);
    Painter::stretchBlitBilinear(source, palette, 0, 0, 4, 4, 0, 0, 2, 1, 255, false);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(DownsampleHalf, AveragesFloorInEveryFormat) {
    struct Case {
        std::int32_t format;
        Pixels block;
        std::uint32_t out;
    };
    // Each channel is full in one pixel of its block, so the floored means are 255 / 4 = 63, 31 /
    // 4 = 7 and, for the six-bit field, 63 / 4 = 15. Averaging the packed 16-bit values as whole
    // numbers would let fields spill into each other.
    const Case cases[] = {
        {Argb32, {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, 0xFF3F3F3F},
        {Rgb565, {0xF800, 0x07E0, 0x001F, 0x0000}, (7u << 11) | (15u << 5) | 7u},
        {Rgb555, {0x7C00, 0x03E0, 0x001F, 0x0000}, (7u << 10) | (7u << 5) | 7u},
    };
    for (const Case& c : cases) {
        // A 3 x 2 source of which column 2 is never read.
        const Painter source =
            makePainter(c.format, 3, 2, 0xFFFF, {c.block[0], c.block[1], 0xFFFF, c.block[2], c.block[3]});
        Painter dest = makePainter(c.format, 1, 1, 0x1111);
        // The destination sets the extent: one pixel consumes a 2 x 2 block, and the spare source
        // column, filled with 0xFFFF, would raise the means if it were read.
        Painter::downsampleHalf(source, dest);
        EXPECT_EQ(nativeAt(dest, 0, 0), c.out) << c.format;
    }
}

// A 2 x 2 destination needs a source of at least 4 x 4. The first source lacks a column, the
// second a row, and the third is large enough but in another format. All are filled with 0, so
// even a partial draw would differ from kFill.
TEST(DownsampleHalf, RefusesSourcesTooSmallOrOfAnotherFormat) {
    Painter dest = makePainter(Argb32, 2, 2, kFill);
    Painter::downsampleHalf(makePainter(Argb32, 3, 4, 0), dest);
    Painter::downsampleHalf(makePainter(Argb32, 4, 3, 0), dest);
    Painter::downsampleHalf(makePainter(Rgb565, 4, 4, 0), dest);
    EXPECT_TRUE(changedPixels(dest, kFill).empty());

    // Size and format both fit here, which leaves the palette as the only ground for refusing.
    Painter palette = testing::palettePainter(Argb32, 1, 1);
    Painter::downsampleHalf(makePainter(Argb32, 2, 2, 0), palette);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

}  // namespace

}  // namespace graphics
