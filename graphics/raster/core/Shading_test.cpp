/*
 * Draws each kind of rectangle shading on surfaces a few pixels wide and compares the native pixel
 * values with pictures or numbers worked out by hand. A test fills a surface with a known
 * background, makes its calls and then reads the pixels back, either one by one or as the list of
 * those that differ from a given value. Rectangles at the limits of int check that clipping comes
 * before any width or height is taken. The last test covers palette surfaces, whose bytes must
 * stay as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

constexpr std::uint32_t kBack = 0xFF000000;
// Serves both as the colour passed in and as the pixel expected back, which works on Argb32
// surfaces only; the 16-bit tests spell out the converted value.
constexpr Color kInk = 0xFF3080F0;

// The expected picture as rows of characters: '#' the colour, '.' the
// background.
void expectPicture(const Painter& p, const std::vector<const char*>& rows, std::uint32_t ink,
                   std::uint32_t back) {
    // A failed ASSERT returns from this helper before rows is indexed out of range. The length of
    // the strings is not checked: each needs at least width() characters.
    ASSERT_EQ(static_cast<std::int32_t>(rows.size()), p.height());
    for (std::int32_t y = 0; y < p.height(); ++y)
        for (std::int32_t x = 0; x < p.width(); ++x)
            EXPECT_EQ(nativeAt(p, x, y), rows[y][x] == '#' ? ink : back) << x << "," << y;
}

TEST(DrawFrame, ThicknessZeroIsTheOnePixelOutline) {
    Painter one = makePainter(Argb32, 3, 3, kBack);
    // Thickness 0 goes to the surface's own drawFrame. With thickness 1 a rectangle this small
    // would take the fill path instead, as its width is not above the thickness.
    one.drawFrame(Rect{0, 0, 1, 1}, kInk, 0);
    expectPicture(one, {"#..", "...", "..."}, kInk, kBack);

    Painter box = makePainter(Argb32, 6, 5, kBack);
    // The right and bottom edges are exclusive: the outline covers columns 1 to 4 and rows 1 to 3.
    box.drawFrame(Rect{1, 1, 5, 4}, kInk, 0);
    expectPicture(box, {"......", ".####.", ".#..#.", ".####.", "......"}, kInk, kBack);
}

TEST(DrawFrame, ThickFramesAndFills) {
    Painter three = makePainter(Argb32, 3, 3, kBack);
    three.drawFrame(Rect{0, 0, 3, 3}, kInk, 1);
    expectPicture(three, {"###", "#.#", "###"}, kInk, kBack);

    Painter two = makePainter(Argb32, 7, 6, kBack);
    // The box is 6 by 5, so two rows at the top and two at the bottom leave only row 2 for the
    // side pieces, in columns 0-1 and 4-5.
    two.drawFrame(Rect{0, 0, 6, 5}, kInk, 2);
    expectPicture(two, {"######.", "######.", "##..##.", "######.", "######.", "......."}, kInk, kBack);

    // A thickness that reaches the clipped width fills the clipped rectangle.
    Painter full = makePainter(Argb32, 6, 4, kBack);
    // The width is 4 - 1 = 3, equal to the thickness, which is enough for the fill; the height of
    // 4 alone would still give a frame.
    full.drawFrame(Rect{1, 0, 4, 4}, kInk, 3);
    expectPicture(full, {".###..", ".###..", ".###..", ".###.."}, kInk, kBack);
}

TEST(DrawFrame, FollowsTheClipAndConvertsTheColour) {
    // The frame lies inside the clipped rectangle: where the clip cuts the
    // rectangle, the frame runs along the clip edge.
    Painter p = makePainter(Rgb565, 6, 6, 0);
    p.setClip(Rect{0, 0, 5, 6});
    // Clipping leaves columns 0 to 4 and rows 2 to 4. Red sits in the low byte of a Color but in
    // the top five bits of Rgb565, hence 0xF800.
    p.drawFrame(Rect{-3, 2, 9, 5}, 0xFF0000FF, 1);
    expectPicture(p, {"......", "......", "#####.", "#...#.", "#####.", "......"}, 0xF800, 0);
}

TEST(DrawFrame, NothingForEmptyOrNegative) {
    // In order: zero width, edges the wrong way round, and wholly off the surface. Each is tried
    // with the outline, the thin frame and the thick frame.
    for (const Rect& r : {Rect{2, 2, 2, 5}, Rect{4, 4, 1, 1}, Rect{10, 10, 20, 20}}) {
        for (std::int32_t t : {0, 1, 3}) {
            Painter p = makePainter(Argb32, 6, 6, kBack);
            p.drawFrame(r, kInk, t);
            EXPECT_TRUE(changedPixels(p, kBack).empty());
        }
    }
    Painter p = makePainter(Argb32, 6, 6, kBack);
    p.drawFrame(Rect{0, 0, 6, 6}, kInk, -2);
    EXPECT_TRUE(changedPixels(p, kBack).empty());
}

TEST(DrawFrame, ExtremeRectanglesStayOnTheSurface) {
    // The width of this rectangle does not fit 32 bits, so the subtraction in drawFrame relies on
    // the clip having cut it to 4 by 3 first.
    const Rect all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    Painter ring = makePainter(Argb32, 4, 3, kBack);
    ring.drawFrame(all, kInk, 1);
    expectPicture(ring, {"####", "#..#", "####"}, kInk, kBack);
    Painter outline = makePainter(Argb32, 4, 3, kBack);
    outline.drawFrame(all, kInk, 0);
    expectPicture(outline, {"####", "#..#", "####"}, kInk, kBack);
    Painter fill = makePainter(Argb32, 4, 3, kBack);
    // Any clipped width is at most INT_MAX, so this takes the fill path and the thickness never
    // enters the coordinate sums.
    fill.drawFrame(all, kInk, INT_MAX);
    EXPECT_EQ(changedPixels(fill, kBack).size(), 12u);
    Painter none = makePainter(Argb32, 4, 3, kBack);
    none.drawFrame(Rect{INT_MIN, INT_MIN, INT_MIN + 2, INT_MIN + 2}, kInk, 1);
    none.drawFrame(Rect{INT_MAX - 2, 0, INT_MAX, 3}, kInk, 0);
    EXPECT_TRUE(changedPixels(none, kBack).empty());
}

TEST(DarkenRect, HalvesEveryChannelPerFormat) {
    // The two pixel values are native to the format, not Colors.
    struct Case {
        std::int32_t format;
        std::uint32_t before;
        std::uint32_t after;
    };
    // Each colour channel is halved on its own and rounds down, with no bit passing into its
    // neighbour: 0xFFFF in Rgb565 is 31, 63, 31 and becomes 15, 31, 15, or 0x7BEF. Argb32 keeps
    // its alpha, as 0x80FFFFFF shows.
    const Case cases[] = {
        {Argb32, 0xFF808080, 0xFF404040}, {Argb32, 0x80FFFFFF, 0x807F7F7F}, {Argb32, 0x01010101, 0x01000000},
        {Rgb565, 0xFFFF, 0x7BEF},         {Rgb565, 0x0821, 0x0000},         {Rgb555, 0x7FFF, 0x3DEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Painter p = makePainter(c.format, 4, 4, c.before);
        p.setClip(Rect{0, 0, 3, 4});
        // Rectangle and clip meet in columns 1 and 2, rows 0 and 1; column 3 is inside the
        // rectangle but outside the clip.
        p.darkenRect(Rect{1, -5, 20, 2});
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(nativeAt(p, x, y), (x >= 1 && x < 3 && y < 2) ? c.after : c.before);
    }
}

TEST(DarkenRect, ExtremeRectangles) {
    Painter p = makePainter(Argb32, 3, 2, 0xFF808080);
    p.darkenRect(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    // The comparison is with the halved value, so an empty list means that every pixel was
    // darkened exactly once.
    EXPECT_EQ(changedPixels(p, 0xFF404040).size(), 0u);
    // Neither this rectangle, far to the right, nor the inverted one below may darken anything a
    // second time.
    p.darkenRect(Rect{INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX});
    p.darkenRect(Rect{5, 5, -5, -5});
    EXPECT_EQ(changedPixels(p, 0xFF404040).size(), 0u);
}

std::uint32_t grey(std::uint32_t v) { return 0xFF000000u | v | v << 8 | v << 16; }

TEST(FillGradientVertical, RowsFollowTheRamp) {
    // Five rows from black to white: row i gets (i * 1024 / 5) * 255 >> 10.
    Painter p = makePainter(Argb32, 3, 5, 0);
    p.fillGradientVertical(Rect{0, 0, 3, 5}, 0xFF000000, 0xFFFFFFFF, 0, 0, -1);
    // Row 1 is 204 * 255 >> 10 = 50. The last row does not follow that formula, which would give
    // 203; it takes the end colour exactly.
    const std::uint32_t rows[5] = {0, 50, 101, 152, 255};
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(nativeAt(p, x, y), grey(rows[y]));

    // The ramp spans the clipped height: a rectangle half above the surface
    // shows the whole ramp in its visible rows.
    Painter cut = makePainter(Argb32, 3, 5, 0);
    // Only five rows survive the clip, and the ramp is built for that count, not for the ten rows
    // of the rectangle.
    cut.fillGradientVertical(Rect{0, -5, 3, 5}, 0xFF000000, 0xFFFFFFFF, 0, 0, -1);
    EXPECT_EQ(testing::pixelsOf(cut), testing::pixelsOf(p));

    // Ramp start 2, length 4 over 10 rows: rows 0-2 the first colour, 3 and 4
    // blended, 5-9 the last colour.
    Painter ramp = makePainter(Argb32, 1, 10, 0);
    ramp.fillGradientVertical(Rect{0, 0, 1, 10}, 0xFF000000, 0xFFFFFFFF, 0, 2, 4);
    // Row 3 is a quarter of the way, 256 * 255 >> 10 = 63, and row 4 half, 127. Row 5, the last of
    // the ramp, is already the end colour.
    const std::uint32_t steps[10] = {0, 0, 0, 0x3F, 0x7F, 255, 255, 255, 255, 255};
    for (std::int32_t y = 0; y < 10; ++y) EXPECT_EQ(nativeAt(ramp, 0, y), grey(steps[y])) << y;
}

TEST(FillGradientVertical, TwoRowsAndSixteenBitRows) {
    Painter two = makePainter(Argb32, 2, 4, 0);
    // With two rows each gets an end colour unblended, its alpha included. Rows 0 and 3 lie
    // outside the rectangle and keep the background.
    two.fillGradientVertical(Rect{0, 1, 2, 3}, 0x800000FF, 0xFF00FF00, 0, 0, -1);
    for (std::int32_t x = 0; x < 2; ++x) {
        EXPECT_EQ(nativeAt(two, x, 0), 0u);
        EXPECT_EQ(nativeAt(two, x, 1), 0x800000FFu);
        EXPECT_EQ(nativeAt(two, x, 2), 0xFF00FF00u);
        EXPECT_EQ(nativeAt(two, x, 3), 0u);
    }
    // Row 1 of five black-to-white rows is 50 = 0x32 per channel.
    Painter p565 = makePainter(Rgb565, 2, 5, 0);
    p565.fillGradientVertical(Rect{0, 0, 2, 5}, 0xFF000000, 0xFFFFFFFF, 0, 0, -1);
    // 50 shifts down to 6 in five bits and 12 in six: 6 << 11 | 12 << 5 | 6 = 0x3186. In Rgb555
    // below, green is 6 as well, which gives 0x18C6.
    EXPECT_EQ(nativeAt(p565, 1, 1), 0x3186u);
    EXPECT_EQ(nativeAt(p565, 1, 4), 0xFFFFu);
    Painter p555 = makePainter(Rgb555, 2, 5, 0);
    p555.fillGradientVertical(Rect{0, 0, 2, 5}, 0xFF000000, 0xFFFFFFFF, 0, 0, -1);
    EXPECT_EQ(nativeAt(p555, 0, 1), 0x18C6u);
}

TEST(FillGradientVertical, EqualColoursFillPlainlyEvenWithNoise) {
    Painter p = makePainter(Argb32, 4, 4, 0);
    // Equal colours turn into a plain fillRect before the noise is looked at, so the exact colour
    // is expected despite the non-zero amplitude.
    p.fillGradientVertical(Rect{1, 1, 3, 9}, 0xFF123456, 0xFF123456, 0x20202020, 0, -1);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(nativeAt(p, x, y), (x >= 1 && x < 3 && y >= 1) ? 0xFF123456u : 0u);
}

TEST(FillGradientVertical, NoiseStaysWithinTheAmplitude) {
    const std::int32_t H = 8, W = 20;
    Painter plain = makePainter(Argb32, W, H, 0);
    plain.fillGradientVertical(Rect{0, 0, W, H}, 0xFF404040, 0xFFC0C0C0, 0, 0, -1);
    Painter noisy = makePainter(Argb32, W, H, 0);
    // The amplitude is given per channel, 8 for each colour and 0 for alpha. The plain gradient
    // above, drawn with the same ramp, is the reference.
    noisy.fillGradientVertical(Rect{0, 0, W, H}, 0xFF404040, 0xFFC0C0C0, 0x00080808, 0, -1);
    int differing = 0;
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            const std::uint32_t base = nativeAt(plain, x, y);
            const std::uint32_t got = nativeAt(noisy, x, y);
            EXPECT_EQ(got >> 24, 0xFFu);  // no alpha amplitude
            for (int shift = 0; shift < 24; shift += 8) {
                // The channels are cast to int first, as an unsigned difference would wrap for
                // pixels that the noise made darker.
                const int d = int(got >> shift & 0xFF) - int(base >> shift & 0xFF);
                EXPECT_LE(d < 0 ? -d : d, 8);
            }
            differing += got != base;
        }
    // Without this, a gradient that ignored the noise would pass the limits above.
    EXPECT_GT(differing, 0);
}

TEST(FillGradientVertical, ExtremeAndEmptyRectangles) {
    Painter p = makePainter(Argb32, 3, 4, 0);
    p.fillGradientVertical(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0xFF000000, 0xFFFFFFFF, 0x00101010,
                           INT_MIN, INT_MAX);
    // The surface started at 0 and both colours are opaque with no noise in alpha, so a pixel that
    // was drawn cannot still be 0.
    EXPECT_TRUE(changedPixels(p, 0).size() == 12u);
    Painter none = makePainter(Argb32, 3, 4, 0);
    none.fillGradientVertical(Rect{INT_MAX - 3, 0, INT_MAX, 4}, 0xFF000000, 0xFFFFFFFF, 0, 0, -1);
    none.fillGradientVertical(Rect{0, 3, 3, 1}, 0xFF000000, 0xFFFFFFFF, 0, 0, -1);
    EXPECT_TRUE(changedPixels(none, 0).empty());
}

TEST(FillRectOutlined, FillWithAOnePixelBorder) {
    Painter p = makePainter(Argb32, 7, 5, 0);
    // x1 and y1 are exclusive, so the border's far sides are column 5 and row 3, and it covers the
    // outer pixels of the fill.
    p.fillRectOutlined(1, 1, 6, 4, 0xFF00FF00, 0xFF0000FF);
    const char* rows[5] = {".......", ".bbbbb.", ".bfffb.", ".bbbbb.", "......."};
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 7; ++x) {
            const char c = rows[y][x];
            EXPECT_EQ(nativeAt(p, x, y), c == 'b'   ? 0xFF0000FFu
                                         : c == 'f' ? 0xFF00FF00u
                                                    : 0u)
                << x << "," << y;
        }
    // The call leaves the border colour behind as the painter's pen colour, a change of state that
    // callers can see.
    EXPECT_EQ(p.penColor, 0xFF0000FFu);

    // One pixel: filled, and the five equal outline points draw nothing.
    Painter one = makePainter(Rgb565, 3, 3, 0);
    one.fillRectOutlined(1, 1, 2, 2, 0xFFFFFFFF, 0xFF0000FF);
    EXPECT_EQ(nativeAt(one, 1, 1), 0xFFFFu);
    EXPECT_EQ(changedPixels(one, 0).size(), 1u);
}

TEST(FillRectOutlined, ExtremeCoordinates) {
    Painter p = makePainter(Argb32, 4, 4, 0);
    // The border runs along INT_MIN and INT_MAX - 1, far off the surface, so only the fill shows.
    p.fillRectOutlined(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFF00FF00, 0xFF0000FF);
    EXPECT_TRUE(changedPixels(p, 0xFF00FF00).empty());
    Painter q = makePainter(Argb32, 4, 4, 0);
    q.fillRectOutlined(INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0xFF00FF00, 0xFF0000FF);
    q.fillRectOutlined(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0xFF00FF00, 0xFF0000FF);
    EXPECT_TRUE(changedPixels(q, 0).empty());
    // x1 - 1 and y1 - 1 wrap as 32-bit values: an exclusive edge of INT_MIN
    // puts the border's far side at INT_MAX, so the border rows run right.
    Painter wrap = makePainter(Argb32, 4, 4, 0);
    // The fill is empty, since x1 lies below x0; all six pixels come from the border, whose lower
    // row is y1 - 1 = 2.
    wrap.fillRectOutlined(1, 1, INT_MIN, 3, 0xFF00FF00, 0xFF0000FF);
    EXPECT_EQ(changedPixels(wrap, 0), (std::vector<Point>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
    // A rectangle reaching far beyond the surface on three sides: only its
    // left border column crosses the surface.
    Painter r = makePainter(Argb32, 4, 4, 0);
    r.fillRectOutlined(2, INT_MIN, INT_MAX, INT_MAX, 0xFF00FF00, 0xFF0000FF);
    for (std::int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(nativeAt(r, 1, y), 0u);
        EXPECT_EQ(nativeAt(r, 2, y), 0xFF0000FFu);
        EXPECT_EQ(nativeAt(r, 3, y), 0xFF00FF00u);
    }
}

TEST(RectangleShading, PaletteSurfacesAreLeftAlone) {
    // One byte a pixel, the block no larger than its rows of 8 bytes.
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        Painter source(format, 5, 3);
        const std::uint32_t palette[256] = {};
        source.target->setPalette(palette);
        std::memset(source.target->pixels, 7, 24);
        // This copy has a block of 3 rows of 8 bytes, whatever the format. Five pixels written as
        // 32-bit values would need 20 bytes a row and run past the block.
        Painter p(os::RefPtr<Surface>::adopt(new Surface(*source.target, false)));
        p.resetClip();
        ASSERT_EQ(p.target->capacity, 24u);
        const Rect all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
        // The three thicknesses take the three paths of drawFrame: the surface's outline, the
        // separate runs and the fill.
        for (std::int32_t t : {0, 1, INT_MAX}) p.drawFrame(all, kInk, t);
        p.darkenRect(all);
        p.fillGradientVertical(all, 0xFF000000, 0xFFFFFFFF, 0, 0, -1);
        // Noise switches the gradient from whole rows to single stored pixels, so both ways of
        // writing are tried.
        p.fillGradientVertical(all, 0xFF000000, 0xFFFFFFFF, 0x10101010, 0, -1);
        p.fillRectOutlined(0, 0, 5, 3, 0xFF00FF00, 0xFF0000FF);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(p.target->pixels);
        // Every byte must still be the 7 set by memset; the count catches a change anywhere in the
        // block, including the padding after the five pixels of a row.
        EXPECT_EQ(std::count(bytes, bytes + 24, 7), 24);
    }
}

}  // namespace

}  // namespace graphics
