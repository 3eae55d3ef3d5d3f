/*
 * Checks the straight route through its public calls: construction, travel time, empty sequences,
 * the point iterator, advance and clone. Most tests build a route from two fixed ends about a
 * kilometre apart. Output variables are filled with odd values beforehand, so that a call which
 * leaves them untouched is noticed.
 */
#include "guidance/route/StraightRoute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/system/Geo.h"
#include "guidance/route/RoutePoint.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"

namespace guidance {

namespace {

// About 1000 m apart along a meridian near 48 degrees north.
constexpr os::Point3 kFrom{100000, 300000000, 7};
// The ends differ in their third words (7 and 9) as well as in y, so a swapped or dropped word
// shows up. The 53600 units between them make about 1000 m, or roughly 54 units to the metre.
constexpr os::Point3 kTo{100000, 300053600, 9};

StraightRoute routeBetween(const os::Point3& from, const os::Point3& to) {
    return StraightRoute(app::RoutePlanPoint::fromWords(from), app::RoutePlanPoint::fromWords(to));
}

// Steps the end north a unit at a time until the route is exactly 1000 m,
// whatever the geodesic formula's last digits.
StraightRoute routeOf1000Metres() {
    // One unit is about 2 cm, far less than the metre of distances that round to 1000, so the
    // search cannot step over them. The range runs from about 989 m to 1017 m.
    for (std::int32_t dy = 53000; dy < 54500; ++dy) {
        StraightRoute route = routeBetween(kFrom, {kFrom.x, kFrom.y + dy, 0});
        if (route.length() == 1000) return route;
    }
    // Records the failure without leaving the function, which still has to return some route.
    ADD_FAILURE() << "no end point gives 1000 m";
    return routeBetween(kFrom, kTo);
}

// A point as advance gives it back: a target at the position, cleared
// otherwise.
void expectTargetAt(const RoutePoint& point, const os::Point3& position) {
    // The third word is compared too, as part of the position. Points from the iterator differ
    // from these: their value24 is 1, and at the start they carry the length.
    EXPECT_EQ(point.position, position);
    EXPECT_EQ(point.elementId, -1);
    EXPECT_EQ(point.flags(), RoutePoint::kPlanTarget);
    EXPECT_EQ(point.turnAngle(), 0);
    EXPECT_EQ(point.distance, 0);
    EXPECT_EQ(point.value32, 0);
    EXPECT_EQ(point.value24(), 0u);
    EXPECT_TRUE(point.name.isEmpty());
}

TEST(StraightRouteTest, TakesTheEndsWithTheirThirdWordsAndRoundsTheLengthToTheMetre) {
    const StraightRoute route = routeBetween(kFrom, kTo);
    EXPECT_EQ(route.start(), kFrom);
    EXPECT_EQ(route.end(), kTo);
    EXPECT_EQ(route.passed(), 0);
    const float d = os::geo::distance(kFrom.xy(), kTo.xy());
    // A second, non-const route is needed because length() and bounds() are not const members.
    StraightRoute copy = routeBetween(kFrom, kTo);
    EXPECT_EQ(copy.length(), static_cast<std::int32_t>(std::floor(d + 0.5)));
    EXPECT_NEAR(copy.length(), 1000, 10);
    EXPECT_EQ(copy.bounds(), os::Rect(kFrom.x, kFrom.y, kTo.x, kTo.y));

    // The bounds take the smaller and larger words whatever the direction.
    StraightRoute back = routeBetween({500, 900, 0}, {-300, 100, 0});
    // The start lies above the end on both axes here, so bounds that merely copied start and end
    // in order would fail.
    EXPECT_EQ(back.bounds(), os::Rect(-300, 100, 500, 900));
}

TEST(StraightRouteTest, StartEqualToEndIsARouteOfNoLengthAndNoTime) {
    StraightRoute route = routeBetween(kFrom, kFrom);
    EXPECT_EQ(route.length(), 0);
    EXPECT_EQ(route.bounds(), os::Rect(kFrom.x, kFrom.y, kFrom.x, kFrom.y));
    // Begins at the lowest speed that is accepted. A zero length must give 0 seconds, which
    // differs from the -1 that means no time can be given.
    for (const float speed : {0.5f, 5.0f, 130.0f})
        EXPECT_EQ(route.travelTime(nullptr, speed), (TravelTime{0, 0}));
}

TEST(StraightRouteTest, TravelTimeFollowsTheSpeedAndNeedsHalfAKilometrePerHour) {
    StraightRoute route = routeOf1000Metres();
    const struct {
        float speed;
        TravelTime expected;
    } cases[] = {
        {50.0f, {72, 0}},
        {0.5f, {7200, 0}},
        {0.4f, {-1, 0}},
        {0.0f, {-1, 0}},
        {-20.0f, {-1, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {-1, 0}},
        // 1000 x 3.6 / 7 = 514.28...: rounded down.
        {7.0f, {514, 0}},
    };
    // The speed is streamed so that a failure names its row. The rows at 0.5 and 0.4 sit on either
    // side of the limit: 1000 x 3.6 / 0.5 = 7200, while 0.4 gives -1.
    for (const auto& c : cases) EXPECT_EQ(route.travelTime(nullptr, c.speed), c.expected) << c.speed;
}

TEST(StraightRouteTest, HasNoElementsJamsOrFeatures) {
    StraightRoute route = routeBetween(kFrom, kTo);
    EXPECT_EQ(route.pathCost(), 0);
    EXPECT_EQ(route.jamTime(nullptr), 0);
    EXPECT_FALSE(route.hasPathCost());
    EXPECT_FALSE(route.coversElement(12));
    EXPECT_EQ(route.features(0xF), 0u);
    EXPECT_FALSE(route.atEnd());
    EXPECT_FALSE(route.hasPassedPoints());

    const render::MapViewport view;
    EXPECT_FALSE(route.createManeuverIterator(view));
    EXPECT_FALSE(route.createTurnIterator(0));
    EXPECT_FALSE(route.createMarkIterator(0));
    EXPECT_FALSE(route.createElementIterator(0));
    EXPECT_FALSE(route.createContinuationIterator(false));
    EXPECT_FALSE(route.createContinuationIterator(true));

    os::Vector<JamRun> runs;
    // StraightRoute does not override jamRuns, so this checks that the inherited answer suits it:
    // a single run over the whole length, without jam information or time.
    EXPECT_EQ(route.jamRuns(100, runs, nullptr), route.length());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].status, JamRun::kNoJamInformation);
    EXPECT_EQ(runs[0].length, static_cast<std::uint32_t>(route.length()));
    EXPECT_EQ(runs[0].seconds, 0);
}

TEST(StraightRouteTest, RemainingAndPassedPartsAreTheEndPointsWithoutPieces) {
    StraightRoute route = routeBetween(kFrom, kTo);
    const render::MapViewport view;
    render::PolylineHandleList pieces;
    // Starts with three pieces so that the size of 0 below proves the call emptied the list.
    ASSERT_TRUE(pieces.resize(3));
    os::Point from{1, 1};
    os::Point to{2, 2};
    std::int32_t status = 0;
    EXPECT_EQ(route.remainingPart(view, from, to, pieces, status, nullptr), 0);
    EXPECT_EQ(pieces.size(), 0u);
    EXPECT_EQ(from, kTo.xy());
    EXPECT_EQ(to, kTo.xy());
    // Pins the number behind JamRun::kNoJamInformation, which the route assigns by name.
    EXPECT_EQ(status, 5);

    ASSERT_TRUE(pieces.resize(2));
    EXPECT_EQ(route.passedPart(view, from, to, pieces), 0);
    EXPECT_EQ(pieces.size(), 0u);
    EXPECT_EQ(from, kFrom.xy());
    EXPECT_EQ(to, kFrom.xy());
}

TEST(StraightRouteTest, PointIteratorYieldsStartThenEndAndIgnoresTheOffset) {
    StraightRoute route = routeBetween(kFrom, kTo);
    // The loop variable is a copy of each holder, and copying clones the iterator, so both rounds
    // begin at the start. The offset of 5 on the second must make no difference.
    for (RouteIteratorHolder it : {route.createPointIterator(0), route.createShapeIterator(5)}) {
        ASSERT_TRUE(it.isValid());
        const RoutePoint& start = it->current();
        // Both accessors return the same stored point, rebuilt by each call.
        EXPECT_EQ(&start, &it->currentConst());
        EXPECT_EQ(start.position, kFrom);
        EXPECT_EQ(start.elementId, -1);
        EXPECT_EQ(start.flags(), RoutePoint::kPlanTarget);
        EXPECT_EQ(start.turnAngle(), 0);
        EXPECT_EQ(start.kind(), 0u);
        EXPECT_EQ(start.attrByte(), 0);
        EXPECT_EQ(start.tagByte(), 0);
        EXPECT_EQ(start.value24(), 1u);
        // At the start both value32 and distance hold the whole length; at the end both are 0.
        EXPECT_EQ(start.value32, route.length());
        EXPECT_EQ(start.distance, route.length());
        EXPECT_TRUE(start.name.isEmpty());

        EXPECT_TRUE(it->next());
        ASSERT_TRUE(it.isValid());
        EXPECT_EQ(it->currentConst().position, kTo);
        EXPECT_EQ(it->currentConst().distance, 0);
        EXPECT_EQ(it->currentConst().value32, 0);
        EXPECT_EQ(it->currentConst().value24(), 1u);

        // This step leaves the sequence and still returns true; only the following one, from index
        // 2, returns false.
        EXPECT_TRUE(it->next());
        EXPECT_FALSE(it.isValid());
        // Past the end it stays there.
        EXPECT_FALSE(it->next());
        // The cast holds because both the point and the shape sequence are made as
        // StraightRouteIterator.
        EXPECT_EQ(static_cast<StraightRouteIterator&>(*it).index(), 2);
    }
}

TEST(StraightRouteTest, IteratorCloneStartsAtTheRoutesPassedCount) {
    StraightRoute route = routeBetween(kFrom, kTo);
    RouteIteratorHolder it = route.createPointIterator(0);
    it->next();
    // The original already stands on the end, yet its copy is back at the start, since the clone
    // takes its index from the route.
    RouteIteratorHolder copy(it);
    ASSERT_TRUE(copy.isValid());
    EXPECT_EQ(copy->currentConst().position, kFrom);
    EXPECT_EQ(it->currentConst().position, kTo);

    std::uint32_t passed = 0;
    // With one end passed, a new clone of the same iterator now begins at the end.
    route.advance(1, passed, nullptr);
    RouteIteratorHolder later(it);
    EXPECT_EQ(later->currentConst().position, kTo);
}

TEST(StraightRouteTest, AdvancePastBothEndsEndsTheRoute) {
    StraightRoute route = routeBetween(kFrom, kTo);
    // Neither 99 nor the old name may survive the call: passed is overwritten and the point is
    // replaced as a whole.
    std::uint32_t passed = 99;
    RoutePoint out;
    out.name = u"old";
    // Five is cut to the two ends there are, and false says that none is left ahead.
    EXPECT_FALSE(route.advance(5, passed, &out));
    EXPECT_EQ(passed, 2u);
    EXPECT_EQ(route.passed(), 2);
    EXPECT_EQ(route.length(), 0);
    // A finished route still answers 0 seconds, not -1, because the speed is valid and the length
    // is 0.
    EXPECT_EQ(route.travelTime(nullptr, 50.0f), (TravelTime{0, 0}));
    EXPECT_TRUE(route.hasPassedPoints());
    EXPECT_FALSE(route.atEnd());
    expectTargetAt(out, kTo);
    EXPECT_FALSE(route.createPointIterator(0).isValid());

    // Nothing is left to pass.
    EXPECT_FALSE(route.advance(1, passed, nullptr));
    EXPECT_EQ(passed, 0u);
    EXPECT_EQ(route.passed(), 2);
}

TEST(StraightRouteTest, AdvanceByOneLeavesTheEndAndTheCloneKeepsIt) {
    StraightRoute route = routeBetween(kFrom, kTo);
    std::uint32_t passed = 0;
    RoutePoint out;
    // True because the end is still ahead, while the point given back is the start just passed.
    EXPECT_TRUE(route.advance(1, passed, &out));
    EXPECT_EQ(passed, 1u);
    expectTargetAt(out, kFrom);
    EXPECT_EQ(route.length(), 0);

    RouteIteratorHolder it = route.createPointIterator(0);
    ASSERT_TRUE(it.isValid());
    // The iterator begins at index 1, so the end is its only item.
    EXPECT_EQ(it->currentConst().position, kTo);
    it->next();
    EXPECT_FALSE(it.isValid());

    std::unique_ptr<Route> copy = route.clone();
    ASSERT_TRUE(copy);
    auto& straight = static_cast<StraightRoute&>(*copy);
    EXPECT_EQ(straight.passed(), 1);
    EXPECT_EQ(straight.length(), 0);
    EXPECT_EQ(straight.start(), kFrom);
    EXPECT_EQ(straight.end(), kTo);
    EXPECT_EQ(straight.bounds(), route.bounds());
    EXPECT_EQ(copy->createPointIterator(0)->currentConst().position, kTo);

    // The clone goes on alone.
    EXPECT_FALSE(copy->advance(1, passed, nullptr));
    EXPECT_EQ(route.passed(), 1);
}

TEST(StraightRouteTest, AdvanceByNothingChangesNothingAndGivesTheStart) {
    StraightRoute route = routeBetween(kFrom, kTo);
    const std::int32_t length = route.length();
    // Set to 7 so that the 0 expected below must have been written by the call.
    std::uint32_t passed = 7;
    RoutePoint out;
    EXPECT_TRUE(route.advance(0, passed, &out));
    EXPECT_EQ(passed, 0u);
    expectTargetAt(out, kFrom);
    // The length survives only an advance by zero; one by any larger n clears it.
    EXPECT_EQ(route.length(), length);
    EXPECT_EQ(route.passed(), 0);
}

}  // namespace

}  // namespace guidance
