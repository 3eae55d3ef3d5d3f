/*
 * Drives the polyline helpers of PooledPolyline against the process-wide record pool and its two
 * point buffers, one for points with heights and one for flat points. A record holds only a start
 * offset and a count, so the tests put points in a buffer, hand the record to a helper, then read
 * the buffer back through that record. They cover edits in place, projection, style copying, and
 * growing and trimming a run at the end of the flat buffer. Expected offsets and sizes count from
 * zero, which is why the shared state is emptied around every test.
 */
#include "render/draw/PooledPolyline.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/memory/MemoryPressure.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

using os::Point;
using os::Point3;

// Each test starts from an empty record pool and empty point buffers.
class PooledPolylineTest : public ::testing::Test {
protected:
    void SetUp() override { emptyAll(); }
    void TearDown() override { emptyAll(); }

    // The pool and both buffers outlive a test, so whatever one test leaves behind would shift the
    // offsets the next one expects, such as the 0 returned by the first framePool2DAppend.
    static void emptyAll() {
        PolylineRecordPool& pool = PolylineRecordPool::instance();
        pool.beginFrame();
        pool.endFrame();
        pool.release(os::MemoryPressure::Everything);
        PointBuffer::points().clearAndFree();
        FlatPointBuffer::points().clearAndFree();
    }

    // Reserves a run in the height buffer first, stores its start in points3d, then fills it
    // through the buffer's data pointer. Callers get the index, not a reference, and look the
    // record up again when they need it.
    static std::int32_t withHeights(const std::vector<Point3>& points) {
        PolylineRecordPool& pool = PolylineRecordPool::instance();
        const std::int32_t index = pool.allocate();
        PolylineRecord& r = pool.record(index);
        r.points3d = PointBuffer::append(static_cast<std::uint32_t>(points.size()));
        r.count = static_cast<std::int32_t>(points.size());
        for (std::uint32_t i = 0; i < points.size(); ++i) PointBuffer::data()[r.points3d + i] = points[i];
        return index;
    }

    // Does the same for the flat buffer and points2d; which of the two offsets is set decides the
    // buffer the helpers work in.
    static std::int32_t flat(const std::vector<Point>& points) {
        PolylineRecordPool& pool = PolylineRecordPool::instance();
        const std::int32_t index = pool.allocate();
        PolylineRecord& r = pool.record(index);
        r.points2d = FlatPointBuffer::append(static_cast<std::uint32_t>(points.size()));
        r.count = static_cast<std::int32_t>(points.size());
        for (std::uint32_t i = 0; i < points.size(); ++i) FlatPointBuffer::data()[r.points2d + i] = points[i];
        return index;
    }

    static PolylineRecord& record(std::int32_t index) { return PolylineRecordPool::instance().record(index); }

    // Copies the run out by the record's own offset and count, so both must lie inside the buffer;
    // the test with a damaged count reads the buffer directly instead.
    static std::vector<Point3> heightPoints(const PolylineRecord& r) {
        return {PointBuffer::data() + r.points3d, PointBuffer::data() + r.points3d + r.count};
    }
    static std::vector<Point> flatPoints(const PolylineRecord& r) {
        return {FlatPointBuffer::data() + r.points2d, FlatPointBuffer::data() + r.points2d + r.count};
    }
};

TEST_F(PooledPolylineTest, EndHeightQueries) {
    struct Case {
        std::vector<Point3> points;
        bool ground, same, below;
    };
    // Only the two end heights matter. The first line rises to 300 in the middle and still counts
    // as on the ground, while the third touches 0 in the middle and does not, because its ends are
    // at 512. One end at -1 is enough to go below ground.
    const Case cases[] = {
        {{{0, 0, 0}, {5, 5, 300}, {9, 9, 0}}, true, true, false},
        {{{0, 0, 0}, {9, 9, 512}}, false, false, false},
        {{{0, 0, 512}, {5, 5, 0}, {9, 9, 512}}, false, true, false},
        {{{0, 0, -512}, {9, 9, 0}}, false, false, true},
        {{{0, 0, 0}, {9, 9, -1}}, false, false, true},
    };
    for (const Case& c : cases) {
        const PolylineRecord& r = record(withHeights(c.points));
        SCOPED_TRACE(c.points.back().z);
        EXPECT_EQ(PooledPolyline::isGroundLevel(r), c.ground);
        EXPECT_EQ(PooledPolyline::endsAtSameHeight(r), c.same);
        EXPECT_EQ(PooledPolyline::goesBelowGround(r), c.below);
    }
    // Flat points have no heights: on the ground, level, never below it.
    const PolylineRecord& f = record(flat({{0, 0}, {9, 9}}));
    EXPECT_TRUE(PooledPolyline::isGroundLevel(f));
    EXPECT_TRUE(PooledPolyline::endsAtSameHeight(f));
    EXPECT_FALSE(PooledPolyline::goesBelowGround(f));
}

