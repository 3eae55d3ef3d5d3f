// The engine route's element and shape iterators over a section from
// tables: what a shape point carries of its element, shortcuts yielded as
// the plain elements they stand for in either direction, distances that
// never go below zero, and the route's point list.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "routing/route/EngineRoute.h"
#include "routing/route/EngineRouteIterators.h"
#include "routing/testing/FakeRouteSection.h"
#include "routing/testing/RouteElementItems.h"

namespace routing {
namespace {

using testing::FakeRouteSection;

// Includes the end when the step meets it: 0 to 2000 by 1000 gives three points. A negative step
// counts down, and the step must not be 0.
std::vector<os::Point3> pointsAlongX(std::int32_t from, std::int32_t to, std::int32_t step) {
    std::vector<os::Point3> points;
    for (std::int32_t x = from; step > 0 ? x <= to : x >= to; x += step) points.push_back({x, 0, 0});
    return points;
}

// In the path, {1, id} travels an element along its direction and {0, id} against it.
std::unique_ptr<EngineRoute> iteratorRoute(FakeRouteSection* section,
                                           const std::vector<RouteElementRef>& path,
                                           std::uint8_t modeFlag = 0) {
    RouteEnds ends;
    ends.startNode.id = 0;
    ends.targetNode.id = 0;
    ends.weight = 1000;
    return EngineRoute::create(os::RefPtr<RouteSection>(section), ends, path, modeFlag, nullptr, false);
}

TEST(EngineRouteIterators, ShapePointsCarryWhatTheirElementSays) {
    auto section = os::RefPtr<FakeRouteSection>::adopt(new FakeRouteSection);
    // Two equal segments share the length of 120, so each is 60 long; 310 is the cost.
    const std::int32_t ring = section->addElement(0, 1, pointsAlongX(0, 2000, 1000), 120, 310);
    // Road kind 67, speed class 2 of group 1, bits 3-5 holding 5.
    section->at(ring).record.classWord = (67u << 16) | (1u << 28) | (5u << 3) | 2u;
    section->at(ring).label.name = u"Ring Road";
    section->at(ring).label.kind = 7;
    // The entry is found as class 2 plus 8 times group 1.
    section->speeds[2 + 8] = 90;
    const std::int32_t plain = section->addElement(1, 2, pointsAlongX(2000, 3000, 1000), 30, 40);
    std::unique_ptr<EngineRoute> route = iteratorRoute(section.get(), {{1, ring}, {1, plain}}, 1);
    ASSERT_NE(route, nullptr);

    std::vector<guidance::RoutePoint> points;
    for (guidance::RouteIteratorHolder it = route->createShapeIterator(0); it.isValid(); it->next())
        points.push_back(it->currentConst());
    // Three points of the ring and two of the plain element make four, since the point at x 2000
    // is shared.
    ASSERT_EQ(points.size(), 4u);
    const std::uint32_t shapeFlags = guidance::RoutePoint::kBuilt | guidance::RoutePoint::kReverseRight;
    // The shared point counts as the start of the second element, so just the first two points
    // carry the ring's values.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].flags(), shapeFlags | guidance::RoutePoint::kRoadKind67);
        EXPECT_EQ(points[i].kind(), 5u);
        EXPECT_EQ(points[i].tagByte(), 90);
        EXPECT_TRUE(points[i].name == os::String(u"Ring Road"));
        EXPECT_EQ(points[i].attrByte(), 7);
        EXPECT_EQ(points[i].value24(), 310u);
        // A directed reference is twice the element id, plus 1 when travelled against its
        // direction.
        EXPECT_EQ(points[i].elementId, ring * 2);
    }
    EXPECT_EQ(points[2].flags(), shapeFlags);
    EXPECT_EQ(points[2].elementId, plain * 2);
    EXPECT_EQ(points[2].value24(), 40u);
    // Distances to the end, segment by segment.
    EXPECT_EQ(points[0].distance, 150);
    // Starting from 120 + 30 = 150, the first segment takes off 60 and leaves 90, the second
    // leaves 30, and the plain element's single segment leaves 0.
    EXPECT_EQ(points[1].distance, 90);
    EXPECT_EQ(points[2].distance, 30);
    EXPECT_EQ(points[3].distance, 0);
    // No segment follows the last point.
    EXPECT_EQ(points[3].value32, 0);

