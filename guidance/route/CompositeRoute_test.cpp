/*
 * Checks how a route made of several legs sums, edits, advances, copies and iterates them, using
 * scripted legs whose answers and call counts the tests control. The fixture builds the route leg
 * by leg, each with its own target, and the tests then compare legs, target distances and item
 * sequences with values worked out by hand. Iterator tests turn a sequence into short strings, so
 * that order, kind and distance are compared at once. Tests of cached values first ask the route,
 * then change a leg behind its back, and ask again: an unchanged answer shows that the cache was
 * used. References to legs stay usable only while the route, or the list of passed legs, still
 * holds them.
 */
#include "guidance/route/CompositeRoute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "guidance/route/CompositeRouteIterators.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "render/view/MapViewport.h"

namespace guidance {

namespace {

// A leg whose answers the test sets, counting what it is asked.  Its points
// lie at the given distances to the leg's end; its length is the distance
// of the point last passed (the first point's before any advance).
class FakeLeg : public Route {
public:
    // Element ids and positions follow from the leg's id and the point's index, so an expected
    // value names its source: the second point of leg 2 is element 21 at (2001, 1999).
    explicit FakeLeg(std::int32_t id, std::initializer_list<std::int32_t> distances = {}) : id_(id) {
        std::int32_t i = 0;
        for (const std::int32_t d : distances) {
            RoutePoint point;
            point.position = os::Point3{id * 1000 + i, id * 1000 - i, id};
            point.elementId = id * 10 + i;
            point.distance = d;
            points.pushBack(point);
            ++i;
        }
        legLength = points.isEmpty() ? 0 : points[0].distance;
        // The corner goes in first, so a leg without points still adds a place to the route's
        // bounds. With two points, leg 1 covers x 1000 to 1001 and y 999 to 1000, as y falls while
        // x rises.
        bounds_.extendByPoint({id * 1000, id * 1000});
        if (!points.isEmpty()) bounds_.extendByPoint(points.back().position.xy());
    }
    FakeLeg(const FakeLeg&) = default;
    // Reports its end through a counter that the test lends. The counter must outlive the leg, so
    // a test with a local counter has to get rid of the leg before its body ends, because the
    // fixture's route is destroyed later.
    ~FakeLeg() override {
        if (destroyed) ++*destroyed;
    }

    // Hands the maneuvers out in stored order. A test must therefore add them from the leg's end
    // backwards, the order in which the route expects to receive them.
    RouteIteratorHolder createManeuverIterator(const render::MapViewport&) override {
        return vectorIterator(maneuvers, 0);
    }
    // Turns, points and shapes are one and the same sequence here, which lets a test compare the
    // composite's sequences with each other.
    RouteIteratorHolder createTurnIterator(std::int32_t offset) override { return pointsFrom(offset); }
    RouteIteratorHolder createPointIterator(std::int32_t offset) override { return pointsFrom(offset); }
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override { return pointsFrom(offset); }
    // No marks on these legs.
    RouteIteratorHolder createMarkIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createElementIterator(std::int32_t skip) override { return pointsFrom(skip); }
    // The points backwards, from the last.
    RouteIteratorHolder createContinuationIterator(bool fromCurrent) override {
        // The flag is only recorded, not obeyed: passed points are left out either way. Tests read
        // the record to see which legs were asked, and how.
        continuationFlags.push_back(fromCurrent);
        backwards.resize(0);
        // The comparison uses the index before it is lowered, so the loop ends after the first
        // unpassed point without an unsigned index going below zero inside the body. With three
        // points and none passed it visits 2, 1, 0.
        for (std::uint32_t i = points.size(); i-- > firstUnpassed;) backwards.pushBack(points[i]);
        return vectorIterator(backwards, 0);
    }

    const os::Rect& bounds() override { return bounds_; }
    std::int32_t length() override { return legLength; }
    std::int32_t pathCost() override { return cost; }
    TravelTime travelTime(app::JamSource*, float) override {
        ++travelTimeCalls;
        return time;
    }
    std::int32_t jamTime(app::JamSource*) override { return jamCost; }
    void trimCaches() override { ++trimCalls; }

    bool hasPathCost() const override { return costed; }
    bool coversElement(std::int32_t element) override { return element == covered; }
    std::uint32_t features(std::uint32_t mask) const override {
        // Keeps each question as well as answering it, so that a test can see which bits the route
        // still wanted from this leg. The list is mutable because the method is const.
        askedMasks.push_back(mask);
        return featureBits & mask;
    }
    // Also true from the start for a leg without points.
    bool atEnd() const override { return firstUnpassed >= points.size(); }
    bool hasPassedPoints() const override { return firstUnpassed > 0; }
    std::int32_t remainingPart(const render::MapViewport&, os::Point&, os::Point&,
                               os::Vector<render::PolylineHandle>&, std::int32_t&, app::JamSource*) override {
        return 0;
    }
    std::int32_t passedPart(const render::MapViewport&, os::Point&, os::Point&,
                            os::Vector<render::PolylineHandle>&) override {
        return 0;
    }
    // Passes up to n points and stops early at the leg's end; the result says whether points
    // remain. With distances 1000, 600, 0 and n = 2, it passes two, leaves the length at 600,
    // gives the point at 600 to out and answers true. A third step would answer false. When
    // nothing is passed, out and the length stay as they were.
    bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) override {
        ++advanceCalls;
        passed = 0;
        while (passed < n && firstUnpassed < points.size()) {
            if (out) *out = points[firstUnpassed];
            legLength = points[firstUnpassed].distance;
            ++firstUnpassed;
            ++passed;
        }
        return firstUnpassed < points.size();
    }
    std::unique_ptr<Route> clone() const override {
        if (cloneFails) return nullptr;
        auto copy = std::make_unique<FakeLeg>(*this);
        // The member-wise copy also takes the counter's address. It is dropped here so that only
        // the end of the original is counted.
        copy->destroyed = nullptr;
        return copy;
    }

