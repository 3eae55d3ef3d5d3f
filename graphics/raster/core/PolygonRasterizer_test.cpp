#include "graphics/raster/core/PolygonRasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/RefusingHeap.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/lines/CoverageRowWalk.h"
#include "graphics/raster/lines/CoverageRows.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

// A 24.8 coordinate from pixels.
constexpr std::int32_t fx(double v) { return static_cast<std::int32_t>(v * 256); }

std::vector<Point> rect24(double x0, double y0, double x1, double y1) {
    return {{fx(x0), fx(y0)}, {fx(x1), fx(y0)}, {fx(x1), fx(y1)}, {fx(x0), fx(y1)}};
}

// What one row walk handed out, by pixel: the mask of a partial pixel, 255
// for a run pixel, and the marker byte seen.
struct WalkRecord {
    std::map<std::pair<int, int>, std::uint32_t> mask;
    std::map<std::pair<int, int>, std::uint8_t> marker;
};

template <bool Markers>
WalkRecord walkAll(PolygonRasterizer& r, std::int32_t w, std::int32_t h) {
    WalkRecord rec;
    coveragerows::walk<Markers>(
        r, w, h,
        [&](std::int32_t x0, std::int32_t x1, std::int32_t y) {
            for (std::int32_t x = x0; x < x1; ++x) rec.mask[{x, y}] = 255;
        },
        [&](std::int32_t x, std::int32_t y, std::uint32_t m, std::uint8_t marker) {
            rec.mask[{x, y}] = m;
            rec.marker[{x, y}] = marker;
        });
    return rec;
}

bool buffersClean(PolygonRasterizer& r) {
    for (std::int32_t i = 0; i < r.bufferLength(); ++i)
        if (r.flags()[i] != 0 || r.markers()[i] != 0) return false;
    return true;
}

// Fills the polygons (one batch) white with antialiasing on a black,
// transparent Argb32 surface.
void fillAA(Painter& p, const std::vector<std::vector<Point>>& polygons, const Rect& clip,
            RowPolicy policy = RowPolicy::Plain, std::uint32_t colour = 0xFFFFFFFFu) {
    p.rasterClip = clip;
    ASSERT_TRUE(p.rasterizerFor());
    for (const auto& poly : polygons) p.rasterizerAdd(poly.data(), static_cast<std::uint16_t>(poly.size()));
    p.rasterizer->prepare();
    renderCoverageRowsAA(*p.rasterizer, RowPaint{&p, colour}, policy);
}

// --- 16.16 helpers ---------------------------------------------------------------

TEST(PolygonRasterizerTest, FixedPointHelpers) {
    // a + ((b * 65536 - c) * e) / 65536, truncating toward zero.
    EXPECT_EQ(PolygonRasterizer::fixedMulAdd(1000, 3, 65536, 65536), 1000 + 2 * 65536);
    EXPECT_EQ(PolygonRasterizer::fixedMulAdd(0, 1, 32768, -3), -1);  // -1.5 -> -1
    EXPECT_EQ(PolygonRasterizer::fixedMulAdd(0, 1, 32768, 3), 1);    // 1.5 -> 1
    // Operands past 64-bit products still give the exact quotient.
    EXPECT_EQ(PolygonRasterizer::fixedMulAdd(0, 0, -(std::int64_t{1} << 42), INT32_MAX),
              (std::int64_t{1} << 26) * INT32_MAX);
    EXPECT_EQ(PolygonRasterizer::fixedDiv(3, 2), 98304);
    EXPECT_EQ(PolygonRasterizer::fixedDiv(-3, 2), -98304);
    EXPECT_EQ(PolygonRasterizer::fixedDiv(1, 3), 21845);
    EXPECT_EQ(PolygonRasterizer::fixedDiv(-1, 3), -21845);
    EXPECT_EQ(PolygonRasterizer::fixedDiv(5, 0), 0);
    EXPECT_EQ(PolygonRasterizer::fixedFloor(-1), -1);
    EXPECT_EQ(PolygonRasterizer::fixedFloor(65535), 0);
    EXPECT_EQ(PolygonRasterizer::fixedFloor(-65536), -1);
    EXPECT_EQ(PolygonRasterizer::fixedFloor(-65537), -2);
    for (int i = 0; i < 100; ++i) {
        const std::int32_t v = PolygonRasterizer::randomWord();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, PolygonRasterizer::randomWordMax());
    }
}

// --- Flags, coverage and the sub-scanline mapping ---------------------------------

