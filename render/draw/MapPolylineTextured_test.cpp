#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/draw/MapPolyline.h"
#include "render/draw/PolylineStyle.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using graphics::testing::RecordingPainter;
using Quad = std::vector<os::Point>;

constexpr graphics::Color kOutline = 0xFF203040u;

// A 16.16 screen point, and the 24.8 point of whole pixels.
os::Point at16(std::int32_t x, std::int32_t y) { return os::Point{x * 65536, y * 65536}; }
os::Point q8(std::int32_t x, std::int32_t y) { return os::Point{x * 256, y * 256}; }

std::vector<std::int32_t> cornersOf(const RecordedCall& call) {
    return std::vector<std::int32_t>(call.corners, call.corners + 4);
}

// The road image: across the band dark edges, grey lanes and a yellow
// middle line; its two rows differ a little in shade along the band.
graphics::Bitmap roadImage() {
    graphics::Bitmap image(5, 2);
    const graphics::Color columns[2][5] = {{0xFF303030u, 0xFF707070u, 0xFF00C0FFu, 0xFF707070u, 0xFF303030u},
                                           {0xFF383838u, 0xFF808080u, 0xFF00D0FFu, 0xFF808080u, 0xFF383838u}};
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            image.fillRect(graphics::Rect{x, y, x + 1, y + 1}, columns[y][x]);
    return image;
}

class TexturedBand : public ::testing::Test {
protected:
    TexturedBand() {
        style.width = 8;
        style.outlineWidth = 1;
        style.color = 0xFF808080u;
        style.outlineColor = kOutline;
        style.texture = &image;
        style.startCap = PolylineStyle::kCapExtendedButt;
        style.endCap = PolylineStyle::kCapRound;
    }

    // The calls of one pass of the screen member.
    std::vector<RecordedCall> screenPass(const std::vector<os::Point>& points, bool outline,
                                         PainterCall::Kind kind) {
        RecordingPainter recording(painter);
        MapPolyline::drawTexturedBandScreen(view, painter, points.data(),
                                            static_cast<std::uint32_t>(points.size()), style, outline);
        return recording.of(kind);
    }

    graphics::Bitmap image = roadImage();
    graphics::Painter painter{graphics::Argb32, 120, 80};
    MapViewport view = testing::calibratedView();
    PolylineStyle style;
};