    std::int32_t id() const { return id_; }

    os::Vector<RoutePoint> points;
    os::Vector<RoutePoint> maneuvers;
    os::Vector<RoutePoint> backwards;
    std::uint32_t firstUnpassed = 0;
    std::int32_t legLength = 0;
    std::int32_t cost = 0;
    TravelTime time{0, 0};
    std::int32_t jamCost = 0;
    std::uint32_t featureBits = 0;
    bool costed = true;
    std::int32_t covered = -1;
    bool cloneFails = false;
    std::int32_t* destroyed = nullptr;

    std::int32_t travelTimeCalls = 0;
    std::int32_t trimCalls = 0;
    std::int32_t advanceCalls = 0;
    mutable std::vector<std::uint32_t> askedMasks;
    std::vector<bool> continuationFlags;

private:
    // Offsets count from the first unpassed point, not from the first point of the leg. After two
    // passed points, offset 0 starts at index 2.
    RouteIteratorHolder pointsFrom(std::int32_t offset) {
        return vectorIterator(points, firstUnpassed + static_cast<std::uint32_t>(offset));
    }
    static RouteIteratorHolder vectorIterator(os::Vector<RoutePoint>& items, std::uint32_t index) {
        return RouteIteratorHolder(new RoutePointVectorIterator(items, index));
    }

    std::int32_t id_;
    os::Rect bounds_;
};

// A jam source that knows nothing about any element; only its stamp matters to these tests, as it
// decides whether the route sums its travel time again.
class FakeJams : public app::JamSource {
public:
    std::int32_t status(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInfo; }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return currentStamp; }
    bool isActive(std::int32_t) override { return true; }

    std::uint32_t currentStamp = 0;
};

app::RoutePlanPoint target(std::int32_t x, const char16_t* name = u"") {
    return app::RoutePlanPoint(os::Point{x, -x}, os::String(name));
}

// A composite of the given legs, each ending at a target at x = 100 times
// its number; the legs stay reachable through the pointers.
class CompositeTest : public ::testing::Test {
protected:
    FakeLeg& add(std::unique_ptr<FakeLeg> leg) {
        // Taken before the move, after which the pointer is empty. The object itself stays where
        // it is, so the reference holds until the leg is destroyed.
        FakeLeg& kept = *leg;
        // Counted before the leg is added: the first leg gets a target at x = 100, the second at
        // 200.
        const std::int32_t number = static_cast<std::int32_t>(route_.legs().size()) + 1;
        EXPECT_TRUE(route_.appendLeg(std::move(leg), target(100 * number)));
        return kept;
    }
    FakeLeg& add(std::int32_t id, std::initializer_list<std::int32_t> distances) {
        return add(std::make_unique<FakeLeg>(id, distances));
    }
    std::vector<std::int32_t> targetDistances() const {
        std::vector<std::int32_t> out;
        for (const PlanRoutePoint& p : route_.plan()) out.push_back(p.distance);
        return out;
    }
    std::vector<std::int32_t> legIds() const {
        std::vector<std::int32_t> out;
        // The cast relies on the fixture's route being given nothing but fake legs.
        for (const auto& leg : route_.legs()) out.push_back(static_cast<const FakeLeg&>(*leg).id());
        return out;
    }

    CompositeRoute route_;
};

// The items of a sequence as "e<element>@<distance>" for leg points and
// "T<x>@<distance>" for targets.
std::vector<std::string> walk(RouteIteratorHolder it) {
    std::vector<std::string> out;
    // Validity is asked before the first step, so a new iterator must already stand on its first
    // item. The holder is taken by value: walking a named one moves a copy and leaves the caller's
    // in place.
    for (; it.isValid(); it->next()) {
        const RoutePoint& p = it->currentConst();
        // The flag alone tells a target from a leg point, so the route must set it on each target
        // it takes into its plan.
        const bool isTarget = p.hasFlags(RoutePoint::kPlanTarget);
        out.push_back((isTarget ? "T" + std::to_string(p.position.x) : "e" + std::to_string(p.elementId)) +
                      "@" + std::to_string(p.distance));
    }
    return out;
}

using Items = std::vector<std::string>;

