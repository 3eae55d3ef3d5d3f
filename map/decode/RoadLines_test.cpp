/*
 * Checks how a line becomes queued roads, side lines or an immediate drawing, using a recording
 * context in place of the real one. The fixture wires that context and a table of traffic classes
 * into the draw parameters, and the tests then read back what was queued, drawn or asked. One
 * helper goes through the whole path of a line, the other calls the polyline offsetting alone. Key
 * 21 stands behind most cases, so the direction ids are 21 * 2 = 42 along the line and 43 against
 * it. Point pool use is checked too, since a run that is not trimmed would take room from later
 * lines.
 */
#include "map/decode/RoadLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/MapDrawParams.h"
#include "map/testing/LineQueueContext.h"
#include "map/testing/TrafficClasses.h"

namespace map {
namespace {

using testing::LineQueueContext;
using Points = std::vector<os::Point>;

// The fixture is built anew for each test, so a test may flip traits, swap the context or shrink
// the pool without undoing it. The parameters hold plain pointers to ctx and sides, which live as
// long as they do.
class RoadLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        params.ctx = &ctx;
        params.trafficProvider = &sides;
        // Side style 257 (value 1) is 8 pixels wide: offset 4 in Mercator.
        ctx.widths[{257, 2}] = 8;
        // Class 2 gets another width than class 1, 12 pixels for an offset of 6, so the two
        // directions differ in distance as well as in type. Types 260 and 261 get no width here,
        // and a case below counts on that for 260.
        ctx.widths[{258, 2}] = 12;
    }
    // The z-row is fixed at 2, which the tests expect again on the road and on its side lines.
    // Without a pooled run the points have to be copied into the pool.
    void draw(const Points& points, std::uint16_t type, bool oneWay, std::uint32_t key = 21,
              RoadRun* pooled = nullptr) {
        RoadLines::drawLine(params, traits, points.data(), static_cast<std::uint32_t>(points.size()), type, 2,
                            oneWay, key, pooled);
    }
    // The side line of one offset, walked forward, as the queue got it.
    std::vector<LineQueueContext::Line> offset(const Points& points, std::int32_t pixels,
                                               bool reversed = false) {
        // Clearing first makes the result hold this call's pieces alone. The pool is not reset, so
        // its use keeps adding up over several calls in one test.
        ctx.sideLines.clear();
        // Type 300 and z-row 4 are passed straight to the offsetting, which has to hand both on to
        // its pieces without looking at road types.
        const SideLineRequest line{points.data(), static_cast<std::uint32_t>(points.size()), 300, 4};
        if (reversed)
            RoadLines::offsetLineReversed(line, ctx, pixels);
        else
            RoadLines::offsetLine(line, ctx, pixels);
        // The pieces are returned as a copy, so a result kept by a test outlasts the next call's
        // clearing.
        return ctx.sideLines;
    }

    LineQueueContext ctx;
    testing::TrafficClasses sides;
    MapDrawParams params;
    // Style family 7 differs from the variants 3 and 5 that the tests start with, so both the
    // switch to it and the way back can be seen.
    MapLineTraits traits{7, false};
};

TEST(RoadLineTypes, RoadsAndTheirSideLines) {
    const std::vector<std::uint32_t> roads{0, 6, 7, 12, 22, 26, 27, 66, 67, 72, 73};
    const std::vector<std::uint32_t> withoutSides{7, 22, 26, 27, 72};
    // Going past 256 takes in the side line types as well: 257, the type of class 1, must count
    // neither as a road nor as a line with sides of its own.
    for (std::uint32_t type = 0; type < 400; ++type) {
        // The range test covers 0 to 12, so the list matters for the codes above 12. Type 7 is in
        // the range and is a road, yet it belongs to those without side lines.
        const bool road = type <= 12 || std::find(roads.begin(), roads.end(), type) != roads.end();
        const bool noSides = std::find(withoutSides.begin(), withoutSides.end(), type) != withoutSides.end();
        EXPECT_EQ(isRoadLine(type), road) << type;
        EXPECT_EQ(hasSideLines(type), road && !noSides) << type;
    }
}

