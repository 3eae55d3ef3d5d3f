/*
 * Checks road chains, the cutting at levels, junction shapes and the two handle functions against
 * a small skin with a street style and a route style. ChainFrame opens a frame over that skin and
 * writes points and records straight into the shared pools, so a test gets record indexes to hand
 * on. The chain test draws through the context and reads the recorded painter calls, while the
 * others call splitAtHeightLevel, buildJunction, endHeight and moveEnd directly and compare the
 * results with points in the buffers. Cutting, building and moving change stored points in place,
 * so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinRoadRows.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/PolylineStore.h"

namespace render {
namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using graphics::testing::RecordingPainter;

constexpr std::uint16_t kStreet = 4;
// 272 and 273 lie in the overlay range of 272 to 287, so their pieces may get junctions; the
// street type 4 does not.
constexpr std::uint16_t kRoute = 272;
constexpr std::uint16_t kOtherRoute = 273;

testing::SkinDataBuilder chainSkin() {
    testing::SkinDataBuilder data;
    data.add(testing::lineRecord(kStreet, kStreet, 30, 0xFF404040u, 8));
    // Route lines 10 pixels wide with a 2-pixel border.
    graphics::PolylineStyle route = testing::lineRecord(kRoute, kOtherRoute, 30, 0xFF3070E0u, 10);
    route.outlinePen = 0;
    // Without a border buildJunction would make no outline, and the junction tests read one.
    route.outline = graphics::WidthPair{2, 0, 1};
    route.outlineColour = 0xFF1A4090u;
    data.add(route);
    return data;
}

MapViewport chainView(float scale, std::int32_t tilt = 90) {
    MapViewport view;
    const testing::FixedUnits metric;
    view.setScreenRect(testing::SkinnedFrame::kSize, 2);
    view.setScale(testing::SkinnedFrame::kSize, metric, nullptr, scale);
    // The view is centred on the origin because the junction tests put their joints there, and a
    // top-down build drops a junction off the screen.
    view.setCenter(nullptr, os::Point{0, 0});
    if (tilt != 90) view.setTilt(testing::SkinnedFrame::kSize, tilt);
    return view;
}

struct ChainFrame {
    explicit ChainFrame(float scale, std::int32_t tilt = 90) : data(chainSkin()), frame(data) {
        frame.open(nullptr, chainView(scale, tilt));
    }

    std::int32_t flatLine(const std::vector<os::Point>& points, std::uint16_t type) {
        const auto n = static_cast<std::uint32_t>(points.size());
        const std::int32_t first = FlatPointBuffer::append(n);
        std::copy(points.begin(), points.end(), FlatPointBuffer::data() + first);
        return record(type, first, -1, n);
    }
    std::int32_t raisedLine(const std::vector<os::Point3>& points, std::uint16_t type) {
        const auto n = static_cast<std::uint32_t>(points.size());
        const std::int32_t first = PointBuffer::append(n);
        std::copy(points.begin(), points.end(), PointBuffer::data() + first);
        return record(type, -1, first, n);
    }
    std::int32_t record(std::uint16_t type, std::int32_t flat, std::int32_t raised, std::uint32_t n) {
        const std::int32_t r = PolylineRecordPool::instance().allocate();
        PolylineRecord& line = PolylineRecordPool::instance().record(r);
        // One of the two indexes is -1: the code under test takes a line as flat or raised by
        // which one is set.
        line.points2d = flat;
        line.points3d = raised;
        line.count = static_cast<std::int32_t>(n);
        line.roadType = type;
        line.secondFlags = PolylineRecord::kKeepEndCaps;
        return r;
    }

    // Must be declared before frame, since members are built in this order and the frame is
    // constructed from the data.
    testing::SkinDataBuilder data;
    testing::SkinnedFrame frame;
};

// Reads the raised buffer alone, so it must not be given a flat line with points; a count of 0
// gives an empty run.
std::vector<os::Point3> runOf(const PolylineRecord& line) {
    std::vector<os::Point3> out;
    for (std::int32_t i = 0; i < line.count; ++i) out.push_back(PointBuffer::data()[line.points3d + i]);
    return out;
}

TEST(MapRenderContextRoadChains, PiecesOfAChainGetCapsOnlyAtTheChainsEnds) {
    // A coarse top-down frame draws simple lines: a round cap shows as the
    // painter's round-cap flag around the line.
    ChainFrame f(8.0f);
    MapRenderContext& ctx = f.frame.ctx;
    RecordingPainter recorder(f.frame.painter);
    const auto at = [&](std::int32_t x, std::int32_t y) { return f.frame.mapPoint(x, y); };
    const std::int32_t pieces[3] = {f.flatLine({at(20, 40), at(60, 40)}, kStreet),
                                    f.flatLine({at(60, 40), at(100, 40)}, kStreet),
                                    f.flatLine({at(100, 40), at(140, 40)}, kStreet)};
    // Each line drawn, with whether the round-cap flag was up around it.
    const auto drawn = [&]() {
        // The round-cap setting is a state of the painter, so it is carried along through the
        // calls and noted at each polyline.
        std::vector<bool> rounds;
        bool round = false;
        for (const RecordedCall& call : recorder.calls) {
            if (call.kind == PainterCall::RoundCaps) round = call.a != 0;
            if (call.kind == PainterCall::Polyline) rounds.push_back(round);
        }
        return rounds;
    };
    // From here until the flush the pieces are held back, so the count of lines drawn runs one
    // behind the pieces given.
    ctx.startRoadBatch();
    ctx.drawRoadPolyline({pieces[0]});
    EXPECT_EQ(drawn(), std::vector<bool>{});
    ctx.drawRoadPolyline({pieces[1]});
    // The first piece has one round cap, at its start, and that alone raises the flag; its other
    // end is a joint.
    EXPECT_EQ(drawn(), std::vector<bool>{true});
    ctx.drawRoadPolyline({pieces[2]});
    // The middle piece has joints at both ends, so the flag stays down.
    EXPECT_EQ(drawn(), (std::vector<bool>{true, false}));
    ctx.flushRoadChain();
    // The last piece starts at a joint and ends with the saved round cap.
    EXPECT_EQ(drawn(), (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(ctx.polylinePending());
    // The pieces were drawn in order, each from its own points.
    const auto lines = recorder.of(PainterCall::Polyline);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_LT(lines[0].points[0].x, lines[1].points[0].x);
    EXPECT_LT(lines[1].points[0].x, lines[2].points[0].x);

    // Outside chain mode a line is drawn at once with its own caps.
    recorder.calls.clear();
    ctx.drawRoadPolyline({f.flatLine({at(20, 60), at(60, 60)}, kStreet)});
    EXPECT_EQ(drawn(), std::vector<bool>{true});
}

TEST(MapRenderContextRoadChains, PiecesAreCutWhereTheyReachALevel) {
    ChainFrame f(3.0f, 25);
    MapRenderContext& ctx = f.frame.ctx;
    // x equals the height along this line, so the x of a cut must equal its level.
    PolylineRecord& rising =
        PolylineRecordPool::instance().record(f.raisedLine({{0, 0, 0}, {1200, 0, 1200}}, kStreet));
    PolylineRecord piece = rising;
    PolylineRecord rest;
    ASSERT_TRUE(ctx.splitAtHeightLevel(piece, rest));
    EXPECT_EQ(runOf(piece), (std::vector<os::Point3>{{0, 0, 0}, {512, 0, 512}}));
    EXPECT_EQ(runOf(rest), (std::vector<os::Point3>{{512, 0, 512}, {1200, 0, 1200}}));
    // The function clears rest before it works, so the result of the last cut is copied out before
    // it goes in as the next piece, as drawRoadPolyline does.
    PolylineRecord second = rest;
    ASSERT_TRUE(ctx.splitAtHeightLevel(second, rest));
    EXPECT_EQ(runOf(second), (std::vector<os::Point3>{{512, 0, 512}, {1024, 0, 1024}}));
    EXPECT_EQ(runOf(rest), (std::vector<os::Point3>{{1024, 0, 1024}, {1200, 0, 1200}}));
    PolylineRecord third = rest;
    // From 1024 the next level is 1536, which the end at 1200 does not reach.
    EXPECT_FALSE(ctx.splitAtHeightLevel(third, rest));
    EXPECT_EQ(rest.count, 0);

    struct Case {
        const char* name;
        std::vector<os::Point3> points;
        std::vector<os::Point3> piece;
        std::vector<os::Point3> rest;
    };
    // An empty rest means that no cut is expected. For the inner point beyond the level, 100 * 512
    // / 1000 = 51.2 gives x = 51. Going down, 100 * (512 - 700) / (-100 - 700) = 23.5 gives y =
    // 23, so the fraction is dropped. That line still crosses 0 afterwards, but one call makes one
    // cut.
    const Case cases[] = {
        {"stays below the level", {{0, 0, 0}, {300, 0, 300}}, {{0, 0, 0}, {300, 0, 300}}, {}},
        {"ends on the level", {{0, 0, 0}, {512, 0, 512}}, {{0, 0, 0}, {512, 0, 512}}, {}},
        {"an inner point on the level",
         {{0, 0, 0}, {10, 0, 512}, {20, 0, 700}},
         {{0, 0, 0}, {10, 0, 512}},
         {{10, 0, 512}, {20, 0, 700}}},
        {"an inner point beyond it",
         {{0, 0, 0}, {100, 0, 1000}, {200, 0, 1100}},
         {{0, 0, 0}, {51, 0, 512}},
         {{51, 0, 512}, {100, 0, 1000}, {200, 0, 1100}}},
        {"going down from between levels",
         {{0, 0, 700}, {0, 100, -100}},
         {{0, 0, 700}, {0, 23, 512}},
         {{0, 23, 512}, {0, 100, -100}}},
    };
    for (const Case& c : cases) {
        PolylineRecord line = PolylineRecordPool::instance().record(f.raisedLine(c.points, kStreet));
        const bool cut = ctx.splitAtHeightLevel(line, rest);
        EXPECT_EQ(cut, !c.rest.empty()) << c.name;
        EXPECT_EQ(runOf(line), c.piece) << c.name;
        if (cut) {
            EXPECT_EQ(runOf(rest), c.rest) << c.name;
        }
    }
    // Flat points are never cut.
    PolylineRecord flat = PolylineRecordPool::instance().record(f.flatLine({{0, 0}, {10, 10}}, kStreet));
    EXPECT_FALSE(ctx.splitAtHeightLevel(flat, rest));
}

// The junction of a route piece coming into the origin from the west and
// one leaving it in the given direction.
struct JunctionCase {
    const char* name;
    // The far end of the leaving piece, about 100000 from the origin, so that the limit of 3/4 of
    // the segment does not come into play.
    os::Point out;
    std::uint8_t points;
};

TEST(MapRenderContextRoadChains, JunctionShapesFollowTheTurn) {
    const JunctionCase cases[] = {
        {"straight on", {100000, 0}, 4},
        {"60 degrees", {50000, 86603}, 7},
        {"90 degrees", {0, 100000}, 9},
        {"turned back", {-100000, 0}, 4},
    };
    for (const JunctionCase& c : cases) {
        // A new frame for each case, with its own lines, because buildJunction moves the joint
        // ends it is given.
        ChainFrame f(3.0f);
        MapRenderContext& ctx = f.frame.ctx;
        const std::int32_t a = f.flatLine({{-100000, 0}, {0, 0}}, kRoute);
        const std::int32_t b = f.flatLine({{0, 0}, c.out}, kRoute);
        OverlaySegment junction;
        std::int32_t height = -1;
        // The first handle is reversed so that its point 0 is the joint at the origin; a forward
        // one would start at the far end.
        ASSERT_TRUE(ctx.buildJunction({a, &pointAtReversed}, {b, &pointAt}, height, junction)) << c.name;
        EXPECT_EQ(height, 0) << c.name;
        EXPECT_EQ(junction.pointsPerShape, c.points) << c.name;
        EXPECT_EQ(junction.outlineCount, c.points) << c.name;
        EXPECT_EQ(junction.fillCount, c.points) << c.name;
        EXPECT_GE(junction.outlineFlat, 0) << c.name;
        EXPECT_EQ(junction.outlineHeight, -1) << c.name;
        EXPECT_EQ(junction.firstType, kRoute) << c.name;
    }
}

TEST(MapRenderContextRoadChains, AStraightJunctionCoversThePulledBackEnds) {
    ChainFrame f(3.0f);
    MapRenderContext& ctx = f.frame.ctx;
    const std::int32_t a = f.flatLine({{-100000, 0}, {0, 0}}, kRoute);
    const std::int32_t b = f.flatLine({{0, 0}, {100000, 0}}, kOtherRoute);
    OverlaySegment junction;
    std::int32_t height = -1;
    ASSERT_TRUE(ctx.buildJunction({a, &pointAtReversed}, {b, &pointAt}, height, junction));
    // Half of the full 10-pixel width, border included.
    const std::int32_t o = ctx.view().pixelsToMap(10, 0) / 2;
    ASSERT_GT(o, 0);
    const os::Point* outline = FlatPointBuffer::data() + junction.outlineFlat;
    // The order is that of fillJunctionShape: both corners at the second piece, then both at the
    // first.
    EXPECT_EQ(std::vector<os::Point>(outline, outline + 4),
              (std::vector<os::Point>{{o, o}, {o, -o}, {-o, -o}, {-o, o}}));
    // The pieces' joint ends moved back by half their width.
    EXPECT_EQ(FlatPointBuffer::data()[PolylineRecordPool::instance().record(a).points2d + 1],
              (os::Point{-o, 0}));
    EXPECT_EQ(FlatPointBuffer::data()[PolylineRecordPool::instance().record(b).points2d], (os::Point{o, 0}));
    EXPECT_EQ(junction.firstType, kRoute);
    EXPECT_EQ(junction.secondType, kOtherRoute);
    // On a straight road the cross product is 0, and a negative one alone sets flip.
    EXPECT_EQ(junction.flip, 0);
    // Numbered in the order they are made.
    OverlaySegment next;
    // The ends now lie apart, since the first build moved them, and they move once more here; the
    // number alone is compared.
    ASSERT_TRUE(ctx.buildJunction({a, &pointAtReversed}, {b, &pointAt}, height, next));
    EXPECT_EQ(next.junctionSeq, junction.junctionSeq + 1);
}

TEST(MapRenderContextRoadChains, NoJunctionOffALevelOrForOtherTypes) {
    ChainFrame f(3.0f);
    MapRenderContext& ctx = f.frame.ctx;
    OverlaySegment junction;
    std::int32_t height = 0;
    // Meeting at height 256, between two levels.
    const std::int32_t a = f.raisedLine({{-100000, 0, 256}, {0, 0, 256}}, kRoute);
    const std::int32_t b = f.raisedLine({{0, 0, 256}, {100000, 0, 256}}, kRoute);
    // 256 leaves a remainder when divided by 512, so the build stops before it looks at types or
    // styles.
    EXPECT_FALSE(ctx.buildJunction({a, &pointAtReversed}, {b, &pointAt}, height, junction));
    // On the level 512 the shapes carry its height.
    const std::int32_t c = f.raisedLine({{-100000, 0, 512}, {0, 0, 512}}, kRoute);
    const std::int32_t d = f.raisedLine({{0, 0, 512}, {100000, 0, 512}}, kRoute);
    ASSERT_TRUE(ctx.buildJunction({c, &pointAtReversed}, {d, &pointAt}, height, junction));
    EXPECT_EQ(height, 512);
    ASSERT_GE(junction.fillHeight, 0);
    EXPECT_EQ(junction.fillFlat, -1);
    EXPECT_EQ(PointBuffer::data()[junction.fillHeight].z, 512);
    // Streets get none.
    const std::int32_t e = f.flatLine({{-100000, 0}, {0, 0}}, kStreet);
    const std::int32_t g = f.flatLine({{0, 0}, {100000, 0}}, kStreet);
    EXPECT_FALSE(ctx.buildJunction({e, &pointAtReversed}, {g, &pointAt}, height, junction));
    const std::int32_t h = f.flatLine({{0, 0}, {100000, 0}}, kRoute);
    // One overlay piece is not enough: both types must lie in the range.
    EXPECT_FALSE(ctx.buildJunction({e, &pointAtReversed}, {h, &pointAt}, height, junction));
}

TEST(MapRenderContextRoadChains, HandlesReadAndMoveTheirFirstPoint) {
    ChainFrame f(3.0f);
    const std::int32_t raised = f.raisedLine({{0, 0, 100}, {10, 0, 300}}, kStreet);
    EXPECT_EQ(endHeight({raised, &pointAt}), 100);
    EXPECT_EQ(endHeight({raised, &pointAtReversed}), 300);
    const std::int32_t flat = f.flatLine({{0, 0}, {10, 0}}, kStreet);
    EXPECT_EQ(endHeight({flat, &pointAtReversed}), 0);
    // The reversed handle moves the last stored point, from (10, 0) to (15, -5), and its height of
    // 300 stays.
    moveEnd({raised, &pointAtReversed}, 5, -5);
    EXPECT_EQ(PointBuffer::data()[PolylineRecordPool::instance().record(raised).points3d + 1],
              (os::Point3{15, -5, 300}));
    moveEnd({flat, &pointAt}, 1, 2);
    EXPECT_EQ(FlatPointBuffer::data()[PolylineRecordPool::instance().record(flat).points2d],
              (os::Point{1, 2}));
}

}  // namespace
}  // namespace render