// Sums are zero and sequences end at once. A question about all legs is true for none of them,
// while a question about any leg is false.
TEST_F(CompositeTest, WithoutLegsEverythingIsEmptyOrZero) {
    EXPECT_TRUE(route_.bounds().isNull());
    EXPECT_EQ(route_.length(), 0);
    EXPECT_EQ(route_.pathCost(), 0);
    EXPECT_EQ(route_.travelTime(nullptr, 50.0f), (TravelTime{0, 0}));
    EXPECT_EQ(route_.jamTime(nullptr), 0);
    // Starts with an area in it, to show that a failed request also empties the caller's
    // rectangle.
    os::Rect bounds(1, 2, 3, 4);
    EXPECT_FALSE(route_.getBounds(bounds));
    EXPECT_TRUE(bounds.isNull());
    EXPECT_TRUE(route_.allLegsHavePathCost());
    EXPECT_FALSE(route_.anyLegCoversElement(3));
    EXPECT_EQ(route_.features(0xF), 0u);
    EXPECT_EQ(route_.planCount(), 0u);

    EXPECT_FALSE(route_.createFirstLegIterator());
    EXPECT_FALSE(route_.createLegListIterator().isValid());
    EXPECT_FALSE(route_.createPlanIterator(0).isValid());
    EXPECT_FALSE(route_.createPointIterator(0).isValid());
    EXPECT_FALSE(route_.createElementIterator(0).isValid());
    EXPECT_FALSE(route_.createContinuationIterator(false).isValid());
    EXPECT_FALSE(route_.createContinuationIterator(true).isValid());
    EXPECT_FALSE(route_.createManeuverIterator(render::MapViewport()).isValid());

    // A value other than zero shows that the count is written even when there is nothing to pass.
    std::uint32_t legsPassed = 9;
    CompositeRoute::LegList passed;
    route_.advance(5, legsPassed, passed, nullptr);
    EXPECT_EQ(legsPassed, 0u);
    EXPECT_TRUE(passed.empty());
}

TEST_F(CompositeTest, SumsTheLegsAndKeepsTheSumsUntilTheRouteChanges) {
    FakeLeg& a = add(1, {1000, 0});
    FakeLeg& b = add(2, {500, 0});
    a.cost = 40;
    b.cost = 60;
    EXPECT_EQ(route_.length(), 1500);
    EXPECT_EQ(route_.pathCost(), 100);
    // The union of leg 1 (x 1000 to 1001, y 999 to 1000) and leg 2 (x 2000 to 2001, y 1999 to
    // 2000).
    EXPECT_EQ(route_.bounds(), os::Rect(1000, 999, 2001, 2000));

    // Cached: the legs are not asked again.
    a.legLength = 1;
    a.cost = 1;
    EXPECT_EQ(route_.length(), 1500);
    EXPECT_EQ(route_.pathCost(), 100);

    // An edit sums again and extends the computed bounds.
    add(3, {200, 0});
    // The new sum takes the changed answer of leg 1: 1 + 500 + 200. The cost below is likewise 1 +
    // 60 + 0, as the third leg costs nothing.
    EXPECT_EQ(route_.length(), 701);
    EXPECT_EQ(route_.pathCost(), 61);
    EXPECT_EQ(route_.bounds(), os::Rect(1000, 999, 3001, 3000));
    os::Rect bounds;
    EXPECT_TRUE(route_.getBounds(bounds));
    EXPECT_EQ(bounds, route_.bounds());

    route_.trimCaches();
    for (const auto& leg : route_.legs()) EXPECT_EQ(static_cast<FakeLeg&>(*leg).trimCalls, 1);
}

