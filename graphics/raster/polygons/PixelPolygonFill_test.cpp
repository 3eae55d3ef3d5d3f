#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graphics/raster/core/CoverageTables.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/lines/ThinLine.h"
#include "graphics/raster/polygons/ScanEdges.h"
#include "graphics/testing/FixedGrid.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::maskGrid;
using testing::nativeAt;
using testing::rows;
using testing::surfaceGrid;

namespace {

constexpr Color kColour = 0xFF2050A0;
constexpr Color kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
const std::int32_t kFormats[] = {Argb32, Rgb565, Rgb555};

std::uint32_t fillPolygon(Painter& p, const std::vector<Point>& poly, Color c) {
    return static_cast<std::uint32_t>(
        p.fillPixelPolygon(poly.data(), static_cast<std::uint32_t>(poly.size()), c));
}

void setBits(CoverageMask& m, std::initializer_list<Point> bits) {
    for (const Point& b : bits) m.set(b.x, b.y);
}

// The square x 1..4, y 1..3 on an 8 x 6 surface.
const std::vector<Point> kSquare = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};

// clang-format off
#define SQUARE {"........", ".####...", ".####...", ".####...", "........", "........"}
#define BANDED {".????...", "?####?..", "?####?..", "?####?..", ".????...", "........"}
#define NOTHING {"........", "........", "........", "........", "........", "........"}
// mask1 before every case: (2,2) inside the square, (6,4) outside; mask2:
// (3,3) inside, (7,0) outside.
#define MASK1 {"........", "........", "..#.....", "........", "......#.", "........"}
#define MASK2 {".......#", "........", "........", "...#....", "........", "........"}
#define MASK1_MARKED {"........", ".####...", ".####...", ".####...", "......#.", "........"}
#define MASK1_FREED {"........", "........", "........", "........", "......#.", "........"}
#define MASK2_MARKED {"........", ".####...", ".#.##...", ".####...", "........", "........"}
#define MASK2_BANDED {".####...", "######..", "##.###..", "######..", ".####...", "........"}
// clang-format on

struct ModeCase {
    std::int32_t mode;
    bool antialiased;
    std::int32_t result;
    std::initializer_list<const char*> surface;
    std::initializer_list<const char*> mask1;
    std::initializer_list<const char*> mask2;
};

// The modes of a pixel polygon: 0 plain, 1 mask2 cleared then marked, 2
// unmasked; the others draw nothing and touch no mask.  Antialiased edges
// add the band around the square; in mode 1 the band is drawn once, skips
// mask1 and records itself in mask2.
const ModeCase kModeCases[] = {
    {DrawModeNormal, false, 1, SQUARE, MASK1, MASK2},
    {DrawModeOnce, false, 1, SQUARE, MASK1_MARKED, MASK2_MARKED},
    {DrawModeUnmask, false, 1, SQUARE, MASK1_FREED, MASK2},
    {DrawModeUnderMask, false, 0, NOTHING, MASK1, MASK2},
    {DrawModeMask, false, 0, NOTHING, MASK1, MASK2},
    {DrawModeMarkLine, false, 0, NOTHING, MASK1, MASK2},
    {DrawModeUnderLine, false, 0, NOTHING, MASK1, MASK2},
    {DrawModeNormal, true, 1, BANDED, MASK1, MASK2},
    {DrawModeOnce, true, 1, BANDED, MASK1_MARKED, MASK2_BANDED},
    {DrawModeUnmask, true, 1, BANDED, MASK1_FREED, MASK2},
    {DrawModeUnderMask, true, 0, NOTHING, MASK1, MASK2},
    {DrawModeMask, true, 0, NOTHING, MASK1, MASK2},
    {DrawModeMarkLine, true, 0, NOTHING, MASK1, MASK2},
    {DrawModeUnderLine, true, 0, NOTHING, MASK1, MASK2},
};

