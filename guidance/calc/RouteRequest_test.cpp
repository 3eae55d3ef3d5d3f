/*
 * Drives route requests through fakes: a request is created and given legs, its job hands out each
 * leg and takes back a route, and apply either merges those routes into a CompositeRoute or
 * refuses. The base fixture counts deleted routes, so the tests check who owns a route at each
 * stage as well as the resulting legs. Derived fixtures add a jam source and a current route for
 * automatic reroutes, a fake application for progress, and an opened atlas for the long-route
 * question. Passing points or cancelling can come between building and apply, and several tests
 * turn on exactly that order.
 */
#include "guidance/calc/RouteRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Functor.h"
#include "base/system/Geo.h"
#include "base/testing/FakeApplication.h"
#include "base/threads/Progress.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/testing/CalcFakes.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::FakeJamSource;
using testing::FakeRoute;
using testing::planPoint;

// The legs of a route, in order.
std::vector<Route*> legsOf(CompositeRoute& route) {
    // The pointers are borrowed from the composite and serve to compare legs by identity. They
    // must not be followed once the composite has dropped the leg.
    std::vector<Route*> legs;
    for (const std::unique_ptr<Route>& leg : route.legs()) legs.push_back(leg.get());
    return legs;
}

// The starts of the legs a job gives, by x.
std::vector<std::int32_t> legStarts(RouteCalcJob& job) {
    // Uses up the job's legs, because nextLeg moves on with each successful call. Call it once per
    // job.
    std::vector<std::int32_t> starts;
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    while (job.nextLeg(from, to)) {
        starts.push_back(from.x);
        // legList ends each leg one unit after its start, so a start paired with another leg's end
        // shows up here.
        EXPECT_EQ(to.x, from.x + 1);
    }
    return starts;
}

// Legs x -> x + 1 for the numbers given, x = 100 * number.
std::unique_ptr<RouteRequest> legList(std::unique_ptr<RouteRequest> request,
                                      const std::vector<std::int32_t>& numbers) {
    // The number is both the leg's number and its position: 2 gives a leg from 200 to 201, and -1
    // gives one from -100 to -99. A start read back from the job therefore identifies its leg.
    for (std::int32_t number : numbers)
        EXPECT_TRUE(request->addLeg(planPoint(100 * number), planPoint(100 * number + 1), number));
    return request;
}

// Gives each test new settings and one deletion counter. It sets up no application, which the test
// of the dropped completion relies on.
class RouteRequestTest : public ::testing::Test {
protected:
    RouteRequestTest() { app::testing::freshSettings(); }
    // Members of derived fixtures are destroyed before this body runs, so the settings still exist
    // while those members go.
    ~RouteRequestTest() override { app::testing::dropSettings(); }

    // A route counted into deletions.
    FakeRoute* route(std::int32_t length = 1000) {
        // The caller gets a bare pointer and must hand it to an owner: a job through addLegRoute,
        // or a composite through a unique_ptr. Otherwise the route leaks and is never counted.
        auto* made = new FakeRoute(length);
        made->deletions = &deletions;
        return made;
    }
    // Builds every leg the job gives with a counted route.
    std::vector<Route*> buildAll(RouteCalcJob& job) {
        // The returned pointers stay in leg order and remain valid while the request, or the
        // target it was applied to, holds the routes.
        std::vector<Route*> built;
        app::RoutePlanPoint from;
        app::RoutePlanPoint to;
        while (job.nextLeg(from, to)) {
            built.push_back(route());
            job.addLegRoute(RouteHandle(built.back()));
        }
        // The via-point, append and detour tests apply successfully without this call, so for
        // those requests the merge depends on the routes held and not on this result.
        job.setResult(true);
        return built;
    }

    // Requests and targets are locals of the test bodies, so they are gone before this counter is,
    // and a route deleted late still has a counter to write to.
    std::atomic<int> deletions{0};
};

TEST_F(RouteRequestTest, HandlesShareOneRouteAndDetachForAll) {
    EXPECT_TRUE(RouteHandle(nullptr).isNull());
    // Held by the test itself, since a handle only refers to a route. This is why it is deleted by
    // hand at the end.
    FakeRoute* held = route();
    RouteHandle first(held);
    RouteHandle second = first;
    RouteHandle third;
    third = second;
    // Assigning a handle to itself must keep its route. An assignment that let go of the old
    // target first could lose it.
    RouteHandle& same = third;
    third = same;
    EXPECT_EQ(second.get(), held);
    EXPECT_EQ(third.get(), held);
    // Detaching through one handle empties the copies too, so the copies share one link to the
    // route and do not each keep their own pointer.
    first.detach();
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(third.get(), nullptr);
    // No handle deletes its route.
    EXPECT_EQ(deletions.load(), 0);
    // The three handles outlive the route in this scope, which is harmless because they were
    // detached first.
    delete held;
}

