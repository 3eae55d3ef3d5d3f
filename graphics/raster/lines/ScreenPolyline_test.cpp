#include "graphics/raster/lines/ScreenPolyline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FixedGrid.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using StrokePiece = std::vector<Point>;

class StrokeRecordingSink final : public ScreenPolyline::PieceSink {
public:
    void piece(const Point* points, std::uint32_t count) override {
        pieces.emplace_back(points, points + count);
    }
    std::vector<StrokePiece> pieces;
};

std::vector<StrokePiece> strokePiecesOf(const std::vector<Point>& line, std::int32_t width) {
    StrokeRecordingSink sink;
    ScreenPolyline::strokePieces(line.data(), static_cast<std::uint32_t>(line.size()), width, sink);
    return sink.pieces;
}

std::string describePieces(const std::vector<StrokePiece>& pieces) {
    std::string out;
    for (const StrokePiece& piece : pieces) {
        out += "[";
        for (const Point& p : piece) out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        out += " ]\n";
    }
    return out;
}

TEST(ScreenPolyline, PerpendicularRoundsEachComponentToNearest) {
    const struct {
        std::int32_t w, dx, dy;
        Point perp;
        std::uint32_t length;
    } cases[] = {
        {10, 10, 0, {0, 10}, 10},
        {10, -10, 0, {0, -10}, 10},
        {10, 0, -5, {10, 0}, 5},
        {10, 3, 4, {-8, 6}, 5},  // -8.0 and 6.0
        {7, 3, 4, {-6, 4}, 5},   // -5.6 and 4.2
        // len = hypot(2, 1) = 2: the halves go away from zero.
        {1, 2, 1, {-1, 1}, 2},    // -0.5 and 1.0
        {3, 2, 1, {-2, 3}, 2},    // -1.5 and 3.0
        {1, -2, -1, {1, -1}, 2},  // 0.5 and -1.0
        {10, 0, 0, {0, 0}, 0},
        // Above 16383 the width goes in 1/64 steps: 20000 / 64 = 312.
        {16383, 100, 0, {0, 16383}, 100},
        {16384, 100, 0, {0, 16384}, 64},  // 256 over (1, 0)
        {20000, 6400, 0, {0, 19968}, 6400},
        {20000, -6400, 4800, {-11968, -16000}, 8000},  // (-187.2, -249.6) * 64 over (-100, 75)
        {20000, 30, 10, {0, 0}, 0},                    // shorter than a step
    };
    for (const auto& c : cases) {
        Point perp{-99, -99};
        EXPECT_EQ(ScreenPolyline::perpendicular(c.w, c.dx, c.dy, perp.x, perp.y), c.length)
            << c.w << " (" << c.dx << "," << c.dy << ")";
        EXPECT_EQ(perp, c.perp) << c.w << " (" << c.dx << "," << c.dy << ") gave " << perp.x << "," << perp.y;
    }
}

TEST(ScreenPolyline, IntersectMovesAlongTheDirectionByTheRatio) {
    const struct {
        Point direction;
        std::int64_t num, den;
        Point out;
    } cases[] = {
        {{100, -50}, 1, 4, {35, 8}},  // 25 and -12.5 truncated toward zero
        {{100, -50}, -1, -4, {35, 8}},
        {{100, -50}, -3, 4, {-65, 57}},
        {{100, -50}, 0, 7, {10, 20}},
        // Products beyond 64 bits: 2e9 * 6e9.
        {{2000000000, 0}, 6000000000, 8000000000, {1500000010, 20}},
        {{100, -50}, 5, 0, {10, 20}},  // no ratio: the base
    };
    for (const auto& c : cases) {
        Point out{-1, -1};
        ScreenPolyline::intersect(out, Point{10, 20}, c.direction, c.num, c.den);
        EXPECT_EQ(out, c.out) << c.num << "/" << c.den << " gave " << out.x << "," << out.y;
    }
}