TEST(PolygonRasterizerTest, VerticalEdgeAtTenTogglesBits1247OfPixelTenAnd0356OfPixelEleven) {
    PolygonRasterizer r;
    r.setSize(40, 10);
    ASSERT_TRUE(r.setClip({0, 0, 40, 10}));
    const auto poly = rect24(10, 1, 20, 8);
    r.addPolygon(poly.data(), 4);
    r.prepare();
    PolygonRasterizer::ActiveEdges active, values;
    for (std::int32_t row = r.firstRow(); row <= 4; ++row) {
        PolygonRasterizer::XRange range;
        r.stepRow(row, active, values, range, nullptr, false);
        if (row < 4) std::fill_n(r.flags(), r.bufferLength(), 0);
    }
    // Row 4 lies wholly inside: bits 1, 2, 4, 7 in pixel 10 and 0, 3, 5, 6 in
    // pixel 11 from the left side, the mirror at the right side (x = 20).
    EXPECT_EQ(r.flags()[10], 0x96);
    EXPECT_EQ(r.flags()[11], 0x69);
    EXPECT_EQ(r.flags()[20], 0x96);
    EXPECT_EQ(r.flags()[21], 0x69);
    for (int i = 0; i < r.bufferLength(); ++i)
        if (i != 10 && i != 11 && i != 20 && i != 21) {
            EXPECT_EQ(r.flags()[i], 0) << i;
        }
    std::fill_n(r.flags(), r.bufferLength(), 0);
    r.reset();

    // Drawn: half coverage in pixel 10, full from 11 to 19, half in 20.
    Painter p = makePainter(Argb32, 40, 10, 0);
    fillAA(p, {poly}, {0, 0, 40, 10});
    EXPECT_EQ(nativeAt(p, 9, 4), 0u);
    EXPECT_EQ(nativeAt(p, 10, 4) >> 24, 128u);
    EXPECT_EQ(nativeAt(p, 11, 4), 0xFFFFFFFFu);
    EXPECT_EQ(nativeAt(p, 19, 4), 0xFFFFFFFFu);
    EXPECT_EQ(nativeAt(p, 20, 4) >> 24, 128u);
    EXPECT_EQ(nativeAt(p, 21, 4), 0u);
    EXPECT_TRUE(buffersClean(*p.rasterizer));
}

// Each sub-scanline s of an edge toggles bit s of the pixel under x +
// offset[s], held to [0, width]; the row stepping takes shortcuts for steep
// edges, edges two pixels across and edges clear of the row's ends, which
// must toggle exactly what the rule says.  Edges of every slope, some
// starting and ending inside a row, some reaching past the sides.
TEST(PolygonRasterizerTest, RowTogglesFollowTheSubScanlineRuleForEverySlope) {
    std::mt19937 rng(20261229);
    const int W = 48, H = 24;
    std::uniform_int_distribution<int> px(-8 * 256, (W + 8) * 256);
    std::uniform_int_distribution<int> py(-2 * 256, (H + 2) * 256);
    std::uniform_int_distribution<int> lean(-3 * 256, 3 * 256);
    for (int trial = 0; trial < 80; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Point> poly;
        if (trial % 2 == 0) {
            // A steep quad: its sides lean at most three pixels over its height.
            const int x = px(rng), y0 = py(rng), y1 = py(rng);
            poly = {{x, y0}, {x + 9 * 256, y0}, {x + 9 * 256 + lean(rng), y1}, {x + lean(rng), y1}};
        } else {
            for (int i = 0; i < 5; ++i) poly.push_back({px(rng), py(rng)});
        }
        PolygonRasterizer r;
        r.setSize(W, H);
        ASSERT_TRUE(r.setClip({0, 0, W, H}));
        r.addPolygon(poly.data(), static_cast<std::int32_t>(poly.size()));
        r.prepare();
        // The rule, from the stored edges before the rows move them on.
        std::vector<std::vector<std::uint8_t>> expected(H, std::vector<std::uint8_t>(r.bufferLength(), 0));
        for (const PolygonRasterizer::EdgeRecord& e : r.store()->edges) {
            if (e.markerOnly) continue;
            std::int64_t x = e.x;
            for (std::int32_t sub = e.first; sub <= e.last; ++sub, x += e.dx) {
                if (sub < 0 || sub >= H * 8) continue;
                const std::int64_t pixel = (x + PolygonRasterizer::kSubScanlineOffset[sub & 7]) >> 16;
                expected[sub >> 3][std::clamp<std::int64_t>(pixel, 0, W)] ^=
                    static_cast<std::uint8_t>(1u << (sub & 7));
            }
        }
        PolygonRasterizer::ActiveEdges active, values;
        for (std::int32_t row = std::max(r.firstRow(), 0); row <= std::min(r.lastRow(), H - 1); ++row) {
            PolygonRasterizer::XRange range;
            r.stepRow(row, active, values, range, nullptr, false);
            for (std::int32_t i = 0; i < r.bufferLength(); ++i) {
                ASSERT_EQ(r.flags()[i], expected[row][i]) << "row " << row << ", pixel " << i;
            }
            std::fill_n(r.flags(), r.bufferLength(), 0);
        }
        r.reset();
    }
}

