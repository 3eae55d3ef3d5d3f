#include "render/context/RoadPointPool.h"

#include <gtest/gtest.h>

namespace render {

namespace {

TEST(RoadPointPool, RunsStayPutAndAFullPoolRefuses) {
    RoadPointPool pool;
    EXPECT_EQ(pool.points(0), nullptr) << "nothing given yet";
    const std::int32_t a = pool.allocate(10);
    ASSERT_EQ(a, 0);
    os::Point* runA = pool.points(a);
    ASSERT_NE(runA, nullptr);
    runA[9] = os::Point{7, 8};

    const std::int32_t b = pool.allocate(RoadPointPool::kCapacity - 20);
    ASSERT_EQ(b, 10);
    // A run that does not fit is refused; the others keep their place.
    EXPECT_EQ(pool.allocate(11), -1);
    EXPECT_EQ(pool.points(a), runA);
    EXPECT_EQ(runA[9], (os::Point{7, 8}));
    const std::int32_t c = pool.allocate(10);
    EXPECT_EQ(c, static_cast<std::int32_t>(RoadPointPool::kCapacity - 10));
    EXPECT_EQ(pool.allocate(1), -1);
    EXPECT_EQ(pool.points(-1), nullptr);

    // Only the last run gives its unused room back.
    pool.shrink(b, RoadPointPool::kCapacity - 20, 5);
    EXPECT_EQ(pool.allocate(1), -1);
    pool.shrink(c, 10, 4);
    EXPECT_EQ(pool.used(), RoadPointPool::kCapacity - 6);
    EXPECT_EQ(pool.allocate(6), c + 4);

    pool.reset();
    EXPECT_EQ(pool.used(), 0u);
    EXPECT_EQ(pool.allocate(3), 0);
    EXPECT_EQ(pool.points(0), runA) << "the storage is kept";
}

}  // namespace

}  // namespace render
