/*
 * Checks the joined iterators against scripted parts whose ids and distances can be worked out by
 * hand. The helpers build the parts and flatten a walk into id and distance pairs, which the tests
 * compare with whole expected lists. They cover skipping, both directions, parts without items, an
 * empty route, cloning in mid-walk and the element walks before and after an advance. Since each
 * part ends at distance 0, an expected distance is the part's own value plus the lengths of the
 * parts after it.
 */
#include "routing/multimap/routes/MultiMapRouteIterators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "render/view/MapViewport.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/ScriptedRoute.h"

namespace routing::multimap {
namespace {

using testing::ScriptedRoute;

// One step of a walk; the defaulted comparison lets whole vectors be compared in one expectation.
struct WalkedPoint {
    std::int32_t id;
    std::int32_t distance;
    bool operator==(const WalkedPoint&) const = default;
};

// Lets a failed comparison print readable pairs. It stands in the type's own namespace, where the
// test library's printer finds it by argument lookup.
std::ostream& operator<<(std::ostream& out, const WalkedPoint& p) {
    return out << "{" << p.id << ", " << p.distance << "}";
}

// Takes the holder by value and uses it up, so a caller that wants to go on with an iterator must
// pass a copy.
std::vector<WalkedPoint> walkedIds(guidance::RouteIteratorHolder it) {
    std::vector<WalkedPoint> out;
    while (it.isValid()) {
        out.push_back({it->currentConst().elementId, it->currentConst().distance});
        // next answers true even for the step that leaves the last item; only the call after that
        // is refused.
        EXPECT_TRUE(it->next());
    }
    // A holder may be empty altogether, and then there is no iterator to call next on.
    if (it) {
        EXPECT_FALSE(it->next()) << "next past the end";
    }
    return out;
}

// Parts of 100, 50 and 30 m with the points {1, 2, 3}, {10, 11}, {20, 21};
// element items of the same ids.
std::unique_ptr<ScriptedRoute> iteratorTestPart(std::vector<std::int32_t> ids, std::int32_t metres) {
    auto part = std::make_unique<ScriptedRoute>();
    part->metres = metres;
    const auto n = static_cast<std::int32_t>(ids.size());
    for (std::int32_t i = 0; i < n; ++i) {
        // Spreads the points evenly down to 0 at the end of the part: three ids over 100 m give
        // 100, 50 and 0. The divisor is n - 1, so a part takes either no ids, when the loop does
        // not run, or at least two.
        part->points.pushBack(ScriptedRoute::point(ids[i], (n - 1 - i) * metres / (n - 1)));
        part->elements.pushBack(ScriptedRoute::item(ids[i], i, i + 1));
    }
    return part;
}

// The route comes in by reference because ASSERT_TRUE needs a function that returns void.
void addIteratorTestParts(MultiMapRoute& route) {
    ASSERT_TRUE(route.append(iteratorTestPart({1, 2, 3}, 100)));
    ASSERT_TRUE(route.append(iteratorTestPart({10, 11}, 50)));
    ASSERT_TRUE(route.append(iteratorTestPart({20, 21}, 30)));
}

TEST(MultiMapRouteIterators, ForwardPointsStartAfterTheSkippedOnesAndMeasureToTheRouteEnd) {
    MultiMapRoute route;
    addIteratorTestParts(route);
    // The parts have 80, 30 and 0 m behind them, so id 2 is at 50 + 80 = 130. Ids 3 and 10 share
    // 80, as one part's end is the next one's start; both are kept.
    const std::vector<WalkedPoint> all = {{1, 180}, {2, 130}, {3, 80}, {10, 80}, {11, 30}, {20, 30}, {21, 0}};
    using Factory = guidance::RouteIteratorHolder (guidance::RouteBase::*)(std::int32_t);
    // The pointers name the base class's functions, but the calls are virtual and reach the
    // overrides of MultiMapRoute.
    for (const Factory factory :
         {&guidance::RouteBase::createPointIterator, &guidance::RouteBase::createShapeIterator,
          &guidance::RouteBase::createMarkIterator, &guidance::RouteBase::createTurnIterator}) {
        // -3 counts as 0, 3 lands just on the border to the second part, 4 inside it, 6 on the
        // last point, while 7 and 100 leave nothing.
        for (const std::int32_t skip : {-3, 0, 2, 3, 4, 6, 7, 100}) {
            SCOPED_TRACE(skip);
            const std::size_t from =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(skip, 0)), all.size());
            const std::vector<WalkedPoint> expected(all.begin() + static_cast<std::ptrdiff_t>(from),
                                                    all.end());
            EXPECT_EQ(walkedIds((route.*factory)(skip)), expected);
        }
    }
}

