/*
 * Checks the painter's fills, spans, runs and single-pixel writes against small surfaces prefilled
 * with a known value. The behaviour tests collect the pixels that changed and compare them with
 * the expected block, then read back a native value to check conversion. The palette test and the
 * two hammer tests look at raw bytes instead: they plant a sentinel, call the writers, many of
 * them with extreme coordinates, and require the bytes that must not be touched to keep it. A
 * sentinel has to differ from what is drawn, or a write would go unseen.
 */
#include <climits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

// Half-open like Rect, and listed row by row. The order matters, because the result is compared as
// a whole vector with what changedPixels returns.
std::vector<Point> block(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    std::vector<Point> out;
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) out.push_back(Point{x, y});
    return out;
}

const std::int32_t kFormats[] = {Argb32, Rgb565, Rgb555};

TEST(FillRect, ClipsThenStoresTheConvertedColourOnEveryFormat) {
    struct Case {
        std::int32_t format;
        Color colour;
        std::uint32_t native;
    };
    // Red sits in the low byte of a Color. 0x80123456 on Rgb565 gives 0x56 >> 3 = 10, 0x34 >> 2 =
    // 13 and 0x12 >> 3 = 2, packed as 0x5000 + 0x1A0 + 2 = 0x51A2; Rgb555 keeps 5 bits of green,
    // 0x34 >> 3 = 6, and gives 0x28C2. The 16-bit formats drop the alpha.
    const Case cases[] = {
        {Argb32, 0x80123456, 0x80123456},  // alpha stored as given
        {Argb32, 0, 0},
        {Rgb565, 0xFF0000FF, 0xF800},
        {Rgb565, 0x80123456, 0x51A2},
        {Rgb555, 0xFF0000FF, 0x7C00},
        {Rgb555, 0x80123456, 0x28C2},
    };
    for (const Case& c : cases) {
        Painter p = makePainter(c.format, 6, 5, 0x0101);
        p.setClip(Rect(1, 1, 5, 4));
        // Cut by the clip {1, 1, 5, 4}, this leaves columns 1 and 2 of rows 2 and 3, so both the
        // left and the bottom edge are put to work.
        p.fillRect(Rect(-3, 2, 3, 10), c.colour);
        EXPECT_EQ(changedPixels(p, 0x0101), block(1, 2, 3, 4)) << c.format;
        EXPECT_EQ(nativeAt(p, 2, 3), c.native) << c.format;

        Painter q = makePainter(c.format, 6, 5, 0x0101);
        q.setClip(Rect(1, 1, 5, 4));
        // The rectangle ends at x1 = 1, the clip's first column; as ends are exclusive, they touch
        // without sharing a pixel.
        q.fillRect(Rect(-10, 0, 1, 5), c.colour);  // wholly left of the clip
        q.fillRect(Rect(3, 2, 3, 4), c.colour);    // x1 = x0
        q.fillRect(Rect(4, 3, 2, 2), c.colour);    // inverted
        EXPECT_TRUE(changedPixels(q, 0x0101).empty()) << c.format;
    }
}

TEST(FillRectArgb, ChoosesByAlpha) {
    Painter none = makePainter(Argb32, 3, 3, 0x11111111);
    none.fillRectArgb(Rect(0, 0, 3, 3), 0x00FFFFFF);
    EXPECT_TRUE(changedPixels(none, 0x11111111).empty());

    Painter opaque = makePainter(Rgb565, 3, 3, 0);
    opaque.setClip(Rect(0, 0, 2, 3));
    // The clip is narrower than the rectangle, which shows that the opaque path through fillRect
    // still clips.
    opaque.fillRectArgb(Rect(0, 0, 3, 3), 0xFF0000FF);
    EXPECT_EQ(changedPixels(opaque, 0), block(0, 0, 2, 3));
    EXPECT_EQ(nativeAt(opaque, 1, 2), 0xF800u);

    // The colour's alpha replaces the destination's.
    Painter clear = makePainter(Argb32, 2, 1, 0, {0x00000000, 0xFF000000});
    // White at alpha 0x80 over black gives 0x7F in each channel. The transparent and the opaque
    // black pixel must end up the same, since only their alpha differs.
    clear.fillRectArgb(Rect(0, 0, 2, 1), 0x80FFFFFF);
    EXPECT_EQ(nativeAt(clear, 0, 0), 0x807F7F7Fu);
    EXPECT_EQ(nativeAt(clear, 1, 0), 0x807F7F7Fu);

    Painter outside = makePainter(Rgb555, 3, 3, 0);
    outside.setClip(Rect(1, 1, 2, 2));
    // This one meets the clip only at its corner; the next starts inside the clip but has no
    // width.
    outside.fillRectArgb(Rect(2, 2, 3, 3), 0x80FFFFFF);
    outside.fillRectArgb(Rect(1, 1, 1, 2), 0x80FFFFFF);
    EXPECT_TRUE(changedPixels(outside, 0).empty());
}