TEST_F(RouteRequestTest, LegListsGiveTheirLegsFromTheFirstNotPassed) {
    struct Case {
        const char* name;
        bool plan;  // kind 1, which builds every leg
        std::vector<std::int32_t> numbers;
        std::int32_t passed;
        std::vector<std::int32_t> starts;
    };
    // The passed value is the lowest leg number still to build: with legs 0 to 3 and 2 passed, the
    // starts 200 and 300 remain. Numbers compare as unsigned, so -1 counts as 4294967295. As the
    // first leg it lies above legs 0 and 1 and leaves nothing; as a leg number it lies above 2, so
    // leg -1 is still built while leg 0 is not.
    const Case cases[] = {
        {"no legs", false, {}, 0, {}},
        {"all legs", false, {0, 1, 2, 3}, 0, {0, 100, 200, 300}},
        {"two passed", false, {0, 1, 2, 3}, 2, {200, 300}},
        {"first leg above every leg", false, {0, 1, 2}, 7, {}},
        // A negative first leg compares as a huge number.
        {"negative first leg", false, {0, 1}, -1, {}},
        // A leg numbered -1 is never below the first leg.
        {"leg -1", false, {-1, 0, 3}, 2, {-100, 300}},
        {"plan ignores passing", true, {0, 1, 2}, 2, {0, 100, 200}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RouteRequest> request =
            legList(c.plan ? PlanRequest::create(app::RouteOptions(), nullptr)
                           : RecalcRequest::create(app::RouteOptions(), nullptr),
                    c.numbers);
        RouteCalcJob& job = request->job();
        // The passed value is set before the first nextLeg, so the job has to skip legs and not
        // merely stop early.
        job.onPointsPassed(c.passed);
        // The count covers passed legs too: four legs with two passed still count as 4, though
        // only two are handed out. It cannot be used as the number of routes to expect.
        EXPECT_EQ(job.legCount(), static_cast<std::int32_t>(c.numbers.size())) << c.name;
        EXPECT_EQ(legStarts(job), c.starts) << c.name;
    }
}

TEST_F(RouteRequestTest, EveryKindHasItsLegsAndAnswers) {
    struct Case {
        const char* name;
        std::unique_ptr<RouteRequest> request;
        std::int32_t kind;
        std::int32_t legs;
        bool modifies;
        bool keeps;
    };
    const app::RouteOptions options;
    // The kind number does not identify a request class: recalc and rebuild are both 0 and differ
    // in whether they modify the route, and detour and skip are both 5. Requests made from points
    // have their legs at once, two for a via point and one for append, detour and skip. The list
    // kinds start at 0 and get theirs through addLeg.
    Case cases[] = {
        {"recalc", RecalcRequest::create(options, nullptr), 0, 0, true, false},
        {"rebuild", PlanRebuildRequest::create(options, nullptr), 0, 0, false, false},
        {"plan", PlanRequest::create(options, nullptr), 1, 0, false, true},
        {"via", ViaPointRequest::create(planPoint(0), planPoint(1), planPoint(2), options, nullptr), 3, 2,
         true, true},
        {"append", AppendLegRequest::create(planPoint(0), planPoint(1), options, nullptr), 4, 1, true, true},
        {"detour", DetourRequest::create(planPoint(0), planPoint(1), options, nullptr), 5, 1, true, true},
        {"skip", SkipViaPointRequest::create(planPoint(0), planPoint(1), options), 5, 1, true, true},
        {"reroute", AutoRerouteRequest::create(options, nullptr, nullptr, 0, nullptr, false, 0.0f), 6, 0,
         true, false},
    };
    for (Case& c : cases) {
        // A null request has to end the test here, since the checks below dereference it.
        ASSERT_NE(c.request, nullptr) << c.name;
        EXPECT_EQ(c.request->job().kind(), c.kind) << c.name;
        EXPECT_EQ(c.request->job().legCount(), c.legs) << c.name;
        EXPECT_EQ(c.request->modifiesRoute(), c.modifies) << c.name;
        EXPECT_EQ(c.request->keepsRouteOnFailure(), c.keeps) << c.name;
        // The job leads back to the request that owns it, so code that holds only a job can reach
        // the request.
        EXPECT_EQ(&c.request->job().request(), c.request.get()) << c.name;
    }
}

TEST_F(RouteRequestTest, ALegListMergesItsLegsInOrderAndHandsThemOver) {
    std::unique_ptr<RouteRequest> request =
        legList(RecalcRequest::create(app::RouteOptions(), nullptr), {0, 1, 2});
    const std::vector<Route*> built = buildAll(request->job());
    CompositeRoute target;
    // An old leg is put in first to tell replacing from appending: a merge that only appended
    // would leave four legs, not three.
    target.appendLeg(std::unique_ptr<Route>(route()), planPoint(9));
    ASSERT_TRUE(request->apply(target));
    EXPECT_EQ(legsOf(target), built);
    // The old leg went with the clear; the new ones belong to the target.
    EXPECT_EQ(deletions.load(), 1);
    // If the request still owned the three merged routes, destroying it would raise the count from
    // 1 to 4.
    request.reset();
    EXPECT_EQ(deletions.load(), 1);
}

TEST_F(RouteRequestTest, ALegListStopsAtTheFirstLegWithoutARoute) {
    std::unique_ptr<RouteRequest> request =
        legList(PlanRequest::create(app::RouteOptions(), nullptr), {0, 1, 2});
    RouteCalcJob& job = request->job();
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    ASSERT_TRUE(job.nextLeg(from, to));
    Route* first = route();
    job.addLegRoute(RouteHandle(first));
    // The second leg is handed out but gets no route, the state left behind when building a leg
    // fails or stops halfway.
    ASSERT_TRUE(job.nextLeg(from, to));
    CompositeRoute target;
    // A false result does not mean an untouched target here: the first leg has already been merged
    // when the gap at the second is found. A caller that needs the old route must keep it apart
    // from the target.
    EXPECT_FALSE(request->apply(target));
    EXPECT_EQ(legsOf(target), std::vector<Route*>{first});
}

TEST_F(RouteRequestTest, PassedLegsAreLeftOutOfTheMerge) {
    std::unique_ptr<RouteRequest> request =
        legList(RecalcRequest::create(app::RouteOptions(), nullptr), {0, 1, 2, 3});
    request->job().onPointsPassed(2);
    // Because legs 0 and 1 were passed before building, the two routes belong to legs 2 and 3.
    const std::vector<Route*> built = buildAll(request->job());
    ASSERT_EQ(built.size(), 2u);
    CompositeRoute target;
    ASSERT_TRUE(request->apply(target));
    EXPECT_EQ(legsOf(target), built);

    // Passed after the build: the routes of the passed legs stay out and go
    // with the request.
    std::unique_ptr<RouteRequest> late =
        legList(RecalcRequest::create(app::RouteOptions(), nullptr), {0, 1, 2});
    const std::vector<Route*> all = buildAll(late->job());
    // Here three routes are already held when leg 0 is passed, so the merge itself has to apply
    // the same limit that nextLeg applies while building.
    late->job().onPointsPassed(1);
    CompositeRoute second;
    ASSERT_TRUE(late->apply(second));
    EXPECT_EQ(legsOf(second), (std::vector<Route*>{all[1], all[2]}));
    // Counting from just before the reset isolates what the request still owned: one route, that
    // of leg 0. The other two now belong to the second target.
    const int before = deletions.load();
    late.reset();
    EXPECT_EQ(deletions.load(), before + 1);
}

TEST_F(RouteRequestTest, EmptyOrFullyPassedLegListsClearTheTarget) {
    // 0 stands for a list without legs and 5 for legs 0 and 1 both passed. The two ways of having
    // nothing to build must end alike.
    for (std::int32_t passed : {0, 5}) {
        std::unique_ptr<RouteRequest> request =
            legList(RecalcRequest::create(app::RouteOptions(), nullptr),
                    passed == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{0, 1});
        request->job().onPointsPassed(passed);
        app::RoutePlanPoint from;
        app::RoutePlanPoint to;
        EXPECT_FALSE(request->job().nextLeg(from, to));
        CompositeRoute target;
        target.appendLeg(std::unique_ptr<Route>(route()), planPoint(9));
        // Nothing left to build counts as success and still removes the old leg, whereas a
        // remaining leg without a route makes apply return false.
        EXPECT_TRUE(request->apply(target));
        EXPECT_TRUE(target.legs().empty());
    }
}

TEST_F(RouteRequestTest, ACancelledRequestLeavesTheTargetAlone) {
    std::unique_ptr<RouteRequest> requests[] = {
        legList(PlanRequest::create(app::RouteOptions(), nullptr), {0}),
        AppendLegRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr),
        DetourRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr),
        ViaPointRequest::create(planPoint(0), planPoint(1), planPoint(2), app::RouteOptions(), nullptr),
    };
    for (auto& request : requests) {
        // The routes are complete before the cancel, so the refusal can come only from the
        // cancellation and not from a missing route.
        buildAll(request->job());
        request->job().cancel();
        EXPECT_TRUE(request->job().isCancelled());
        CompositeRoute target;
        Route* kept = route();
        target.appendLeg(std::unique_ptr<Route>(kept), planPoint(9));
        // The cancel has to be noticed before a leg list clears the target. A later check would
        // return false as well, but the kept leg would be gone.
        EXPECT_FALSE(request->apply(target));
        EXPECT_EQ(legsOf(target), std::vector<Route*>{kept});
    }
}