TEST(PolygonRasterizerTest, SubScanlinesSampleRowMiddlesShiftedByHalfAPixel) {
    // y = 0 and y = 1 (24.8 0 and 256) are row middles: the strip covers
    // sub-scanlines 5..7 of row 0 and 0..4 of row 1.
    Painter p = makePainter(Argb32, 20, 4, 0);
    fillAA(p, {rect24(2, 0, 12, 1)}, {0, 0, 20, 4});
    EXPECT_EQ(nativeAt(p, 6, 0) >> 24, 96u);
    EXPECT_EQ(nativeAt(p, 6, 1) >> 24, 160u);
    EXPECT_EQ(nativeAt(p, 6, 2), 0u);
}

// Pixel 10's coverage from a left edge at 24.8 x: the count of sub-scanline
// offsets left of the edge's distance to pixel 11.
struct EdgeCase {
    std::int32_t x;
    std::uint32_t count;
};

TEST(PolygonRasterizerTest, PartialPixelsAreBlendedByCountOrThresholdedAtFour) {
    const EdgeCase cases[] = {{2560, 4}, {2611, 3}, {2540, 5}, {2660, 1}, {2470, 7}};
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.x);
        const std::vector<Point> poly = {{c.x, fx(1)}, {fx(30), fx(1)}, {fx(30), fx(6)}, {c.x, fx(6)}};
        Painter aa = makePainter(Argb32, 40, 8, 0);
        fillAA(aa, {poly}, {0, 0, 40, 8});
        EXPECT_EQ(nativeAt(aa, 10, 3) >> 24, 32 * c.count);
        EXPECT_EQ(nativeAt(aa, 11, 3), 0xFFFFFFFFu);

        Painter hard = makePainter(Argb32, 40, 8, 0x11111111u);
        hard.rasterClip = {0, 0, 40, 8};
        ASSERT_TRUE(hard.rasterizerFor());
        hard.rasterizerAdd(poly.data(), 4);
        hard.rasterizer->prepare();
        renderCoverageRowsThreshold(*hard.rasterizer, RowPaint{&hard, 0xFF0000FFu}, RowPolicy::Plain);
        EXPECT_EQ(nativeAt(hard, 10, 3), c.count >= 4 ? 0xFF0000FFu : 0x11111111u);
        EXPECT_EQ(nativeAt(hard, 9, 3), 0x11111111u);
        EXPECT_EQ(nativeAt(hard, 11, 3), 0xFF0000FFu);
        EXPECT_EQ(nativeAt(hard, 29, 3), 0xFF0000FFu);
        EXPECT_TRUE(buffersClean(*hard.rasterizer));
    }
}

TEST(PolygonRasterizerTest, SamePolygonTwiceInOneBatchCancels) {
    Painter p = makePainter(Argb32, 50, 50, 0);
    const std::vector<Point> tri = {{fx(3.3), fx(2.1)}, {fx(45.7), fx(20.2)}, {fx(12.4), fx(44.9)}};
    fillAA(p, {tri, tri}, {0, 0, 50, 50});
    EXPECT_TRUE(changedPixels(p, 0).empty());
    // A shared edge of two touching rectangles cancels too: one solid block.
    Painter q = makePainter(Argb32, 50, 20, 0);
    fillAA(q, {rect24(5, 5, 20, 15), rect24(20, 5, 35, 15)}, {0, 0, 50, 20});
    for (int x = 6; x < 35; ++x) EXPECT_EQ(nativeAt(q, x, 10), 0xFFFFFFFFu) << x;
}

// --- Markers ------------------------------------------------------------------

