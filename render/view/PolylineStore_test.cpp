/*
 * Exercises the record pool and both point buffers through their public calls, checking indexes,
 * sizes and capacities against worked numbers. The stores are shared by the whole process, so the
 * fixture empties them and frees their storage before and after each test; the expected capacities
 * hold only from that empty start. Memory shortage is played in two ways: by a release request to
 * the registry, and by a heap that refuses allocations.
 */
#include "render/view/PolylineStore.h"

#include <gtest/gtest.h>

#include "base/memory/MemoryPressure.h"
#include "base/testing/RefusingHeap.h"

namespace render {
namespace {

// Each test starts from stores without records, points or storage.
class PolylineStoreTest : public ::testing::Test {
protected:
    void SetUp() override { emptyAll(); }
    void TearDown() override { emptyAll(); }

    // The order matters: endFrame leaves a lock, so beginFrame must take it first, and the release
    // can free the whole record storage only once no records are in use. The point buffers are not
    // part of that release and are freed directly.
    static void emptyAll() {
        PolylineRecordPool& pool = PolylineRecordPool::instance();
        pool.beginFrame();
        pool.endFrame();
        pool.release(os::MemoryPressure::Everything);
        PointBuffer::points().clearAndFree();
        FlatPointBuffer::points().clearAndFree();
    }
};

TEST_F(PolylineStoreTest, NewRecordsCarryTheDefaultsAndGrowBy128) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    ASSERT_EQ(pool.allocate(), 0);
    const PolylineRecord& r = pool.record(0);
    EXPECT_EQ(r.points2d, -1);
    EXPECT_EQ(r.points3d, -1);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.group, -1);
    EXPECT_EQ(r.style, -1);
    EXPECT_EQ(r.mark1, 0);
    EXPECT_EQ(r.mark2, 0);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.trafficLevel, 5);
    EXPECT_EQ(r.state & PolylineRecord::kFresh, 1);
    EXPECT_EQ(r.roadType, 0);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.drawFlags, 0);
    EXPECT_EQ(pool.capacity(), 128u);

    // Records 1 to 127 fill the first step without growing; the next allocation needs 128 + 128
    // slots. The reference r is not used after that, since growth may move the records.
    for (std::int32_t i = 1; i < 128; ++i) ASSERT_EQ(pool.allocate(), i);
    EXPECT_EQ(pool.capacity(), 128u);
    EXPECT_EQ(pool.allocate(), 128);
    EXPECT_EQ(pool.capacity(), 256u);
}

TEST_F(PolylineStoreTest, TheTwoMeaningsOfTheHighFlagBitsAreSeparateFields) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    PolylineRecord& r = pool.record(pool.allocate());
    r.flags = PolylineRecord::kDirectToVehicle;
    // The value is 0x43: the marks bit and a shift of 3 share the byte, and masking with 0x3F gets
    // the 3 back.
    r.drawFlags = PolylineRecord::kOneWayMarks | 3;
    EXPECT_EQ(r.flags & PolylineRecord::kPrepared, 0);
    EXPECT_EQ(r.drawFlags & PolylineRecord::kDrawnReversed, 0);
    EXPECT_EQ(r.drawFlags & PolylineRecord::kShiftMask, 3);
}