TEST(RoadLineTypes, SideLineOffsetFromTheWidths) {
    struct Case {
        std::int32_t width, roadWidth;
        bool mercator;
        std::int32_t offset;
    };
    // Width 5 gives 3 in Mercator, half of it rounded up, but 4 in another projection. A wide road
    // pushes the line out: with a road of 9 the 3 becomes 5, and with a road of 12 the 4 becomes
    // 6. A road of 3 leaves the 4 of width 8 as it is.
    for (const Case& c : {Case{5, 0, true, 3}, Case{5, 0, false, 4}, Case{5, 9, true, 5},
                          Case{5, 12, false, 6}, Case{8, 3, true, 4}, Case{1, 0, true, 1}})
        EXPECT_EQ(RoadLines::sideLineOffset(c.width, c.roadWidth, c.mercator), c.offset)
            << c.width << " " << c.roadWidth << " " << c.mercator;
}

TEST_F(RoadLinesTest, NonRoadLinesAreDrawnAtOnceInTheMapsStyleFamily) {
    // Both directions have traffic, so the missing side lines must come from type 30 being no road
    // and not from an empty traffic table.
    sides.classes = {{42, 1}, {43, 1}};
    // The variant has to go from 3 to the map's 7 for the drawing and be 3 again afterwards, as
    // the next line drawn with this context may belong to another map.
    ctx.variant = 3;
    draw({{0, 0}, {10, 0}, {10, 10}}, 30, true);
    ASSERT_EQ(ctx.drawn.size(), 1u);
    EXPECT_EQ(ctx.drawn[0].typeCode, 30);
    EXPECT_EQ(ctx.drawn[0].zRow, 2);
    EXPECT_TRUE(ctx.drawn[0].oneWay);
    EXPECT_EQ(ctx.drawn[0].variant, 7);
    EXPECT_EQ(ctx.drawn[0].points, (Points{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_TRUE(ctx.roads.empty());
    EXPECT_TRUE(ctx.sideLines.empty());
    EXPECT_TRUE(sides.asked.empty());
    EXPECT_EQ(ctx.variant, 3);
}

TEST_F(RoadLinesTest, StyleVariantIsRestoredWhenDrawingThrows) {
    // Type 40 is no road, so the call goes straight to this override. The exception then leaves
    // from the middle of the drawing, where the variant is switched.
    struct Throwing : LineQueueContext {
        void drawLine(std::uint16_t, std::uint8_t, const os::Point*, std::uint32_t, bool) override {
            throw std::runtime_error("draw");
        }
    } throwing;
    throwing.variant = 5;
    params.ctx = &throwing;
    const Points line{{0, 0}, {1, 1}};
    EXPECT_THROW(RoadLines::drawLine(params, traits, line.data(), 2, 40, 0, false, 1, nullptr),
                 std::runtime_error);
    EXPECT_EQ(throwing.variant, 5);
}

TEST_F(RoadLinesTest, RoadsAreQueuedWithTheirRunAndSideLinesPerDirection) {
    const Points line{{0, 0}, {100, 0}};
    // The ids asked and the side lines queued are listed apart, because a direction can be asked
    // about and still give no line.
    struct Case {
        bool oneWay;
        std::map<std::uint32_t, std::int32_t> classes;
        std::uint16_t type;
        std::vector<std::uint32_t> asked;
        std::vector<std::uint16_t> sideTypes;
    };
    const std::vector<Case> cases{
        {false, {{42, 1}, {43, 2}}, 3, {42, 43}, {257, 258}},
        // One-way: only along its direction.
        {true, {{42, 1}, {43, 2}}, 3, {42}, {257}},
        // Value 5 and a side style without width draw nothing.
        {false, {{42, 5}, {43, 4}}, 3, {42, 43}, {}},
        // A road type without side lines is only queued.
        {false, {{42, 1}, {43, 1}}, 7, {}, {}},
    };
    for (const Case& c : cases) {
        // The context serves all cases, so its records are emptied for each one. The list of lines
        // drawn at once is left to grow, which lets the single check after the loop cover all the
        // cases.
        ctx.roads.clear();
        ctx.sideLines.clear();
        sides.asked.clear();
        sides.classes = c.classes;
        draw(line, c.type, c.oneWay);
        ASSERT_EQ(ctx.roads.size(), 1u);
        EXPECT_EQ(ctx.roads[0].points, line);
        EXPECT_EQ(ctx.roads[0].record.typeCode, c.type);
        EXPECT_EQ(ctx.roads[0].record.zRow, 2);
        // 0x40 is kOneWayOrSide. On a road it tells one-way from two-way, while the side lines
        // below carry it even beside a two-way road.
        EXPECT_EQ(ctx.roads[0].record.flags, c.oneWay ? 0x40 : 0);
        EXPECT_EQ(sides.asked, c.asked);
        std::vector<std::uint16_t> types;
        for (const auto& side : ctx.sideLines) {
            types.push_back(side.record.typeCode);
            EXPECT_EQ(side.record.flags, 0x40);
            EXPECT_EQ(side.record.zRow, 2);
        }
        EXPECT_EQ(types, c.sideTypes);
    }
    EXPECT_TRUE(ctx.drawn.empty());
}

TEST_F(RoadLinesTest, SideLinesLieRightOfTheirDirectionAndMirroredSwapsThem) {
    sides.classes = {{42, 1}, {43, 1}};
    ctx.mapPerPixel = 10;
    draw({{0, 0}, {100, 0}}, 3, false);
    ASSERT_EQ(ctx.sideLines.size(), 2u);
    // Offset 4 pixels, 40 map units: along the line (east) on its south side,
    // against it (west) on its north side, each walked its own way.
    EXPECT_EQ(ctx.sideLines[0].points, (Points{{0, -40}, {100, -40}}));
    EXPECT_EQ(ctx.sideLines[1].points, (Points{{100, 40}, {0, 40}}));

    ctx.sideLines.clear();
    // Mirroring changes the side but not the way of walking: the line for 42 moves from y -40 to y
    // 40 and still runs from x 0 to x 100.
    traits.mirroredSides = true;
    draw({{0, 0}, {100, 0}}, 3, false);
    ASSERT_EQ(ctx.sideLines.size(), 2u);
    EXPECT_EQ(ctx.sideLines[0].points, (Points{{0, 40}, {100, 40}}));
    EXPECT_EQ(ctx.sideLines[1].points, (Points{{100, -40}, {0, -40}}));
}

TEST_F(RoadLinesTest, PooledRunIsTakenOverTrimmed) {
    // Five points are reserved and three are filled, like a decoder that reserves for the most it
    // may need before it knows the count.
    const std::int32_t first = ctx.allocateRoadPoints(5);
    os::Point* run = ctx.roadPoints(first);
    run[0] = {1, 2};
    run[1] = {3, 4};
    run[2] = {5, 6};
    RoadRun pooled{first, 5};
    // The points are handed over as a copy outside the pool, so a record that still starts at
    // first shows that the run itself was queued. Key 9 has no traffic class entered, so no side
    // line adds to the pool use checked below.
    draw(Points(run, run + 3), 0, false, 9, &pooled);
    ASSERT_EQ(ctx.roads.size(), 1u);
    EXPECT_EQ(ctx.roads[0].record.first, first);
    EXPECT_EQ(ctx.roads[0].record.count, 3u);
    EXPECT_EQ(ctx.roads[0].points, (Points{{1, 2}, {3, 4}, {5, 6}}));
    // The two spare points must go back to the pool: the run shrinks from 5 to 3, and so does the
    // pool's total.
    EXPECT_EQ(ctx.runs[first], 3u);
    EXPECT_EQ(ctx.poolUsed, 3u);
    // The caller's run is emptied, so it can't hand the same points over a second time.
    EXPECT_EQ(pooled.first, -1);
    EXPECT_EQ(pooled.count, 0u);
}

TEST_F(RoadLinesTest, RefusedPoolDropsTheRoad) {
    // The road needs two points and the pool grants one. The road is then left out whole, with its
    // side lines, instead of being queued with a part of its points.
    ctx.poolCapacity = 1;
    sides.classes = {{42, 1}};
    draw({{0, 0}, {100, 0}}, 3, false);
    EXPECT_TRUE(ctx.roads.empty());
    EXPECT_TRUE(ctx.sideLines.empty());
}

TEST_F(RoadLinesTest, GentleBendsGiveOnePieceOfEveryPoint) {
    // A left bend and a right bend within the limit: the mitre points.
    const Points left{{0, 0}, {100, 0}, {200, 10}};
    auto pieces = offset(left, 4);
    ASSERT_EQ(pieces.size(), 1u);
    // The last segment is (100, 10), whose right-hand normal scaled to 4 is about (0.4, -4.0). The
    // end (200, 10) therefore moves to (200, 6).
    EXPECT_EQ(pieces[0].points, (Points{{0, -4}, {100, -4}, {200, 6}}));
    EXPECT_EQ(pieces[0].firstAnchor, (os::Point{0, 0}));
    EXPECT_EQ(pieces[0].lastAnchor, (os::Point{200, 10}));
    EXPECT_EQ(pieces[0].record.typeCode, 300);
    EXPECT_EQ(pieces[0].record.zRow, 4);

    const Points right{{0, 0}, {100, 0}, {200, -30}, {300, -40}};
    pieces = offset(right, 10);
    ASSERT_EQ(pieces.size(), 1u);
    ASSERT_EQ(pieces[0].points.size(), 4u);
    // The inner corner's mitre point is rounded through the integer normal
    // (2, 9) of the second segment.
    EXPECT_EQ(pieces[0].points.front(), (os::Point{0, -10}));
    EXPECT_EQ(pieces[0].points[1], (os::Point{101, -10}));
    // The last segment (100, -10) has a right-hand normal of about (-1, -10) at offset 10, which
    // takes (300, -40) to (299, -50).
    EXPECT_EQ(pieces[0].points.back(), (os::Point{299, -50}));
}

TEST_F(RoadLinesTest, ZigzagAndCollinearSegmentsBreakIntoPieces) {
    const Points zigzag{{0, 0}, {100, 0}, {0, 20}, {100, 40}, {0, 60}};
    const auto pieces = offset(zigzag, 8);
    ASSERT_GT(pieces.size(), 1u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A piece of a single point could not be drawn as a line, so a break must leave at least
        // two points on both of its sides.
        EXPECT_GE(pieces[i].points.size(), 2u);
        EXPECT_EQ(pieces[i].record.count, pieces[i].points.size());
        EXPECT_EQ(pieces[i].firstAnchor, (i == 0 ? zigzag.front() : os::Point{0, 0})) << i;
        // (0, 0) stands for no anchor. An end made by a break carries it, and the last piece alone
        // gives the line's own end, (0, 60).
        EXPECT_EQ(pieces[i].lastAnchor, (i + 1 == pieces.size() ? zigzag.back() : os::Point{0, 0})) << i;
    }
    // Nothing of the reserved runs is left over.
    std::uint32_t written = 0;
    for (const auto& piece : pieces) written += piece.record.count;
    // This has to come before the next offset call, whose runs are added to the same total.
    EXPECT_EQ(ctx.poolUsed, written);

    // Both pieces hold the joint (50, -3), so no gap shows between them. Three points in thus give
    // four points out, and the room reserved can't simply be the line's own count.
    const auto straight = offset({{0, 0}, {50, 0}, {100, 0}}, 3);
    ASSERT_EQ(straight.size(), 2u);
    EXPECT_EQ(straight[0].points, (Points{{0, -3}, {50, -3}}));
    EXPECT_EQ(straight[1].points, (Points{{50, -3}, {100, -3}}));
    EXPECT_EQ(straight[0].lastAnchor, (os::Point{0, 0}));
    EXPECT_EQ(straight[1].firstAnchor, (os::Point{0, 0}));
}

TEST_F(RoadLinesTest, OffsetEdgeCases) {
    // Fewer than two points: nothing; offset 0: the points unchanged.
    EXPECT_TRUE(offset({{5, 5}}, 4).empty());
    const Points line{{0, 0}, {10, 10}, {20, 0}};
    auto pieces = offset(line, 0);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].points, line);
    // Even without an offset the reversed walk turns the order round, and the first anchor becomes
    // the line's last point, (20, 0).
    pieces = offset(line, 0, true);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].points, (Points{{20, 0}, {10, 10}, {0, 0}}));
    EXPECT_EQ(pieces[0].firstAnchor, (os::Point{20, 0}));

    // Offsets past 16383 map units keep only multiples of 64.
    pieces = offset({{0, 0}, {1000, 0}}, 20000);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].points, (Points{{0, -19968}, {1000, -19968}}));
    // A segment without length has no normal.
    pieces = offset({{7, 7}, {7, 7}}, 5);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].points, (Points{{7, 7}, {7, 7}}));
}