TEST(PolygonRasterizerTest, MarkersFollowHardSoftAndVertexPixels) {
    const std::vector<Point> tri = {{fx(4), fx(2)}, {fx(30), fx(9)}, {fx(8), fx(18)}};
    const std::int32_t values[6] = {0, 0, 100, 100, 200, 200};
    struct Case {
        const char* name;
        std::uint16_t softMask;
        const std::int32_t* values;
        std::uint8_t expected;
    };
    const Case cases[] = {{"hard", 0, nullptr, 1},
                          {"soft", 0x7, nullptr, 2},
                          {"hard with values", 0, values, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonRasterizer r;
        r.setSize(40, 24);
        ASSERT_TRUE(r.setClip({0, 0, 40, 24}));
        r.addContour(tri.data(), 3, c.values, c.softMask);
        r.prepare();
        const WalkRecord rec = walkAll<true>(r, 40, 24);
        ASSERT_FALSE(rec.marker.empty());
        int vertexPixels = 0;
        for (const auto& [pixel, marker] : rec.marker) {
            const bool vertex = c.values && ((pixel.first == 4 && pixel.second == 2) ||
                                             (pixel.first == 30 && pixel.second == 9) ||
                                             (pixel.first == 8 && pixel.second == 18));
            if (vertex) {
                ++vertexPixels;
                EXPECT_EQ(marker, 0) << pixel.first << "," << pixel.second;
            } else {
                EXPECT_EQ(marker, c.expected) << pixel.first << "," << pixel.second;
            }
        }
        if (c.values) {
            EXPECT_GT(vertexPixels, 0);
        }
        for (const auto& [pixel, marker] : rec.marker) {
            const std::uint32_t mask = rec.mask.at(pixel);
            EXPECT_EQ(coveragerows::markedAlpha(mask, marker),
                      marker == 1 ? 255u : coveragerows::coverageAlpha(mask));
        }
        EXPECT_TRUE(buffersClean(r));
    }
}

TEST(PolygonRasterizerTest, SoftEdgeMarksOverHardAndNearlyFlatEdgesStillMark) {
    PolygonRasterizer r;
    r.setSize(40, 10);
    ASSERT_TRUE(r.setClip({0, 0, 40, 10}));
    // Edge 0 (top, flat within row 3) soft; the rest hard.  The top edge
    // lies on one sub-scanline, so it toggles nothing and only its marker
    // record marks pixels 5..25 of row 3.
    const std::vector<Point> quad = {{fx(5), fx(2.9)}, {fx(25), fx(2.9)}, {fx(25), fx(7)}, {fx(5), fx(7)}};
    r.addContour(quad.data(), 4, nullptr, 0x1);
    std::int32_t markerRecords = 0;
    for (const auto& e : r.store()->edges) markerRecords += e.markerOnly;
    EXPECT_EQ(markerRecords, 2);  // top and bottom edges
    r.prepare();
    PolygonRasterizer::ActiveEdges active, values;
    for (std::int32_t row = r.firstRow(); row <= 3; ++row) {
        PolygonRasterizer::XRange range;
        r.stepRow(row, active, values, range, nullptr, true);
        if (row == 3) {
            EXPECT_EQ(r.markers()[4], 0);
            EXPECT_EQ(r.markers()[5], 2);
            EXPECT_EQ(r.markers()[15], 2);
            EXPECT_EQ(r.markers()[25], 2);
            EXPECT_EQ(r.markers()[26], 0);
            EXPECT_LE(range.min, 5);
            EXPECT_GE(range.max, 25);
        }
        std::fill_n(r.flags(), r.bufferLength(), 0);
        std::fill_n(r.markers(), r.bufferLength(), 0);
    }
    r.reset();
}

// --- Clipping -------------------------------------------------------------------

TEST(PolygonRasterizerTest, PolygonsOutsideTheClip) {
    PolygonRasterizer r;
    r.setSize(60, 40);
    ASSERT_TRUE(r.setClip({10, 10, 50, 30}));
    const auto above = rect24(12, 1, 40, 8);
    r.addPolygon(above.data(), 4);
    const auto below = rect24(12, 31, 40, 39);
    r.addPolygon(below.data(), 4);
    EXPECT_EQ(r.store()->edges.size(), 0u);
    r.prepare();
    EXPECT_GT(r.firstRow(), r.lastRow());
    r.reset();

    // Left of x0: only vertical edges on x0, whose toggles cancel.
    const std::vector<Point> left = {{fx(1), fx(12)}, {fx(8), fx(15)}, {fx(2), fx(27)}};
    r.addPolygon(left.data(), 3);
    ASSERT_GT(r.store()->edges.size(), 0u);
    for (const auto& e : r.store()->edges) {
        EXPECT_EQ(e.x, 10 << 16);
        EXPECT_EQ(e.dx, 0);
    }
    r.reset();
    Painter p = makePainter(Argb32, 60, 40, 0);
    fillAA(p, {left}, {10, 10, 50, 30});
    EXPECT_TRUE(changedPixels(p, 0).empty());
    EXPECT_TRUE(buffersClean(*p.rasterizer));
}

TEST(PolygonRasterizerTest, NearlyHorizontalClippedEdgeKeepsItsOneSubScanline) {
    // P lies 1/32 sub-scanline above sub-scanline 85 and the edge to Q runs
    // 65536 pixels a sub-scanline, too steep for 16.16 steps: its part inside
    // the clip is a single sub-scanline (85) ending at x = 2053.5, then a
    // vertical record on x1.
    const Point P{5 * 256, 2591};
    const Point Q{196613 * 256, 2591 + 96};
    const Point R{5 * 256, 2591 + 256};
    PolygonRasterizer r;
    r.setSize(4000, 20);
    ASSERT_TRUE(r.setClip({0, 0, 4000, 20}));
    const Point tri[] = {P, Q, R};
    r.addPolygon(tri, 3);
    bool single = false;
    for (const auto& e : r.store()->edges) {
        if (e.first == 85 && e.last == 85 && !e.markerOnly) {
            single = true;
            EXPECT_EQ(e.dx, 0);
            EXPECT_NEAR(e.x / 65536.0, 5.5 + 65536.0 / 32, 1.0 / 256);
        }
    }
    EXPECT_TRUE(single);
    r.reset();
    // Row 10 is sub-scanlines 80..87: pixel 1000 is inside on 85, 86 and 87,
    // pixel 3000 only on 86 and 87.
    Painter p = makePainter(Argb32, 4000, 20, 0);
    fillAA(p, {{P, Q, R}}, {0, 0, 4000, 20});
    EXPECT_EQ(nativeAt(p, 1000, 10) >> 24, 96u);
    EXPECT_EQ(nativeAt(p, 3000, 10) >> 24, 64u);
    EXPECT_EQ(nativeAt(p, 3999, 10) >> 24, 64u);
}

TEST(PolygonRasterizerTest, SetSizeKeepsBuffersForTheSameSizeAndZeroDrawsNothing) {
    PolygonRasterizer r;
    r.setSize(30, 20);
    ASSERT_TRUE(r.hasStore());
    std::uint8_t* flags = r.flags();
    const PolygonRasterizer::EdgeStore* store = r.store();
    r.setSize(30, 20);
    EXPECT_EQ(r.flags(), flags);
    EXPECT_EQ(r.store(), store);
    EXPECT_EQ(r.bufferLength(), 33);

    r.setSize(0, 0);
    EXPECT_FALSE(r.hasStore());
    EXPECT_FALSE(r.setClip({0, 0, 10, 10}));
    const auto poly = rect24(1, 1, 5, 5);
    r.addPolygon(poly.data(), 4);  // no store: nothing happens
    r.prepare();
    EXPECT_GT(r.firstRow(), r.lastRow());

    Painter p = makePainter(Argb32, 10, 10, 0);
    p.ensureRasterizer()->setSize(0, 0);
    p.rasterizerAdd(poly.data(), 4);
    p.rasterizer->prepare();
    renderCoverageRowsAA(*p.rasterizer, RowPaint{&p, 0xFFFFFFFFu}, RowPolicy::Plain);
    EXPECT_TRUE(changedPixels(p, 0).empty());
    // A size too wide for 16.16 rows is refused the same way.
    r.setSize(40000, 10);
    EXPECT_FALSE(r.hasStore());
}

TEST(PolygonRasterizerTest, PainterMakesItsRasterizerOnFirstUse) {
    Painter p = makePainter(Argb32, 16, 16, 0);
    const auto poly = rect24(1, 1, 5, 5);
    p.rasterizerAdd(poly.data(), 4);  // before rasterizerFor: nothing
    EXPECT_EQ(p.rasterizer, nullptr);
    ASSERT_TRUE(p.rasterizerFor());
    ASSERT_NE(p.rasterizer, nullptr);
    EXPECT_EQ(p.rasterizer->width(), 16);
    EXPECT_EQ(p.rasterizer->store()->edges.size(), 0u);
    EXPECT_GE(p.rasterizer->store()->edges.capacity(), 50u);
    PolygonRasterizer* first = p.rasterizer;
    EXPECT_TRUE(p.rasterizerFor());
    EXPECT_EQ(p.rasterizer, first);
}

// --- Value edges and span ends --------------------------------------------------

TEST(PolygonRasterizerTest, ValueEdgesGiveSpanEndsAtRowMiddles) {
    PolygonRasterizer r;
    r.setSize(40, 20);
    ASSERT_TRUE(r.setClip({0, 0, 40, 20}));
    // Left side at x = 4 carries (0, 1000) top to (0, 9000) bottom; right
    // side at x = 30 carries (500, 0).
    const auto poly = rect24(4, 2, 30, 18);
    const std::int32_t values[8] = {0, 1000, 500, 0, 500, 0, 0, 9000};
    r.addContour(poly.data(), 4, values, 0);
    EXPECT_EQ(r.store()->valueEdges.size(), 2u);
    EXPECT_EQ(r.store()->vertices.size(), 4u);
    r.prepare();
    PolygonRasterizer::ActiveEdges active, activeValues;
    for (std::int32_t row = r.firstRow(); row <= r.lastRow(); ++row) {
        PolygonRasterizer::XRange range;
        PolygonRasterizer::SpanEnds ends;
        r.stepRow(row, active, activeValues, range, &ends, false);
        r.clearVertexMarkers(row);
        std::fill_n(r.flags(), r.bufferLength(), 0);
        if (row == 10) {
            EXPECT_EQ(ends.left.x, (4 << 16) + 32768);
            EXPECT_EQ(ends.right.x, (30 << 16) + 32768);
            EXPECT_EQ(ends.left.value[0], 0);
            // Steps are whole units a sub-scanline: 8000 / 128 = 62.5 gives 62.
            // Row 10's middle (sub-scanline 83.5) is 63.5 steps below the
            // top point (sub-scanline 20).
            EXPECT_EQ(ends.left.value[1], 1000 + 62 * 63 + 31);
            EXPECT_EQ(ends.right.value[0], 500);
        }
    }
    r.reset();
}

TEST(PolygonRasterizerTest, ValueEdgeStartingAboveTheFirstRowIsAdvancedToIt) {
    PolygonRasterizer r;
    r.setSize(40, 40);
    ASSERT_TRUE(r.setClip({0, 0, 40, 40}));
    const auto shaded = rect24(4, 2, 30, 30);
    const std::int32_t values[8] = {0, 0, 0, 0, 65536 * 28, 65536 * 2, 65536 * 28, 65536 * 2};
    r.addContour(shaded.data(), 4, values, 0);
    const PolygonRasterizer::ValueEdgeRecord before = r.store()->valueEdges[0];
    // Only the value edges stay; the filled rows come from another polygon.
    r.store()->edges.resize(0);
    const auto plain = rect24(10, 12, 20, 20);
    r.addPolygon(plain.data(), 4);
    r.prepare();
    ASSERT_EQ(r.firstRow(), 12);
    const PolygonRasterizer::ValueEdgeRecord& after = r.store()->valueEdges[0];
    const std::int32_t missing = 12 * 8 - before.first;
    ASSERT_GT(missing, 0);
    EXPECT_EQ(after.first, 96);
    EXPECT_EQ(after.x, before.x + missing * before.dx);
    EXPECT_EQ(after.value[0], before.value[0] + missing * before.step[0]);
    EXPECT_EQ(after.value[1], before.value[1] + missing * before.step[1]);
    PolygonRasterizer::ActiveEdges active, activeValues;
    PolygonRasterizer::XRange range;
    PolygonRasterizer::SpanEnds ends;
    r.stepRow(12, active, activeValues, range, &ends, false);
    EXPECT_NEAR(ends.left.value[1], 65536.0 * 2 * (12 - 1.0 / 16 - 2) / 28, 64);
    std::fill_n(r.flags(), r.bufferLength(), 0);
    r.reset();
}

// --- Area and the clip -------------------------------------------------------------

// Even-odd area of the polygons inside the clip (in pixels), by exact
// crossings on 256 lines a pixel row.
double evenOddArea(const std::vector<std::vector<Point>>& polygons, const Rect& clip) {
    double area = 0;
    const int perRow = 256;
    std::vector<double> xs;
    for (int y = clip.y0; y < clip.y1; ++y) {
        for (int k = 0; k < perRow; ++k) {
            const double v = y + (k + 0.5) / perRow;
            xs.clear();
            for (const auto& poly : polygons) {
                for (size_t i = 0; i < poly.size(); ++i) {
                    const Point& a = poly[i];
                    const Point& b = poly[(i + 1) % poly.size()];
                    const double ay = a.y / 256.0 + 0.5, by = b.y / 256.0 + 0.5;
                    if ((ay <= v) == (by <= v)) continue;
                    const double ax = a.x / 256.0 + 0.5, bx = b.x / 256.0 + 0.5;
                    xs.push_back(ax + (v - ay) * (bx - ax) / (by - ay));
                }
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                const double l = std::max(xs[i], double(clip.x0));
                const double r = std::min(xs[i + 1], double(clip.x1));
                if (r > l) area += (r - l) / perRow;
            }
        }
    }
    return area;
}

double perimeter(const std::vector<std::vector<Point>>& polygons) {
    double s = 0;
    for (const auto& poly : polygons)
        for (size_t i = 0; i < poly.size(); ++i) {
            const Point& a = poly[i];
            const Point& b = poly[(i + 1) % poly.size()];
            s += std::hypot((b.x - a.x) / 256.0, (b.y - a.y) / 256.0);
        }
    return s;
}

TEST(PolygonRasterizerTest, RandomPolygonsCoverTheirEvenOddAreaInsideTheClip) {
    std::mt19937 rng(20261214);
    const int W = 96, H = 80;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        std::uniform_int_distribution<int> count(3, 14);
        // Some polygons reach past the clip and the surface, some are slivers.
        std::uniform_int_distribution<int> px(-30 * 256, (W + 30) * 256);
        std::uniform_int_distribution<int> py(-30 * 256, (H + 30) * 256);
        std::vector<std::vector<Point>> polys(1 + trial % 3);
        for (auto& poly : polys) {
            const int n = count(rng);
            for (int i = 0; i < n; ++i) poly.push_back({px(rng), py(rng)});
            if (trial % 7 == 3) {  // nearly horizontal edges across both sides
                for (auto& pt : poly) pt.y = fx(40) + (pt.y & 255);
            }
        }
        const Rect clip = trial % 2 ? Rect{0, 0, W, H} : Rect{7, 5, W - 11, H - 9};
        Painter p = makePainter(Argb32, W, H, 0);
        fillAA(p, polys, clip);
        double covered = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const std::uint32_t v = nativeAt(p, x, y);
                const std::uint32_t a = v >> 24;
                if (!clip.containsPixel(x, y)) {
                    ASSERT_EQ(v, 0u) << x << "," << y;
                    continue;
                }
                // 0, a multiple of 32 up to 224, or 255 for full pixels.
                ASSERT_TRUE(a == 255 || a % 32 == 0) << a;
                covered += a == 255 ? 1.0 : a / 256.0;
            }
        }
        const double expected = evenOddArea(polys, clip);
        const double tolerance = 0.01 * expected + 0.03 * perimeter(polys) + 2;
        EXPECT_NEAR(covered, expected, tolerance);
        EXPECT_TRUE(buffersClean(*p.rasterizer));
    }
}