TEST_F(PooledPolylineTest, ReverseOffsetAndPointsWorkInTheBufferInUse) {
    const std::int32_t h = withHeights({{1, 2, 10}, {3, 4, 20}, {5, 6, 30}});
    const std::int32_t f = flat({{7, 8}, {9, 10}});
    PooledPolyline::reverse(record(h));
    PooledPolyline::reverse(record(f));
    EXPECT_EQ(heightPoints(record(h)), (std::vector<Point3>{{5, 6, 30}, {3, 4, 20}, {1, 2, 10}}));
    EXPECT_EQ(flatPoints(record(f)), (std::vector<Point>{{9, 10}, {7, 8}}));

    // Indexes refer to the reversed order: point 1 of h is {3, 4, 20}, giving 103 and -96 with the
    // height kept, and point 0 of f is {9, 10}, giving 0 and 11.
    PooledPolyline::offsetPoint(record(h), 1, 100, -100);
    PooledPolyline::offsetPoint(record(f), 0, -9, 1);
    EXPECT_EQ(heightPoints(record(h))[1], (Point3{103, -96, 20}));
    EXPECT_EQ(flatPoints(record(f))[0], (Point{0, 11}));
    EXPECT_EQ(PooledPolyline::pointX(record(h), 1), 103);
    EXPECT_EQ(PooledPolyline::pointY(record(h), 1), -96);
    EXPECT_EQ(PooledPolyline::pointX(record(f), 1), 7);
    EXPECT_EQ(PooledPolyline::pointY(record(f), 1), 8);

    // Map coordinates wrap instead of overflowing.
    PooledPolyline::offsetPoint(record(f), 1, INT32_MAX, 0);
    // The expected value is added unsigned, where wrapping is defined: 7 + 0x7FFFFFFF is
    // 0x80000006, which reads as -2147483642 when signed.
    EXPECT_EQ(PooledPolyline::pointX(record(f), 1), static_cast<std::int32_t>(7u + 0x7FFFFFFFu));
}

TEST_F(PooledPolylineTest, RunsReachingPastTheirBufferAreOnlyTouchedInside) {
    const std::int32_t index = flat({{1, 1}, {2, 2}, {3, 3}});
    PolylineRecord& r = record(index);
    r.count = 1000;  // from damaged data
    // The run is cut to the three points the buffer holds, so {3, 3} moves to the front and the
    // buffer does not grow to match the count of 1000.
    PooledPolyline::reverse(r);
    EXPECT_EQ(FlatPointBuffer::size(), 3u);
    EXPECT_EQ(FlatPointBuffer::data()[0], (Point{3, 3}));
    // Index 500 is below the record's count but past the buffer, so a check against the count
    // alone would let it through. Such writes are dropped and such reads answer 0.
    PooledPolyline::offsetPoint(r, 500, 1, 1);
    PooledPolyline::offsetPoint(r, -1, 1, 1);
    EXPECT_EQ(PooledPolyline::pointX(r, 500), 0);
    EXPECT_EQ(PooledPolyline::pointY(r, -1), 0);

    // A default record has no run in either buffer; reads give 0 and the edits do nothing.
    PolylineRecord none;
    EXPECT_EQ(PooledPolyline::pointX(none, 0), 0);
    PooledPolyline::reverse(none);
    PooledPolyline::spreadHeights(none);

    // This test adds flat points only, so the height buffer is empty and offset 7 lies outside it.
    // The record is then judged like one without heights.
    PolylineRecord outside;
    outside.points3d = 7;
    outside.count = 2;
    EXPECT_TRUE(PooledPolyline::isGroundLevel(outside)) << "no height points in the buffer there";
}

TEST_F(PooledPolylineTest, HeightsSpreadByGroundDistance) {
    // Ground distances are whole metres: some kilometres keep them close.
    const std::int32_t index = withHeights({{0, 0, 0}, {300000, 0, 77}, {400000, 0, 0}, {1000000, 0, 1000}});
    // The ends keep 0 and 1000 and the heights between are replaced by their share of the way:
    // 300000 of 1000000 gives about 300, and 400000 gives about 400. The old 77 has no influence.
    PooledPolyline::spreadHeights(record(index));
    const std::vector<Point3> got = heightPoints(record(index));
    EXPECT_EQ(got.front().z, 0);
    EXPECT_EQ(got.back().z, 1000);
    EXPECT_NEAR(got[1].z, 300, 2);
    EXPECT_NEAR(got[2].z, 400, 2);
    // Flat points have none to spread.
    const std::int32_t f = flat({{0, 0}, {5, 0}});
    PooledPolyline::spreadHeights(record(f));
    EXPECT_EQ(flatPoints(record(f)), (std::vector<Point>{{0, 0}, {5, 0}}));
}