TEST_F(RouteRequestTest, LegListRoutesThatWereNeverMergedGoWithTheRequest) {
    std::unique_ptr<RouteRequest> request =
        legList(PlanRequest::create(app::RouteOptions(), nullptr), {0, 1});
    buildAll(request->job());
    // Handles delete nothing, so the count of 2 comes from the request, which owns the routes it
    // was given until a merge takes them over.
    request.reset();
    EXPECT_EQ(deletions.load(), 2);
}

TEST_F(RouteRequestTest, AViaPointRequestBuildsTwoLegsAndSplitsTheFirstLeg) {
    std::unique_ptr<RouteRequest> request =
        ViaPointRequest::create(planPoint(0), planPoint(1), planPoint(2), app::RouteOptions(), nullptr);
    RouteCalcJob& job = request->job();
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    // The via point is the end of the first leg and the start of the second: 0 to 1, then 1 to 2.
    // The order matters because routes are matched to legs by the order in which they arrive.
    ASSERT_TRUE(job.nextLeg(from, to));
    EXPECT_EQ(from.x, 0);
    EXPECT_EQ(to.x, 1);
    Route* toMiddle = route();
    job.addLegRoute(RouteHandle(toMiddle));
    ASSERT_TRUE(job.nextLeg(from, to));
    EXPECT_EQ(from.x, 1);
    EXPECT_EQ(to.x, 2);
    Route* toLast = route();
    job.addLegRoute(RouteHandle(toLast));
    EXPECT_FALSE(job.nextLeg(from, to));
    // A third route has no place: it goes at once.
    job.addLegRoute(RouteHandle(route()));
    EXPECT_EQ(deletions.load(), 1);

    CompositeRoute target;
    Route* rest = route();
    // This is the leg that the via point splits. Both new routes take its place, and its deletion
    // raises the count from 1 to 2, while the leg behind it stays.
    target.appendLeg(std::unique_ptr<Route>(route()), planPoint(2));
    target.appendLeg(std::unique_ptr<Route>(rest), planPoint(3));
    ASSERT_TRUE(request->apply(target));
    EXPECT_EQ(legsOf(target), (std::vector<Route*>{toMiddle, toLast, rest}));
    EXPECT_EQ(deletions.load(), 2);
    // Both routes now belong to the target, so the request has nothing left to delete.
    request.reset();
    EXPECT_EQ(deletions.load(), 2);
}

