/*
 * Checks PainterCanvas by drawing on small surfaces whose pixels start at a known value, then
 * comparing both which pixels changed and the native values they hold. An attached canvas passes
 * its clip, antialias flags and drawing on to its painter, so the tests read results from the
 * painter and not from the canvas. A detached canvas is measured against Painter::current(), the
 * process-wide default bitmap shared by the tests, so its state is recorded before drawing and
 * compared afterwards. The last two tests look for stray writes, using extreme coordinates with
 * marked row padding, and then surfaces that must stay untouched.
 */
#include "graphics/raster/core/Canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

// Opaque red in the 0xAABBGGRR order. An Argb32 surface stores it unchanged, while Rgb565 holds it
// as 0xF800, so expectations on other formats go through nativeColor().
constexpr Color kRed = 0xFF0000FF;

// Every operation of a detached canvas, with arguments that would draw on
// any attached painter.
void drawEverything(Canvas& canvas) {
    // Starts at negative coordinates and reaches past the small surfaces used here, so the calls
    // need clipping as well as drawing.
    const Rect all(-5, -5, 50, 50);
    canvas.drawFrame(all, kRed, 0);
    canvas.drawFrame(all, kRed, 3);
    canvas.fillRect(all, kRed);
    canvas.fillRectBordered(all, kRed, 0xFF00FF00);
    canvas.fillRectArgb(all, 0x800000FF);
    canvas.drawLine(0, 0, 20, 20, kRed, 3);
    canvas.fillGradient(all, 0xFF000000, 0xFFFFFFFF);
    canvas.darkenRect(all);
    canvas.drawVLine(0, 20, 0, kRed);
    canvas.drawHLine(0, 20, 0, kRed);
    // These flags stay set on an attached painter after the helper returns, whereas the clip is
    // put back by resetClip() below.
    canvas.setAntialias(1, 1);
    canvas.noOp();
    canvas.setClip(Rect(0, 0, 1, 1));
    canvas.resetClip();
}

