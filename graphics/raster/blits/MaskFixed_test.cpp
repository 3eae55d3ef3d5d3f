#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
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

constexpr Color kWhite = 0xFFFFFFFF;

Rect placedAt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return Rect{x, y, x + w * 256, y + h * 256};
}

// White onto transparent black: a coverage a lands as alpha a with channels
// 255 a >> 8, so the alpha byte shows the coverage of every pixel.
std::uint32_t coverageAt(const Painter& p, std::int32_t x, std::int32_t y) { return nativeAt(p, x, y) >> 24; }

TEST(DrawMaskFixed, WholePixelPositionGivesAlpha254AndIsBlended) {
    const std::vector<std::uint8_t> mask(9, 255);
    struct Case {
        std::int32_t format;
        std::uint32_t background;
        std::uint32_t inside;
    };
    // 128 * 254 >> 8 = 127 in each channel, where a store would give 128.
    const Case cases[] = {
        {Argb32, 0xFF000000, 0xFF7F7F7F},  // alpha stays 255
        {Argb32, 0x00000000, 0xFE7F7F7F},  // premultiplied onto transparent
        {Rgb565, 0x0000, 0x7BEF},
        {Rgb555, 0x0000, 0x3DEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Painter p = makePainter(c.format, 6, 6, c.background);
        p.drawMaskFixed(placedAt(256, 256, 3, 3), mask.data(), 0, 0xFF808080);
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t x = 0; x < 6; ++x) {
                const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
                EXPECT_EQ(nativeAt(p, x, y), inside ? c.inside : c.background) << x << "," << y;
            }
    }
}

TEST(DrawMaskFixed, HalfPixelWeightsSplitAndJoinCoverage) {
    // fx = 128, fy = 0: two full cells give 127, 255, 127 across; the row
    // below the mask has zero weights and is not drawn.
    const std::uint8_t mask[4] = {255, 255, 255, 255};
    Painter p = makePainter(Argb32, 5, 4, 0);
    p.drawMaskFixed(Rect{128, 256, 128 + 512, 256 + 512}, mask, 0, kWhite);
    for (std::int32_t y = 1; y <= 2; ++y) {
        EXPECT_EQ(coverageAt(p, 0, y), 127u);
        EXPECT_EQ(nativeAt(p, 1, y), 0xFFFEFEFEu);  // 255, still a blend onto transparent
        EXPECT_EQ(coverageAt(p, 2, y), 127u);
    }
    EXPECT_EQ(changedPixels(p, 0).size(), 6u);

    // fx = 0, fy = 64: rows get 3/4 and 1/4 of their cells.
    Painter q = makePainter(Argb32, 3, 4, 0);
    const std::uint8_t rows[4] = {200, 200, 100, 100};
    q.drawMaskFixed(Rect{0, 64, 512, 64 + 512}, rows, 0, kWhite);
    EXPECT_EQ(coverageAt(q, 0, 0), 192u * 200 >> 8);
    EXPECT_EQ(coverageAt(q, 0, 1), (192u * 100 + 64 * 200) >> 8);
    EXPECT_EQ(coverageAt(q, 0, 2), 64u * 100 >> 8);
}

TEST(DrawMaskFixed, ClipAtTheBottomKeepsTheTwoRowCoverage) {
    std::vector<std::uint8_t> mask(3 * 5);
    for (int i = 0; i < 15; ++i) mask[i] = static_cast<std::uint8_t>(17 * i);
    const Rect placed{256 + 100, 128, 256 + 100 + 3 * 256, 128 + 5 * 256};
    Painter whole = makePainter(Argb32, 6, 7, 0xFF000000);
    whole.drawMaskFixed(placed, mask.data(), 0, 0xFF4080C0);
    Painter cut = makePainter(Argb32, 6, 7, 0xFF000000);
    cut.setClip(Rect{0, 0, 6, 3});
    cut.drawMaskFixed(placed, mask.data(), 0, 0xFF4080C0);
    for (std::int32_t y = 0; y < 7; ++y)
        for (std::int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(nativeAt(cut, x, y), y < 3 ? nativeAt(whole, x, y) : 0xFF000000u) << x << "," << y;
    // The clip's last row is an ordinary row of the unclipped drawing.
    EXPECT_NE(nativeAt(cut, 2, 2), 0xFF000000u);
}

TEST(DrawMaskFixed, WholeRowsCoverExactlyTheMaskRows) {
    // With fy = 0 the row under the mask is not drawn at all, while the
    // column right of it is drawn with coverage 0 (which clears a
    // transparent pixel).
    const std::uint8_t mask[4] = {255, 255, 255, 255};
    Painter p = makePainter(Argb32, 5, 5, 0x00123456);
    p.drawMaskFixed(placedAt(256, 256, 2, 2), mask, 0, kWhite);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            std::uint32_t want = 0x00123456;
            if (y >= 1 && y <= 2 && x >= 1 && x <= 2) want = 0xFEFDFDFD;
            if (y >= 1 && y <= 2 && x == 3) want = 0;
            EXPECT_EQ(nativeAt(p, x, y), want) << x << "," << y;
        }

    // fy = 255 and fx = 1: the top row has zero weights and is skipped; the
    // next row still takes mask row 0 as its previous row (254 * 255 >> 8).
    Painter q = makePainter(Argb32, 5, 5, 0x00123456);
    q.drawMaskFixed(Rect{257, 255, 257 + 512, 255 + 512}, mask, 0, kWhite);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            std::uint32_t want = 0x00123456;
            if (y >= 1 && y <= 2 && x >= 1 && x <= 2) want = 0xFDFCFCFC;
            if (y >= 1 && y <= 2 && x == 3) want = 0;
            EXPECT_EQ(nativeAt(q, x, y), want) << x << "," << y;
        }
}