TEST_F(RouteRequestTest, ViaPointAndAppendRequestsWithoutTheirRoutesChangeNothing) {
    std::unique_ptr<RouteRequest> via =
        ViaPointRequest::create(planPoint(0), planPoint(1), planPoint(2), app::RouteOptions(), nullptr);
    // The via-point request gets one of its two routes and the append request gets none. Half a
    // split must not be applied, as the route would then end at the via point or have a gap.
    via->job().addLegRoute(RouteHandle(route()));
    std::unique_ptr<RouteRequest> append =
        AppendLegRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr);
    // The unique_ptrs cannot be copied into the list, so the loop uses borrowed pointers and the
    // requests stay owned outside it.
    for (RouteRequest* request : {via.get(), append.get()}) {
        CompositeRoute target;
        Route* kept = route();
        target.appendLeg(std::unique_ptr<Route>(kept), planPoint(9));
        // Unlike a leg list, which keeps the legs merged before the gap, these two check for their
        // routes before touching the target.
        EXPECT_FALSE(request->apply(target));
        EXPECT_EQ(legsOf(target), std::vector<Route*>{kept});
    }
}

TEST_F(RouteRequestTest, AnAppendedLegGoesAtTheEnd) {
    std::unique_ptr<RouteRequest> request =
        AppendLegRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr);
    RouteCalcJob& job = request->job();
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    ASSERT_TRUE(job.nextLeg(from, to));
    Route* replaced = route();
    job.addLegRoute(RouteHandle(replaced));
    Route* leg = route();
    // A later route replaces the one held, which goes.
    job.addLegRoute(RouteHandle(leg));
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_FALSE(job.nextLeg(from, to));
    CompositeRoute target;
    Route* first = route();
    target.appendLeg(std::unique_ptr<Route>(first), planPoint(0));
    ASSERT_TRUE(request->apply(target));
    EXPECT_EQ(legsOf(target), (std::vector<Route*>{first, leg}));
    // The count stays at 1, the replaced route. The leg that was applied left the request for the
    // target and is not deleted with it.
    request.reset();
    EXPECT_EQ(deletions.load(), 1);
}

// The target's first leg starts at a marked point (flag 0x008) of element 5,
// 3000 m before the end; the detour's points are {flags, element, distance,
// metres to the next point}.
TEST_F(RouteRequestTest, ADetourThatRejoinsTheRouteJustLeftIsRefused) {
    struct Point {
        std::uint32_t flags;
        std::int32_t element;
        std::int32_t distance;
        std::int32_t next;
    };
    struct Case {
        const char* name;
        bool markedStart;
        std::vector<Point> detour;
        bool accepted;
    };
    const std::uint32_t kMark = RoutePoint::kRoadKind67;
    // A detour is refused when a marked point with the same element and distance as the current
    // start lies at most 1000 m along it. The metres of the points before it are added up: 600 +
    // 400 = 1000 is refused, 600 + 401 = 1001 is accepted. Flag, element and distance must all
    // match, so 2999 instead of 3000 is a different place.
    const Case cases[] = {
        {"rejoins at once", true, {{kMark, 5, 3000, 10}}, false},
        {"rejoins after 1000 m", true, {{0, 1, 9000, 600}, {0, 2, 8400, 400}, {kMark, 5, 3000, 0}}, false},
        {"rejoins after 1001 m", true, {{0, 1, 9000, 600}, {0, 2, 8400, 401}, {kMark, 5, 3000, 0}}, true},
        {"same element elsewhere", true, {{kMark, 5, 2999, 0}}, true},
        {"unmarked point", true, {{0, 5, 3000, 0}}, true},
        {"other element", true, {{kMark, 6, 3000, 0}}, true},
        {"start not marked", false, {{kMark, 5, 3000, 0}}, true},
        {"empty detour", true, {}, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RouteRequest> request =
            DetourRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr);
        // Points are added through the bare pointer before the route is handed over. The pointer
        // is used again below only to compare identity.
        FakeRoute* detour = route();
        for (const Point& p : c.detour) detour->addPoint(p.flags, p.element, p.distance, p.next);
        request->job().addLegRoute(RouteHandle(detour));

        CompositeRoute target;
        FakeRoute* current = route();
        // Without the mark on the current start there is nothing to rejoin, so a detour that
        // matches it in element and distance is still accepted.
        current->addPoint(c.markedStart ? kMark : 0, 5, 3000, 100);
        Route* later = route();
        target.appendLeg(std::unique_ptr<Route>(current), planPoint(1));
        target.appendLeg(std::unique_ptr<Route>(later), planPoint(2));
        EXPECT_EQ(request->apply(target), c.accepted) << c.name;
        // An accepted detour replaces the first leg only. The later leg stays in both outcomes.
        EXPECT_EQ(legsOf(target),
                  c.accepted ? (std::vector<Route*>{detour, later}) : (std::vector<Route*>{current, later}))
            << c.name;
    }
}

TEST_F(RouteRequestTest, ASupersededFirstLegRequestIsNotApplied) {
    std::unique_ptr<RouteRequest> requests[] = {
        DetourRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr),
        SkipViaPointRequest::create(planPoint(0), planPoint(1), app::RouteOptions()),
    };
    for (auto& request : requests) {
        buildAll(request->job());
        // One passed point makes a request for the first leg out of date, even with its route
        // built. A leg list in the same position only drops the passed legs and applies the rest.
        request->job().onPointsPassed(1);
        CompositeRoute target;
        Route* kept = route();
        target.appendLeg(std::unique_ptr<Route>(kept), planPoint(1));
        EXPECT_FALSE(request->apply(target));
        EXPECT_EQ(legsOf(target), std::vector<Route*>{kept});
    }
}