TEST(CanvasTest, DetachedCanvasAnswersEmptyValuesAndDrawsNothing) {
    // The default bitmap outlives this test and may already have been changed, so its pixel and
    // flags are compared with what they were and not with fixed values.
    Painter& fallback = Painter::current();
    const std::uint32_t before = nativeAt(fallback, 0, 0);
    std::uint8_t fa = 0, fb = 0;
    fallback.getAntialias(fa, fb);

    PainterCanvas canvas;
    EXPECT_EQ(canvas.attached(), nullptr);
    EXPECT_EQ(canvas.width(), 0);
    EXPECT_EQ(canvas.height(), 0);
    EXPECT_EQ(canvas.getSize(), (Point{0, 0}));
    EXPECT_EQ(canvas.getBounds(), Rect(0, 0, 0, 0));
    EXPECT_EQ(canvas.getClip(), Rect(0, 0, 0, 0));
    EXPECT_FALSE(canvas.isDirect());

    // painter() falls back to the 1 x 1 default bitmap.
    EXPECT_EQ(&canvas.painter(), &fallback);
    EXPECT_EQ(canvas.painter().width(), 1);
    EXPECT_EQ(canvas.painter().height(), 1);
    EXPECT_EQ(canvas.painter().format(), Argb32);

    drawEverything(canvas);
    // Starting from 7 shows that a detached getAntialias() really writes zeros and doesn't just
    // leave its arguments alone.
    std::uint8_t a = 7, b = 7;
    canvas.getAntialias(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    // Nothing reached the default bitmap either.
    EXPECT_EQ(nativeAt(fallback, 0, 0), before);
    std::uint8_t na = 0, nb = 0;
    fallback.getAntialias(na, nb);
    EXPECT_EQ(na, fa);
    EXPECT_EQ(nb, fb);
}

TEST(CanvasTest, AttachDetachAndQueries) {
    // Unequal sides make a swapped width and height show up.
    Painter p = makePainter(Rgb565, 7, 5);
    PainterCanvas canvas(&p);
    EXPECT_EQ(canvas.attached(), &p);
    EXPECT_EQ(&canvas.painter(), &p);
    EXPECT_EQ(canvas.width(), 7);
    EXPECT_EQ(canvas.height(), 5);
    EXPECT_EQ(canvas.getSize(), (Point{7, 5}));
    EXPECT_EQ(canvas.getBounds(), Rect(0, 0, 7, 5));
    EXPECT_EQ(canvas.getClip(), Rect(0, 0, 7, 5));

    // The clip is clamped to the surface; reset gives the whole surface.
    canvas.setClip(Rect(-3, 2, 100, 4));
    // Columns -3..100 shrink to 0..7, while rows 2..4 already fit and stay as given.
    EXPECT_EQ(canvas.getClip(), Rect(0, 2, 7, 4));
    // The clip lives in the painter, so code drawing directly through p sees the same limits as
    // the canvas.
    EXPECT_EQ(p.clip, Rect(0, 2, 7, 4));
    canvas.resetClip();
    EXPECT_EQ(canvas.getClip(), Rect(0, 0, 7, 5));

    Painter q = makePainter(Argb32, 2, 2);
    // Attaching replaces the previous painter without a detach() first, and returns the canvas
    // itself so calls can be chained.
    EXPECT_EQ(&canvas.attach(&q), &canvas);
    EXPECT_EQ(canvas.getSize(), (Point{2, 2}));
    canvas.detach();
    EXPECT_EQ(canvas.width(), 0);
    EXPECT_EQ(&canvas.painter(), &Painter::current());
}

TEST(CanvasTest, DefaultCanvasIsAttachedToTheDefaultBitmap) {
    Canvas& canvas = Canvas::defaultCanvas();
    EXPECT_EQ(&canvas, &Canvas::defaultCanvas());
    EXPECT_EQ(&canvas.painter(), &Painter::current());
    EXPECT_EQ(canvas.getSize(), (Point{1, 1}));
}

TEST(CanvasTest, FillRectArgbWithAlphaZeroLeavesEveryFormatUnchanged) {
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        // The background has to fit the pixel size: 0x1234 fits 16 bits and leaves the top bit
        // clear. Being nonzero, it also reveals a fill that wrongly writes zeros.
        const std::uint32_t fill = format == Argb32 ? 0xFF123456u : 0x1234u;
        Painter p = makePainter(format, 4, 3, fill);
        PainterCanvas canvas(&p);
        // White with alpha 0: if the alpha were ignored, the whole surface would change.
        canvas.fillRectArgb(Rect(0, 0, 4, 3), 0x00FFFFFF);
        EXPECT_TRUE(changedPixels(p, fill).empty());
        // Opaque: the plain fill's pixels.
        canvas.fillRectArgb(Rect(1, 1, 3, 2), kRed);
        EXPECT_EQ(changedPixels(p, fill), (std::vector<Point>{{1, 1}, {2, 1}}));
        EXPECT_EQ(nativeAt(p, 1, 1), p.nativeColor(kRed));
    }
    // Half alpha blends: red field (0xF800 x 128 + 0 x 128) >> 8, masked.
    Painter p = makePainter(Rgb565, 2, 1, 0);
    PainterCanvas canvas(&p);
    canvas.fillRectArgb(Rect(0, 0, 1, 1), 0x800000FF);
    // 0xF800 x 128 >> 8 is 0x7C00. The mask 0xF800 drops the bit that slid into the green field,
    // leaving 0x7800, so red goes from 31 to 15.
    EXPECT_EQ(nativeAt(p, 0, 0), 0x7800u);
    EXPECT_EQ(nativeAt(p, 1, 0), 0u);
}

// One run of pixels: from and to are passed in the order given, and fixed is the column of a
// vertical run or the row of a horizontal one. The drawn positions are listed in ascending order
// even when the run goes backwards.
struct RunCase {
    const char* name;
    bool vertical;
    std::int32_t from, to, fixed;
    std::vector<std::int32_t> drawn;  // along the run
};