TEST(MultiMapRouteIterators, OnePartWalksAsThePartItself) {
    MultiMapRoute route;
    auto part = iteratorTestPart({4, 5, 6, 7}, 90);
    // The reference outlives the move, since only ownership changes hands and the route keeps the
    // part alive.
    ScriptedRoute& own = *part;
    ASSERT_TRUE(route.append(std::move(part)));
    // With one part the offset is its length less itself, 0, so even the distances must be equal.
    EXPECT_EQ(walkedIds(route.createPointIterator(1)), walkedIds(own.createPointIterator(1)));
    EXPECT_EQ(walkedIds(route.createElementIterator(2)), walkedIds(own.createElementIterator(2)));
    const render::MapViewport view;
    EXPECT_EQ(walkedIds(route.createManeuverIterator(view)), walkedIds(own.createManeuverIterator(view)));
}

TEST(MultiMapRouteIterators, ViewManeuversRunFromTheLastPartBack) {
    MultiMapRoute route;
    addIteratorTestParts(route);
    const render::MapViewport view;
    // Only the order of the parts is reversed: within a part the items keep the part's own order.
    // The offset grows from 0 to 30 to 80 as parts are left.
    const std::vector<WalkedPoint> expected = {{20, 30}, {21, 0},  {10, 80}, {11, 30},
                                               {1, 180}, {2, 130}, {3, 80}};
    EXPECT_EQ(walkedIds(route.createManeuverIterator(view)), expected);
}

// A part may have nothing to show (no maneuver in the view, no point
// left): the walks pass over it and still count its metres, and so does
// an advance that passes it.
TEST(MultiMapRouteIterators, APartWithoutItemsIsPassedOverWithItsLength) {
    MultiMapRoute route;
    ASSERT_TRUE(route.append(iteratorTestPart({}, 20)));
    ASSERT_TRUE(route.append(iteratorTestPart({1, 2, 3}, 100)));
    ASSERT_TRUE(route.append(iteratorTestPart({}, 50)));
    ASSERT_TRUE(route.append(iteratorTestPart({20, 21}, 30)));
    ASSERT_TRUE(route.append(iteratorTestPart({}, 10)));
    // The empty parts add their metres: id 1 has 50 + 30 + 10 = 90 m of parts behind its own 100,
    // and id 20 has the last 10 m behind its 30.
    const std::vector<WalkedPoint> forwards = {{1, 190}, {2, 140}, {3, 90}, {20, 40}, {21, 10}};
    EXPECT_EQ(walkedIds(route.createPointIterator(0)), forwards);
    EXPECT_EQ(walkedIds(route.createTurnIterator(3)),
              (std::vector<WalkedPoint>{forwards.begin() + 3, forwards.end()}));
    const render::MapViewport view;
    // Backwards the empty last part is left first, so its 10 m are in the offset before id 20 is
    // reached.
    EXPECT_EQ(walkedIds(route.createManeuverIterator(view)),
              (std::vector<WalkedPoint>{{20, 40}, {21, 10}, {1, 190}, {2, 140}, {3, 90}}));

    guidance::RoutePoint out;
    std::uint32_t passed = 0;
    // Four points are 1, 2, 3 and 20. The point handed out must carry the 10 m of the part after
    // it, and the answer is true because id 21 is still to come.
    EXPECT_TRUE(route.advance(4, passed, &out));
    EXPECT_EQ(passed, 4u);
    EXPECT_EQ(out.elementId, 20);
    EXPECT_EQ(out.distance, 40);
    // The two empty parts on the way are finished along with the 100 m part, although no point was
    // passed in them.
    EXPECT_EQ(route.passedParts().size(), 3u);
}

TEST(MultiMapRouteIterators, AnEmptyRouteHasNoItems) {
    MultiMapRoute route;
    const render::MapViewport view;
    EXPECT_FALSE(route.createPointIterator(0).isValid());
    EXPECT_FALSE(route.createTurnIterator(0).isValid());
    EXPECT_FALSE(route.createManeuverIterator(view).isValid());
    EXPECT_FALSE(route.createElementIterator(0).isValid());
    // Both kinds of continuation are asked, since an empty route takes a different path through
    // the factory for each.
    EXPECT_FALSE(route.createContinuationIterator(false).isValid());
    EXPECT_FALSE(route.createContinuationIterator(true).isValid());
}