TEST_F(RoadLinesTest, GlobeViewsOffsetInTheLocalPlane) {
    const Points line{{0, 0}, {100, 0}, {200, 10}};
    // The flat result is taken before the projection changes, to be the measure for the globe one.
    const auto flat = offset(line, 4);
    ctx.view.projection = 3;
    // A shift this large would be plain to see in the result if it were not taken out again on the
    // way back to map coordinates.
    ctx.planeShift = {-100000, 5000};
    const auto globe = offset(line, 4);
    ASSERT_EQ(flat.size(), 1u);
    ASSERT_EQ(globe.size(), 1u);
    EXPECT_EQ(globe[0].points, flat[0].points);
    EXPECT_EQ(globe[0].firstAnchor, (os::Point{0, 0}));
}

TEST_F(RoadLinesTest, SharpTurnsBreakOnTheOuterSideAndMeetOnTheInnerSide) {
    // A right turn of 135 degrees: the side line to the right of the way is
    // on the turn's inner side, the one to the left on its outer side.
    const Points turn{{0, 0}, {1000, 0}, {300, -700}};
    auto right = offset(turn, 20);
    ASSERT_EQ(right.size(), 1u);
    ASSERT_EQ(right[0].points.size(), 3u);
    // The inner corner: where both offset lines meet, 20 from each segment.
    EXPECT_EQ(right[0].points[1].y, -20);
    // The offset lines meet 20 * tan(67.5°), about 48, before the corner, near x 952. The test
    // gives only a bound, which leaves room for integer rounding.
    EXPECT_LT(right[0].points[1].x, 1000 - 20);
    auto left = offset(turn, -20);
    // A mitre on the outer side would reach out to about x 1048, so the line is broken there and
    // each piece ends square to its own segment.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].points.back(), (os::Point{1000, 20}));
    // The second segment runs diagonally, so its normal of length 20 has parts of 20 / √2, about
    // 14, in x and y.
    EXPECT_EQ(left[1].points.front().x, 1000 + 14);
}