TEST(CanvasTest, LinesAreInclusiveOrderedAndClampedToTheClip) {
    // Clip columns and rows 2..11 of a 16 x 16 surface.
    const std::vector<RunCase> cases = {
        {"backwards", false, 10, 5, 4, {5, 6, 7, 8, 9, 10}},
        {"forwards", false, 5, 10, 4, {5, 6, 7, 8, 9, 10}},
        {"one pixel", false, 7, 7, 4, {7}},
        {"clamped", false, -100, 100, 4, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"extreme", false, INT_MIN, INT_MAX, 4, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"beside the clip", false, 0, 1, 4, {}},
        {"row above the clip", false, 3, 9, 1, {}},
        {"row below the clip", false, 3, 9, 12, {}},
        {"row far outside", false, 3, 9, INT_MIN, {}},
        {"vertical backwards", true, 10, 5, 4, {5, 6, 7, 8, 9, 10}},
        {"vertical one pixel", true, 3, 3, 4, {3}},
        {"vertical extreme", true, INT_MAX, INT_MIN, 11, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"column outside", true, 3, 9, 12, {}},
        {"column far outside", true, 3, 9, INT_MAX, {}},
    };
    for (std::int32_t format : {Argb32, Rgb565}) {
        for (const RunCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A fresh surface for each case keeps pixels of an earlier run from standing in for
            // missing ones.
            Painter p = makePainter(format, 16, 16, 0);
            PainterCanvas canvas(&p);
            canvas.setClip(Rect(2, 2, 12, 12));
            if (c.vertical)
                canvas.drawVLine(c.from, c.to, c.fixed, kRed);
            else
                canvas.drawHLine(c.from, c.to, c.fixed, kRed);
            std::vector<Point> expected;
            for (std::int32_t v : c.drawn)
                expected.push_back(c.vertical ? Point{c.fixed, v} : Point{v, c.fixed});
            // Comparing the whole list catches stray pixels as well as missing ones; the colour
            // needs its own check, since a changed pixel is merely one that differs from 0.
            EXPECT_EQ(changedPixels(p, 0), expected);
            for (const Point& q : expected) EXPECT_EQ(nativeAt(p, q.x, q.y), p.nativeColor(kRed));
        }
    }
}

TEST(CanvasTest, FrameOfThicknessZeroOnOnePixelSetsOnePixel) {
    Painter p = makePainter(Argb32, 3, 3, 0);
    PainterCanvas canvas(&p);
    // The four sides of a 1 x 1 frame fall on the same pixel, so a side must not spill over to a
    // neighbour.
    canvas.drawFrame(Rect(0, 0, 1, 1), kRed, 0);
    EXPECT_EQ(changedPixels(p, 0), (std::vector<Point>{{0, 0}}));
    EXPECT_EQ(nativeAt(p, 0, 0), kRed);
}

TEST(CanvasTest, FramesByThickness) {
    Painter p = makePainter(Argb32, 6, 6, 0);
    PainterCanvas canvas(&p);
    canvas.drawFrame(Rect(0, 0, 5, 5), kRed, 0);
    // A one-pixel ring: 16 pixels, the middle 3 x 3 untouched.
    EXPECT_EQ(changedPixels(p, 0).size(), 16u);
    EXPECT_EQ(nativeAt(p, 2, 2), 0u);
    // The pixel diagonally beyond the corner (4, 4), which proves that x1 and y1 are exclusive.
    EXPECT_EQ(nativeAt(p, 5, 5), 0u);

    Painter q = makePainter(Argb32, 6, 6, 0);
    PainterCanvas thick(&q);
    // The thickness grows inward, so 36 pixels less the inner 2 x 2 leaves 32.
    thick.drawFrame(Rect(0, 0, 6, 6), kRed, 2);
    // Two pixels inside each edge: only the middle 2 x 2 stays.
    EXPECT_EQ(changedPixels(q, 0).size(), 32u);
    for (const Point& c : {Point{2, 2}, Point{3, 2}, Point{2, 3}, Point{3, 3}})
        EXPECT_EQ(nativeAt(q, c.x, c.y), 0u);
}

TEST(CanvasTest, DarkenRectHalvesEveryChannelAndKeepsAlpha) {
    Painter p = makePainter(Argb32, 3, 1, 0xFF808080);
    PainterCanvas canvas(&p);
    canvas.darkenRect(Rect(1, 0, 3, 1));
    EXPECT_EQ(nativeAt(p, 0, 0), 0xFF808080u);
    EXPECT_EQ(nativeAt(p, 1, 0), 0xFF404040u);
    EXPECT_EQ(nativeAt(p, 2, 0), 0xFF404040u);

    Painter q = makePainter(Rgb565, 2, 1, 0xFFFF);
    PainterCanvas c565(&q);
    c565.darkenRect(Rect(0, 0, 1, 1));
    // Each field is halved by itself: 31, 63, 31 become 15, 31, 15, which packs to 0x7BEF.
    // Shifting the whole word would give 0x7FFF, with low bits leaking into the next field.
    EXPECT_EQ(nativeAt(q, 0, 0), 0x7BEFu);
    EXPECT_EQ(nativeAt(q, 1, 0), 0xFFFFu);
}