// Capacities after each append: the 3D buffer makes room for at least 256
// points, the flat one for at least 128; a larger append gets exactly what it
// asks beyond the count.
TEST_F(PolylineStoreTest, PointBuffersGrowByTheirSteps) {
    struct Step {
        std::uint32_t n;
        std::int32_t index;
        std::uint32_t capacity;
    };
    // From empty, 0 + 256 is reserved; 300 more do not fit and get 10 + 300; appending none
    // changes nothing and answers the current size; one more point then gets 310 + 256.
    const Step steps3d[] = {{10, 0, 256}, {300, 10, 310}, {0, 310, 310}, {1, 310, 566}};
    for (const Step& s : steps3d) {
        SCOPED_TRACE(s.n);
        EXPECT_EQ(PointBuffer::append(s.n), s.index);
        EXPECT_EQ(PointBuffer::points().capacity(), s.capacity);
    }
    // The second append fills the 128 places exactly and must not grow. The next gets 128 + 128,
    // and the last, larger than the step, gets 129 + 200.
    const Step steps2d[] = {{10, 0, 128}, {118, 10, 128}, {1, 128, 256}, {200, 129, 329}};
    for (const Step& s : steps2d) {
        SCOPED_TRACE(s.n);
        EXPECT_EQ(FlatPointBuffer::append(s.n), s.index);
        EXPECT_EQ(FlatPointBuffer::points().capacity(), s.capacity);
    }
    EXPECT_EQ(PointBuffer::size(), 311u);
    PointBuffer::shrinkBy(11);
    EXPECT_EQ(PointBuffer::size(), 300u);
    // Asking for more than the 300 points left empties the buffer instead of wrapping below zero.
    PointBuffer::shrinkBy(1000);
    EXPECT_EQ(PointBuffer::size(), 0u);
}

TEST_F(PolylineStoreTest, AppendedPointsAreZeroedEvenWhereOldPointsLay) {
    ASSERT_EQ(PointBuffer::append(4), 0);
    // Shrinking keeps the storage, so these values may still lie there when the same four places
    // are handed out again.
    for (std::uint32_t i = 0; i < 4; ++i) PointBuffer::data()[i] = os::Point3{7, 8, 9};
    PointBuffer::shrinkBy(4);
    ASSERT_EQ(PointBuffer::append(4), 0);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(PointBuffer::data()[i], (os::Point3{0, 0, 0}));
}

TEST_F(PolylineStoreTest, PointsAreReadAndStoredWhereTheRecordSays) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    const std::int32_t flat = pool.allocate(), deep = pool.allocate(), none = pool.allocate();
    ASSERT_EQ(FlatPointBuffer::append(5), 0);
    ASSERT_EQ(PointBuffer::append(7), 0);
    PolylineRecord& f = pool.record(flat);
    // Both records start inside their buffer, not at 0, so an access that forgot the first index
    // would miss: the flat one covers places 2 to 4 of 5, the other 4 to 6 of 7.
    f.points2d = 2;
    f.count = 3;
    PolylineRecord& d = pool.record(deep);
    d.points3d = 4;
    d.count = 3;
    for (std::int32_t i = 0; i < 3; ++i) {
        // The 99 has no place in the flat buffer and reads back as 0 below.
        setPoint(f, i, os::Point3{10 + i, 20 + i, 99});
        setPoint(d, i, os::Point3{30 + i, 40 + i, 50 + i});
    }
    EXPECT_EQ(FlatPointBuffer::data()[2], (os::Point{10, 20}));
    EXPECT_EQ(PointBuffer::data()[6], (os::Point3{32, 42, 52}));
    EXPECT_EQ(pointAt(f, 1), (os::Point3{11, 21, 0}));
    EXPECT_EQ(pointAt(d, 0), (os::Point3{30, 40, 50}));
    // Reversed point 0 is point 3 - 1 - 0 = 2, which lies at flat place 2 + 2 = 4.
    EXPECT_EQ(pointAtReversed(f, 0), (os::Point3{12, 22, 0}));
    EXPECT_EQ(pointAtReversed(d, 0), (os::Point3{32, 42, 52}));

    // A record without points stores nothing anywhere.
    const os::Vector<os::Point> flatBefore(FlatPointBuffer::points());
    const os::Vector<os::Point3> deepBefore(PointBuffer::points());
    setPoint(pool.record(none), 0, os::Point3{1, 2, 3});
    for (std::uint32_t i = 0; i < flatBefore.size(); ++i)
        EXPECT_EQ(FlatPointBuffer::data()[i], flatBefore[i]);
    for (std::uint32_t i = 0; i < deepBefore.size(); ++i) EXPECT_EQ(PointBuffer::data()[i], deepBefore[i]);

    PolylineHandleList handles;
    ASSERT_TRUE(handles.resize(2));
    // The accessor of the first handle is left alone, to show that resize gives the forward
    // default.
    handles[0].record = deep;
    handles[1].record = deep;
    handles[1].accessor = &pointAtReversed;
    EXPECT_EQ(handles[0].point(0), (os::Point3{30, 40, 50}));
    EXPECT_EQ(handles[1].point(0), (os::Point3{32, 42, 52}));
    ASSERT_TRUE(handles.pushBack());
    EXPECT_EQ(handles[2].accessor, &pointAt);
}

