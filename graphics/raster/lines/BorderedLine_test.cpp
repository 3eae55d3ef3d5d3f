#include "graphics/raster/lines/BorderedLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "graphics/raster/core/CoverageTables.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

constexpr std::uint32_t kBackground = 0xFF000000u;
constexpr std::uint32_t kPen = 0xFFFF0000u;
constexpr std::uint32_t kBorder = 0xFF0000FFu;

// Border width 1 in line mode 5: distance 0 and one pixel across (65536),
// and one pixel across a 45-degree line (46341).
constexpr std::uint32_t kA0 = 199;
constexpr std::uint32_t kA1 = 28;
constexpr std::uint32_t kDiagonal = 84;

// The coverage table the lines read, for the check of the literals above.
std::uint32_t tableAlpha(std::int32_t width, std::int32_t distance) {
    std::int32_t softness = 5;
    const CoverageTable* t = CoverageTableCache::get(width, softness);
    return t ? t->coverage(distance) : 1000u;
}

// The value a pixel holds after the given blends onto dst, in the format of
// Px; alpha 255 stores.
template <class Px>
std::uint32_t blended(std::uint32_t dst, std::initializer_list<std::uint32_t> valueAlphaPairs) {
    typename Px::Type d = static_cast<typename Px::Type>(dst);
    const std::uint32_t* it = valueAlphaPairs.begin();
    for (; it != valueAlphaPairs.end(); it += 2) {
        if (it[1] >= 255)
            Px::store(&d, it[0]);
        else if (it[1] != 0)
            Px::blend(&d, it[0], it[1]);
    }
    return d;
}

Painter borderedPainter(std::int32_t format, std::int32_t mode = 0) {
    Painter p = makePainter(format, 20, 20, 0);
    const std::uint32_t bg = p.nativeColor(kBackground);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x) {
            if (format == Argb32)
                *p.target->pixel32(x, y) = bg;
            else
                *p.target->pixel16(x, y) = static_cast<std::uint16_t>(bg);
        }
    p.setMode(mode);
    p.antialias = 1;
    p.borderWidth = 1;
    p.penWidth = 1;
    p.lineMode = 5;
    return p;
}

void setStamp(Painter& p, std::initializer_list<Point> elements, std::int32_t firstStep,
              std::int32_t lastStep) {
    ASSERT_TRUE(p.stamp.resize(static_cast<std::uint32_t>(elements.size())));
    std::uint32_t i = 0;
    for (const Point& e : elements) p.stamp[i++] = e;
    p.stampFirstStep = firstStep;
    p.stampLastStep = lastStep;
}

std::vector<Point> sorted(std::vector<Point> v) {
    std::sort(v.begin(), v.end(),
              [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return v;
}

std::vector<Point> rowsOf(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    std::vector<Point> v;
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x) v.push_back(Point{x, y});
    return v;
}

TEST(BorderedLineTest, TableAlphasOfTheChecks) {
    EXPECT_EQ(tableAlpha(1, 0), kA0);
    EXPECT_EQ(tableAlpha(1, 65536), kA1);
    EXPECT_EQ(tableAlpha(1, 46341), kDiagonal);
    EXPECT_EQ(tableAlpha(1, 81920), 0u);
}

// Each path pixel gets pen coverage(0), pen 255, border(0), border(0); the
// pixel on the across side border(65536), pen 255, border(65536); the other
// neighbour pen 255 and two border(65536) blends.  Towards -x the across
// move points down instead of up.  Nothing beyond the two end columns.
TEST(BorderedLineTest, HorizontalLineTouchesThreeRowsWithTableAlphas) {
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        withPixelType(format, [&](auto px) {
            using Px = decltype(px);
            for (bool forward : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "format " << format << " forward " << forward);
                Painter p = borderedPainter(format);
                const std::uint32_t bg = p.nativeColor(kBackground);
                const std::uint32_t pen = p.nativeColor(kPen);
                const std::uint32_t border = p.nativeColor(kBorder);
                const Point a{3, 7};
                const Point b{11, 7};
                if (forward)
                    drawBorderedLineAA(p, a, b, pen, border);
                else
                    drawBorderedLineAA(p, b, a, pen, border);
                const std::uint32_t path = blended<Px>(bg, {pen, kA0, pen, 255, border, kA0, border, kA0});
                const std::uint32_t acrossSide = blended<Px>(bg, {border, kA1, pen, 255, border, kA1});
                const std::uint32_t otherSide = blended<Px>(bg, {pen, 255, border, kA1, border, kA1});
                const std::int32_t above = 6;
                const std::int32_t below = 8;
                for (std::int32_t x = 3; x <= 11; ++x) {
                    EXPECT_EQ(nativeAt(p, x, 7), path) << x;
                    EXPECT_EQ(nativeAt(p, x, above), forward ? acrossSide : otherSide) << x;
                    EXPECT_EQ(nativeAt(p, x, below), forward ? otherSide : acrossSide) << x;
                }
                EXPECT_EQ(sorted(changedPixels(p, bg)), rowsOf(3, 11, 6, 8));
            }
        });
    }
}

