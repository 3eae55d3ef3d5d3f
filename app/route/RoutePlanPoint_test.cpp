#include <gtest/gtest.h>

#include <vector>

#include "app/route/RouteRecords.h"
#include "base/testing/RefusingHeap.h"

namespace app {
namespace {

std::vector<os::Point> planPointShape(const RoutePlanPoint& point) {
    return std::vector<os::Point>(point.candidates.begin(), point.candidates.end());
}

std::vector<std::int32_t> planPointValues(const RoutePlanPoint& point) {
    return std::vector<std::int32_t>(point.elementIds.begin(), point.elementIds.end());
}

RoutePlanPoint fullPlanPoint() {
    RoutePlanPoint point(os::Point{100, -200}, u"A");
    point.flags = 7;
    point.index = 42;
    point.candidates.pushBack(os::Point{1, 2});
    point.candidates.pushBack(os::Point{3, 4});
    point.candidates.pushBack(os::Point{5, 6});
    point.type = 2;
    point.tag = 7;
    return point;
}

void expectSamePlanPoint(const RoutePlanPoint& a, const RoutePlanPoint& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(planPointShape(a), planPointShape(b));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(planPointValues(a), planPointValues(b));
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.tag, b.tag);
}

TEST(RoutePlanPointCopy, CopiesEveryMemberAndSharesNothing) {
    const RoutePlanPoint source = fullPlanPoint();
    RoutePlanPoint copy(source);
    expectSamePlanPoint(copy, source);
    EXPECT_EQ(planPointShape(copy), (std::vector<os::Point>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_TRUE(copy.elementIds.isEmpty());
    EXPECT_NE(copy.candidates.data(), source.candidates.data());

    // Changing the copy leaves the source alone.
    copy.candidates[0] = os::Point{9, 9};
    copy.name = u"B";
    EXPECT_EQ(source.candidates[0], (os::Point{1, 2}));
    EXPECT_EQ(source.name, os::String(u"A"));

    // Assignment over a point with longer lists and other values.
    RoutePlanPoint target(os::Point{1, 1}, u"long name");
    for (std::int32_t i = 0; i < 5; ++i) {
        target.candidates.pushBack(os::Point{i, i});
        target.elementIds.pushBack(i);
    }
    target = source;
    expectSamePlanPoint(target, source);
}

TEST(RoutePlanPointCopy, FreshPointCopiesAsBuilt) {
    const RoutePlanPoint built(os::Point{5, 6});
    RoutePlanPoint copy(built);
    EXPECT_EQ(copy.flags, 0);
    EXPECT_EQ(copy.index, -1);
    EXPECT_TRUE(copy.candidates.isEmpty());
    EXPECT_TRUE(copy.elementIds.isEmpty());
    EXPECT_TRUE(copy.name.isEmpty());
    EXPECT_EQ(copy.type, 0);
    EXPECT_EQ(static_cast<std::uint16_t>(copy.tag), 0xFFFF);
}

TEST(RoutePlanPointCopy, SelfAssignmentChangesNothing) {
    RoutePlanPoint point = fullPlanPoint();
    point.elementIds.pushBack(11);
    const RoutePlanPoint before(point);
    RoutePlanPoint& same = point;
    point = same;
    expectSamePlanPoint(point, before);
}

TEST(RoutePlanPointCopy, ListShortOfMemoryIsLeftEmptyAndTheRestCopied) {
    RoutePlanPoint source = fullPlanPoint();
    source.elementIds.pushBack(77);
    // The target's name already has room for the source's, so only the two
    // lists ask the heap, and it refuses them.
    RoutePlanPoint target(os::Point{0, 0}, u"old name");
    ASSERT_TRUE(target.candidates.reserve(1));
    target.candidates.pushBack(os::Point{8, 8});
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        target = source;
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_TRUE(target.elementIds.isEmpty());
    EXPECT_EQ(target.name, os::String(u"A"));
    EXPECT_EQ(target.x, 100);
    EXPECT_EQ(target.y, -200);
    EXPECT_EQ(target.index, 42);
    EXPECT_EQ(target.type, 2);
    EXPECT_EQ(target.tag, 7);
    // The target's one-pair list had no room for three: it is empty, not a
    // mix of its old pair and the source's.
    EXPECT_TRUE(target.candidates.isEmpty());

    // With memory back the copy is whole again.
    target = source;
    expectSamePlanPoint(target, source);
}

}  // namespace
}  // namespace app