TEST(PixelPolygonFill, ModeTable) {
    for (std::int32_t format : kFormats) {
        for (const ModeCase& c : kModeCases) {
            SCOPED_TRACE(::testing::Message()
                         << "format " << format << " mode " << c.mode << " aa " << c.antialiased);
            Painter p = makePainter(format, 8, 6, 0);
            p.setMode(DrawModeOnce);  // sizes the masks, which mode 0 keeps
            p.setMode(c.mode);
            p.setAntialias(c.antialiased, c.antialiased);
            setBits(p.mask1, {{2, 2}, {6, 4}});
            setBits(p.mask2, {{3, 3}, {7, 0}});
            EXPECT_EQ(fillPolygon(p, kSquare, kColour), static_cast<std::uint32_t>(c.result));
            EXPECT_EQ(surfaceGrid(p, 0, p.nativeColor(kColour)), rows(c.surface));
            EXPECT_EQ(maskGrid(p, p.mask1), rows(c.mask1));
            EXPECT_EQ(maskGrid(p, p.mask2), rows(c.mask2));
            if (c.result) {
                EXPECT_EQ(p.fillColor, p.nativeColor(kColour));
            }
        }
    }
}

// --- The masked passes --------------------------------------------------------

struct PassCase {
    SpanPass pass;
    std::initializer_list<const char*> surface;
    std::initializer_list<const char*> mask1;
    std::initializer_list<const char*> mask2;
};

// mask1 holds a diagonal through the square and a pixel outside; mask2 a
// pixel on that diagonal, one inside off it and one outside.
// clang-format off
#define DIAG1 {"........", ".#......", "..#.....", "...#....", "......#.", "........"}
#define DIAG2 {".......#", "........", "..#.#...", "........", "........", "........"}
// clang-format on
const PassCase kPassCases[] = {
    // Under the mask: protected pixels keep their value; no mask changes.
    {SpanPass::UnderMask,
     {"........", "..###...", ".#.##...", ".##.#...", "........", "........"},
     DIAG1,
     DIAG2},
    // Marking: every pixel stored; mask1 gets the square; mask2 only where
    // mask1 was clear, the bits it had elsewhere kept.
    {SpanPass::Marking,
     SQUARE,
     {"........", ".####...", ".####...", ".####...", "......#.", "........"},
     {".......#", "..###...", ".####...", ".##.#...", "........", "........"}},
    // Unmasking: every pixel stored, the square's mask1 bits cleared.
    {SpanPass::Unmasking, SQUARE, MASK1_FREED, DIAG2},
    {SpanPass::Solid, SQUARE, DIAG1, DIAG2},
};

TEST(MaskedScanlinePasses, AgainstMaskFixtures) {
    for (std::int32_t format : kFormats) {
        for (const PassCase& c : kPassCases) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " pass " << static_cast<int>(c.pass));
            Painter p = makePainter(format, 8, 6, 0);
            p.setMode(DrawModeOnce);  // sizes the masks; the pass is named below
            setBits(p.mask1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}});
            setBits(p.mask2, {{2, 2}, {4, 2}, {7, 0}});
            const std::uint32_t native = p.nativeColor(kColour);
            EXPECT_EQ(p.fillPolygonByMode(kSquare.data(), 4, p.spanTarget(native), false, c.pass), 1);
            EXPECT_EQ(surfaceGrid(p, 0, native), rows(c.surface));
            EXPECT_EQ(maskGrid(p, p.mask1), rows(c.mask1));
            EXPECT_EQ(maskGrid(p, p.mask2), rows(c.mask2));

            // While the path filler collects contours no pass draws or marks.
            Painter q = makePainter(format, 8, 6, 0);
            q.setMode(DrawModeOnce);
            q.fillRule = 1;
            EXPECT_EQ(q.fillPolygonByMode(kSquare.data(), 4, q.spanTarget(native), false, c.pass), 1);
            EXPECT_TRUE(changedPixels(q, 0).empty());
            EXPECT_EQ(maskGrid(q, q.mask1), rows(NOTHING));
            EXPECT_EQ(maskGrid(q, q.mask2), rows(NOTHING));
        }
    }
}