TEST_F(RouteRequestTest, SkippingAViaPointReplacesTheFirstTwoLegs) {
    std::unique_ptr<RouteRequest> request =
        SkipViaPointRequest::create(planPoint(0), planPoint(2), app::RouteOptions());
    // The request has a single leg from 0 to 2, so there is one route to take the place of two.
    const std::vector<Route*> built = buildAll(request->job());
    CompositeRoute target;
    Route* third = route();
    target.appendLeg(std::unique_ptr<Route>(route()), planPoint(1));
    target.appendLeg(std::unique_ptr<Route>(route()), planPoint(2));
    target.appendLeg(std::unique_ptr<Route>(third), planPoint(3));
    ASSERT_TRUE(request->apply(target));
    EXPECT_EQ(legsOf(target), (std::vector<Route*>{built[0], third}));
    // The two deletions are the legs to and from the skipped point. The third leg moves up
    // unharmed.
    EXPECT_EQ(deletions.load(), 2);
}

TEST_F(RouteRequestTest, QueueingAFirstLegRequestCancelsOnlyTheEarlierOnesOfItsKind) {
    std::unique_ptr<RouteRequest> detour =
        DetourRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr);
    std::unique_ptr<RouteRequest> recalc = RecalcRequest::create(app::RouteOptions(), nullptr);
    std::unique_ptr<RouteRequest> skip =
        SkipViaPointRequest::create(planPoint(0), planPoint(1), app::RouteOptions());
    std::unique_ptr<RouteRequest> append =
        AppendLegRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr);
    std::unique_ptr<RouteRequest> newest =
        DetourRequest::create(planPoint(0), planPoint(1), app::RouteOptions(), nullptr);
    // The list holds pointers to the jobs, so the requests must stay alive for as long as it is
    // used.
    RouteCalcJobList list;
    detour->enqueue(list);
    // Other kinds cancel nothing.
    recalc->enqueue(list);
    append->enqueue(list);
    EXPECT_FALSE(detour->job().isCancelled());
    // Skip and detour share kind 5, so each cancels the other although their classes differ. The
    // earlier job is cancelled at the moment the later one is queued.
    skip->enqueue(list);
    EXPECT_TRUE(detour->job().isCancelled());
    EXPECT_FALSE(skip->job().isCancelled());
    newest->enqueue(list);
    // Cancelled jobs stay in the list in their old places. Whoever works through it has to check
    // isCancelled and cannot take presence as a sign that a job is wanted.
    EXPECT_EQ(list, (RouteCalcJobList{&detour->job(), &recalc->job(), &append->job(), &skip->job(),
                                      &newest->job()}));
    EXPECT_TRUE(detour->job().isCancelled());
    EXPECT_TRUE(skip->job().isCancelled());
    EXPECT_FALSE(recalc->job().isCancelled());
    EXPECT_FALSE(append->job().isCancelled());
    EXPECT_FALSE(newest->job().isCancelled());
}

// Sets a current route against one candidate. The current composite is both the baseline given at
// creation and, in most tests, the target of apply.
class AutoRerouteTest : public RouteRequestTest {
protected:
    // A route of one leg whose jam time and travel seconds are given.
    std::unique_ptr<CompositeRoute> composite(std::int32_t jamTime, std::int32_t seconds) {
        auto made = std::make_unique<CompositeRoute>();
        FakeRoute* leg = route();
        leg->jamTimeValue = jamTime;
        leg->seconds = seconds;
        made->appendLeg(std::unique_ptr<Route>(leg), planPoint(1));
        return made;
    }
    // The reroute request against current, with one leg built as candidate.
    std::unique_ptr<RouteRequest> reroute(app::RouteOptions options, CompositeRoute* current,
                                          FakeRoute* candidate, bool force = false,
                                          std::uint32_t margin = 0) {
        // The jam source and the current route are passed as plain pointers, so both must live
        // until apply has run. The tests keep them as a fixture member and as locals.
        std::unique_ptr<RouteRequest> request =
            AutoRerouteRequest::create(options, &jams, current, margin, nullptr, force, 50.0f);
        request->addLeg(planPoint(0), planPoint(1), 0);
        app::RoutePlanPoint from;
        app::RoutePlanPoint to;
        EXPECT_TRUE(request->job().nextLeg(from, to));
        request->job().addLegRoute(RouteHandle(candidate));
        return request;
    }
    // Only builds the route; ownership passes to the request when reroute gives it to the job.
    FakeRoute* candidate(std::int32_t jamTime, std::int32_t seconds) {
        FakeRoute* made = route();
        made->jamTimeValue = jamTime;
        made->seconds = seconds;
        return made;
    }

    FakeJamSource jams;
};

TEST_F(AutoRerouteTest, ANewRouteIsTakenOnlyWhenClearlyBetter) {
    // Optimisation 1 compares jam times and asks for a gain above 1000: 5000 - 3999 = 1001 is
    // taken, 5000 - 4000 = 1000 is not. Optimisations 0, 2 and 3 compare seconds against 5 * 60 =
    // 300: 1000 - 699 = 301 is taken, 1000 - 700 = 300 is not. A jam time of -1 marks a closed
    // route and must not win as the smallest number. Optimisation 4 is refused although its zeros
    // would win either comparison.
    struct Case {
        const char* name;
        std::int32_t optimization;
        std::int32_t newJamTime;
        std::int32_t newSeconds;
        bool accepted;
    };
    // The current route: jam time 5000, 1000 s; margin 0, sensitivity 5 minutes.
    const Case cases[] = {
        {"shorter by 1001", 1, 3999, 0, true},
        {"shorter by 1000", 1, 4000, 0, false},
        {"longer", 1, 6000, 0, false},
        {"closed", 1, -1, 0, false},
        {"faster by 301 s", 0, 0, 699, true},
        {"faster by 300 s", 0, 0, 700, false},
        {"faster by 301 s, optimisation 2", 2, 0, 699, true},
        {"faster by 301 s, optimisation 3", 3, 0, 699, true},
        {"slower", 0, 0, 1200, false},
        {"unknown optimisation", 4, 0, 0, false},
    };
    for (const Case& c : cases) {
        app::RouteOptions options;
        options.useJams = true;
        options.optimization = c.optimization;
        // Made anew for each case, because an accepted candidate replaces the leg and the next
        // case needs 5000 and 1000 again.
        std::unique_ptr<CompositeRoute> current = composite(5000, 1000);
        // Read before apply, which deletes this leg when the candidate is accepted. The comparison
        // below uses it only for refused cases.
        Route* old = current->legs().front().get();
        FakeRoute* better = candidate(c.newJamTime, c.newSeconds);
        std::unique_ptr<RouteRequest> request = reroute(options, current.get(), better);
        EXPECT_EQ(request->apply(*current), c.accepted) << c.name;
        EXPECT_EQ(legsOf(*current), std::vector<Route*>{c.accepted ? better : old}) << c.name;
    }
}