TEST_F(RoadLinesTest, TrafficSinkDrawsOnlyTheSideLinesOfRoadPolylines) {
    struct Case {
        std::uint16_t type;
        bool oneWay;
        bool mirrored;
        bool provider;
        std::vector<std::uint16_t> hidden;
        std::vector<std::uint32_t> asked;
        std::vector<Points> sides;
    };
    ctx.mapPerPixel = 10;
    const Points line{{0, 0}, {100, 0}};
    const std::vector<Case> cases{
        // Both directions of object offset 21, each on the right of its way.
        {3, false, false, true, {}, {42, 43}, {{{0, -40}, {100, -40}}, {{100, 40}, {0, 40}}}},
        {3, true, false, true, {}, {42}, {{{0, -40}, {100, -40}}}},
        {3, true, true, true, {}, {42}, {{{0, 40}, {100, 40}}}},
        // Every road type, also those the walk gives no side lines.
        {22, false, false, true, {}, {42, 43}, {{{0, -40}, {100, -40}}, {{100, 40}, {0, 40}}}},
        // No road, a hidden road, no provider: nothing asked.
        {30, false, false, true, {}, {}, {}},
        {3, false, false, true, {3}, {}, {}},
        {3, false, false, false, {}, {}, {}},
    };
    sides.classes = {{42, 1}, {43, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ctx.sideLines.clear();
        sides.asked.clear();
        ctx.hiddenTypes = c.hidden;
        // The sink keeps a reference to the parameters, so the provider in force is the one set
        // here when the polyline arrives.
        params.trafficProvider = c.provider ? &sides : nullptr;
        TrafficSink sink(params, MapLineTraits{7, c.mirrored});
        // The second argument is the road class, and it comes back as the side lines' z-row.
        // Offset 21 is the key that gives ids 42 and 43.
        sink.onPolyline(c.type, 2, c.oneWay, line.data(), 2, 21);
        EXPECT_EQ(sides.asked, c.asked);
        ASSERT_EQ(ctx.sideLines.size(), c.sides.size());
        for (std::size_t i = 0; i < c.sides.size(); ++i) {
            EXPECT_EQ(ctx.sideLines[i].points, c.sides[i]) << i;
            EXPECT_EQ(ctx.sideLines[i].record.typeCode, 257) << i;
            EXPECT_EQ(ctx.sideLines[i].record.zRow, 2) << i;
        }
        // The road itself is the map's to draw.
        EXPECT_TRUE(ctx.roads.empty());
        EXPECT_TRUE(ctx.drawn.empty());
    }
    TrafficSink sink(params, MapLineTraits{});
    for (std::uint8_t kind = 160; kind <= 164; ++kind)
        EXPECT_EQ(sink.wantsKind(kind), kind == 162) << int(kind);
}

// Distance of a point to a polyline, in map units.
double distanceToLine(os::Point p, const Points& line) {
    // This start value is also the result for a line of fewer than two points, which has no
    // segment to measure.
    double best = 1e18;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].x, ay = line[i].y, bx = line[i + 1].x, by = line[i + 1].y;
        const double dx = bx - ax, dy = by - ay;
        const double len = dx * dx + dy * dy;
        // len is the squared length, so the quotient is the fraction of the way along the segment:
        // 0 at its start, 1 at its end. A segment without length would give 0 / 0 and is treated
        // as its start point.
        double t = len == 0 ? 0 : ((p.x - ax) * dx + (p.y - ay) * dy) / len;
        // When the foot of the perpendicular falls beyond an end, that end is the nearest point.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy)));
    }
    return best;
}