// x is major on the tie: every column set sits on one x, with the pixels
// one above and one below at 46341 across.
TEST(BorderedLineTest, DiagonalTouchesThePixelAboveAndBelowEachPathPixel) {
    Painter p = borderedPainter(Argb32);
    drawBorderedLineAA(p, Point{2, 2}, Point{5, 5}, kPen, kBorder);
    std::vector<Point> expected;
    for (std::int32_t k = 2; k <= 5; ++k) {
        expected.push_back(Point{k, k - 1});
        expected.push_back(Point{k, k});
        expected.push_back(Point{k, k + 1});
        SCOPED_TRACE(k);
        EXPECT_EQ(nativeAt(p, k, k),
                  blended<Pixel32>(kBackground, {kPen, kA0, kPen, 255, kBorder, kA0, kBorder, kA0}));
        EXPECT_EQ(nativeAt(p, k, k - 1),
                  blended<Pixel32>(kBackground, {kBorder, kDiagonal, kPen, 255, kBorder, kDiagonal}));
        EXPECT_EQ(nativeAt(p, k, k + 1),
                  blended<Pixel32>(kBackground, {kPen, 255, kBorder, kDiagonal, kBorder, kDiagonal}));
    }
    EXPECT_EQ(sorted(changedPixels(p, kBackground)), sorted(expected));
}