TEST(Spans, HlineOrdersClampsAndDrawsBothEnds) {
    struct Case {
        // Both ends are inclusive and may come in either order, so {10, 5} covers six pixels,
        // columns 5 to 10.
        std::int32_t x0, x1, y;
        std::vector<Point> expected;
    };
    // Clip {2, 1, 12, 4}.
    const Case cases[] = {
        {10, 5, 2, block(5, 2, 11, 3)},
        {5, 10, 2, block(5, 2, 11, 3)},
        {3, 3, 1, block(3, 1, 4, 2)},
        {0, 20, 3, block(2, 3, 12, 4)},
        {0, 2, 2, block(2, 2, 3, 3)},  // one pixel left after clamping
        {11, 50, 2, block(11, 2, 12, 3)},
        {4, 8, 4, {}},  // the clip's bottom edge
        {4, 8, 0, {}},
        {12, 20, 2, {}},
        {-9, 1, 2, {}},
    };
    for (const Case& c : cases) {
        Painter p32 = makePainter(Argb32, 14, 5, 0);
        p32.setClip(Rect(2, 1, 12, 4));
        p32.hline32(c.x0, c.x1, c.y, 0xFEDCBA98);
        EXPECT_EQ(changedPixels(p32, 0), c.expected) << c.x0 << ".." << c.x1 << " y " << c.y;
        // Rows that expect nothing have no first pixel to read.
        if (!c.expected.empty()) {
            EXPECT_EQ(nativeAt(p32, c.expected[0].x, c.y), 0xFEDCBA98u);
        }

        Painter p16 = makePainter(Rgb555, 14, 5, 0);
        p16.setClip(Rect(2, 1, 12, 4));
        // More than 16 bits on purpose: just the low half, 0x2345, may arrive.
        p16.hline16(c.x0, c.x1, c.y, 0x12345);
        EXPECT_EQ(changedPixels(p16, 0), c.expected) << c.x0 << ".." << c.x1 << " y " << c.y;
        if (!c.expected.empty()) {
            EXPECT_EQ(nativeAt(p16, c.expected[0].x, c.y), 0x2345u);
        }
    }
}

TEST(Spans, RunsInBothDirectionsStoreTheValueUnchanged) {
    struct Case {
        bool vertical;
        // at is the row of a horizontal run and the column of a vertical one; a and b are the
        // inclusive ends along the run.
        std::int32_t a, b, at;
        std::vector<Point> expected;
    };
    // Clip {1, 1, 6, 5} on 8 x 7.
    const Case cases[] = {
        {false, 5, 2, 3, block(2, 3, 6, 4)},
        {false, 2, 5, 3, block(2, 3, 6, 4)},
        {false, 3, 40, 1, block(3, 1, 6, 2)},  // ends at clip.x1 - 1
        {false, 6, 40, 1, {}},
        {false, -40, 0, 1, {}},
        {false, -40, 1, 4, block(1, 4, 2, 5)},  // one pixel after clamping
        {false, 1, 5, 5, {}},
        {true, 4, 1, 2, block(2, 1, 3, 5)},
        {true, 1, 4, 2, block(2, 1, 3, 5)},
        {true, -3, 3, 5, block(5, 1, 6, 4)},
        {true, 5, 9, 5, {}},
        {true, 0, 2, 6, {}},
        {true, 4, 99, 1, block(1, 4, 2, 5)},
    };
    for (std::int32_t format : kFormats) {
        // No conversion and no blending: the low half on 16-bit surfaces,
        // the whole word, alpha 0 included, on Argb32.
        const std::uint32_t value = 0x00ABCDEF;
        const std::uint32_t stored = format == Argb32 ? value : 0xCDEF;
        for (const Case& c : cases) {
            // The background 0x3333 differs from both stored values, 0xCDEF and 0x00ABCDEF, so
            // each written pixel counts as changed.
            Painter p = makePainter(format, 8, 7, 0x3333);
            p.setClip(Rect(1, 1, 6, 5));
            if (c.vertical)
                p.drawVRun(c.a, c.b, c.at, value);
            else
                p.drawHRun(c.a, c.b, c.at, value);
            EXPECT_EQ(changedPixels(p, 0x3333), c.expected)
                << format << (c.vertical ? " V " : " H ") << c.a << ".." << c.b << " at " << c.at;
            for (const Point& q : c.expected) EXPECT_EQ(nativeAt(p, q.x, q.y), stored);
        }
    }
}