TEST_F(RoadLinesTest, WindingRoadWithItsSideLines) {
    sides.classes = {{42, 1}, {43, 2}};
    // 8 and 12 pixels wide: offsets of 4 and 6 pixels, 10 map units each.
    ctx.mapPerPixel = 10;
    const Points road{{100, 200},   {600, 300},   {1100, 250},  {1500, 900}, {1300, 1500},
                      {1900, 1900}, {2500, 1600}, {2600, 2200}, {3000, 2250}};
    draw(road, 3, false);
    ASSERT_EQ(ctx.roads.size(), 1u);
    // There is at least one piece for each direction, and more where a bend breaks the line.
    ASSERT_GE(ctx.sideLines.size(), 2u);
    for (const auto& side : ctx.sideLines) {
        // The offsets of 4 and 6 pixels at 10 map units each.
        const double offset = side.record.typeCode == 257 ? 40 : 60;
        // Only nearness is bounded, since a mitre point on the outer side of a bend lies farther
        // from the road than the offset. The 2 units allow for rounding to integers, and a side
        // line cutting across another stretch of road would fail.
        for (const os::Point& p : side.points)
            EXPECT_GE(distanceToLine(p, road), offset - 2) << p.x << "," << p.y;
    }

    // Map units to pixels: a tenth, y up.  Green along the road (right of its
    // way from left to right), magenta against it.
    graphics::Painter look(graphics::Argb32, 320, 240);
    look.fillRect(os::Rect(0, 0, 320, 240), 0xFFFFFFFFu);
    auto toScreen = [](const Points& points) {
        Points out;
        // Screen y grows downward, so y is flipped: (100, 200) goes to (10, 215) and (3000, 2250)
        // to (300, 10), both inside the picture.
        for (const os::Point& p : points) out.push_back({p.x / 10, 235 - p.y / 10});
        return out;
    };
    const Points roadOnScreen = toScreen(road);
    look.drawPolylineWidth(roadOnScreen.data(), static_cast<std::uint32_t>(roadOnScreen.size()), 0xFF909090u,
                           5);
    for (const auto& side : ctx.sideLines) {
        const Points piece = toScreen(side.points);
        look.drawPolylineWidth(piece.data(), static_cast<std::uint32_t>(piece.size()),
                               side.record.typeCode == 257 ? 0xFF20A020u : 0xFFA020A0u, 1);
    }
    // The picture is for looking at. The test asks for a saved file and compares no pixels.
    EXPECT_FALSE(graphics::testing::saveForLooking(look, "road_side_lines").empty());
}

}  // namespace
}  // namespace map