TEST_F(TexturedBand, ThreeCollinearPointsInTheFillPass) {
    // Fill width 8 - 2 x 1 = 6 pixels: the band runs 3 pixels each side.
    const auto calls =
        screenPass({at16(10, 20), at16(30, 20), at16(50, 20)}, false, PainterCall::TexturedPolygon);
    ASSERT_EQ(calls.size(), 4u);
    // The square start cap reaches 2 pixels past the first point.
    EXPECT_EQ(calls[0].points, (Quad{q8(10, 17), q8(8, 17), q8(8, 23), q8(10, 23)}));
    EXPECT_EQ(cornersOf(calls[0]), (std::vector<std::int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(calls[0].a, 5);
    // The first piece starts a pixel behind the first point, over the cap;
    // the second exactly at the middle point.
    EXPECT_EQ(calls[1].points, (Quad{q8(30, 17), q8(9, 17), q8(9, 23), q8(30, 23)}));
    EXPECT_EQ(calls[2].points, (Quad{q8(50, 17), q8(30, 17), q8(30, 23), q8(50, 23)}));
    for (int i : {1, 2}) {
        EXPECT_EQ(cornersOf(calls[i]), (std::vector<std::int32_t>{1, 2, 3, 0}));
        EXPECT_EQ(calls[i].a, 5);  // only the two long sides antialiased
    }
    // The round end cap's base lies half a step (1 pixel) behind the last
    // point, its arc around the last point.
    EXPECT_EQ(calls[3].points,
              (Quad{{12544, 5888}, {13337, 5696}, q8(53, 20), {13337, 4544}, {12544, 4352}}));
    EXPECT_EQ(cornersOf(calls[3]), (std::vector<std::int32_t>{4, 0, 1, 3}));
    EXPECT_EQ(calls[3].a, 15);
}

TEST_F(TexturedBand, TheOutlinePassBatchesTheSamePiecesSquareCapIncluded) {
    const auto calls =
        screenPass({at16(10, 20), at16(30, 20), at16(50, 20)}, true, PainterCall::BatchPolygon);
    ASSERT_EQ(calls.size(), 4u);
    // Width 8: 4 pixels each side, nothing moved back.
    EXPECT_EQ(calls[0].points, (Quad{q8(10, 16), q8(8, 16), q8(8, 24), q8(10, 24)}));
    EXPECT_EQ(calls[1].points, (Quad{q8(30, 16), q8(10, 16), q8(10, 24), q8(30, 24)}));
    EXPECT_EQ(calls[2].points, (Quad{q8(50, 16), q8(30, 16), q8(30, 24), q8(50, 24)}));
    EXPECT_EQ(calls[3].points, (Quad{q8(50, 24), {13516, 5888}, q8(54, 20), {13516, 4352}, q8(50, 16)}));
    for (const RecordedCall& call : calls) {
        EXPECT_EQ(call.colour, kOutline);
        EXPECT_EQ(call.a, graphics::FillSolid);
    }
}

TEST_F(TexturedBand, TheOutlineBatchRestartsAfterPiecesThatOverlapTheirNeighbour) {
    // B begin, P a polygon, E end.  A gentle turn meets its neighbour at a
    // miter and shares the batch; a straight continuation, or a sharp turn
    // after a segment too short for the inner corner, does not.
    struct Case {
        std::vector<os::Point> line;
        std::string calls;
    };
    const Case cases[] = {
        {{at16(10, 40), at16(60, 40), at16(270, 70), at16(480, 100)}, "BPPPEBPPE"},
        {{at16(10, 40), at16(14, 40), at16(-16, 70)}, "BPPPPEBPPE"},
    };
    for (const Case& c : cases) {
        RecordingPainter recording(painter);
        MapPolyline::drawTexturedBandScreen(view, painter, c.line.data(),
                                            static_cast<std::uint32_t>(c.line.size()), style, true);
        std::string seen;
        for (const RecordedCall& call : recording.calls) {
            if (call.kind == PainterCall::BatchBegin) seen += 'B';
            if (call.kind == PainterCall::BatchPolygon) seen += 'P';
            if (call.kind == PainterCall::BatchEnd) seen += 'E';
        }
        EXPECT_EQ(seen, c.calls);
    }
}

TEST_F(TexturedBand, CapsByCodeAndEnd) {
    // Round at the start, square at the end: the start cap is never moved,
    // the end cap's base steps back a pixel in the fill pass only.
    style.startCap = PolylineStyle::kCapRound;
    style.endCap = PolylineStyle::kCapWrapped;  // anything not round is square
    const std::vector<os::Point> line = {at16(10, 20), at16(50, 20)};
    const auto fill = screenPass(line, false, PainterCall::TexturedPolygon);
    ASSERT_EQ(fill.size(), 3u);
    EXPECT_EQ(fill[0].points.size(), 5u);
    EXPECT_EQ(fill[0].points.front(), q8(10, 17));
    EXPECT_EQ(fill[0].points[2], q8(7, 20));
    EXPECT_EQ(fill[0].points.back(), q8(10, 23));
    EXPECT_EQ(cornersOf(fill[0]), (std::vector<std::int32_t>{1, 3, 4, 0}));
    EXPECT_EQ(fill[0].a, 15);
    EXPECT_EQ(fill[2].points, (Quad{q8(49, 23), q8(52, 23), q8(52, 17), q8(49, 17)}));
    EXPECT_EQ(cornersOf(fill[2]), (std::vector<std::int32_t>{3, 0, 1, 2}));
    EXPECT_EQ(fill[2].a, 5);
    const auto outline = screenPass(line, true, PainterCall::BatchPolygon);
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[2].points, (Quad{q8(50, 24), q8(52, 24), q8(52, 16), q8(50, 16)}));
}

// Joins: a first segment east, the second turned by the given direction.
// The plus side (+y, down the screen) is inner for a turn to positive y.
struct JoinCase {
    os::Point turn;
    std::uint32_t level;
    std::vector<std::size_t> wedges;  // point counts of the wedges
};

TEST_F(TexturedBand, JoinsByTheOuterGap) {
    style.width = 20;
    style.outlineWidth = 0;  // W 20 pixels, join radius 10
    style.startCap = style.endCap = PolylineStyle::kCapRound;
    const JoinCase cases[] = {
        {{7, 1}, 2, {}},       // gap below r / sqrt(20): the corner moves
        {{2, 1}, 2, {4}},      // below r / sqrt(2): a bevel
        {{1, 1}, 2, {5}},      // below r sqrt(2): one arc point
        {{-1, 1}, 2, {5, 5}},  // wider: three arc points in two wedges
        {{-1, 1}, 12, {4}},    // a coarse level: always a bevel
    };
    for (const JoinCase& c : cases) {
        for (std::int32_t sign : {1, -1}) {
            SCOPED_TRACE(::testing::Message() << c.turn.x << "," << c.turn.y * sign << " level " << c.level);
            view.level = c.level;
            const os::Point vertex = at16(60, 40);
            const os::Point next{vertex.x + c.turn.x * 30 * 65536, vertex.y + sign * c.turn.y * 30 * 65536};
            const auto calls = screenPass({at16(10, 40), vertex, next}, false, PainterCall::TexturedPolygon);
            ASSERT_EQ(calls.size(), 4 + c.wedges.size());
            const Quad& first = calls[1].points;
            const Quad& last = calls[calls.size() - 2].points;
            const bool turn = sign > 0;
            // The next piece's outer corner, where its outer edge starts.
            const os::Point corner = turn ? last[1] : last[2];
            if (c.wedges.empty()) {
                EXPECT_EQ(first[turn ? 0 : 3], corner);
                continue;
            }
            const os::Point& outer = turn ? first[0] : first[3];
            const os::Point& inner = turn ? first[3] : first[0];
            const std::vector<std::int32_t> arcCorners =
                turn ? std::vector<std::int32_t>{2, 3, 4, 0} : std::vector<std::int32_t>{4, 0, 2, 3};
            for (std::size_t w = 0; w < c.wedges.size(); ++w) {
                const RecordedCall& wedge = calls[2 + w];
                ASSERT_EQ(wedge.points.size(), c.wedges[w]);
                // The inner point repeated gives the image its fourth corner.
                EXPECT_EQ(wedge.points[wedge.points.size() - 1], inner);
                EXPECT_EQ(wedge.points[wedge.points.size() - 2], inner);
                if (c.wedges[w] == 4) {
                    EXPECT_EQ(wedge.points, (Quad{outer, corner, inner, inner}));
                    EXPECT_EQ(cornersOf(wedge), turn ? (std::vector<std::int32_t>{1, 2, 3, 0})
                                                     : (std::vector<std::int32_t>{3, 0, 1, 2}));
                    EXPECT_EQ(wedge.a, 1);
                } else {
                    EXPECT_EQ(cornersOf(wedge), arcCorners);
                    EXPECT_EQ(wedge.a, 3);
                }
            }
            // Arc points lie on the join's circle: 10 pixels from the vertex.
            auto onArc = [&](const os::Point& p) {
                const double dx = (p.x - 60 * 256) / 256.0;
                const double dy = (p.y - 40 * 256) / 256.0;
                EXPECT_NEAR(dx * dx + dy * dy, 100.0, 2.0) << p.x << "," << p.y;
            };
            if (c.wedges == std::vector<std::size_t>{5}) {
                EXPECT_EQ(calls[2].points[0], outer);
                EXPECT_EQ(calls[2].points[2], corner);
                onArc(calls[2].points[1]);
            } else if (c.wedges.size() == 2) {
                const Quad& a = calls[2].points;
                const Quad& b = calls[3].points;
                // Arc points from the outer end: a's second point, the
                // middle the two wedges share, b's second.
                const os::Point middle = turn ? a[0] : a[2];
                EXPECT_EQ(turn ? a[2] : a[0], outer);
                EXPECT_EQ(b[turn ? 2 : 0], middle);
                EXPECT_EQ(b[turn ? 0 : 2], corner);
                for (const os::Point& p : {a[1], middle, b[1]}) onArc(p);
            }
        }
    }
}

TEST_F(TexturedBand, CloseIntermediatePointsAreSkippedButNotAmongTheLastThree) {
    // Half the width is 4 pixels: the point 2 pixels after the second is
    // passed over; the last three are kept however close.
    const std::vector<os::Point> line = {at16(0, 20),  at16(10, 20), at16(12, 20), at16(30, 20),
                                         at16(40, 20), at16(41, 20), at16(42, 20)};
    const auto calls = screenPass(line, false, PainterCall::TexturedPolygon);
    ASSERT_EQ(calls.size(), 7u);  // 5 pieces and 2 caps
    const std::int32_t ends[5] = {10, 30, 40, 41, 42};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(calls[1 + i].points[3].x, ends[i] * 256) << i;
    // Every start but the last's steps back a pixel.
    const std::int32_t starts[5] = {-1, 9, 29, 39, 41};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(calls[1 + i].points[2].x, starts[i] * 256) << i;
}

TEST_F(TexturedBand, PiecesLongerThanHalfOf32768PixelsAreCut) {
    // Flat points: a straight line of about 27850 pixels through the centre
    // becomes a pixel-long first piece (the walk starts at the first point),
    // a piece of 16384 pixels and the rest.
    const std::int32_t m = view.pixelsToMap(32768, 0) / 2;
    const os::Point c = view.projectedCenter;
    const std::int32_t half = m * 17 / 20;
    const os::Point line[2] = {{c.x - half, c.y}, {c.x + half, c.y}};
    RecordingPainter recording(painter);
    MapPolyline::drawTexturedBand(view, painter, line, 2, style, false);
    const auto calls = recording.of(PainterCall::TexturedPolygon);
    ASSERT_EQ(calls.size(), 5u);
    const auto lengthOf = [](const Quad& q) { return q[3].x - q[2].x; };
    // Pixel steps through map units round a little.
    EXPECT_NEAR(lengthOf(calls[1].points), 256, 12);
    EXPECT_NEAR(lengthOf(calls[2].points), (16384 + 1) * 256, 20 * 256);
    EXPECT_EQ(calls[2].points[3].x, calls[3].points[2].x);
    EXPECT_NEAR(calls[3].points[3].x - calls[4].points[0].x, 256, 12);  // the end cap's base a pixel back
    // Screen points are never cut.
    const os::Point screenLine[2] = {at16(-14000, 20), at16(14000, 20)};
    RecordingPainter again(painter);
    MapPolyline::drawTexturedBandScreen(view, painter, screenLine, 2, style, false);
    EXPECT_EQ(again.of(PainterCall::TexturedPolygon).size(), 3u);
}

TEST_F(TexturedBand, ACutThatRoundsToNothingStillEnds) {
    // A view so close that half of 32768 pixels is one map unit: a segment of
    // (2, 2) units is too long, but cut to one unit it rounds to nothing and
    // is drawn whole instead of being cut for ever.
    view.lengthDen = 1;
    view.ratioNum = 16384;
    ASSERT_EQ(view.pixelsToMap(32768, 0) / 2, 1);
    const os::Point c = view.projectedCenter;
    const os::Point line[3] = {c, {c.x + 2, c.y + 2}, {c.x + 4, c.y + 4}};
    RecordingPainter recording(painter);
    MapPolyline::drawTexturedBand(view, painter, line, 3, style, true);
    EXPECT_EQ(recording.of(PainterCall::BatchBegin).size(), 3u);
    EXPECT_EQ(recording.of(PainterCall::BatchEnd).size(), 3u);
}

TEST_F(TexturedBand, PointsWithHeightCarryTheStyleOffset) {
    testing::RecordedScene scene;
    view.setTilt(testing::kScreen, 25);
    const os::Point c = view.projectedCenter;
    auto polygons = [&](std::int32_t z, std::int32_t offset) {
        style.heightOffset = offset;
        const os::Point3 line[3] = {{c.x - 3000, c.y, z}, {c.x, c.y + 2000, z}, {c.x + 3000, c.y, z}};
        RecordingPainter recording(painter);
        MapPolyline::drawTexturedBand(view, painter, line, 3, style, false);
        std::vector<Quad> out;
        for (const RecordedCall& call : recording.of(PainterCall::TexturedPolygon))
            out.push_back(call.points);
        return out;
    };
    const auto lifted = polygons(0, 400);
    ASSERT_GE(lifted.size(), 4u);
    EXPECT_EQ(lifted, polygons(400, 0));
    EXPECT_NE(lifted, polygons(0, 0));
}

TEST_F(TexturedBand, PassesForTheRoadRows) {
    const os::Point c = view.projectedCenter;
    const os::Point3 line[2] = {{c.x, c.y, 0}, {c.x + 3000, c.y, 0}};
    struct Case {
        bool fill;
        std::int32_t outlineWidth;
        std::size_t batched, textured;
    };
    for (const Case& c :
         {Case{false, 0, 0, 0}, Case{false, 2, 3, 0}, Case{true, 0, 0, 3}, Case{true, 2, 0, 3}}) {
        style.outlineWidth = c.outlineWidth;
        RecordingPainter recording(painter);
        MapPolyline::drawTexturedBandPasses(view, painter, line, 2, style, c.fill);
        EXPECT_EQ(recording.of(PainterCall::BatchPolygon).size(), c.batched) << c.fill << c.outlineWidth;
        EXPECT_EQ(recording.of(PainterCall::TexturedPolygon).size(), c.textured) << c.fill << c.outlineWidth;
        EXPECT_TRUE(recording.of(PainterCall::Mode).empty());
    }
}

TEST_F(TexturedBand, DamagedCoordinatesNeverOverflow) {
    // Points from damaged map data at the ends of the coordinate range: the
    // arithmetic wraps or widens instead of overflowing (the sanitizers
    // watch), and the outline pass still closes every batch it opens.
    const std::int32_t lo = INT32_MIN;
    const std::int32_t hi = INT32_MAX;
    const std::vector<os::Point> flat = {{lo, lo}, {hi, hi}, {lo, hi}, {0, 0}, {hi, lo}, {hi, lo}};
    std::vector<os::Point3> raised;
    for (const os::Point& p : flat) raised.push_back(os::Point3{p.x, p.y, hi});
    style.heightOffset = hi;
    const auto n = static_cast<std::uint32_t>(flat.size());
    for (bool outline : {true, false}) {
        RecordingPainter recording(painter);
        MapPolyline::drawTexturedBand(view, painter, flat.data(), n, style, outline);
        MapPolyline::drawTexturedBand(view, painter, raised.data(), n, style, outline);
        MapPolyline::drawTexturedBandScreen(view, painter, flat.data(), n, style, outline);
        EXPECT_EQ(recording.of(PainterCall::BatchBegin).size(), recording.of(PainterCall::BatchEnd).size());
        EXPECT_EQ(recording.of(PainterCall::BatchBegin).empty(), !outline);
    }
}

TEST_F(TexturedBand, PictureOfCapsAndJoins) {
    // Both passes in the painter modes the line dispatch sets: a band with
    // round caps and a sharp join above one with square caps and a gentle
    // join.
    graphics::Painter picture(graphics::Argb32, 240, 136);
    picture.fillRect(graphics::Rect{0, 0, 240, 136}, 0xFF70A070u);
    auto band = [&](const std::vector<os::Point>& points) {
        const auto n = static_cast<std::uint32_t>(points.size());
        picture.setMode(graphics::DrawModeUnderMask);
        MapPolyline::drawTexturedBandScreen(view, picture, points.data(), n, style, true);
        picture.setMode(graphics::DrawModeMask);
        MapPolyline::drawTexturedBandScreen(view, picture, points.data(), n, style, false);
        picture.setMode(graphics::DrawModeOnce);
    };
    style.width = 18;
    style.outlineWidth = 2;
    style.startCap = style.endCap = PolylineStyle::kCapRound;
    band({at16(30, 20), at16(130, 40), at16(60, 70)});
    style.width = 14;
    style.startCap = style.endCap = PolylineStyle::kCapExtendedButt;
    band({at16(40, 105), at16(120, 100), at16(210, 80)});
    graphics::testing::saveForLooking(picture, "textured_bands");
    EXPECT_EQ(graphics::testing::compareWithGolden(picture, __FILE__, "textured_bands"), "");
}

}  // namespace
}  // namespace render