TEST(PolygonRasterizerTest, ExtremeCoordinatesStayInsideTheSurfaceAndClip) {
    const std::int32_t big = INT_MAX, small = INT_MIN;
    const std::vector<std::vector<Point>> shapes = {
        {{small, small}, {big, small}, {big, big}, {small, big}},
        {{small, small}, {big, big}, {small, big}},
        {{small, 0}, {big, fx(5)}, {big, fx(5.5)}, {small, fx(1)}},
        {{fx(10), small}, {fx(11), big}, {fx(30), big}},
        {{small, fx(7)}, {big, fx(7.2)}, {fx(20), big}},
        {{-300, -300}, {fx(50), -200}, {fx(13), fx(60)}},
        {{big, big}, {big - 1, big}, {big, big - 1}},
    };
    // Clips far outside on any side are cut to the size, never overflowed.
    const Rect clips[] = {{0, 0, 32, 24},
                          {5, 3, 20, 17},
                          {-100, -100, 1000, 1000},
                          {20, 20, 10, 10},
                          {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {3, INT_MAX, 20, INT_MAX},
                          {INT_MIN, 2, 30, INT_MIN},
                          {INT_MAX, INT_MIN, INT_MIN, INT_MAX}};
    for (const Rect& clip : clips) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            SCOPED_TRACE(i);
            Painter p = makePainter(Argb32, 32, 24, 0);
            fillAA(p, {shapes[i]}, clip);
            Rect cut = clip;
            cut.x0 = std::max(cut.x0, 0);
            cut.y0 = std::max(cut.y0, 0);
            cut.x1 = std::min(cut.x1, 32);
            cut.y1 = std::min(cut.y1, 24);
            for (const Point& c : changedPixels(p, 0)) EXPECT_TRUE(cut.containsPixel(c.x, c.y));
            EXPECT_TRUE(buffersClean(*p.rasterizer));
        }
    }
    // The huge square covers the whole clip.
    Painter p = makePainter(Argb32, 32, 24, 0);
    fillAA(p, {shapes[0]}, {5, 3, 20, 17});
    EXPECT_EQ(changedPixels(p, 0).size(), 15u * 14u);
    EXPECT_EQ(nativeAt(p, 5, 3), 0xFFFFFFFFu);
    EXPECT_EQ(nativeAt(p, 19, 16), 0xFFFFFFFFu);
}