TEST(SetPixel, ConvertsAndStaysInsideTheClip) {
    Painter p = makePainter(Rgb565, 4, 4, 0);
    p.setClip(Rect(1, 1, 3, 3));
    // Full green is 255 >> 2 = 63, shifted up by 5 to 0x07E0. The three calls after it miss the
    // clip; x = 3 is its exclusive right edge.
    p.setPixel(1, 2, 0xFF00FF00);
    p.setPixel(0, 0, 0xFFFFFFFF);
    p.setPixel(3, 1, 0xFFFFFFFF);
    p.setPixel(INT_MIN, INT_MAX, 0xFFFFFFFF);
    EXPECT_EQ(changedPixels(p, 0), (std::vector<Point>{Point{1, 2}}));
    EXPECT_EQ(nativeAt(p, 1, 2), 0x07E0u);

    Painter q = makePainter(Argb32, 2, 2, 0);
    q.target->setPixelColor(1, 1, 0x12345678);  // the surface draws where it is told
    EXPECT_EQ(nativeAt(q, 1, 1), 0x12345678u);
}

// A palette surface holds one index byte a pixel: the 16- and 32-bit writers
// leave its indices alone.
TEST(FillsPalette, WritersLeavePaletteSurfacesAlone) {
    std::uint32_t entries[256] = {};
    for (std::int32_t format : kFormats) {
        Painter p(format, 6, 3);
        p.target->setPalette(entries);
        // An invalid painter would also draw nothing, so validity is settled first; the untouched
        // bytes then tell something about the palette.
        ASSERT_TRUE(p.isValid());
        // stride counts bytes, so the block covers row padding as well as pixels.
        const std::size_t bytes = static_cast<std::size_t>(p.target->stride) * 3;
        auto* base = reinterpret_cast<std::uint8_t*>(p.target->pixels);
        std::memset(base, 7, bytes);
        p.fillRect(Rect(0, 0, 6, 3), 0xFFFFFFFF);
        p.fillRectArgb(Rect(0, 0, 6, 3), 0x80FFFFFF);
        p.hline32(0, 5, 2, 0xFFFFFFFF);
        p.hline16(0, 5, 2, 0xFFFFFFFF);
        p.drawHRun(0, 5, 2, 0xFFFFFFFF);
        p.drawVRun(0, 2, 5, 0xFFFFFFFF);
        p.setPixel(5, 2, 0xFFFFFFFF);
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(base[i], 7) << format << " byte " << i;
    }
}