TEST_F(AutoRerouteTest, TheMarginAndTheSensitivityWidenTheTimeGain) {
    // The sensitivity is in minutes, so 2 becomes 120 seconds and adds to the margin, which is
    // given in seconds.
    settings::Settings::instance().AutoRerouteSensitivity.set(2);
    app::RouteOptions options;
    options.useJams = true;
    // 1000 s now; 30 s margin + 120 s: the gain must exceed 150 s.
    for (const auto& [seconds, accepted] : {std::pair{849, true}, std::pair{850, false}}) {
        // With 849 s the gain is 151 and exceeds 150; with 850 s it is exactly 150 and is refused.
        // The jam time falls from 5000 to 0 in both cases, so the differing results show that
        // seconds are compared.
        std::unique_ptr<CompositeRoute> current = composite(5000, 1000);
        std::unique_ptr<RouteRequest> request =
            reroute(options, current.get(), candidate(0, seconds), false, 30);
        EXPECT_EQ(request->apply(*current), accepted) << seconds;
    }
}

TEST_F(AutoRerouteTest, WhatAcceptsWithoutComparing) {
    app::RouteOptions options;
    options.useJams = true;
    // Optimisation 1 would refuse a jam time of 9000 against 5000. Each acceptance below therefore
    // shows that the comparison was skipped, not won.
    options.optimization = 1;
    {
        // Forced.
        std::unique_ptr<CompositeRoute> current = composite(5000, 1000);
        // The temporary request lives to the end of the full expression, long enough for apply to
        // move its route into the target.
        EXPECT_TRUE(reroute(options, current.get(), candidate(9000, 0), true)->apply(*current));
    }
    {
        // Jams not used.
        app::RouteOptions noJams = options;
        noJams.useJams = false;
        std::unique_ptr<CompositeRoute> current = composite(5000, 1000);
        EXPECT_TRUE(reroute(noJams, current.get(), candidate(9000, 0))->apply(*current));
    }
    {
        // The current route has no jam time (a closed element): nothing to compare.
        std::unique_ptr<CompositeRoute> current = composite(-1, 1000);
        EXPECT_TRUE(reroute(options, current.get(), candidate(9000, 0))->apply(*current));
    }
    {
        // No current route.
        CompositeRoute target;
        EXPECT_TRUE(reroute(options, nullptr, candidate(9000, 0))->apply(target));
    }
}

TEST_F(AutoRerouteTest, NewerJamsThanTheBaselineRefuse) {
    app::RouteOptions options;
    options.useJams = true;
    options.optimization = 1;
    // The stamp is 7 while the request is made and its leg built. It has to be set before reroute
    // is called, or the baseline would be a different one.
    jams.stampValue = 7;
    std::unique_ptr<CompositeRoute> current = composite(5000, 1000);
    std::unique_ptr<RouteRequest> request = reroute(options, current.get(), candidate(100, 0));
    // From here the baseline is out of date, so apply refuses even though the jam time gain, 5000
    // - 100 = 4900, is far above 1000.
    jams.stampValue = 8;
    EXPECT_FALSE(request->apply(*current));
}

TEST_F(RouteRequestTest, DistanceEstimatesPerKind) {
    const os::Point a{0, 0}, b{0, 100000}, c{100000, 100000};
    const float ab = os::geo::distance(a, b);
    const float bc = os::geo::distance(b, c);
    // The length of 2500 and the first point's distance of 4000 differ on purpose of the checks:
    // the sum shows which of the two an estimate used. The route is on the stack and is only lent
    // to the estimates.
    FakeRoute existing(2500);
    existing.addPoint(0, 1, 4000, 0);
    const app::RouteOptions options;

    std::unique_ptr<RouteRequest> plan = PlanRequest::create(options, nullptr);
    plan->addLeg(app::RoutePlanPoint(a), app::RoutePlanPoint(b), 0);
    plan->addLeg(app::RoutePlanPoint(b), app::RoutePlanPoint(c), 1);
    // A plan replaces the whole route, so the existing one adds nothing: only its own two legs
    // count.
    EXPECT_FLOAT_EQ(plan->distanceEstimate(&existing), ab + bc);

    std::unique_ptr<RouteRequest> append =
        AppendLegRequest::create(app::RoutePlanPoint(a), app::RoutePlanPoint(b), options, nullptr);
    // An appended leg comes after the whole existing route, so the full length of 2500 is added.
    // Without a route just the new leg counts.
    EXPECT_FLOAT_EQ(append->distanceEstimate(&existing), 2500.0f + ab);
    EXPECT_FLOAT_EQ(append->distanceEstimate(nullptr), ab);

    std::unique_ptr<RouteRequest> via =
        ViaPointRequest::create(app::RoutePlanPoint(a), app::RoutePlanPoint(b), app::RoutePlanPoint(c),
                                options, nullptr);
    // Via point and detour requests add the first point's distance, 4000, to their own legs and do
    // not use the length of 2500.
    EXPECT_FLOAT_EQ(via->distanceEstimate(&existing), ab + bc + 4000.0f);
    EXPECT_FLOAT_EQ(via->distanceEstimate(nullptr), ab + bc);

    std::unique_ptr<RouteRequest> detour =
        DetourRequest::create(app::RoutePlanPoint(a), app::RoutePlanPoint(b), options, nullptr);
    EXPECT_FLOAT_EQ(detour->distanceEstimate(&existing), ab + 4000.0f);
}