// A polygon's point count is not held to the 16 bits of a contour list: a
// rectangle outlined by 70000 points fills as the four-point one does.
TEST(PolygonRasterizerTest, LongPolygonIsAddedWhole) {
    const auto corners = rect24(2.3, 1.6, 27.7, 14.2);
    std::vector<Point> outline;
    const int perSide = 17500;
    for (int side = 0; side < 4; ++side) {
        const Point a = corners[side], b = corners[(side + 1) % 4];
        for (int i = 0; i < perSide; ++i)
            outline.push_back(
                {a.x + static_cast<std::int32_t>(static_cast<std::int64_t>(b.x - a.x) * i / perSide),
                 a.y + static_cast<std::int32_t>(static_cast<std::int64_t>(b.y - a.y) * i / perSide)});
    }
    ASSERT_GT(outline.size(), 65535u);
    Painter longOne = makePainter(Argb32, 32, 16, 0);
    Painter plain = makePainter(Argb32, 32, 16, 0);
    for (Painter* p : {&longOne, &plain}) {
        p->rasterClip = {0, 0, 32, 16};
        ASSERT_TRUE(p->rasterizerFor());
    }
    longOne.rasterizer->addPolygon(outline.data(), static_cast<std::int32_t>(outline.size()));
    plain.rasterizer->addPolygon(corners.data(), 4);
    for (Painter* p : {&longOne, &plain}) {
        p->rasterizer->prepare();
        renderCoverageRowsAA(*p->rasterizer, RowPaint{p, 0xFFFFFFFFu}, RowPolicy::Plain);
    }
    EXPECT_EQ(testing::pixelsOf(longOne), testing::pixelsOf(plain));
    EXPECT_EQ(nativeAt(longOne, 10, 8), 0xFFFFFFFFu);
}