TEST(CanvasTest, AntialiasFlagsPassThroughAndCopy) {
    Painter p = makePainter(Argb32, 2, 2);
    Painter other = makePainter(Argb32, 2, 2);
    // The 9 is a marker: a detached canvas that copied its zeros would erase it.
    other.setAntialias(0, 9);

    PainterCanvas detached;
    detached.copyAntialiasTo(other);
    std::uint8_t a = 0, b = 0;
    other.getAntialias(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 9);

    PainterCanvas canvas(&p);
    // Two different values expose flags that are swapped on the way.
    canvas.setAntialias(1, 3);
    canvas.getAntialias(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    canvas.copyAntialiasTo(other);
    other.getAntialias(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST(CanvasTest, FillAndBorderedFill) {
    Painter p = makePainter(Argb32, 6, 6, 0);
    PainterCanvas canvas(&p);
    canvas.fillRect(Rect(1, 1, 3, 2), kRed);
    EXPECT_EQ(changedPixels(p, 0), (std::vector<Point>{{1, 1}, {2, 1}}));

    Painter q = makePainter(Argb32, 6, 6, 0);
    PainterCanvas bordered(&q);
    const Color fill = 0xFF00FF00;
    const Color border = 0xFFFF0000;
    bordered.fillRectBordered(Rect(1, 1, 5, 5), fill, border);
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            // The exclusive corner (5, 5) makes 4 the last column and row, giving 12 border pixels
            // around a 2 x 2 fill.
            const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            const bool edge = inside && (x == 1 || x == 4 || y == 1 || y == 4);
            EXPECT_EQ(nativeAt(q, x, y), edge ? border : inside ? fill : 0u);
        }
    }
}

TEST(CanvasTest, GradientRunsFromTopToBottomColour) {
    Painter p = makePainter(Argb32, 2, 4, 0);
    PainterCanvas canvas(&p);
    canvas.fillGradient(Rect(0, 0, 2, 4), 0xFF000000, 0xFF0000FF);
    // Row i of n: (top (1024 - h) + bottom h) >> 10 with h = i 1024 / n.
    const std::uint32_t expected[4] = {0xFF000000, 0xFF00003F, 0xFF00007F, 0xFF0000FF};
    // Rows 1 and 2 follow the formula: 255 x 256 >> 10 = 63 (0x3F) and 255 x 512 >> 10 = 127
    // (0x7F). Row 3 would come to 191, but the last clipped row takes the bottom colour itself,
    // hence 0xFF.
    for (std::int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(nativeAt(p, 0, y), expected[y]) << y;
        EXPECT_EQ(nativeAt(p, 1, y), expected[y]) << y;
    }
    // Equal colours fill plainly.
    canvas.fillGradient(Rect(0, 0, 1, 1), kRed, kRed);
    EXPECT_EQ(nativeAt(p, 0, 0), kRed);
}

TEST(CanvasTest, LineDrawsInThePenColour) {
    Painter p = makePainter(Argb32, 8, 8, 0);
    PainterCanvas canvas(&p);
    canvas.drawLine(1, 4, 6, 4, kRed, 1);
    EXPECT_EQ(changedPixels(p, 0), (std::vector<Point>{{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}));
    EXPECT_EQ(nativeAt(p, 3, 4), kRed);

    // A wider pen on a slanted line: the painter's line of that width, end
    // points in the order given.
    Painter wide = makePainter(Rgb565, 12, 10, 0);
    PainterCanvas wideCanvas(&wide);
    wideCanvas.drawLine(2, 7, 9, 3, kRed, 3);
    Painter direct = makePainter(Rgb565, 12, 10, 0);
    direct.drawLineWidth(2, 7, 9, 3, kRed, 3);
    EXPECT_EQ(testing::pixelsOf(wide), testing::pixelsOf(direct));
    // Without this, two blank surfaces would also compare equal.
    EXPECT_FALSE(changedPixels(wide, 0).empty());
    // The painter keeps the pen in its surface's format, so red reads back as 0xF800 and not as
    // kRed.
    EXPECT_EQ(wide.penColor, 0xF800u);
}

// A surface whose rows are longer than its width: any write past a row's end
// or outside the block shows in the padding (or to the sanitizer).
TEST(CanvasTest, ExtremeCoordinatesNeverWriteOutsideTheSurface) {
    // A row takes 32 bytes, of which Argb32 uses 20 and Rgb565 uses 10, leaving 12 or 22 bytes of
    // padding to watch.
    const std::int32_t w = 5, h = 4, stride = 4 * 8;
    for (std::int32_t format : {Argb32, Rgb565}) {
        SCOPED_TRACE(format);
        Painter p(format, w, h, stride);
        std::memset(p.target->pixels, 0xAB, static_cast<std::size_t>(stride) * h);
        PainterCanvas canvas(&p);
        // Its width is 2^32 - 1, which does not fit in 32 bits, so it must be clipped before any
        // size is computed from it.
        const Rect huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        const Rect negative(-50, -50, -10, -10);
        const Rect inverted(4, 3, -2, -7);
        for (const Rect& r : {huge, negative, inverted, Rect(3, 2, 1000, 1000)}) {
            canvas.drawFrame(r, kRed, 0);
            canvas.drawFrame(r, kRed, 2);
            // Adding or doubling this thickness overflows 32 bits, so it has to be compared with
            // the clipped size first.
            canvas.drawFrame(r, kRed, INT_MAX);
            canvas.fillRect(r, kRed);
            canvas.fillRectArgb(r, 0x80FF0000);
            canvas.fillRectArgb(r, 0xFF00FF00);
            canvas.fillGradient(r, 0xFF000000, 0xFFFFFFFF);
            canvas.darkenRect(r);
            canvas.setClip(r);
            canvas.drawHLine(INT_MIN, INT_MAX, 2, kRed);
            canvas.drawVLine(INT_MAX, INT_MIN, 2, kRed);
            // Each rectangle must start from the full clip; otherwise the one set from the
            // previous rectangle would hide the writes being tested.
            canvas.resetClip();
        }
        canvas.drawLine(-1000, -1000, 1000, 1000, kRed, 3);
        canvas.fillRectBordered(Rect(-3, -3, 100, 100), kRed, 0xFF00FF00);
        // The check starts after the last real pixel of a row, because the pixels themselves may
        // hold any colour by now.
        const std::int32_t rowBytes = w * p.target->bytesPerPixel;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t i = rowBytes; i < stride; ++i)
                ASSERT_EQ(p.target->row(y)[i], 0xAB) << "row " << y << " byte " << i;
    }
}

// Surfaces no operation may draw on: a palette surface (one byte a pixel
// under a 2- or 4-byte format code, in a block no larger than its rows), a
// format without a pixel layout, a 0 x 0 surface and one without pixels.
TEST(CanvasTest, UndrawableSurfacesAreLeftAlone) {
    struct Case {
        const char* name;
        std::int32_t format;
        std::int32_t width, height;
        bool palette;
    };
    const Case cases[] = {
        {"palette Argb32", Argb32, 5, 3, true},
        {"palette Rgb565", Rgb565, 5, 3, true},
        {"format 7", 7, 5, 3, false},
        {"0 x 0", Argb32, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Painter source(c.format, c.width, c.height);
        if (c.palette) {
            const std::uint32_t palette[256] = {};
            source.target->setPalette(palette);
        }
        Painter p(os::RefPtr<Surface>::adopt(new Surface(*source.target, false)));
        // Opens the clip to the whole surface, so that an untouched block can't be explained by
        // clipping.
        p.resetClip();
        const std::size_t bytes = static_cast<std::size_t>(p.target->stride) * p.height();
        // The 0 x 0 surface has no bytes to mark or compare; for it the test is that the calls
        // return normally.
        if (bytes) std::memset(p.target->pixels, 0x5A, bytes);
        PainterCanvas canvas(&p);
        drawEverything(canvas);
        canvas.drawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed, 1);
        // Row 2 is the last of the three rows, so this wide line crosses the surface and would
        // show if it were drawn.
        canvas.drawLine(-10, 2, 10, 2, kRed, 4);
        canvas.drawFrame(Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), kRed, 1);
        const auto* data = reinterpret_cast<const std::uint8_t*>(p.target->pixels);
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(data[i], 0x5A) << "byte " << i;
    }
    // A painter given a format but no size: the canvas counts as attached, yet drawing must cope
    // and the size must read as zero.
    Painter none(Argb32);
    PainterCanvas canvas(&none);
    drawEverything(canvas);
    EXPECT_EQ(canvas.getSize(), (Point{0, 0}));
}

}  // namespace

}  // namespace graphics