// Adds a fake application that receives what progress posts. Posts wait there until deliver is
// called, so a status check has to come after it.
class ProgressTest : public RouteRequestTest {
protected:
    os::testing::FakeApplication application;
};

TEST_F(ProgressTest, TheProgressLineIsShownWhileTheJobIsBuiltAndCancelsWithIt) {
    std::unique_ptr<RouteRequest> request = legList(PlanRequest::create(app::RouteOptions(), nullptr), {0});
    RouteCalcJob& job = request->job();
    os::Progress* progress = job.beginProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(job.isCancelled());
    application.deliver();
    const std::vector<os::testing::StatusCall> calls = application.statusCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, os::testing::StatusCall::Begin);
    EXPECT_EQ(calls[0].title, u"Routing");
    EXPECT_EQ(calls[0].text, u"Calculating route...");
    // The user's Cancel on the status line cancels the job.
    progress->cancel();
    EXPECT_TRUE(job.isCancelled());
    // The line still has to be ended after a cancel; the End call is expected only once this has
    // run and been delivered.
    job.endProgress();
    application.deliver();
    EXPECT_EQ(application.statusCalls().back().kind, os::testing::StatusCall::End);
    // The whole run, the cancel included, posts id 2 exactly twice.
    const std::vector<std::int32_t> ids = application.postedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 2);
}

TEST_F(ProgressTest, AJobCancelledBeforeItsProgressGetsACancelledOne) {
    std::unique_ptr<RouteRequest> request = legList(PlanRequest::create(app::RouteOptions(), nullptr), {0});
    request->job().cancel();
    // The job remembers a cancel that came before there was a progress. The builder gets a usable
    // object that already reads as cancelled, not a null pointer.
    os::Progress* progress = request->job().beginProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isCancelled());
}

TEST_F(ProgressTest, CancellingReachesTheProgressTheEnginePolls) {
    std::unique_ptr<RouteRequest> request = legList(PlanRequest::create(app::RouteOptions(), nullptr), {0});
    os::Progress* progress = request->job().beginProgress();
    ASSERT_NE(progress, nullptr);
    // Taken before the cancel, so a sub-range already in use must see the change and cannot rely
    // on a copy of the state made at creation.
    os::Progress* leg = progress->subRange(0, 100, 0, 100);
    request->job().cancel();
    EXPECT_TRUE(leg->isCancelled());
}

// A completion that counts its runs and its deletion.
struct CountedCompletion final : os::Functor {
    CountedCompletion(int& runs, int& deleted) : runs_(runs), deleted_(deleted) {}
    ~CountedCompletion() override { ++deleted_; }
    void invoke(std::int32_t, std::intptr_t) override { ++runs_; }
    // Refers to counters in the test body, so the completion must be gone before that body
    // returns. The tests see to it by pumping or by destroying the request first.
    int& runs_;
    int& deleted_;
};

class CompletionTest : public app::testing::HostTest {
protected:
    CompletionTest() { app::testing::freshSettings(); }
    ~CompletionTest() override { app::testing::dropSettings(); }
};

TEST_F(CompletionTest, DestroyingARequestRunsItsCompletionOnceOnTheApplicationThread) {
    int runs = 0;
    int deleted = 0;
    std::unique_ptr<RouteRequest> request =
        RecalcRequest::create(app::RouteOptions(), std::make_unique<CountedCompletion>(runs, deleted));
    request.reset();
    // Destroying the request only posts the completion; running it here would call it on whichever
    // thread dropped the request.
    EXPECT_EQ(runs, 0);
    pump();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deleted, 1);
    // A second pump shows that the completion was not left in the queue, where it would run again
    // after its deletion.
    pump();
    EXPECT_EQ(runs, 1);
}

TEST_F(RouteRequestTest, WithoutAnApplicationTheCompletionIsDroppedUnrun) {
    int runs = 0;
    int deleted = 0;
    std::unique_ptr<RouteRequest> request =
        DetourRequest::create(planPoint(0), planPoint(1), app::RouteOptions(),
                              std::make_unique<CountedCompletion>(runs, deleted));
    // With no application there is no thread to run the completion on, so it is deleted at once.
    // Code that waits for it to run would wait for ever in this state.
    request.reset();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(deleted, 1);
}

// The application's atlas, answering the capability query with a mask the
// test sets.
class CapableAtlas final : public app::OpenedMap {
public:
    explicit CapableAtlas(std::uint32_t& capabilities) : capabilities_(capabilities) {}
    void setLanguage(std::uint16_t) override {}
    std::vector<app::OpenedMapDescription> descriptions() override { return {}; }
    std::uint32_t routingCapabilities(const app::RouteOptions&) override { return capabilities_; }

private:
    // A reference to the opener's mask, not a copy, so that a test can change the answer while the
    // atlas is open. The opener must therefore outlive the atlas.
    std::uint32_t& capabilities_;
};