TEST(MultiMapRouteIterators, ElementsWalkThePartsOfTheirMapsBothWays) {
    MultiMapRoute route;
    // The scripted parts number their elements locally; wrapped in a MapRoute with map 3 or 40,
    // they must come out with ids that contain the map.
    ASSERT_TRUE(route.append(std::make_unique<MapRoute>(iteratorTestPart({1, 2, 3}, 100), 3)));
    ASSERT_TRUE(route.append(std::make_unique<MapRoute>(iteratorTestPart({10, 11}, 50), 40)));
    const auto id = [](std::int32_t map, std::int32_t local) {
        return static_cast<std::int32_t>(
            app::RoutingGraph::makeElementId(map, static_cast<std::uint32_t>(local)));
    };
    const auto ids = [](guidance::RouteIteratorHolder it) {
        std::vector<std::int32_t> out;
        for (; it.isValid(); it->next()) out.push_back(it->currentConst().elementId);
        return out;
    };

    EXPECT_EQ(ids(route.createElementIterator(0)),
              (std::vector<std::int32_t>{id(3, 1), id(3, 2), id(3, 3), id(40, 10), id(40, 11)}));
    EXPECT_EQ(ids(route.createElementIterator(3)), (std::vector<std::int32_t>{id(40, 10), id(40, 11)}));
    // Here the elements within each part are reversed as well, unlike the maneuvers for a view.
    EXPECT_EQ(ids(route.createContinuationIterator(false)),
              (std::vector<std::int32_t>{id(40, 11), id(40, 10), id(3, 3), id(3, 2), id(3, 1)}));
    guidance::RouteIteratorHolder items = route.createElementIterator(0);
    EXPECT_EQ(items->currentConst().position.y, id(3, 1)) << "the nodes are made global too";

    // Into the second part: backwards from the current position through
    // the part already passed.
    std::uint32_t passed = 0;
    // Passes 1, 2, 3 and 10, which finishes the first part and leaves the second standing between
    // its two points.
    route.advance(4, passed, nullptr);
    ASSERT_EQ(route.passedParts().size(), 1u);
    // Id 11 is missing because it lies ahead of the current position; the passed part follows from
    // the second list.
    EXPECT_EQ(ids(route.createContinuationIterator(true)),
              (std::vector<std::int32_t>{id(40, 10), id(3, 3), id(3, 2), id(3, 1)}));
    // Counted from the route's end the walk is the same as before the advance, since it covers the
    // remaining and the passed parts together.
    EXPECT_EQ(ids(route.createContinuationIterator(false)),
              (std::vector<std::int32_t>{id(40, 11), id(40, 10), id(3, 3), id(3, 2), id(3, 1)}));
    // The forward walk starts at the current position, so the passed 10 is gone along with the
    // first part.
    EXPECT_EQ(ids(route.createElementIterator(0)), (std::vector<std::int32_t>{id(40, 11)}));
}

TEST(MultiMapRouteIterators, AClonedIteratorGoesOnByItselfAcrossParts) {
    MultiMapRoute route;
    addIteratorTestParts(route);
    guidance::RouteIteratorHolder it = route.createPointIterator(2);
    // Copied while on id 3, the last point of the first part, so the copy has to cross into the
    // next part by itself.
    guidance::RouteIteratorHolder copy(it);
    ASSERT_TRUE(copy.isValid());
    it->next();
    it->next();
    EXPECT_EQ(it->currentConst().elementId, 11);
    // The original has moved on to id 11 by now; the copy must still start at 3 with its own part
    // and offset.
    EXPECT_EQ(walkedIds(std::move(copy)),
              (std::vector<WalkedPoint>{{3, 80}, {10, 80}, {11, 30}, {20, 30}, {21, 0}}));

    const render::MapViewport view;
    guidance::RouteIteratorHolder back = route.createManeuverIterator(view);
    back->next();
    back->next();
    // The backward walk now stands on id 10 in the middle part. The copy needs the offset of 30
    // collected so far, to give 80 there and 180 for id 1 later.
    guidance::RouteIteratorHolder backCopy(back);
    EXPECT_EQ(walkedIds(std::move(backCopy)),
              (std::vector<WalkedPoint>{{10, 80}, {11, 30}, {1, 180}, {2, 130}, {3, 80}}));
}

}  // namespace
}  // namespace routing::multimap