TEST(MaskedScanlinePasses, UnderAFullMaskNothingChanges) {
    for (std::int32_t format : kFormats) {
        Painter p = makePainter(format, 8, 6, 0);
        p.setMode(DrawModeUnderLine);
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t x = 0; x < 8; ++x) p.mask1.set(x, y);
        const std::uint32_t native = p.nativeColor(kColour);
        p.fillPolygonByMode(kSquare.data(), 4, p.spanTarget(native), false, SpanPass::UnderMask);
        p.setAntialias(1, 1);
        p.fillPolygonByMode(kSquare.data(), 4, p.spanTarget(native), true, SpanPass::UnderMask);
        EXPECT_TRUE(changedPixels(p, 0).empty());
        EXPECT_EQ(maskGrid(p, p.mask2), rows(NOTHING));
    }
}

// --- The antialiased band -------------------------------------------------------

std::uint32_t blendedOverBlack(Color c, std::uint32_t alpha) {
    std::uint32_t v = kOpaqueBlack;
    pixel::blendPixel32(&v, color::toNative(Argb32, c), alpha);
    return v;
}

TEST(PixelPolygonFill, BandAlphaComesFromTheTableOfWidthOneOrTwo) {
    // A rectangle's band lies one pixel out from each side, at distance one
    // pixel from the edge: alpha 28 in the width-1 table of the antialiased
    // mode, 128 in the width-2 table that thick edges select.  The corners
    // are not reached (the columns run straight across the edges).
    const std::vector<Point> rect = {{2, 2}, {9, 2}, {9, 6}, {2, 6}};
    struct Case {
        std::uint8_t thick;
        std::uint32_t alpha;
    };
    for (const Case c : {Case{0, 28}, Case{1, 128}}) {
        SCOPED_TRACE(static_cast<int>(c.thick));
        std::int32_t softness = 5;
        const CoverageTable* table = CoverageTableCache::get(c.thick ? 2 : 1, softness);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->coverage(65536), c.alpha);

        Painter p = makePainter(Argb32, 12, 9, kOpaqueBlack);
        p.setAntialias(1, 1);
        p.setThickEdges(c.thick);
        ASSERT_EQ(fillPolygon(p, rect, kWhite), 1u);
        const std::uint32_t band = blendedOverBlack(kWhite, c.alpha);
        for (std::int32_t y = 0; y < 9; ++y) {
            for (std::int32_t x = 0; x < 12; ++x) {
                const bool inside = x >= 2 && x <= 9 && y >= 2 && y <= 6;
                const bool side =
                    (y == 1 || y == 7) ? x >= 2 && x <= 9 : (x == 1 || x == 10) && y >= 2 && y <= 6;
                const std::uint32_t expected = inside ? 0xFFFFFFFFu : side ? band : kOpaqueBlack;
                EXPECT_EQ(nativeAt(p, x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(PixelPolygonFill, SlopedBandIsTheColumnsOfTheAntialiasedThinLine) {
    // Outside the polygon, away from its corners, the band of the sloped edge
    // holds the values the antialiased thin line along the same edge, walked
    // in the same direction, writes there: the same path, distances,
    // orientation and table.  The triangle is walked from its top point, so
    // its orientation decides the direction of the sloped edge.  Thick edges
    // take the width-2 table, which the thin line takes for a pen of width 1.
    const Point a{2, 2}, b{40, 20}, c{2, 20};
    const struct {
        std::vector<Point> poly;
        Point from, to;
    } shapes[] = {{{a, b, c}, a, b}, {{a, c, b}, b, a}};
    for (std::uint8_t thick : {0, 1}) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(::testing::Message()
                         << "thick " << int(thick) << " from " << shape.from.x << "," << shape.from.y);
            Painter p = makePainter(Argb32, 44, 24, kOpaqueBlack);
            p.setAntialias(1, 1);
            p.setThickEdges(thick);
            ASSERT_EQ(fillPolygon(p, shape.poly, kWhite), 1u);
            Painter line = makePainter(Argb32, 44, 24, kOpaqueBlack);
            line.penWidth = thick;
            aaColumnLine<&plotAlpha<Pixel32>>(line, shape.from, shape.to, line.nativeColor(kWhite));
            std::int32_t compared = 0;
            for (std::int32_t y = 0; y < 17; ++y)
                for (std::int32_t x = 8; x <= 34; ++x) {
                    const std::uint32_t v = nativeAt(p, x, y);
                    if (v == 0xFFFFFFFFu) continue;  // the interior and the outline
                    EXPECT_EQ(v, nativeAt(line, x, y)) << x << "," << y;
                    compared += v != kOpaqueBlack;
                }
            EXPECT_GT(compared, 20);
        }
    }
}

// Every value one blend of the colour over black can give with an entry of
// the width-1 table.
std::set<std::uint32_t> singleBlends(Color c) {
    std::int32_t softness = 5;
    const CoverageTable* table = CoverageTableCache::get(1, softness);
    std::set<std::uint32_t> out{kOpaqueBlack};
    for (std::int32_t i = 0; i < table->count; ++i)
        out.insert(table->entries[static_cast<std::uint32_t>(i)] == 0
                       ? kOpaqueBlack
                       : blendedOverBlack(c, table->entries[static_cast<std::uint32_t>(i)]));
    return out;
}

TEST(PixelPolygonFill, OnceModeBlendsEachBandPixelOnceAndSparesTheLastInterior) {
    const Color first = 0xFF0000FF;
    const Color second = 0xFF00FF00;
    const std::vector<Point> left = {{2, 2}, {10, 2}, {10, 12}, {2, 12}};
    // A sharp tip, where the columns of its two edges overlap.
    const std::vector<Point> right = {{10, 2}, {28, 6}, {10, 12}};

    Painter p = makePainter(Argb32, 32, 16, kOpaqueBlack);
    p.setMode(DrawModeOnce);
    p.setAntialias(1, 1);
    ASSERT_EQ(fillPolygon(p, left, first), 1u);
    ASSERT_EQ(fillPolygon(p, right, second), 1u);
    // The first interior, short of the shared edge, is untouched by the
    // second band.
    for (std::int32_t y = 2; y <= 12; ++y)
        for (std::int32_t x = 2; x <= 9; ++x) ASSERT_EQ(nativeAt(p, x, y), first) << x << "," << y;

    // Right of the shared edge every pixel is the second colour, black, or
    // one blend of it over black.
    const std::set<std::uint32_t> once = singleBlends(second);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 11; x < 32; ++x) {
            const std::uint32_t v = nativeAt(p, x, y);
            EXPECT_TRUE(v == second || once.count(v)) << x << "," << y;
        }

    // The same tip in mode 0 blends some pixels twice: what the mode spares.
    Painter q = makePainter(Argb32, 32, 16, kOpaqueBlack);
    q.setAntialias(1, 1);
    fillPolygon(q, right, second);
    std::int32_t twice = 0;
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 11; x < 32; ++x) {
            const std::uint32_t v = nativeAt(q, x, y);
            twice += v != second && !once.count(v);
        }
    EXPECT_GT(twice, 0);
}

// --- The wide pens' fill ------------------------------------------------------

TEST(PixelPolygonFill, BorderedPenPolygonIsNeverAntialiased) {
    for (std::int32_t format : kFormats) {
        struct Case {
            std::int32_t mode;
            std::int32_t result;
            std::initializer_list<const char*> surface, mask1, mask2;
        };
        const Case cases[] = {
            {DrawModeNormal, 1, SQUARE, MASK1, MASK2},
            {DrawModeOnce, 1, SQUARE, MASK1_MARKED, MASK2_MARKED},
            {DrawModeUnmask, 0, NOTHING, MASK1, MASK2},
            {DrawModeMarkLine, 0, NOTHING, MASK1, MASK2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << format << " mode " << c.mode);
            Painter p = makePainter(format, 8, 6, 0);
            p.setMode(DrawModeOnce);  // sizes the masks, which mode 0 keeps
            p.setMode(c.mode);
            p.setAntialias(1, 1);
            setBits(p.mask1, {{2, 2}, {6, 4}});
            setBits(p.mask2, {{3, 3}, {7, 0}});
            p.fillColor = p.nativeColor(kColour);
            EXPECT_EQ(p.fillBorderedPenPolygon(kSquare.data(), 4), c.result);
            EXPECT_EQ(surfaceGrid(p, 0, p.fillColor), rows(c.surface));
            EXPECT_EQ(maskGrid(p, p.mask1), rows(c.mask1));
            EXPECT_EQ(maskGrid(p, p.mask2), rows(c.mask2));
        }
    }
}

// --- Degenerate polygons, clip, extremes, formats -------------------------------

TEST(PixelPolygonFill, DegeneratePolygonsDrawTheirPointsOrNothing) {
    struct Case {
        std::vector<Point> points;
        Rect plain;   // the pixels that may change without antialiasing
        Rect banded;  // and with the band
        bool endsDrawn;
    };
    const Case cases[] = {
        {{}, Rect(0, 0, 0, 0), Rect(0, 0, 0, 0), false},
        {{{5, 5}}, Rect(0, 0, 0, 0), Rect(0, 0, 0, 0), false},
        {{{5, 5}, {5, 5}, {5, 5}}, Rect(0, 0, 0, 0), Rect(0, 0, 0, 0), false},
        // A segment out and back: its Bresenham pixels, both ends included.
        {{{3, 2}, {9, 5}}, Rect(3, 2, 10, 6), Rect(2, 1, 11, 7), true},
        {{{1, 1}, {4, 4}, {8, 8}}, Rect(1, 1, 9, 9), Rect(0, 0, 10, 10), true},
        {{{8, 2}, {8, 9}, {8, 5}}, Rect(8, 2, 9, 10), Rect(7, 1, 10, 11), true},
        // Out and back within one row the passage keeps only its first and
        // last x, both the start: one pixel (the band still runs along).
        {{{2, 7}, {11, 7}}, Rect(2, 7, 3, 8), Rect(1, 6, 13, 9), false},
    };
    for (std::int32_t format : kFormats) {
        for (std::uint8_t aa : {0, 1}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message()
                             << format << " aa " << int(aa) << " points " << c.points.size());
                Painter p = makePainter(format, 14, 12, 0);
                p.setAntialias(aa, aa);
                fillPolygon(p, c.points, kColour);
                const std::uint32_t native = p.nativeColor(kColour);
                const Rect allowed = aa ? c.banded : c.plain;
                for (const Point& q : changedPixels(p, 0)) {
                    EXPECT_TRUE(allowed.containsPixel(q.x, q.y)) << q.x << "," << q.y;
                    if (!aa) {
                        EXPECT_EQ(nativeAt(p, q.x, q.y), native);
                    }
                }
                if (c.endsDrawn) {
                    EXPECT_EQ(nativeAt(p, c.points.front().x, c.points.front().y), native);
                    EXPECT_EQ(nativeAt(p, c.points[1].x, c.points[1].y), native);
                }
                if (c.points.size() == 2 && c.points[0].y == c.points[1].y && !aa) {
                    EXPECT_EQ(changedPixels(p, 0).size(), 1u);
                }
            }
        }
    }
}