    // Without the mode flag no point has 4.
    std::unique_ptr<EngineRoute> plainMode = iteratorRoute(section.get(), {{1, ring}, {1, plain}});
    guidance::RouteIteratorHolder first = plainMode->createShapeIterator(0);
    ASSERT_TRUE(first.isValid());
    EXPECT_FALSE(first->currentConst().hasFlags(guidance::RoutePoint::kReverseRight));
}

TEST(EngineRouteIterators, DistancesNeverGoBelowZero) {
    auto section = os::RefPtr<FakeRouteSection>::adopt(new FakeRouteSection);
    // Four segments of 25 make up the length of 100.
    const std::int32_t a = section->addElement(0, 1, pointsAlongX(0, 4000, 1000), 100, 100);
    std::unique_ptr<EngineRoute> route = iteratorRoute(section.get(), {{1, a}});
    guidance::RouteIteratorHolder it = route->createShapeIterator(0);
    ASSERT_TRUE(it.isValid());
    // Passing points shortens the route; iterators made before keep theirs.
    std::uint32_t passed = 0;
    route->advance(3, passed, nullptr);
    // No distance can be -1, so a loop that yields nothing would fail the check for 0 below.
    std::int32_t last = -1;
    for (; it.isValid(); it->next()) {
        EXPECT_GE(it->currentConst().distance, 0);
        last = it->currentConst().distance;
    }
    EXPECT_EQ(last, 0);
    // Made after the advance, this one starts at the current position: three points passed put it
    // at x 3000, and its first distance has to agree with the shortened route.
    guidance::RouteIteratorHolder rest = route->createShapeIterator(0);
    ASSERT_TRUE(rest.isValid());
    EXPECT_EQ(rest->currentConst().distance, route->length());
    EXPECT_EQ(rest->currentConst().position.x, 3000);
}

TEST(EngineRouteIterators, ShortcutsAreYieldedAsTheirPlainElementsEitherWay) {
    auto section = os::RefPtr<FakeRouteSection>::adopt(new FakeRouteSection);
    const std::int32_t a = section->addElement(10, 11, pointsAlongX(0, 1000, 500), 50, 50);
    const std::int32_t b = section->addElement(11, 12, pointsAlongX(1000, 3000, 1000), 100, 100);
    const std::int32_t c = section->addElement(12, 13, pointsAlongX(3000, 4000, 1000), 50, 50);
    // The shortcuts are nested, abc holding ab and c, so reaching a and b takes two levels of
    // unpacking.
    const std::int32_t ab = section->addShortcut({1, a}, {1, b});
    const std::int32_t abc = section->addShortcut({1, ab}, {1, c});

    using Item = testing::RouteElementItem;
    const auto items = testing::routeElementItems;
    std::unique_ptr<EngineRoute> forward = iteratorRoute(section.get(), {{1, abc}});
    const std::vector<Item> inOrder{{a * 2, 10, 11}, {b * 2, 11, 12}, {c * 2, 12, 13}};
    EXPECT_EQ(items(forward->createElementIterator(0)), inOrder);
    // With false the walk starts at the route's end. The cursor stands on the shortcut there, and
    // c has to come first although unpacking leads into first halves.
    EXPECT_EQ(items(forward->createContinuationIterator(false)),
              std::vector<Item>(inOrder.rbegin(), inOrder.rend()));

    // Against its direction the shortcut's halves swap order, each element's nodes swap too, and
    // the references become odd.
    std::unique_ptr<EngineRoute> backward = iteratorRoute(section.get(), {{0, abc}});
    const std::vector<Item> against{{c * 2 + 1, 13, 12}, {b * 2 + 1, 12, 11}, {a * 2 + 1, 11, 10}};
    EXPECT_EQ(items(backward->createElementIterator(0)), against);
    EXPECT_EQ(items(backward->createContinuationIterator(false)),
              std::vector<Item>(against.rbegin(), against.rend()));

    // The current position inside b: the items from there on, and back
    // from there.
    std::uint32_t passed = 0;
    // Passing the points at 0, 500 and 1000 leaves the position at 2000, in the middle of b.
    forward->advance(3, passed, nullptr);
    EXPECT_EQ(items(forward->createElementIterator(0)),
              std::vector<Item>(inOrder.begin() + 1, inOrder.end()));
    // With true the backward walk starts from the current position, so c is left out while b, the
    // element stood in, is yielded first.
    EXPECT_EQ(items(forward->createContinuationIterator(true)), std::vector<Item>({inOrder[1], inOrder[0]}));
    // The shape points of all three, each shared point once.
    std::vector<std::int32_t> xs;
    // A new route is needed because the first one has been advanced.
    std::unique_ptr<EngineRoute> fresh = iteratorRoute(section.get(), {{1, abc}});
    for (guidance::RouteIteratorHolder it = fresh->createShapeIterator(0); it.isValid(); it->next())
        xs.push_back(it->currentConst().position.x);
    // Three, three and two points less the two shared ones make six.
    EXPECT_EQ(xs, (std::vector<std::int32_t>{0, 500, 1000, 2000, 3000, 4000}));
}

TEST(EngineRouteIterators, ClonesWalkOnTheirOwn) {
    auto section = os::RefPtr<FakeRouteSection>::adopt(new FakeRouteSection);
    const std::int32_t a = section->addElement(0, 1, pointsAlongX(0, 3000, 1000), 30, 30);
    const std::int32_t b = section->addElement(1, 2, pointsAlongX(3000, 5000, 1000), 20, 20);
    std::unique_ptr<EngineRoute> route = iteratorRoute(section.get(), {{1, a}, {1, b}});
    // For the element iterator position.x is a node id and not a coordinate; the comparisons below
    // hold for both kinds.
    for (guidance::RouteIteratorHolder it :
         {route->createShapeIterator(1), route->createElementIterator(0)}) {
        ASSERT_TRUE(it.isValid());
        guidance::RouteIteratorHolder copy = it;
        ASSERT_TRUE(copy.isValid());
        const std::int32_t at = it->currentConst().position.x;
        // The copy moves first and the original must not follow. Once the original has taken the
        // same step, both have to agree, which shows that the copy took over the whole state.
        copy->next();
        EXPECT_EQ(it->currentConst().position.x, at);
        it->next();
        EXPECT_EQ(it->currentConst().position.x, copy->currentConst().position.x);
        EXPECT_EQ(it->currentConst().elementId, copy->currentConst().elementId);
    }
}

TEST(EngineRouteIterators, AUsedUpRouteHasNothingAhead) {
    auto section = os::RefPtr<FakeRouteSection>::adopt(new FakeRouteSection);
    const std::int32_t a = section->addElement(0, 1, pointsAlongX(0, 2000, 1000), 20, 20);
    std::unique_ptr<EngineRoute> route = iteratorRoute(section.get(), {{1, a}});
    std::uint32_t passed = 0;
    // Ten points are asked for but the route has three, so advance() answers false and reports the
    // three it passed, the last point included.
    EXPECT_FALSE(route->advance(10, passed, nullptr));
    EXPECT_EQ(passed, 3u);
    // The current position is now past the last point, so whatever starts there is empty from the
    // beginning.
    EXPECT_FALSE(route->createShapeIterator(0).isValid());
    EXPECT_FALSE(route->createTurnIterator(0).isValid());
    EXPECT_FALSE(route->createPointIterator(0).isValid());
    EXPECT_FALSE(route->createElementIterator(0).isValid());
    // Backwards from the end there is still the route's element.
    guidance::RouteIteratorHolder back = route->createContinuationIterator(false);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back->currentConst().elementId, a * 2);
}

}  // namespace
}  // namespace routing