// Vertices (with values) sit at their points rounded to the nearest pixel,
// halves away from zero; points outside the clip give none.
TEST(PolygonRasterizerTest, VerticesRoundHalvesAwayFromZero) {
    PolygonRasterizer r;
    r.setSize(40, 20);
    ASSERT_TRUE(r.setClip({0, 0, 40, 20}));
    struct Case {
        Point point;
        std::int32_t x, y;
    };
    const Case cases[] = {{{1152, 640}, 5, 3},    // 4.5, 2.5
                          {{1151, 639}, 4, 2},    // just under the halves
                          {{-128, 384}, -1, 2}};  // -0.5 is still inside pixel 0's half
    std::vector<Point> poly;
    for (const Case& c : cases) poly.push_back(c.point);
    poly.push_back({fx(50), fx(5)});  // right of the clip
    poly.push_back({-102, 5000});     // 19.53 lies in row 20, below the clip
    const std::vector<std::int32_t> values(2 * poly.size(), 0);
    r.addContour(poly.data(), static_cast<std::uint16_t>(poly.size()), values.data(), 0);
    ASSERT_EQ(r.store()->vertices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.store()->vertices[i].x, cases[i].x);
        EXPECT_EQ(r.store()->vertices[i].y, cases[i].y);
    }
    r.reset();
}