// The cached sum remembers the stamp it was made with. A sum made without a source counts as stamp
// 0, so a first source at stamp 1 causes a new sum and one at stamp 0 does not. Dropping the
// source, or going back to an older stamp, keeps the old sum.
TEST_F(CompositeTest, TravelTimeIsSummedAgainOnlyForANewerJamStamp) {
    const struct {
        const char* name;
        // No value means that the route is asked without a jam source.
        std::optional<std::uint32_t> first;
        std::optional<std::uint32_t> second;
        bool summedAgain;
    } cases[] = {
        {"no jam source", std::nullopt, std::nullopt, false},
        {"same stamp", 3, 3, false},
        {"newer stamp", 3, 4, true},
        {"older stamp", 4, 3, false},
        {"source dropped", 3, std::nullopt, false},
        {"first source after none", std::nullopt, 1, true},
        {"stamp 0 as before any", std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new route for each case, as a sum cached by one case would change the result of the
        // next.
        CompositeRoute route;
        auto a = std::make_unique<FakeLeg>(1);
        auto b = std::make_unique<FakeLeg>(2);
        FakeLeg& legA = *a;
        FakeLeg& legB = *b;
        legA.time = {10, 1};
        legB.time = {20, 2};
        route.appendLeg(std::move(a), target(1));
        route.appendLeg(std::move(b), target(2));
        FakeJams jams;
        jams.currentStamp = c.first.value_or(0);
        EXPECT_EQ(route.travelTime(c.first ? &jams : nullptr, 50.0f), (TravelTime{30, 3}));

        // Both legs now answer ten times as much, so the second result tells by itself whether
        // they were asked again: 30 from the cache, 300 from a new sum.
        legA.time = {100, 10};
        legB.time = {200, 20};
        jams.currentStamp = c.second.value_or(0);
        const TravelTime expected = c.summedAgain ? TravelTime{300, 30} : TravelTime{30, 3};
        EXPECT_EQ(route.travelTime(c.second ? &jams : nullptr, 50.0f), expected);
        EXPECT_EQ(legA.travelTimeCalls, c.summedAgain ? 2 : 1);
    }
}

// A negative time ends the summing: that leg's whole answer, -1 with its 7, becomes the route's,
// and the legs behind it are not asked.
TEST_F(CompositeTest, ALegWithoutTimeAnswersForTheRouteAndNothingIsCached) {
    FakeLeg& a = add(1, {});
    FakeLeg& b = add(2, {});
    FakeLeg& c = add(3, {});
    a.time = {10, 1};
    b.time = {-1, 7};
    c.time = {30, 3};
    EXPECT_EQ(route_.travelTime(nullptr, 50.0f), (TravelTime{-1, 7}));
    EXPECT_EQ(c.travelTimeCalls, 0);

    EXPECT_EQ(route_.travelTime(nullptr, 50.0f), (TravelTime{-1, 7}));
    // A second call of the first leg shows that the failed answer was not kept. If it were, the
    // route would stay without a time after the leg had got one.
    EXPECT_EQ(a.travelTimeCalls, 2);

    b.time = {20, 2};
    EXPECT_EQ(route_.travelTime(nullptr, 50.0f), (TravelTime{60, 6}));
    EXPECT_EQ(route_.travelTime(nullptr, 50.0f), (TravelTime{60, 6}));
    // Only three calls for four questions: the last was answered from the sum cached by the one
    // before it.
    EXPECT_EQ(a.travelTimeCalls, 3);
}

// A leg at -1 makes the whole route -1. It is not added in as a number, which would give 39 for
// 10, -1, 30.
TEST_F(CompositeTest, JamTimeIsClosedWhenOneLegIs) {
    const struct {
        std::vector<std::int32_t> legs;
        std::int32_t expected;
    } cases[] = {
        {{}, 0},
        {{10, 20, 30}, 60},
        {{10, -1, 30}, -1},
        {{-1}, -1},
    };
    for (const auto& c : cases) {
        CompositeRoute route;
        std::int32_t id = 0;
        for (const std::int32_t cost : c.legs) {
            auto leg = std::make_unique<FakeLeg>(++id);
            leg->jamCost = cost;
            route.appendLeg(std::move(leg), target(id));
        }
        EXPECT_EQ(route.jamTime(nullptr), c.expected) << c.legs.size();
    }
}

TEST_F(CompositeTest, EditsKeepEachTargetAtTheLengthOfTheRouteAfterIt) {
    std::int32_t destroyed = 0;
    FakeLeg& first = add(1, {1000, 0});
    first.destroyed = &destroyed;
    add(2, {500, 0});
    // The first target has the 500 m of leg 2 after it, and the last target has nothing.
    EXPECT_EQ(targetDistances(), (std::vector<std::int32_t>{500, 0}));

    route_.prependLeg(std::make_unique<FakeLeg>(3, std::initializer_list<std::int32_t>{200, 0}), target(7));
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{3, 1, 2}));
    // The new front target has both old legs after it, 1000 + 500. The older targets keep their
    // values, since what follows them is the same.
    EXPECT_EQ(targetDistances(), (std::vector<std::int32_t>{1500, 500, 0}));
    EXPECT_EQ(route_.plan().front().position.x, 7);
    EXPECT_EQ(route_.planCount(), 3u);

    route_.removeFirstLeg();
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(route_.length(), 1500);

    route_.replaceFirstLeg(std::make_unique<FakeLeg>(4, std::initializer_list<std::int32_t>{300, 0}),
                           target(8));
    // The replaced leg is destroyed by the route at once, not handed back or kept.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{4, 2}));
    EXPECT_EQ(route_.plan().front().position.x, 8);
    EXPECT_EQ(targetDistances(), (std::vector<std::int32_t>{500, 0}));
    // Only legs 4 and 2 count. Had the old bounds merely been extended, the left edge would still
    // be at 1000, from leg 1.
    EXPECT_EQ(route_.bounds(), os::Rect(2000, 1999, 4001, 4000));

    // A leg alone: the targets stay as they were.
    route_.appendLegOnly(std::make_unique<FakeLeg>(5, std::initializer_list<std::int32_t>{50, 0}));
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{4, 2, 5}));
    EXPECT_EQ(targetDistances(), (std::vector<std::int32_t>{500, 0}));
    // 300 + 500 + 50: the leg counts in the length although no target distance includes it.
    EXPECT_EQ(route_.length(), 850);

    route_.clear();
    EXPECT_TRUE(route_.legs().empty());
    EXPECT_TRUE(route_.plan().empty());
    EXPECT_TRUE(route_.bounds().isNull());
    EXPECT_EQ(route_.length(), 0);
}

// With no first leg to replace, the call acts as an append: one leg, one target, and a distance of
// 0 because nothing follows it.
TEST_F(CompositeTest, ReplaceFirstLegOnAnEmptyRouteAddsLegAndTarget) {
    EXPECT_TRUE(
        route_.replaceFirstLeg(std::make_unique<FakeLeg>(1, std::initializer_list<std::int32_t>{400, 0}),
                               target(100, u"Home")));
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{1}));
    ASSERT_EQ(route_.plan().size(), 1u);
    const PlanRoutePoint& home = route_.plan().front();
    EXPECT_EQ(home.name, os::String(u"Home"));
    EXPECT_EQ(home.distance, 0);
    EXPECT_TRUE(home.hasFlags(RoutePoint::kPlanTarget));
    EXPECT_EQ(route_.length(), 400);
}

// Indices start at 0, so 1 names the second of the two targets and 2 is the first index out of
// range.
TEST_F(CompositeTest, SetTargetNameIgnoresAnIndexPastTheLastTarget) {
    add(1, {});
    add(2, {});
    route_.setTargetName(1, u"Second");
    route_.setTargetName(2, u"None");
    EXPECT_TRUE(route_.plan().front().name.isEmpty());
    EXPECT_EQ(route_.plan().back().name, os::String(u"Second"));
}