TEST_F(PolylineStoreTest, AFrameEmptiesTheStoresAndKeepsTheirCapacity) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    pool.beginFrame();
    EXPECT_TRUE(pool.isLocked());
    // 200 records need two steps of 128, hence the capacity of 256 below. Both point appends
    // exceed their step from empty and so reserve exactly 1000 and 300.
    for (int i = 0; i < 200; ++i) ASSERT_GE(pool.allocate(), 0);
    ASSERT_EQ(PointBuffer::append(1000), 0);
    ASSERT_EQ(FlatPointBuffer::append(300), 0);
    pool.endFrame();
    EXPECT_FALSE(pool.isLocked());
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(pool.capacity(), 256u);
    EXPECT_EQ(PointBuffer::size(), 0u);
    EXPECT_EQ(PointBuffer::points().capacity(), 1000u);
    EXPECT_EQ(FlatPointBuffer::size(), 0u);
    EXPECT_EQ(FlatPointBuffer::points().capacity(), 300u);
}

// A memory release passes a pool in a frame over; outside a frame it gives
// the free records back.
TEST_F(PolylineStoreTest, TheFrameLockKeepsMemoryReleaseAway) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    pool.beginFrame();
    for (int i = 0; i < 3; ++i) ASSERT_GE(pool.allocate(), 0);
    // The request goes through the registry because the lock is respected there; the pool's own
    // release does not look at it.
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(pool.capacity(), 128u);
    EXPECT_EQ(pool.count(), 3u);
    pool.endFrame();

    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(pool.capacity(), 0u);

    ASSERT_GE(pool.allocate(), 0);
    ASSERT_GE(pool.allocate(), 0);
    // Called directly, with no frame open: of the 128 slots reserved by the first allocation, two
    // are in use and 126 are given back.
    EXPECT_EQ(pool.release(os::MemoryPressure::Everything), 126u * sizeof(PolylineRecord));
    EXPECT_EQ(pool.capacity(), 2u);
}

// Storage that cannot be had: no record, no points, nothing changed, and the
// caller learns it from the answer.
TEST_F(PolylineStoreTest, StoresThatCannotGrowAnswerMinusOne) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    // Each store is filled exactly to its first step, so that one more element needs the heap.
    ASSERT_EQ(PointBuffer::append(256), 0);
    ASSERT_EQ(FlatPointBuffer::append(128), 0);
    for (int i = 0; i < 128; ++i) ASSERT_GE(pool.allocate(), 0);
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_EQ(pool.allocate(), -1);
        EXPECT_EQ(PointBuffer::append(1), -1);
        EXPECT_EQ(FlatPointBuffer::append(1), -1);
        EXPECT_EQ(pool.count(), 128u);
        EXPECT_EQ(PointBuffer::size(), 256u);
        EXPECT_EQ(FlatPointBuffer::size(), 128u);
        // Room that is there is still handed out.
        PointBuffer::shrinkBy(1);
        // The shrink left 255 points in 256 places, so this append needs no allocation and
        // succeeds on the refusing heap.
        EXPECT_EQ(PointBuffer::append(1), 255);
    }
    // The larger first step refused, the exact one still served.
    {
        os::testing::RefusingHeap heap;
        // 300 points is the limit: the step asks for 256 + 256 = 512 and the doubling for 2 * 256
        // = 512, both refused, and the exact 256 + 40 = 296 fits.
        heap.refuseAbove(300 * sizeof(os::Point3));
        EXPECT_EQ(PointBuffer::append(40), 256);
        EXPECT_EQ(PointBuffer::points().capacity(), 296u);
    }
}

}  // namespace
}  // namespace render