// Every byte of the pixel block outside the clip, row padding included, must
// keep its sentinel whatever the fills and runs are asked to do.
TEST(FillsHammer, ExtremeCoordinatesNeverWriteOutsideTheClip) {
    // The list mixes the ends of the integer range with values on and just past the edges of the 8
    // x 6 surface, where an off-by-one would show.
    const std::int32_t coords[] = {INT_MIN, INT_MIN + 1, -100000, -7, -1, 0,      1,           3,
                                   6,       7,           8,       9,  50, 100000, INT_MAX - 1, INT_MAX};
    // Formats 0 and 9 are outside the range for which drawing is expected further down; they go
    // through the same calls.
    const std::int32_t formats[] = {Argb32, Rgb565, Rgb555, 0, 9};
    const Rect clips[] = {Rect(0, 0, 8, 6), Rect(2, 1, 5, 4)};
    for (std::int32_t format : formats) {
        for (const Rect& clip : clips) {
            // Eight pixels take 32 bytes on Argb32 and 16 on the 16-bit formats, leaving 8 or 24
            // bytes of padding in each row.
            Painter p(format, 8, 6, 40);  // 40 bytes a row: padding on every format
            ASSERT_TRUE(p.isValid());
            const std::size_t bytes = static_cast<std::size_t>(p.target->stride) * 6;
            auto* base = reinterpret_cast<std::uint8_t*>(p.target->pixels);
            std::memset(base, 0x5A, bytes);
            p.setClip(clip);
            p.setMode(DrawModeOnce);

            for (std::int32_t a : coords) {
                for (std::int32_t b : coords) {
                    // c is the row for the horizontal calls and the column for drawVRun. 5 and 6
                    // are the first columns or rows past one clip or the other.
                    for (std::int32_t c : {INT_MIN, -1, 0, 2, 5, 6, INT_MAX}) {
                        p.hline32(a, b, c, 0xFFFFFFFF);
                        p.hline16(a, b, c, 0xFFFFFFFF);
                        p.drawHRun(a, b, c, 0xFFFFFFFF);
                        p.drawVRun(a, b, c, 0xFFFFFFFF);
                        p.setPixel(a, b, 0xFFFFFFFF);
                    }
                    // With a and b exchanged between the axes, one axis is inverted whenever a and
                    // b differ, so this rectangle encloses nothing; the same goes for Rect(b, a,
                    // a, b). The square from a to b is the shape that can draw, when a < b.
                    p.fillRect(Rect(a, b, b, a), 0xFFFFFFFF);
                    p.fillRect(Rect(a, a, b, b), 0xFFFFFFFF);
                    p.fillRectArgb(Rect(b, a, a, b), 0x80FFFFFF);
                    p.fillRectArgb(Rect(a, a, b, b), 0xFFFFFFFF);
                }
            }

            for (std::int32_t y = 0; y < 6; ++y) {
                for (std::int32_t i = 0; i < p.target->stride; ++i) {
                    const std::int32_t bpp = p.target->bytesPerPixel;
                    // Columns are turned into byte offsets: the clip {2, 1, 5, 4} covers bytes 8
                    // to 19 of its rows on Argb32 and 4 to 9 on the 16-bit formats. With 0 bytes a
                    // pixel no byte counts as inside, so the whole block must keep its sentinel.
                    const bool inClip =
                        bpp != 0 && y >= clip.y0 && y < clip.y1 && i >= clip.x0 * bpp && i < clip.x1 * bpp;
                    if (!inClip) {
                        ASSERT_EQ(base[y * p.target->stride + i], 0x5A)
                            << "format " << format << " row " << y << " byte " << i;
                    }
                }
            }
            // Something was drawn on the drawable formats.
            if (format >= Argb32 && format <= Rgb555) {
                // The first byte of the clip's top left pixel. Without this check the test would
                // also pass if the calls drew nothing.
                const std::int32_t first = clip.y0 * p.target->stride + clip.x0 * p.target->bytesPerPixel;
                EXPECT_NE(base[first], 0x5A);
            }
        }
    }
}

// The full-coverage runs and the plotting policies, handed coordinates far
// outside the surface, stay inside it as well.
TEST(FillsHammer, RunsAndPoliciesWithExtremeCoordinates) {
    // 8 is the first column past the right edge. Column -1 would land in the padding of the row
    // above, so both slips hit bytes that are checked below.
    const std::int32_t coords[] = {INT_MIN, -9, -1, 0, 4, 7, 8, 9, INT_MAX};
    for (std::int32_t format : kFormats) {
        Painter p(format, 8, 6, 40);
        const std::size_t bytes = static_cast<std::size_t>(p.target->stride) * 6;
        auto* base = reinterpret_cast<std::uint8_t*>(p.target->pixels);
        std::memset(base, 0x5A, bytes);
        p.setMode(DrawModeOnce);
        // The format is known only at run time, while the runs and policies are templates. The
        // generic lambda receives an object of the matching pixel type, and only its type is used.
        withPixelType(format, [&](auto px) {
            using Px = decltype(px);
            for (std::int32_t a : coords)
                for (std::int32_t b : coords)
                    for (std::int32_t y : coords) {
                        // The run forms share one signature, so a table of function pointers puts
                        // them all through the same coordinates.
                        const RunForm runs[] = {&runStore<Px>,     &runUnmask<Px>,  &runMark<Px>,
                                                &runUnderMask<Px>, &runSetMask<Px>, &runSameMasks<Px>};
                        for (RunForm run : runs) run(*p.target, p.mask1, p.mask2, a, b, y, 0xFFFFFFFF);
                        // From here a and b no longer serve as the ends of a run but as single
                        // pixel coordinates.
                        RowPaint paint{&p, 0xFFFFFFFF};
                        coverPixel<Px>(paint, a, b, 128);
                        coverPixelSetMask<Px>(paint, a, b, 255);
                        plotMark<Px>(p, a, y, 0xFFFFFFFF);
                        plotAlphaReclaim<Px>(p, b, y, 0xFFFFFFFF, 77);
                    }
        });
        // No clip is set and the coordinates include valid ones, so pixels inside the surface may
        // change. Just the padding is checked: bytes 32 to 39 of a row on Argb32 and 16 to 39 on
        // the 16-bit formats.
        const std::int32_t rowBytes = 8 * p.target->bytesPerPixel;
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t i = rowBytes; i < p.target->stride; ++i)
                ASSERT_EQ(base[y * p.target->stride + i], 0x5A) << "format " << format;
    }
}

}  // namespace

}  // namespace graphics