TEST_F(CompositeTest, SwapExchangesLegsTargetsAndCaches) {
    add(1, {1000, 0});
    // Fills this route's cache before the swap. A cache left behind would answer 1000 for the two
    // legs of 30 and 40 m that arrive.
    EXPECT_EQ(route_.length(), 1000);
    CompositeRoute other;
    other.appendLeg(std::make_unique<FakeLeg>(2, std::initializer_list<std::int32_t>{30, 0}), target(5));
    other.appendLeg(std::make_unique<FakeLeg>(3, std::initializer_list<std::int32_t>{40, 0}), target(6));
    route_.swap(other);
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(route_.length(), 70);
    EXPECT_EQ(route_.plan().size(), 2u);
    EXPECT_EQ(other.length(), 1000);
    EXPECT_EQ(other.plan().size(), 1u);
}

// Leg 1: points at 1000, 600 and 0 m before its end; leg 2: at 500 and 0.
// The point sequence: three points, target 1, two points, target 2.
class AdvanceTest : public CompositeTest {
protected:
    // The order in which the two references are declared sets the order of the legs, since members
    // are initialised in that order. The base class has built the route by then.
    AdvanceTest() : a_(add(1, {1000, 600, 0})), b_(add(2, {500, 0})) {}

    std::uint32_t advance(std::uint32_t n) {
        std::uint32_t legsPassed = 99;
        route_.advance(n, legsPassed, passed_, &out_);
        return legsPassed;
    }

    FakeLeg& a_;
    FakeLeg& b_;
    // Takes over the legs that were passed, which keeps the references to them usable after the
    // route has let go of them.
    CompositeRoute::LegList passed_;
    RoutePoint out_;
};

// The second point lies 600 m before the end of leg 1, and the 500 m of leg 2 are added. The
// route's length is the same 1100, because a leg's length shrinks as its points are passed.
TEST_F(AdvanceTest, WithinTheFirstLegTheOutPointIsMeasuredToTheRouteEnd) {
    EXPECT_EQ(advance(2), 0u);
    EXPECT_EQ(out_.elementId, 11);
    EXPECT_EQ(out_.distance, 1100);
    EXPECT_EQ(route_.legs().size(), 2u);
    EXPECT_FALSE(route_.legPassed());
    EXPECT_EQ(route_.length(), 1100);
}

TEST_F(AdvanceTest, AcrossALegMovesItToThePassedListWithItsTarget) {
    EXPECT_EQ(advance(2), 0u);
    // The last point of leg 1, its target, the first point of leg 2.
    EXPECT_EQ(advance(3), 1u);
    EXPECT_EQ(out_.elementId, 20);
    EXPECT_EQ(out_.distance, 500);
    ASSERT_EQ(passed_.size(), 1u);
    // The very same object has moved to the list; it was not copied.
    EXPECT_EQ(passed_.front().get(), &a_);
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{2}));
    ASSERT_EQ(route_.plan().size(), 1u);
    EXPECT_EQ(route_.plan().front().position.x, 200);
    EXPECT_EQ(route_.length(), 500);
    EXPECT_FALSE(route_.legPassed());
}