// A single point draws the column set of a point walked towards +x, never
// dividing by its major delta of 0.  The wide line stamps around it.
TEST(BorderedLineTest, ZeroLengthSegmentDrawsTheColumnOfItsPoint) {
    Painter p = borderedPainter(Argb32);
    drawBorderedLineAA(p, Point{9, 9}, Point{9, 9}, kPen, kBorder);
    EXPECT_EQ(sorted(changedPixels(p, kBackground)), rowsOf(9, 9, 8, 10));
    EXPECT_EQ(nativeAt(p, 9, 8), blended<Pixel32>(kBackground, {kBorder, kA1, kPen, 255, kBorder, kA1}));

    Painter w = borderedPainter(Argb32);
    setStamp(w, {{0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}, -1, -1);
    drawBorderedWideLineAA(w, Point{9, 9}, Point{9, 9}, kPen, kBorder);
    EXPECT_EQ(sorted(changedPixels(w, kBackground)), rowsOf(9, 9, 6, 12));
    EXPECT_EQ(nativeAt(w, 9, 9), kPen);
}

// The columns of a wide line across its direction of travel, from two
// pixels beyond the first stamp element to one beyond the last.
struct WideCase {
    const char* name;
    Point from;
    Point to;
    std::vector<Point> stamp;
    Point across;  // the across move of the walk
};

TEST(BorderedLineTest, WideLineStoresTheInnerStampAndBordersBothEdges) {
    const std::vector<WideCase> cases = {
        // Pen vector (0, 5) with antialiasing: stamp (0,-3) .. (0,2).
        {"horizontal", {4, 10}, {9, 10}, {{0, -3}, {0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}, {0, -1}},
        // Pen vector (-4, 0) down the screen: stamp (2,0) .. (-2,0).
        {"vertical", {10, 4}, {10, 9}, {{2, 0}, {1, 0}, {0, 0}, {-1, 0}, {-2, 0}}, {1, 0}},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        Painter p = borderedPainter(Argb32);
        std::vector<Point> stamp = c.stamp;
        ASSERT_TRUE(p.stamp.resize(static_cast<std::uint32_t>(stamp.size())));
        for (std::uint32_t i = 0; i < stamp.size(); ++i) p.stamp[i] = stamp[i];
        p.stampFirstStep = -1;
        p.stampLastStep = -1;
        drawBorderedWideLineAA(p, c.from, c.to, kPen, kBorder);

        const Point first = stamp.front();
        const Point last = stamp.back();
        const std::int32_t n = static_cast<std::int32_t>(stamp.size());
        // Along the across move: outside the first edge, the first edge, its
        // inner neighbour, the inner elements, the last edge's inner
        // neighbour, the last edge, outside it.
        std::vector<std::uint32_t> profile;
        profile.push_back(blended<Pixel32>(kBackground, {kBorder, kA1}));
        profile.push_back(blended<Pixel32>(kBackground, {kPen, 255, kBorder, kA0}));
        profile.push_back(blended<Pixel32>(kBackground, {kPen, 255, kBorder, kA1}));
        for (std::int32_t i = 0; i < n - 4; ++i) profile.push_back(kPen);
        profile.push_back(blended<Pixel32>(kBackground, {kPen, 255, kBorder, kA1}));
        profile.push_back(blended<Pixel32>(kBackground, {kBorder, kA0}));
        profile.push_back(blended<Pixel32>(kBackground, {kBorder, kA1}));

        std::vector<Point> expected;
        const std::int32_t steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
        const Point dir{(c.to.x - c.from.x) / steps, (c.to.y - c.from.y) / steps};
        for (std::int32_t s = 0; s <= steps; ++s) {
            const Point centre{c.from.x + s * dir.x, c.from.y + s * dir.y};
            Point q{centre.x + first.x + c.across.x, centre.y + first.y + c.across.y};
            for (std::size_t i = 0; i < profile.size(); ++i) {
                EXPECT_EQ(nativeAt(p, q.x, q.y), profile[i]) << "step " << s << " pixel " << i;
                expected.push_back(q);
                q = Point{q.x - c.across.x, q.y - c.across.y};
            }
            EXPECT_EQ(q.x, centre.x + last.x - 2 * c.across.x);
            EXPECT_EQ(q.y, centre.y + last.y - 2 * c.across.y);
        }
        EXPECT_EQ(sorted(changedPixels(p, kBackground)), sorted(expected));
    }
}

// Outer elements two pixels apart against the across move: inside the walk
// the middle pixel takes its pen write from the first edge column only, so
// both border blends land on it; at the end point it is reset by both.
TEST(BorderedLineTest, ThreePixelStampSkipsTheSecondInnerPenWrite) {
    Painter p = borderedPainter(Argb32);
    setStamp(p, {{0, -1}, {0, 0}, {0, 1}}, -1, -1);
    drawBorderedWideLineAA(p, Point{2, 8}, Point{6, 8}, kPen, kBorder);
    const std::uint32_t twice = blended<Pixel32>(kBackground, {kPen, 255, kBorder, kA1, kBorder, kA1});
    const std::uint32_t once = blended<Pixel32>(kBackground, {kPen, 255, kBorder, kA1});
    for (std::int32_t x = 2; x <= 5; ++x) EXPECT_EQ(nativeAt(p, x, 8), twice) << x;
    EXPECT_EQ(nativeAt(p, 6, 8), once);
    for (std::int32_t x = 2; x <= 6; ++x) {
        EXPECT_EQ(nativeAt(p, x, 6), blended<Pixel32>(kBackground, {kBorder, kA1}));
        EXPECT_EQ(nativeAt(p, x, 7), blended<Pixel32>(kBackground, {kPen, 255, kBorder, kA0}));
        EXPECT_EQ(nativeAt(p, x, 9), blended<Pixel32>(kBackground, {kBorder, kA0}));
        EXPECT_EQ(nativeAt(p, x, 10), blended<Pixel32>(kBackground, {kBorder, kA1}));
    }
    EXPECT_EQ(sorted(changedPixels(p, kBackground)), rowsOf(2, 6, 6, 10));
}

// The fringes are drawn only for stampFirstStep above 0: the thin line's end
// fringe one pixel past the end, the wide line's start fringe over a stamp
// element behind the start.
TEST(BorderedLineTest, CornerFringesOnlyWhenFirstStepIsAboveZero) {
    for (std::int32_t firstStep : {-1, 0, 1}) {
        SCOPED_TRACE(firstStep);
        Painter p = borderedPainter(Argb32);
        setStamp(p, {{0, -1}, {1, -1}, {1, 0}, {2, 0}}, firstStep, 2);
        drawBorderedLineAA(p, Point{5, 5}, Point{8, 5}, kPen, kBorder);
        std::vector<Point> expected = rowsOf(5, 8, 4, 6);
        if (firstStep > 0) {
            expected.push_back(Point{9, 5});
            EXPECT_EQ(nativeAt(p, 9, 5), blended<Pixel32>(kBackground, {kBorder, kA1}));
        }
        EXPECT_EQ(sorted(changedPixels(p, kBackground)), sorted(expected));

        Painter w = borderedPainter(Argb32);
        setStamp(w, {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}}, firstStep, 2);
        drawBorderedWideLineAA(w, Point{5, 8}, Point{8, 8}, kPen, kBorder);
        EXPECT_EQ(nativeAt(w, 4, 7),
                  firstStep > 0 ? blended<Pixel32>(kBackground, {kPen, 255, kBorder, kA1}) : kPen);
    }
}

// A diagonal stamp as the stamp builder makes it for pen vector (3, 4):
// the fringes of both ends add border pixels and never pen pixels.
TEST(BorderedLineTest, DiagonalStampFringesOnlyBlendTheBorder) {
    const std::initializer_list<Point> stamp = {{-2, -2}, {-2, -1}, {-1, -1}, {-1, 0},
                                                {0, 0},   {0, 1},   {0, 2},   {1, 2}};
    Painter with = borderedPainter(Argb32);
    with.borderWidth = 2;
    setStamp(with, stamp, 2, 6);
    Painter without = borderedPainter(Argb32);
    without.borderWidth = 2;
    setStamp(without, stamp, 0, 6);
    drawBorderedWideLineAA(with, Point{6, 12}, Point{14, 6}, kPen, kBorder);
    drawBorderedWideLineAA(without, Point{6, 12}, Point{14, 6}, kPen, kBorder);
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x) {
            const std::uint32_t a = nativeAt(with, x, y);
            const std::uint32_t b = nativeAt(without, x, y);
            if (a == b) continue;
            ++differing;
            EXPECT_NE(a, kPen) << x << "," << y;
            // Blue only grows and red only shrinks under a border blend.
            EXPECT_GE(a & 0xFF, b & 0xFF) << x << "," << y;
            EXPECT_LE((a >> 16) & 0xFF, (b >> 16) & 0xFF) << x << "," << y;
        }
    EXPECT_GT(differing, 0);
}