// Pieces worked out by hand: e = half the perpendicular, inner corners cut
// where the offset edges cross, outer corners closed by a bevel towards the
// next segment's offset.
TEST(ScreenPolyline, PiecesOfEndsJoinsAndCorners) {
    const struct {
        const char* name;
        std::vector<Point> line;
        std::int32_t width;
        std::vector<StrokePiece> pieces;
    } cases[] = {
        {"two points: a flat-ended rectangle", {{0, 0}, {10, 0}}, 4, {{{10, 2}, {0, 2}, {0, -2}, {10, -2}}}},
        // trunc(5 / 2) each side: four units across.
        {"odd width", {{0, 0}, {10, 0}}, 5, {{{10, 2}, {0, 2}, {0, -2}, {10, -2}}}},
        {"zero-length", {{5, 5}, {5, 5}}, 4, {}},
        // trunc(1 / 2) = 0: the piece collapses onto the centre line but is
        // not degenerate, so thin strokes still show as one-pixel lines.
        {"width 1", {{0, 0}, {10, 0}}, 1, {{{10, 0}, {0, 0}, {0, 0}, {10, 0}}}},
        {"collinear: no bevel",
         {{0, 0}, {10, 0}, {30, 0}},
         4,
         {{{10, 2}, {0, 2}, {0, -2}, {10, -2}}, {{30, 2}, {10, 2}, {10, -2}, {30, -2}}}},
        {"repeated point: its pieces are degenerate and left out",
         {{0, 0}, {10, 0}, {10, 0}, {20, 0}},
         4,
         {{{10, 2}, {0, 2}, {0, -2}, {10, -2}}, {{20, 2}, {10, 2}, {10, -2}, {20, -2}}}},
        // c = 100 > 0: the +e side is inner, its edge meets the next one at
        // 80 / 100 of the segment.
        {"turn with c > 0",
         {{0, 0}, {10, 0}, {10, 10}},
         4,
         {{{8, 2}, {0, 2}, {0, -2}, {10, -2}},
          {{8, 2}, {10, -2}, {12, 0}},
          {{8, 10}, {8, 2}, {12, 0}, {12, 10}}}},
        // c = -100: the -e side is inner, num = -80.
        {"turn with c < 0",
         {{0, 0}, {10, 0}, {10, -10}},
         4,
         {{{10, 2}, {0, 2}, {0, -2}, {8, -2}},
          {{8, -2}, {10, 2}, {12, 0}},
          {{12, -10}, {12, 0}, {8, -2}, {8, -10}}}},
        // num = -60 lies outside 0..40: the crossing would be before the
        // segment's start, so the corner is not cut.
        {"crossing beyond a short segment",
         {{0, 0}, {2, 0}, {2, 20}},
         10,
         {{{2, 5}, {0, 5}, {0, -5}, {2, -5}},
          {{2, 5}, {2, -5}, {7, 0}},
          {{-3, 20}, {-3, 0}, {7, 0}, {7, 20}}}},
        // 19968 across in 1/64 steps; c = 64000^2 needs 64 bits and the
        // crossing is at num / c = 3457024000 / 4096000000.
        {"width 20000",
         {{0, 0}, {64000, 0}, {64000, 64000}},
         20000,
         {{{54016, 9984}, {0, 9984}, {0, -9984}, {64000, -9984}},
          {{54016, 9984}, {64000, -9984}, {73984, 0}},
          {{54016, 64000}, {54016, 9984}, {73984, 0}, {73984, 64000}}}},
    };
    for (const auto& c : cases) {
        const std::vector<StrokePiece> pieces = strokePiecesOf(c.line, c.width);
        EXPECT_EQ(pieces, c.pieces) << c.name << ":\n" << describePieces(pieces);
    }
    // Fewer than two points draw nothing.
    EXPECT_TRUE(strokePiecesOf({{3, 3}}, 4).empty());
}