// Three steps use up the points of leg 1 but not its target. The leg then stays in front, marked
// as passed, until a further step goes over the target and moves it out.
TEST_F(AdvanceTest, ALegFinishedByOneCallIsPassedByTheNextWithoutAskingIt) {
    a_.cost = 40;
    b_.cost = 60;
    EXPECT_EQ(advance(3), 0u);
    // Caches the sum while both legs are there, so that the later answer of 60 proves that it was
    // thrown away.
    EXPECT_EQ(route_.pathCost(), 100);
    EXPECT_TRUE(route_.legPassed());
    EXPECT_EQ(route_.legs().size(), 2u);
    EXPECT_EQ(out_.distance, 500);
    const std::int32_t askedBefore = a_.advanceCalls;

    // The step over target 1.
    EXPECT_EQ(advance(1), 1u);
    EXPECT_EQ(a_.advanceCalls, askedBefore);
    // The single step was spent on the target, so none was left for leg 2.
    EXPECT_EQ(b_.advanceCalls, 0);
    EXPECT_FALSE(route_.legPassed());
    EXPECT_EQ(legIds(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(route_.plan().size(), 1u);
    // Passing the target alone drops the passed leg from the sums.
    EXPECT_EQ(route_.pathCost(), 60);
    EXPECT_EQ(route_.bounds(), os::Rect(2000, 1999, 2001, 2000));
}

// The flag speaks of whichever leg is in front. If it stayed set after an edit, the next step
// would move the new leg to the passed list without passing its points.
TEST_F(AdvanceTest, AnEditAtTheFrontClearsThePassedFlagOfTheFirstLeg) {
    const struct {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and convert to it.
        void (*edit)(CompositeRoute&);
    } cases[] = {
        {"remove", [](CompositeRoute& r) { r.removeFirstLeg(); }},
        {"prepend",
         [](CompositeRoute& r) {
             r.prependLeg(std::make_unique<FakeLeg>(3, std::initializer_list<std::int32_t>{70, 0}),
                          target(3));
         }},
        {"replace",
         [](CompositeRoute& r) {
             r.replaceFirstLeg(std::make_unique<FakeLeg>(3, std::initializer_list<std::int32_t>{70, 0}),
                               target(3));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeRoute route;
        route.appendLeg(std::make_unique<FakeLeg>(1, std::initializer_list<std::int32_t>{100, 0}), target(1));
        route.appendLeg(std::make_unique<FakeLeg>(2, std::initializer_list<std::int32_t>{50, 0}), target(2));
        std::uint32_t legsPassed = 0;
        CompositeRoute::LegList passed;
        // Two steps pass both points of leg 1 and stop before its target, the state in which the
        // flag is set.
        route.advance(2, legsPassed, passed, nullptr);
        ASSERT_TRUE(route.legPassed());

        c.edit(route);
        EXPECT_FALSE(route.legPassed());
        // The new first leg is asked for its first point, not passed unseen.
        RoutePoint out;
        route.advance(1, legsPassed, passed, &out);
        EXPECT_EQ(legsPassed, 0u);
        // The first point of a leg has ten times its id as element: 20 after the removal, 30 after
        // the other two edits.
        EXPECT_EQ(out.elementId, static_cast<const FakeLeg&>(*route.legs().front()).id() * 10);
    }
}

// The route has seven steps: three points, a target, two points, a target. The surplus is ignored,
// and the out point keeps the last leg point, element 21, although a target was passed after it.
TEST_F(AdvanceTest, MoreThanThereIsPassesEveryLeg) {
    EXPECT_EQ(advance(100), 2u);
    EXPECT_EQ(passed_.size(), 2u);
    EXPECT_TRUE(route_.legs().empty());
    EXPECT_TRUE(route_.plan().empty());
    EXPECT_EQ(out_.elementId, 21);
    EXPECT_EQ(out_.distance, 0);
    EXPECT_EQ(route_.length(), 0);
}

TEST_F(CompositeTest, CloneIsDeep) {
    add(1, {1000, 600, 0});
    add(2, {500, 0});
    EXPECT_EQ(route_.length(), 1500);
    std::unique_ptr<CompositeRoute> copy = route_.clone();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->legs().size(), 2u);
    EXPECT_NE(copy->legs().front().get(), route_.legs().front().get());
    EXPECT_EQ(copy->length(), 1500);
    EXPECT_EQ(copy->plan().back().position.x, 200);

    std::uint32_t legsPassed = 0;
    CompositeRoute::LegList passed;
    // Three points and target 1: leg 1 leaves the copy and leg 2 is not touched, hence 500 m. The
    // original must keep both legs, both targets and its length.
    copy->advance(4, legsPassed, passed, nullptr);
    EXPECT_EQ(legsPassed, 1u);
    EXPECT_EQ(copy->length(), 500);
    EXPECT_EQ(route_.legs().size(), 2u);
    EXPECT_EQ(route_.plan().size(), 2u);
    EXPECT_EQ(route_.length(), 1500);
    EXPECT_EQ(static_cast<FakeLeg&>(*route_.legs().front()).firstUnpassed, 0u);

    // A state left between two advances goes with it.
    copy->advance(1, legsPassed, passed, nullptr);
    copy->advance(1, legsPassed, passed, nullptr);
    EXPECT_TRUE(copy->legPassed());
    EXPECT_TRUE(copy->clone()->legPassed());
}

// One leg that cannot be copied is enough for no route at all, even when the leg before it could
// be; a partly copied route is never returned here.
TEST_F(CompositeTest, CloneFailsWhenALegCannotBeCloned) {
    add(1, {1000, 0});
    add(2, {500, 0}).cloneFails = true;
    EXPECT_FALSE(route_.clone());
}

TEST_F(CompositeTest, FeaturesAsksOnlyForWhatIsStillMissing) {
    FakeLeg& a = add(1, {});
    FakeLeg& b = add(2, {});
    a.featureBits = Route::kTollRoad | Route::kFerry;
    b.featureBits = Route::kFerry | Route::kUnpavedRoad;

    EXPECT_EQ(route_.features(Route::kTollRoad), Route::kTollRoad);
    // The first leg already had the one feature asked for, so the second was not asked.
    EXPECT_TRUE(b.askedMasks.empty());

    EXPECT_EQ(route_.features(Route::kTollRoad | Route::kUnpavedRoad),
              Route::kTollRoad | Route::kUnpavedRoad);
    ASSERT_EQ(b.askedMasks.size(), 1u);
    // Toll road was found on leg 1 and is taken out of the mask, so leg 2 is asked only for the
    // rest.
    EXPECT_EQ(b.askedMasks[0], Route::kUnpavedRoad);

    EXPECT_EQ(route_.features(Route::kMarkedPoint), 0u);
}

// The two questions combine differently: one leg that covers the element is enough, while one leg
// without a path cost spoils the answer for the route.
TEST_F(CompositeTest, PathCostAndCoveredElementsAskEveryLeg) {
    FakeLeg& a = add(1, {});
    FakeLeg& b = add(2, {});
    b.covered = 77;
    EXPECT_TRUE(route_.allLegsHavePathCost());
    EXPECT_TRUE(route_.anyLegCoversElement(77));
    EXPECT_FALSE(route_.anyLegCoversElement(78));
    a.costed = false;
    EXPECT_FALSE(route_.allLegsHavePathCost());
}

// Leg 1 with two points (300 and 0 m to its end), leg 2 with three (500,
// 200, 0); the targets then hold 500 and 0.
class LegPointsTest : public CompositeTest {
protected:
    LegPointsTest() {
        add(1, {300, 0});
        add(2, {500, 200, 0});
    }
};

TEST_F(LegPointsTest, PointsOfTheLegsWithTheTargetsBetweenThem) {
    // Points of leg 1 get the 500 m of leg 2 added: 300 becomes 800 and 0 becomes 500. The end of
    // leg 1, its target and the start of leg 2 therefore share the distance 500, and only their
    // order tells them apart.
    EXPECT_EQ(walk(route_.createPointIterator(0)),
              (Items{"e10@800", "e11@500", "T100@500", "e20@500", "e21@200", "e22@0", "T200@0"}));
    EXPECT_EQ(walk(route_.createTurnIterator(0)), walk(route_.createShapeIterator(0)));
    // Legs without marks: the targets alone.
    EXPECT_EQ(walk(route_.createMarkIterator(0)), (Items{"T100@500", "T200@0"}));
}

// Offsets count leg points and targets alike. A negative one acts as 0, and 7 is the first past
// the seven items.
TEST_F(LegPointsTest, TheOffsetNamesTheFirstItem) {
    const struct {
        std::int32_t offset;
        const char* first;
        bool onTarget;
    } cases[] = {
        {0, "e10@800", false}, {-3, "e10@800", false}, {2, "T100@500", true},
        {3, "e20@500", false}, {6, "T200@0", true},    {7, nullptr, false},
    };
    for (const auto& c : cases) {
        RouteIteratorHolder it = route_.createPointIterator(c.offset);
        // The holder is copied for the walk, so the original still stands on its first item when
        // it is asked below whether that is a target.
        const Items items = walk(it);
        if (!c.first) {
            EXPECT_TRUE(items.empty()) << c.offset;
            continue;
        }
        ASSERT_FALSE(items.empty()) << c.offset;
        EXPECT_EQ(items[0], c.first) << c.offset;
        EXPECT_EQ(static_cast<LegPointIterator&>(*it).onTarget(), c.onTarget) << c.offset;
    }
}

// Targets are not among these items, and distances stay measured to the end of the item's own leg.
// The skip runs on across legs: 2 uses up leg 1, and 4 leaves only the last item of leg 2.
TEST_F(LegPointsTest, ElementItemsOfTheLegsAfterASkip) {
    const struct {
        std::int32_t skip;
        Items expected;
    } cases[] = {
        {0, {"e10@300", "e11@0", "e20@500", "e21@200", "e22@0"}},
        {2, {"e20@500", "e21@200", "e22@0"}},
        {4, {"e22@0"}},
        {5, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(walk(route_.createElementIterator(c.skip)), c.expected) << c.skip;
}

// A leg without items must not end the sequence. This holds both in the middle of a walk and when
// the skip itself uses up the leg before it.
TEST_F(LegPointsTest, ElementItemsPassOverALegWithoutElements) {
    CompositeRoute route;
    route.appendLeg(std::make_unique<FakeLeg>(1, std::initializer_list<std::int32_t>{5}), target(1));
    route.appendLeg(std::make_unique<FakeLeg>(2), target(2));
    route.appendLeg(std::make_unique<FakeLeg>(3, std::initializer_list<std::int32_t>{7}), target(3));
    EXPECT_EQ(walk(route.createElementIterator(0)), (Items{"e10@5", "e30@7"}));
    EXPECT_EQ(walk(route.createElementIterator(1)), (Items{"e30@7"}));
}

TEST_F(LegPointsTest, ContinuationWalksTheLegsBackwards) {
    auto& first = static_cast<FakeLeg&>(*route_.legs().front());
    auto& last = static_cast<FakeLeg&>(*route_.legs().back());
    // The distances are those of each leg to its own end, so they rise within a leg and start
    // again from 0 at the leg before it.
    EXPECT_EQ(walk(route_.createContinuationIterator(false)),
              (Items{"e22@0", "e21@200", "e20@500", "e11@0", "e10@300"}));
    EXPECT_EQ(last.continuationFlags, (std::vector<bool>{false}));
    EXPECT_EQ(first.continuationFlags, (std::vector<bool>{false}));

    // From the current position: the first leg only, asked with the flag.
    EXPECT_EQ(walk(route_.createContinuationIterator(true)), (Items{"e11@0", "e10@300"}));
    EXPECT_EQ(first.continuationFlags, (std::vector<bool>{false, true}));
    // Still the single request from the first walk: the second one did not touch the last leg.
    EXPECT_EQ(last.continuationFlags.size(), 1u);
}

TEST_F(CompositeTest, ManeuversComeFromTheRouteEndWithDistancesToIt) {
    // Leg 1 of 1000 m with maneuvers 300 and 100 m before its end (walked from
    // the end: 100 first), leg 2 of 500 m without, leg 3 of 200 m with one
    // 50 m before the end.
    FakeLeg& a = add(1, {1000, 0});
    add(2, {500, 0});
    FakeLeg& c = add(3, {200, 0});
    auto maneuverAt = [](FakeLeg& leg, std::int32_t element, std::int32_t distance) {
        RoutePoint point;
        point.setWithManeuver(os::Point3{element, 0, 0}, element, RoutePoint::kBuilt, os::String(), 0, 0, 0,
                              90, Maneuver::turn(90, -1, RouteIteratorHolder(), RouteIteratorHolder()), 0,
                              distance, 0);
        leg.maneuvers.pushBack(point);
    };
    // Added with the one nearest the leg's end first, to match the backward walk.
    maneuverAt(a, 11, 100);
    maneuverAt(a, 10, 300);
    maneuverAt(c, 30, 50);

    // A pixel a map unit: the merge limit is its least, 80 m.
    render::MapViewport view;
    view.ratioNum = view.lengthDen;
    ASSERT_EQ(ManeuverShapeIterator::mergeLimitFor(view), 80.0f);
    LegManeuverIterator legs(route_, view);
    // Leg 1's maneuvers get the 500 and 200 m behind them added: 100 becomes 800 and 300 becomes
    // 1000. Leg 2 has no maneuvers but its length must still count. A clone is walked because the
    // holder owns its iterator, while this one lives on the stack.
    EXPECT_EQ(walk(RouteIteratorHolder(legs.clone())), (Items{"e30@50", "e11@800", "e10@1000"}));

    // Grouped for drawing: these lie too far apart to join.
    RouteIteratorHolder drawn = route_.createManeuverIterator(view);
    Items items;
    for (; drawn.isValid(); drawn->next()) {
        EXPECT_NE(drawn->currentConst().maneuver(), nullptr);
        items.push_back(std::to_string(drawn->currentConst().elementId) + "@" +
                        std::to_string(drawn->currentConst().distance));
    }
    // The gaps are 750 and 200 m, both above the limit of 80, so each maneuver stays an item of
    // its own.
    EXPECT_EQ(items, (Items{"30@50", "11@800", "10@1000"}));
}

// The legs have no length, so each target is at 0 and only x tells them apart. Unlike the point
// sequence, a negative offset gives no items here instead of starting at the first.
TEST_F(CompositeTest, PlanIteratorStartsAtTheTargetOfTheOffset) {
    add(1, {});
    add(2, {});
    add(3, {});
    add(4, {});
    add(5, {});
    const struct {
        std::int32_t offset;
        Items expected;
    } cases[] = {
        {0, {"T100@0", "T200@0", "T300@0", "T400@0", "T500@0"}},
        {1, {"T200@0", "T300@0", "T400@0", "T500@0"}},
        {3, {"T400@0", "T500@0"}},
        {4, {"T500@0"}},
        {5, {}},
        {-1, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(walk(route_.createPlanIterator(c.offset)), c.expected) << c.offset;
}

TEST_F(CompositeTest, LegListsHoldTheirOwnCopies) {
    FakeLeg& a = add(1, {});
    FakeLeg& b = add(2, {});
    RouteIteratorHolder all = route_.createLegListIterator();
    RouteIteratorHolder first = route_.createFirstLegIterator();
    // Added after both iterators were made: a list that followed the route would show this third
    // leg in the walk below.
    route_.appendLegOnly(std::make_unique<FakeLeg>(3));

    std::vector<Route*> legs;
    for (; all.isValid(); all->next()) legs.push_back(all->currentLeg());
    EXPECT_EQ(legs, (std::vector<Route*>{&a, &b}));
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first->currentLeg(), &a);
    first->next();
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(first->currentLeg(), nullptr);

    // Driven legs then the first leg ahead, as one sequence.
    CompositeRoute driven;
    driven.appendLegOnly(std::make_unique<FakeLeg>(9));
    // The second iterator is used once the first has ended, and the leg asked for comes from
    // whichever is current. The iterators hold bare pointers, so both routes must outlive the
    // walk.
    ChainedRouteIterator chained(driven.createLegListIterator(), route_.createFirstLegIterator());
    ASSERT_TRUE(chained.isValid());
    EXPECT_EQ(static_cast<FakeLeg*>(chained.currentLeg())->id(), 9);
    chained.next();
    EXPECT_EQ(chained.currentLeg(), &a);
    chained.next();
    EXPECT_FALSE(chained.isValid());
}

// Each sequence needs at least two items, so that one step leaves something to compare. The copy
// is made before the step and must still give the full walk and the same leg, while the stepped
// original must not.
TEST_F(LegPointsTest, IteratorClonesMoveIndependently) {
    const render::MapViewport view;
    auto& first = static_cast<FakeLeg&>(*route_.legs().front());
    RoutePoint maneuverPoint;
    maneuverPoint.elementId = 10;
    // The same point twice: the two walks then differ in the number of items, not in their text.
    first.maneuvers.pushBack(maneuverPoint);
    first.maneuvers.pushBack(maneuverPoint);

    const struct {
        const char* name;
        RouteIteratorHolder it;
    } cases[] = {
        {"points", route_.createPointIterator(1)},
        {"elements", route_.createElementIterator(1)},
        {"continuation", route_.createContinuationIterator(false)},
        {"leg maneuvers", RouteIteratorHolder(new LegManeuverIterator(route_, view))},
        {"plan", route_.createPlanIterator(0)},
        {"legs", route_.createLegListIterator()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table entry is const, so the test moves a copy of its iterator.
        RouteIteratorHolder original(c.it);
        ASSERT_TRUE(original.isValid());
        const Items before = walk(RouteIteratorHolder(original));
        // Leg lists have no points to print, so their walks differ only in length; which leg an
        // iterator stands on has to be compared separately.
        const Route* leg = original->currentLeg();

        RouteIteratorHolder copy(original);
        original->next();
        EXPECT_EQ(walk(RouteIteratorHolder(copy)), before);
        EXPECT_EQ(copy->currentLeg(), leg);
        EXPECT_NE(walk(RouteIteratorHolder(original)), before);
    }
}

}  // namespace

}  // namespace guidance