// Bit i of the soft mask makes edge i soft for the first 16 edges only.
TEST(PolygonRasterizerTest, SoftMaskReachesTheFirstSixteenEdges) {
    // Points 0..16 zigzag down the left (edges 0..15 steep, within a pixel
    // of x = 10); edges 16 and 17 run out to (30, 10) and back.
    std::vector<Point> poly = {{fx(10), fx(2)}};
    for (int i = 1; i <= 16; ++i) poly.push_back({fx(10 - i % 2), fx(2 + i)});
    poly.push_back({fx(30), fx(10)});
    ASSERT_EQ(poly.size(), 18u);
    PolygonRasterizer r;
    r.setSize(40, 24);
    ASSERT_TRUE(r.setClip({0, 0, 40, 24}));
    r.addContour(poly.data(), 18, nullptr, 0xFFFF);
    int left = 0, right = 0;
    for (const auto& e : r.store()->edges) {
        ASSERT_EQ(e.markerOnly, 0);
        if (std::abs(e.dx) > 10000) {  // 20 pixels over 64 sub-scanlines
            ++right;
            EXPECT_EQ(e.soft, 0);
        } else {
            ++left;
            EXPECT_EQ(e.soft, 1);
        }
    }
    EXPECT_EQ(left, 16);
    EXPECT_EQ(right, 2);
    r.reset();
}

// --- Running out of memory --------------------------------------------------------

TEST(PolygonRasterizerTest, StoreThatCannotGrowKeepsWhatItHasAndDrawsIt) {
    Painter p = makePainter(Argb32, 64, 64, 0);
    ASSERT_TRUE(p.rasterizerFor());
    // 60 separate squares of 4 records each (two sides, and a marker record
    // for each flat side): the store of 50 takes 12 whole squares; the 13th
    // is taken back so that no half contour is drawn.
    std::vector<Point> squares;
    std::vector<std::uint16_t> counts;
    for (int i = 0; i < 60; ++i) {
        const double x = 2 + (i % 8) * 7, y = 2 + (i / 8) * 7;
        for (const Point& pt : rect24(x, y, x + 4, y + 4)) squares.push_back(pt);
        counts.push_back(4);
    }
    counts.push_back(0);
    {
        os::testing::RefusingHeap refuse;
        refuse.refuseAll(true);
        p.rasterizer->addContours(squares.data(), counts.data());
    }
    EXPECT_TRUE(p.rasterizer->store()->full);
    EXPECT_EQ(p.rasterizer->store()->edges.size(), 48u);
    // Added after the refusal: ignored until the store is emptied.
    const auto late = rect24(1, 60, 10, 62);
    p.rasterizerAdd(late.data(), 4);
    EXPECT_EQ(p.rasterizer->store()->edges.size(), 48u);
    p.rasterizer->prepare();
    renderCoverageRowsAA(*p.rasterizer, RowPaint{&p, 0xFFFFFFFFu}, RowPolicy::Plain);
    EXPECT_EQ(nativeAt(p, 4, 4), 0xFFFFFFFFu);                      // square 0
    EXPECT_EQ(nativeAt(p, 2 + 7 * 3 + 2, 2 + 7 + 2), 0xFFFFFFFFu);  // square 11
    EXPECT_EQ(nativeAt(p, 2 + 7 * 4 + 2, 2 + 7 + 2), 0u);           // square 12
    EXPECT_EQ(nativeAt(p, 63, 2 + 7 + 2), 0u);
    EXPECT_EQ(changedPixels(p, 0).size(), 12u * 25u);
    EXPECT_TRUE(buffersClean(*p.rasterizer));
    EXPECT_FALSE(p.rasterizer->store()->full);
    // Emptied: the next fill adds again.
    ASSERT_TRUE(p.rasterizerFor());
    p.rasterizerAdd(late.data(), 4);
    EXPECT_EQ(p.rasterizer->store()->edges.size(), 4u);
    p.rasterizer->reset();

    // Buffers that cannot be had leave the rasterizer without a store.
    PolygonRasterizer r;
    {
        os::testing::RefusingHeap refuse;
        refuse.refuseAll(true);
        r.setSize(10, 10);
    }
    EXPECT_FALSE(r.hasStore());
    EXPECT_FALSE(r.setClip({0, 0, 10, 10}));
}

}  // namespace

}  // namespace graphics