// The thin line and the stamped line send bordered antialiased segments
// here, the stamped one with the diagonal stamp its builder makes for pen
// vector (3, 4).
TEST(BorderedLineTest, ThinAndStampedLinesRouteHere) {
    for (std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Painter hub = borderedPainter(Argb32, mode);
        Painter direct = borderedPainter(Argb32, mode);
        hub.penColor = kPen;
        hub.borderColor = kBorder;
        hub.drawThinLine(Point{2, 3}, Point{17, 8});
        drawBorderedLineAA(direct, Point{2, 3}, Point{17, 8}, kPen, kBorder);
        EXPECT_EQ(testing::pixelsOf(hub), testing::pixelsOf(direct));

        ASSERT_TRUE(hub.buildStamp(Point{3, 4}));
        ASSERT_EQ(hub.stampFirstStep, 2);
        ASSERT_EQ(hub.stampLastStep, 6);
        ASSERT_TRUE(direct.buildStamp(Point{3, 4}));
        hub.drawStampedLine(Point{6, 12}, Point{14, 6});
        drawBorderedWideLineAA(direct, Point{6, 12}, Point{14, 6}, kPen, kBorder);
        EXPECT_EQ(testing::pixelsOf(hub), testing::pixelsOf(direct));
    }
}

TEST(BorderedLineTest, ModesOtherThanZeroOneTwoDrawNothingAndTwoIsZero) {
    Painter reference = borderedPainter(Argb32, 0);
    drawBorderedLineAA(reference, Point{1, 3}, Point{15, 9}, kPen, kBorder);
    for (std::int32_t mode : {2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(mode);
        Painter p = borderedPainter(Argb32, mode);
        drawBorderedLineAA(p, Point{1, 3}, Point{15, 9}, kPen, kBorder);
        setStamp(p, {{0, -2}, {0, -1}, {0, 0}, {0, 1}}, -1, -1);
        drawBorderedWideLineAA(p, Point{2, 14}, Point{15, 15}, kPen, kBorder);
        if (mode == 2) {
            Painter q = borderedPainter(Argb32, 0);
            drawBorderedLineAA(q, Point{1, 3}, Point{15, 9}, kPen, kBorder);
            setStamp(q, {{0, -2}, {0, -1}, {0, 0}, {0, 1}}, -1, -1);
            drawBorderedWideLineAA(q, Point{2, 14}, Point{15, 15}, kPen, kBorder);
            EXPECT_EQ(testing::pixelsOf(p), testing::pixelsOf(q));
        } else {
            EXPECT_TRUE(changedPixels(p, kBackground).empty());
        }
    }
}

// Mode 1: a pixel protected in mask1 gets no pen write, and border blends
// only when mask2 is set too (the first one clears mask1, after which the
// pen may write again).
TEST(BorderedLineTest, ModeOneKeepsProtectedPixelsAndReclaimsThisPassesOnes) {
    Painter p = borderedPainter(Argb32, 1);
    p.mask1.set(5, 7);
    p.mask1.set(8, 7);
    p.mask2.set(8, 7);
    drawBorderedLineAA(p, Point{3, 7}, Point{11, 7}, kPen, kBorder);
    EXPECT_EQ(nativeAt(p, 5, 7), kBackground);
    EXPECT_TRUE(p.mask1.test(5, 7));
    EXPECT_EQ(nativeAt(p, 8, 7), blended<Pixel32>(kBackground, {kBorder, kA0, kBorder, kA0}));
    EXPECT_FALSE(p.mask1.test(8, 7));
    EXPECT_EQ(nativeAt(p, 6, 7),
              blended<Pixel32>(kBackground, {kPen, kA0, kPen, 255, kBorder, kA0, kBorder, kA0}));
}

// Mode 1 wide line: the inner elements mark mask1 (and mask2 on first
// marking); the edge columns' border blends reclaim the inner neighbours of
// the edges, which end as in mode 0.
TEST(BorderedLineTest, ModeOneWideLineMarksTheInnerStamp) {
    Painter p = borderedPainter(Argb32, 1);
    Painter plain = borderedPainter(Argb32, 0);
    for (Painter* q : {&p, &plain}) {
        setStamp(*q, {{0, -3}, {0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}, -1, -1);
        drawBorderedWideLineAA(*q, Point{4, 10}, Point{9, 10}, kPen, kBorder);
    }
    EXPECT_EQ(testing::pixelsOf(p), testing::pixelsOf(plain));
    for (std::int32_t y = 5; y <= 14; ++y)
        for (std::int32_t x = 2; x <= 11; ++x) {
            const bool inner = x >= 4 && x <= 9 && (y == 9 || y == 10);
            EXPECT_EQ(p.mask1.test(x, y), inner) << x << "," << y;
            const bool marked = x >= 4 && x <= 9 && y >= 8 && y <= 11;
            EXPECT_EQ(p.mask2.test(x, y), marked) << x << "," << y;
        }
}

// Far, huge and wrapping coordinates: every write stays in the clip (and
// the surface, under AddressSanitizer).
TEST(BorderedLineTest, ExtremeCoordinatesStayInsideTheClip) {
    const Point segments[][2] = {
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
        {{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}},
        {{INT_MIN, 5}, {INT_MIN + 20, 9}},
        {{INT_MAX - 10, INT_MIN}, {INT_MAX, INT_MIN + 3}},
        {{-60000, -59990}, {60000, 60010}},
        {{-5, 40000}, {25, -40000}},
        {{-3, 4}, {30, 6}},
        {{7, -10}, {7, 30}},
    };
    const Rect clip{3, 4, 15, 13};
    for (std::int32_t mode : {0, 1}) {
        for (std::int32_t stampKind = 0; stampKind < 2; ++stampKind) {
            Painter p = borderedPainter(Argb32, mode);
            p.setClip(clip);
            p.borderWidth = 3;
            if (stampKind == 0)
                setStamp(p, {{-2, -2}, {-2, -1}, {-1, -1}, {-1, 0}, {0, 0}, {0, 1}}, 2, 3);
            else
                setStamp(p, {{INT_MAX, INT_MIN}, {INT_MIN, 3}, {0, INT_MAX}, {INT_MIN, INT_MAX}}, 1, 2);
            for (const auto& s : segments) {
                drawBorderedLineAA(p, s[0], s[1], kPen, kBorder);
                drawBorderedWideLineAA(p, s[0], s[1], kPen, kBorder);
            }
            for (const Point& q : changedPixels(p, kBackground))
                EXPECT_TRUE(q.x >= clip.x0 && q.x < clip.x1 && q.y >= clip.y0 && q.y < clip.y1)
                    << q.x << "," << q.y;
        }
    }
}

TEST(BorderedLineTest, PaletteSurfacesAreNeverDrawn) {
    Painter p = testing::palettePainter(Argb32, 8, 8);
    p.antialias = 1;
    p.borderWidth = 1;
    p.lineMode = 5;
    setStamp(p, {{0, -1}, {0, 0}, {0, 1}}, -1, -1);
    drawBorderedLineAA(p, Point{0, 3}, Point{7, 4}, kPen, kBorder);
    drawBorderedWideLineAA(p, Point{0, 3}, Point{7, 4}, kPen, kBorder);
    EXPECT_TRUE(testing::paletteUntouched(p));
}

}  // namespace

}  // namespace graphics
