// The route's drawing pieces: points written once per cell, pieces joined,
// single points dropped, the passed flag, growth past one reserve, and the
// status a stretch of short elements takes.
#include "routing/route/RoutePieces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace routing {
namespace {

// A frame of the polyline store around each test.
class RoutePiecesTest : public ::testing::Test {
protected:
    // The exact buffer sizes checked below count on a buffer that holds just the current test's
    // points.
    void SetUp() override { render::PolylineRecordPool::instance().beginFrame(); }
    void TearDown() override { render::PolylineRecordPool::instance().endFrame(); }

    // Copies the points out through the handle, so that whole pieces compare by value. The frame
    // must still be open, as the record is read from the pool.
    static std::vector<os::Point3> pointsOf(const render::PolylineHandle& piece) {
        std::vector<os::Point3> out;
        const render::PolylineRecord& r = render::PolylineRecordPool::instance().record(piece.record);
        for (std::int32_t i = 0; i < r.count; ++i) out.push_back(piece.point(i));
        return out;
    }
    static const render::PolylineRecord& recordOf(const render::PolylineHandle& piece) {
        return render::PolylineRecordPool::instance().record(piece.record);
    }

    os::Vector<render::PolylineHandle> pieces;
};

TEST_F(RoutePiecesTest, PointsOfOneCellAreWrittenOnce) {
    {
        // Shift 4 makes cells of 16 units. The block ends the builder's life before the checks,
        // and its destructor finishes the piece.
        RoutePieceBuilder builder(pieces, 4);
        builder.start(3, false);
        // {17, 15, 9} is dropped although its height differs, since the cell test looks at x and
        // y. -1 is kept because it rounds down to cell -1, and -16 then falls into that same cell.
        for (const os::Point3& p : {os::Point3{0, 0, 0}, os::Point3{15, 3, 0}, os::Point3{16, 3, 0},
                                    os::Point3{17, 15, 9}, os::Point3{-1, 0, 0}, os::Point3{-16, 0, 0}})
            builder.append(p);
    }
    ASSERT_EQ(pieces.size(), 1u);
    const std::vector<os::Point3> points = pointsOf(pieces[0]);
    // Cells of 16: (0,0) (0,0) (1,0) (1,0) (-1,0) (-1,0).
    EXPECT_EQ(points, (std::vector<os::Point3>{{0, 0, 0}, {16, 3, 0}, {-1, 0, 0}}));
    EXPECT_EQ(recordOf(pieces[0]).trafficLevel, 3);
    EXPECT_EQ(recordOf(pieces[0]).flags & kPassedPiece, 0);
}

TEST_F(RoutePiecesTest, PiecesJoinAndSinglePointsAreDropped) {
    {
        // With shift 0 a point is dropped just when its x and y equal those of the point before.
        RoutePieceBuilder builder(pieces, 0);
        builder.start(1, true);
        builder.append({0, 0, 0});
        builder.append({10, 0, 0});
        // Opened and closed with no point of its own: it would hold only
        // the joining point.
        builder.start(2, true);
        // Finishing the piece of status 2 drops it but passes {10, 0, 0} on, which becomes the
        // first point of this one.
        builder.start(4, true);
        builder.append({20, 0, 0});
        builder.append({20, 0, 0});
        builder.append({30, 0, 0});
    }
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pointsOf(pieces[0]), (std::vector<os::Point3>{{0, 0, 0}, {10, 0, 0}}));
    EXPECT_EQ(pointsOf(pieces[1]), (std::vector<os::Point3>{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}}));
    // Status 4 shows that the piece of status 2 is the one that went.
    EXPECT_EQ(recordOf(pieces[1]).trafficLevel, 4);
    for (const render::PolylineHandle& piece : pieces)
        EXPECT_EQ(recordOf(piece).flags & kPassedPiece, kPassedPiece);
    // Nothing reserved is left over in the buffer.
    EXPECT_EQ(render::PointBuffer::size(), 5u);
}

TEST_F(RoutePiecesTest, PiecesGrowPastOneReserve) {
    // 391 points: the room grows from 128 to 256, 384 and 512, and finish() gives back the 121
    // left.
    const std::int32_t n = 3 * RoutePieceBuilder::kReserveStep + 7;
    {
        RoutePieceBuilder builder(pieces, 0);
        builder.start(5, false);
        for (std::int32_t i = 0; i < n; ++i) builder.append({i, 2 * i, 0});
        builder.start(0, false);
        builder.append({-5, -5, 1});
    }
    ASSERT_EQ(pieces.size(), 2u);
    const std::vector<os::Point3> first = pointsOf(pieces[0]);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        EXPECT_EQ(first[static_cast<std::size_t>(i)], (os::Point3{i, 2 * i, 0}));
    EXPECT_EQ(pointsOf(pieces[1]), (std::vector<os::Point3>{{n - 1, 2 * (n - 1), 0}, {-5, -5, 1}}));
    // 391 points, plus the joining point and the one further point of the second piece.
    EXPECT_EQ(render::PointBuffer::size(), static_cast<std::uint32_t>(n + 2));
}

TEST(JamRunAccumulator, ShortElementsTakeTheStatusOfMostLength) {
    // Statuses 1 (30 m), 3 (10 m), 1 (25 m) under a threshold of 50 m.
    JamRunAccumulator run(50);
    EXPECT_FALSE(run.add(30, 1));
    EXPECT_FALSE(run.add(10, 3));
    // The total goes 30, 40, 65 and passes 50 here. Status 1 holds 55 of it against 10.
    EXPECT_TRUE(run.add(25, 1));
    EXPECT_EQ(run.dominant(5), 1);
    run.clear();
    EXPECT_EQ(run.accumulated(), 0u);
    EXPECT_EQ(run.dominant(4), 4);
    // A tie goes to the lower status; statuses beyond 5 count as unknown.
    run.add(20, 3);
    run.add(20, 2);
    EXPECT_EQ(run.dominant(5), 2);
    run.clear();
    run.add(10, 9);
    // Fallback 0 differs from 5, so the answer must come from the slot that took status 9.
    EXPECT_EQ(run.dominant(0), 5);
}

TEST(RouteDrawingScale, CellsGrowAtCoarserZoomsAndTiltedViewsKeepEveryPoint) {
    render::MapViewport street = render::testing::calibratedView();
    render::MapViewport region = street;
    const render::testing::FixedUnits metric;
    region.setScale(render::testing::kScreen, metric, nullptr, 12.0f);
    const RouteDrawingScale near = RouteDrawingScale::of(street);
    const RouteDrawingScale far = RouteDrawingScale::of(region);
    // This equality needs 30 minus the zoom to lie in 0 to 31, where the clamp changes nothing.
    EXPECT_EQ(near.dedupeShift, static_cast<std::uint32_t>(30 - street.currentLevelZoom()));
    EXPECT_GT(far.dedupeShift, near.dedupeShift);
    EXPECT_FALSE(near.tilted);
    // A subtraction that wrapped would show as a huge unsigned level.
    EXPECT_LE(near.detailLevel, 31u);

    render::testing::RecordedScene scene;
    render::MapViewport tilted = street;
    tilted.setTilt(render::testing::kScreen, 25);
    const RouteDrawingScale t = RouteDrawingScale::of(tilted);
    EXPECT_TRUE(t.tilted);
    // of() leaves the shift at its default for tilted views.
    EXPECT_EQ(t.dedupeShift, 0u);
}

}  // namespace
}  // namespace routing