TEST_F(PooledPolylineTest, CopyStyleKeepsThePointsAndOnlyTheEndCapBit) {
    // The offsets and the count differ from those of the target below, so a copy that took one of
    // them along would show.
    PolylineRecord from;
    from.points2d = 11;
    from.points3d = -1;
    from.count = 9;
    from.group = 4;
    from.style = 260;
    from.mark1 = 1;
    from.mark2 = 2;
    from.flags = PolylineRecord::kDirectToVehicle;
    from.trafficLevel = 2;
    from.state = 0;
    from.roadType = 257;
    from.widthFactor = 3;
    from.row = 6;
    from.drawFlags = PolylineRecord::kOneWayMarks;
    from.secondFlags = 0xFF;

    PolylineRecord to;
    to.points3d = 40;
    to.count = 2;
    to.secondFlags = 0x10;
    PooledPolyline::copyStyleFrom(to, from);
    EXPECT_EQ(to.points2d, -1);
    EXPECT_EQ(to.points3d, 40);
    EXPECT_EQ(to.count, 2);
    EXPECT_EQ(to.group, 4);
    EXPECT_EQ(to.style, 260);
    EXPECT_EQ(to.mark1, 1);
    EXPECT_EQ(to.mark2, 2);
    EXPECT_EQ(to.flags, PolylineRecord::kDirectToVehicle);
    EXPECT_EQ(to.trafficLevel, 2);
    EXPECT_EQ(to.state, 0);
    EXPECT_EQ(to.roadType, 257);
    EXPECT_EQ(to.widthFactor, 3);
    EXPECT_EQ(to.row, 6);
    EXPECT_EQ(to.drawFlags, PolylineRecord::kOneWayMarks);
    // Bit 0 comes from the source and the rest stays with the target: 0xFF gives 0x10 | 0x01 =
    // 0x11.
    EXPECT_EQ(to.secondFlags, 0x11);

    // With bit 0 clear in the source the target must lose it again, which a plain OR would not do.
    from.secondFlags = 0xFE;
    PooledPolyline::copyStyleFrom(to, from);
    EXPECT_EQ(to.secondFlags, 0x10);
}

TEST_F(PooledPolylineTest, ProjectionReplacesThePointsExceptOnTheGlobe) {
    const MapViewport view = testing::calibratedView();
    const Point a = testing::degrees(37.6, 55.75), b = testing::degrees(37.7, 55.8);
    const std::int32_t h = withHeights({{a.x, a.y, 512}, {b.x, b.y, -3}});
    const std::int32_t f = flat({a, b});
    for (const std::int32_t mode : {0, ProjectionMode::kMercator}) {
        SCOPED_TRACE(mode);
        testing::ProjectionScope projection(mode);
        // Both runs start at offset 0 of their buffers. Projecting overwrites the points, so one
        // point of each run is restored here and the other at the end of the loop body.
        PointBuffer::data()[0] = Point3{a.x, a.y, 512};
        FlatPointBuffer::data()[1] = b;
        PooledPolyline::projectPoints(record(h), view);
        PooledPolyline::projectPoints(record(f), view);
        const Point pa = view.projectPoint(a), pb = view.projectPoint(b);
        // If the projection left the point where it was, the comparisons below would pass even
        // when projectPoints did nothing.
        ASSERT_NE(pa, a);
        EXPECT_EQ(heightPoints(record(h)), (std::vector<Point3>{{pa.x, pa.y, 512}, {pb.x, pb.y, -3}}));
        EXPECT_EQ(flatPoints(record(f))[1], pb);
        // Reset for the next projection.
        PointBuffer::data()[1] = Point3{b.x, b.y, -3};
        FlatPointBuffer::data()[0] = a;
    }
    testing::ProjectionScope globe(ProjectionMode::kGlobe);
    // Completes the reset begun at the end of the last pass, so both runs hold the unprojected
    // points again before the globe leaves them alone.
    PointBuffer::data()[0] = Point3{a.x, a.y, 512};
    FlatPointBuffer::data()[1] = b;
    PooledPolyline::projectPoints(record(h), view);
    PooledPolyline::projectPoints(record(f), view);
    EXPECT_EQ(heightPoints(record(h)), (std::vector<Point3>{{a.x, a.y, 512}, {b.x, b.y, -3}}));
    EXPECT_EQ(flatPoints(record(f)), (std::vector<Point>{a, b}));
}