class CapableOpener final : public app::MapOpener {
public:
    // Ignores the path and the two numbers, so no map file is needed for the tests.
    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex&, std::uint16_t, std::uint16_t) override {
        return std::make_unique<CapableAtlas>(capabilities);
    }
    std::uint32_t capabilities = 0;
};

class LongRouteTest : public RouteRequestTest {
protected:
    // The checks take only a request and reach the atlas through the current map, so one has to be
    // open before they are called. Both members are already constructed when this body runs.
    LongRouteTest() { EXPECT_TRUE(maps.open(u"\\maps\\atlas.ym7", 1033, 1033)); }

    // A plan of one leg north, of about the metres given.
    static std::unique_ptr<RouteRequest> legNorth(std::int32_t vehicleClass, std::int32_t units) {
        app::RouteOptions options;
        options.vehicleClass = vehicleClass;
        std::unique_ptr<RouteRequest> request = PlanRequest::create(options, nullptr);
        // The length is given in map units: 5400000 come to about 100.6 km and 5300000 to about
        // 98.7 km.
        request->addLeg(planPoint(0, 0), planPoint(0, units), 0);
        return request;
    }

    // Declared before the module that uses it, and so destroyed after it. The atlas held by the
    // module keeps a reference into this object.
    CapableOpener atlas;
    app::CurrentMapModule maps{atlas, nullptr};
};

TEST_F(LongRouteTest, OnlyLongRoutesOfSlowVehiclesOnAtlasesThatLimitThemAreTooLong) {
    // 100 km is about 5368.7 thousand units north of the equator.
    constexpr std::int32_t kLong = 5400000;
    constexpr std::int32_t kShort = 5300000;
    // These two checks make sure the lengths lie on either side of the limit. Without them a wrong
    // length could make the table pass or fail for the wrong reason.
    ASSERT_GE(os::geo::distance({0, 0}, {0, kLong}), kLongRouteMetres);
    ASSERT_LT(os::geo::distance({0, 0}, {0, kShort}), kLongRouteMetres);
    struct Case {
        std::int32_t vehicleClass;
        std::int32_t units;
        std::uint32_t capabilities;
        bool tooLong;
    };
    // Classes 0 and 1 are limited, 2 and 7 are not. The atlas can lift the limit: the mask 0x01
    // does so for class 0, while 0x80 leaves it in place for class 1.
    const Case cases[] = {
        {0, kLong, 0, true},  {1, kLong, 0x80, true}, {1, kShort, 0, false},
        {2, kLong, 0, false}, {7, kLong, 0, false},   {0, kLong, 0x01, false},
    };
    for (const Case& c : cases) {
        atlas.capabilities = c.capabilities;
        EXPECT_EQ(isTooLongForVehicle(*legNorth(c.vehicleClass, c.units)), c.tooLong)
            << c.vehicleClass << " " << c.units << " " << c.capabilities;
    }
    // With no map open there is nothing to set a limit, so even the first row's combination, class
    // 0 over the long distance, is not too long.
    maps.close();
    atlas.capabilities = 0;
    EXPECT_FALSE(isTooLongForVehicle(*legNorth(0, kLong)));
}

// The long route is reported with the request's vehicle and the car it
// would switch to; the answer decides, and nobody to answer refuses.
TEST_F(LongRouteTest, ALongRouteIsReportedAndTheAnswerSwitchesToACarOrRefuses) {
    struct Recording final : VehicleQuestion {
        bool switchToCar(const LongRoute& route) override {
            // Writes the pair down as text, so class 1 with car kind 2 reads "1>2". The number of
            // entries also shows how often the question was put.
            asked.push_back(std::to_string(route.vehicleKind) + ">" + std::to_string(route.carKind));
            return answer;
        }
        std::vector<std::string> asked;
        bool answer = false;
    } question;
    atlas.capabilities = 0;
    struct Case {
        std::int32_t vehicleClass;
        bool answer;
        LongRouteAnswer result;
        const char* asked;
    };
    const Case cases[] = {
        {1, true, LongRouteAnswer::kSwitchToCar, "1>2"},
        {1, false, LongRouteAnswer::kRefused, "1>2"},
        {0, false, LongRouteAnswer::kRefused, "0>2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // One question object serves all the cases, so the record is emptied to keep an earlier
        // entry from hiding a missing or repeated call.
        question.asked.clear();
        question.answer = c.answer;
        EXPECT_EQ(askVehicleForLongRoute(*legNorth(c.vehicleClass, 5400000), &question), c.result);
        EXPECT_EQ(question.asked, std::vector<std::string>{c.asked});
    }
    // The same route that was asked about above is refused when there is no question object, so a
    // caller without a user must not expect the car.
    EXPECT_EQ(askVehicleForLongRoute(*legNorth(1, 5400000), nullptr), LongRouteAnswer::kRefused);

    // Not asked: a short route, or straight-line routing.
    question.asked.clear();
    EXPECT_FALSE(longRouteOf(*legNorth(1, 100)).has_value());
    EXPECT_EQ(askVehicleForLongRoute(*legNorth(1, 100), &question), LongRouteAnswer::kNotAsked);
    // Changes the shared settings for the rest of this test; the next fixture starts with new
    // ones. The long route from the table is used again, so only the style can explain the
    // different answer.
    settings::Settings::instance().RoutingStyle.set(1);
    EXPECT_EQ(askVehicleForLongRoute(*legNorth(1, 5400000), &question), LongRouteAnswer::kNotAsked);
    // Checks both calls since the record was emptied. A result of kNotAsked alone would not prove
    // that the question was left alone.
    EXPECT_TRUE(question.asked.empty());
}

}  // namespace
}  // namespace guidance