TEST(PixelPolygonFill, NothingOutsideTheClipWhateverTheCoordinates) {
    const std::vector<std::vector<Point>> polygons = {
        {{INT_MIN, INT_MIN}, {INT_MAX, -5}, {10, INT_MAX}},
        {{INT_MAX, INT_MAX}, {INT_MIN, 3}, {INT_MAX, INT_MIN}},
        {{-40000, -40000}, {40000, 7}, {5, 40000}},
        {{-40000, 6}, {40000, 6}, {40000, 8}, {-40000, 8}},
        {{0, 0}, {19, 0}, {19, 14}, {0, 14}},
        {{2, 1}, {30, 5}, {-8, 13}},
        {{1 << 30, 1 << 30}, {(1 << 30) + 5, 1 << 30}, {1 << 30, (1 << 30) + 5}},
    };
    const Rect clip(3, 2, 17, 12);
    for (std::int32_t format : kFormats) {
        for (std::int32_t mode : {DrawModeNormal, DrawModeOnce, DrawModeUnmask}) {
            for (std::uint8_t aa : {0, 1}) {
                for (std::size_t i = 0; i < polygons.size(); ++i) {
                    SCOPED_TRACE(::testing::Message()
                                 << format << " mode " << mode << " aa " << int(aa) << " polygon " << i);
                    Painter p = makePainter(format, 20, 15, 0);
                    p.setMode(mode);
                    p.setAntialias(aa, aa);
                    p.setClip(clip);
                    fillPolygon(p, polygons[i], kColour);
                    for (const Point& q : changedPixels(p, 0))
                        ASSERT_TRUE(clip.containsPixel(q.x, q.y)) << q.x << "," << q.y;
                }
            }
        }
    }
    // A polygon around the whole clip fills all of it, from both sides of
    // the 16-bit range.
    for (std::size_t i : {0u, 2u, 3u}) {
        Painter p = makePainter(Argb32, 20, 15, 0);
        p.setClip(clip);
        const std::vector<Point> around =
            i == 3 ? std::vector<Point>{{-40000, -40000}, {40000, -40000}, {40000, 40000}, {-40000, 40000}}
                   : polygons[i];
        fillPolygon(p, around, kColour);
        if (i == 3 || i == 2) {
            // Both of these cover the clip in rows 6 to 8 at least.
            for (std::int32_t x = clip.x0; x < clip.x1; ++x)
                EXPECT_EQ(nativeAt(p, x, 7), p.nativeColor(kColour)) << x;
        }
        if (i == 3) {
            EXPECT_EQ(changedPixels(p, 0).size(), static_cast<std::size_t>(14 * 10));
        }
    }
}