TEST(DrawMaskFixed, OnePixelExtentDrawsNothing) {
    const std::vector<std::uint8_t> mask(8, 255);
    const Rect placed[] = {placedAt(256, 256, 1, 1), placedAt(256, 256, 1, 4), placedAt(256, 256, 4, 1),
                           Rect{256, 256, 256 + 256, 256 + 900}};
    for (const Rect& r : placed) {
        Painter p = makePainter(Argb32, 6, 6, 0xFF000000);
        p.drawMaskFixed(r, mask.data(), 0, kWhite);
        EXPECT_TRUE(changedPixels(p, 0xFF000000).empty());
    }
    // Also when the clip leaves a single pixel of a larger mask.
    Painter p = makePainter(Argb32, 6, 6, 0xFF000000);
    p.setClip(Rect{0, 0, 2, 6});
    p.drawMaskFixed(placedAt(256, 256, 2, 2), mask.data(), 0, kWhite);
    EXPECT_TRUE(changedPixels(p, 0xFF000000).empty());
}

TEST(DrawMaskFixed, TurnedPutsTheLastCellTopLeft) {
    const std::int32_t W = 4, H = 3;
    std::vector<std::uint8_t> mask(W * H);
    for (int i = 0; i < W * H; ++i) mask[i] = static_cast<std::uint8_t>(20 + 19 * i);
    Painter p = makePainter(Argb32, 7, 6, 0);
    p.drawMaskFixed(placedAt(512, 256, W, H), mask.data(), 2, kWhite);
    for (std::int32_t j = 0; j < H; ++j)
        for (std::int32_t i = 0; i < W; ++i)
            EXPECT_EQ(coverageAt(p, 2 + i, 1 + j), 255u * mask[(H - 1 - j) * W + (W - 1 - i)] >> 8)
                << i << "," << j;
    // And flags 0 the other way round.
    Painter f = makePainter(Argb32, 7, 6, 0);
    f.drawMaskFixed(placedAt(512, 256, W, H), mask.data(), 0, kWhite);
    EXPECT_EQ(coverageAt(f, 2, 1), 255u * mask[0] >> 8);
    EXPECT_EQ(coverageAt(p, 2, 1), 255u * mask[W * H - 1] >> 8);
}

// A glyph of 11 x 5 pixels as 0 / 255 bytes and as monochrome rows of two
// bytes, leftmost pixel in the top bit.
struct Glyph {
    static constexpr std::int32_t W = 11, H = 5;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> bits;
    Glyph() : bytes(W * H), bits(2 * H) {
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) {
                const bool on = ((x * 7 + y * 3) % 5) < 2 || x == W - 1;
                if (!on) continue;
                bytes[y * W + x] = 255;
                bits[y * 2 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
    }
};

TEST(DrawMaskFixed, OneBitRowsDrawLikeTheSameGlyphInBytes) {
    const Glyph g;
    const Rect placements[] = {placedAt(256, 256, Glyph::W, Glyph::H), placedAt(300, 421, Glyph::W, Glyph::H),
                               placedAt(-700, -300, Glyph::W, Glyph::H)};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (const Rect& r : placements) {
            for (std::uint32_t turned : {0u, 2u}) {
                SCOPED_TRACE(::testing::Message() << format << " " << r.x0 << " " << turned);
                Painter bytes = makePainter(format, 14, 8, 0x1234);
                Painter bits = makePainter(format, 14, 8, 0x1234);
                bytes.drawMaskFixed(r, g.bytes.data(), turned, 0xFF30A0F0);
                bits.drawMaskFixed(r, g.bits.data(), turned | 1, 0xFF30A0F0);
                EXPECT_EQ(pixelsOf(bits), pixelsOf(bytes));
                EXPECT_FALSE(changedPixels(bits, 0x1234).empty());
            }
        }
    }
}