// At width 20000 every offset is a multiple of 64 halved: the band is the
// one of width 19968, whatever the direction.
TEST(ScreenPolyline, Width20000WorksInStepsOf64) {
    const std::vector<Point> line = {{0, 0}, {90000, 30000}, {150000, -70000}, {20000, -150000}};
    const std::vector<StrokePiece> pieces = strokePiecesOf(line, 20000);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces, strokePiecesOf(line, 20000 / 64 * 64));
    // The first corners are the start point plus and minus e.
    const Point start = pieces.front()[1];
    EXPECT_EQ(start.x % 32, 0);
    EXPECT_EQ(start.y % 32, 0);
    EXPECT_EQ(pieces.front()[2], (Point{-start.x, -start.y}));
    // The last piece ends at the last point plus and minus its e.
    const StrokePiece& last = pieces.back();
    const Point e{last[0].x - line.back().x, last[0].y - line.back().y};
    EXPECT_EQ(e.x % 32, 0);
    EXPECT_EQ(e.y % 32, 0);
    EXPECT_EQ(last[3], (Point{line.back().x - e.x, line.back().y - e.y}));
    // (-130000, -80000) / 64 is (-2031, -1250): the e of the last segment
    // is half of 312 / hypot * (1250, -2031), in 1/64 steps.
    Point perp;
    ScreenPolyline::perpendicular(312, -2031, -1250, perp.x, perp.y);
    EXPECT_EQ(e, (Point{perp.x * 64 / 2, perp.y * 64 / 2}));
}

constexpr Color kStrokeInk = color::make(0x20, 0x40, 0x80);
constexpr std::uint32_t kStrokePaper = 0xFFFFFFFF;

// The pieces fill whole pixels, edges included: a band of odd width 5 has
// rows y - 2 .. y + 2 (4 units across) and flat ends at the end points.
TEST(ScreenPolyline, DrawThickFillsThePiecesInTheColour) {
    Painter painter = testing::makePainter(Argb32, 12, 7, kStrokePaper);
    const Point line[] = {{2, 3}, {9, 3}};
    ScreenPolyline::drawThick(painter, line, 2, StrokeSpec{5, kStrokeInk});
    EXPECT_EQ(testing::surfaceGrid(painter, kStrokePaper, painter.nativeColor(kStrokeInk)),
              testing::rows({"............", "..########..", "..########..", "..########..", "..########..",
                             "..########..", "............"}));

    // One point draws nothing.
    Painter untouched = testing::makePainter(Argb32, 12, 7, kStrokePaper);
    ScreenPolyline::drawThick(untouched, line, 1, StrokeSpec{5, kStrokeInk});
    EXPECT_TRUE(testing::changedPixels(untouched, kStrokePaper).empty());
}

TEST(ScreenPolyline, GoldenThickPolylines) {
    Painter painter = testing::makePainter(Argb32, 240, 160, kStrokePaper);
    const struct {
        std::vector<Point> line;
        std::int32_t width;
        Color color;
    } lines[] = {
        // A zigzag with sharp and gentle corners both ways.
        {{{12, 24}, {60, 24}, {84, 60}, {108, 16}, {132, 56}, {228, 40}}, 12, color::make(0x1F, 0x6F, 0xB4)},
        // A closed-looking square spiral: right angles, all turning one way.
        {{{20, 150}, {20, 80}, {100, 80}, {100, 140}, {44, 140}, {44, 104}, {76, 104}},
         9,
         color::make(0xC0, 0x39, 0x2B)},
        // A hairpin: the inner corner's crossing falls outside the short
        // middle segment.
        {{{130, 150}, {160, 90}, {166, 92}, {150, 150}}, 14, color::make(0x27, 0xAE, 0x60)},
        // Thin and odd width, with a repeated point and a straight run.
        {{{180, 150}, {200, 110}, {200, 110}, {220, 70}, {232, 150}}, 3, color::make(0x8E, 0x44, 0xAD)},
    };
    for (const auto& l : lines)
        ScreenPolyline::drawThick(painter, l.line.data(), static_cast<std::uint32_t>(l.line.size()),
                                  StrokeSpec{l.width, l.color});
    testing::saveForLooking(painter, "screen_polyline_thick");
    EXPECT_EQ(testing::compareWithGolden(painter, __FILE__, "screen_polyline_thick"), "");
}

}  // namespace

}  // namespace graphics