TEST(PixelPolygonFill, WholeOutsideTheClipReturnsZero) {
    // Left of, above, right of and below the clip, each touching the row or
    // column next to it, where an antialiased band would reach in.
    const std::vector<std::vector<Point>> outside = {{{0, 6}, {4, 6}, {2, 8}},
                                                     {{6, 0}, {9, 0}, {7, 4}},
                                                     {{15, 6}, {19, 6}, {17, 8}},
                                                     {{6, 10}, {9, 10}, {7, 14}}};
    for (std::uint8_t aa : {0, 1}) {
        Painter p = makePainter(Argb32, 20, 15, 0);
        p.setAntialias(aa, aa);
        p.setClip(Rect(5, 5, 15, 10));
        for (const std::vector<Point>& poly : outside) {
            EXPECT_EQ(fillPolygon(p, poly, kColour), 0u);
        }
        EXPECT_TRUE(changedPixels(p, 0).empty());
    }
}

TEST(PixelPolygonFill, PaletteSurfacesAndWrongFormatsAreLeftAlone) {
    for (std::int32_t format : kFormats) {
        Painter p = testing::palettePainter(format, 10, 8);
        p.setAntialias(1, 1);
        EXPECT_EQ(fillPolygon(p, kSquare, kColour), 0u);
        p.fillColor = 0x12345678;
        EXPECT_EQ(p.fillBorderedPenPolygon(kSquare.data(), 4), 0);
        EXPECT_EQ(p.fillPolygonByMode(kSquare.data(), 4, p.spanTarget(1), true, SpanPass::Solid), 0);
        EXPECT_TRUE(testing::paletteUntouched(p));
    }
    // A per-format instance on a surface of another format draws nothing.
    Painter p16 = makePainter(Rgb565, 8, 6, 0);
    EXPECT_EQ(p16.fillPixelPolygonArgb32(kSquare.data(), 4, 0xFFFFFFFF), 0);
    EXPECT_EQ(p16.fillPixelPolygonRgb555(kSquare.data(), 4, 0x7FFF), 0);
    Painter p32 = makePainter(Argb32, 8, 6, 0);
    EXPECT_EQ(p32.fillPixelPolygonRgb565(kSquare.data(), 4, 0xFFFF), 0);
    EXPECT_TRUE(changedPixels(p16, 0).empty());
    EXPECT_TRUE(changedPixels(p32, 0).empty());
    // A painter without pixels draws nothing.
    Painter empty(Argb32);
    EXPECT_EQ(fillPolygon(empty, kSquare, kColour), 0u);
}

}  // namespace

}  // namespace graphics