TEST(DrawMaskFixed, SizesThatAreNotWholePixelsReadOnlyTheMask) {
    // Each mask is allocated at exactly its W x H (or ceil(W / 8) x H)
    // bytes, so any read beyond it trips the address sanitizer.
    struct Case {
        Rect placed;
    };
    const Case cases[] = {
        {Rect{200, 200, 200 + 600, 200 + 600}},  // W = H = 2, walk over 3 x 3 pixels
        {Rect{255, 1, 255 + 383, 1 + 383}},      // W = H = 1
        {Rect{130, 70, 130 + 1150, 70 + 700}},
        {Rect{-300, -200, -300 + 1400, -200 + 1000}},
    };
    for (const Case& c : cases) {
        const std::int64_t W = (std::int64_t{c.placed.x1} - c.placed.x0 + 128) >> 8;
        const std::int64_t H = (std::int64_t{c.placed.y1} - c.placed.y0 + 128) >> 8;
        for (std::uint32_t flags : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(::testing::Message() << c.placed.x0 << " flags " << flags);
            const std::int64_t rowBytes = (flags & 1) ? (W + 7) / 8 : W;
            std::unique_ptr<std::uint8_t[]> mask(new std::uint8_t[rowBytes * H]);
            for (std::int64_t i = 0; i < rowBytes * H; ++i) mask[i] = 0xFF;
            Painter p = makePainter(Argb32, 8, 8, 0xFF000000);
            p.drawMaskFixed(c.placed, mask.get(), flags, kWhite);
            // Nothing lands outside the pixels the placed rectangle touches.
            for (const Point& q : changedPixels(p, 0xFF000000)) {
                EXPECT_GE(q.x, c.placed.x0 >> 8);
                EXPECT_LE(q.x, c.placed.x1 >> 8);
                EXPECT_GE(q.y, c.placed.y0 >> 8);
                EXPECT_LE(q.y, c.placed.y1 >> 8);
            }
        }
    }
}

TEST(DrawMaskFixed, ExtremeAndNegativePlacementsStayInsideTheSurface) {
    const std::vector<std::uint8_t> mask(64, 255);
    const Rect far[] = {
        Rect{INT_MIN, INT_MIN, INT_MIN + 2048, INT_MIN + 2048},
        Rect{INT_MAX - 2048, INT_MAX - 2048, INT_MAX, INT_MAX},
        Rect{INT_MIN, 0, INT_MIN + 2048, 2048},
        Rect{0, INT_MAX - 2048, 2048, INT_MAX},
        Rect{2048, 2048, 0, 0},
    };
    for (std::uint32_t flags : {0u, 1u, 2u, 3u}) {
        for (const Rect& r : far) {
            Painter p = makePainter(Argb32, 4, 4, 0xFF000000);
            p.drawMaskFixed(r, mask.data(), flags, kWhite);
            EXPECT_TRUE(changedPixels(p, 0xFF000000).empty());
        }
    }
    // An 8 x 8 mask hanging off the top-left corner of a 4 x 4 surface.
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (std::uint32_t flags : {0u, 2u}) {
            Painter p = makePainter(format, 4, 4, 0);
            p.drawMaskFixed(Rect{-1500, -1400, -1500 + 2048, -1400 + 2048}, mask.data(), flags, kWhite);
            const std::vector<Point> changed = changedPixels(p, 0);
            EXPECT_FALSE(changed.empty());
            for (const Point& q : changed) EXPECT_TRUE(q.x <= 2 && q.y <= 2);
        }
    }
}

// Only the three pixel formats are drawn: a palette surface (one byte a
// pixel under a format code of 1, 2 or 3) and any other code are left alone.
TEST(DrawMaskFixed, PaletteSurfacesAndOtherFormatsDrawNothing) {
    const std::vector<std::uint8_t> mask(6 * 6, 255);
    for (std::uint32_t flags : {0u, 1u, 2u, 3u}) {
        for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
            SCOPED_TRACE(::testing::Message() << format << " flags " << flags);
            Painter p = testing::palettePainter(format, 7, 5);
            p.drawMaskFixed(Rect{100, 50, 100 + 6 * 256, 50 + 6 * 256}, mask.data(), flags, kWhite);
            EXPECT_TRUE(testing::paletteUntouched(p));
        }
        Painter other = makePainter(PixelFormatNone, 4, 4);
        other.drawMaskFixed(Rect{0, 0, 4 * 256, 4 * 256}, mask.data(), flags, kWhite);
    }
}

}  // namespace

}  // namespace graphics