TEST_F(PooledPolylineTest, FlatPoolCapacityGrowsByAtLeast256WhenShort) {
    // The return value is the start of the new run. Capacity grows by the larger of 256 and the
    // requested count, not by the shortfall: at size 267 and capacity 512, asking for 1000 more
    // gives 512 + 1000 = 1512.
    EXPECT_EQ(PooledPolyline::framePool2DAppend(10), 0);
    EXPECT_EQ(FlatPointBuffer::size(), 10u);
    EXPECT_EQ(FlatPointBuffer::points().capacity(), 256u);
    EXPECT_EQ(PooledPolyline::framePool2DAppend(256), 10);
    EXPECT_EQ(FlatPointBuffer::points().capacity(), 512u);
    EXPECT_EQ(PooledPolyline::framePool2DAppend(1), 266);
    EXPECT_EQ(FlatPointBuffer::points().capacity(), 512u);
    EXPECT_EQ(PooledPolyline::framePool2DAppend(1000), 267);
    EXPECT_EQ(FlatPointBuffer::points().capacity(), 1512u);
    EXPECT_EQ(FlatPointBuffer::size(), 1267u);
}

TEST_F(PooledPolylineTest, ARunGrowsBy128WhileWalkedAndIsTrimmedToItsPoints) {
    // Makes the run start at offset 5, so that mixing up run positions and buffer positions would
    // show.
    FlatPointBuffer::append(5);  // points of an earlier line
    const std::int32_t index = PolylineRecordPool::instance().allocate();
    record(index).points2d = PooledPolyline::framePool2DAppend(PooledPolyline::kRunGrowth);
    record(index).count = PooledPolyline::kRunGrowth;
    std::int32_t write = 0, capacity = PooledPolyline::kRunGrowth;
    for (std::int32_t i = 0; i < 300; ++i) {
        // The record's count follows the capacity while points are added, not the number written,
        // so the unused tail belongs to the record until it is trimmed. The 300 points take the
        // capacity through 128, 256 and 384.
        ASSERT_TRUE(PooledPolyline::runAppendPoint(Point{i, -i}, index, write, capacity));
        EXPECT_EQ(record(index).count, capacity);
    }
    EXPECT_EQ(write, 300);
    EXPECT_EQ(capacity, 384);
    EXPECT_EQ(FlatPointBuffer::size(), 5u + 384u);
    // Gives back 384 - 300 = 84 points from both the record and the buffer, leaving 5 + 300 in the
    // buffer.
    PooledPolyline::framePool2DTrim(index, static_cast<std::uint32_t>(capacity - write));
    EXPECT_EQ(record(index).count, 300);
    EXPECT_EQ(FlatPointBuffer::size(), 305u);
    const std::vector<Point> got = flatPoints(record(index));
    for (std::int32_t i = 0; i < 300; ++i) ASSERT_EQ(got[i], (Point{i, -i}));

    // Trimming more than the record holds stops at its count.
    PooledPolyline::framePool2DTrim(index, 1000);
    EXPECT_EQ(record(index).count, 0);
    EXPECT_EQ(FlatPointBuffer::size(), 5u);
    // Neither index names an allocated record, so the buffer must stay as it is.
    PooledPolyline::framePool2DTrim(-1, 3);
    PooledPolyline::framePool2DTrim(99, 3);
    EXPECT_EQ(FlatPointBuffer::size(), 5u);
}

TEST_F(PooledPolylineTest, AFullRunWithPointsBehindItDoesNotGrowOverThem) {
    const std::int32_t index = PolylineRecordPool::instance().allocate();
    record(index).points2d = PooledPolyline::framePool2DAppend(2);
    record(index).count = 2;
    std::int32_t write = 0, capacity = 2;
    ASSERT_TRUE(PooledPolyline::runAppendPoint(Point{1, 1}, index, write, capacity));
    ASSERT_TRUE(PooledPolyline::runAppendPoint(Point{2, 2}, index, write, capacity));
    // Growing extends the end of the buffer, which works only while the run is the last one there.
    // With this point behind it the full run has to refuse, and its cursors stay unchanged.
    const std::int32_t behind = FlatPointBuffer::append(1);
    FlatPointBuffer::data()[behind] = Point{77, 77};
    EXPECT_FALSE(PooledPolyline::runAppendPoint(Point{3, 3}, index, write, capacity));
    EXPECT_EQ(FlatPointBuffer::data()[behind], (Point{77, 77}));
    EXPECT_EQ(write, 2);
    EXPECT_EQ(capacity, 2);
    // Unknown records and inconsistent cursors write nothing.
    EXPECT_FALSE(PooledPolyline::runAppendPoint(Point{3, 3}, 5, write, capacity));
    // A write position of 3 past a capacity of 2 is refused before anything is stored.
    std::int32_t ahead = 3;
    EXPECT_FALSE(PooledPolyline::runAppendPoint(Point{3, 3}, index, ahead, capacity));
}

}  // namespace
}  // namespace render
