/*
 * Runs the route build driver against small fake atlases and checks what it decides, what it
 * reports and what it leaves behind. Some tests stop after prepareRequest() and read the request;
 * the others go through the whole build and look at the route, the progress positions, the jams
 * source's calls and the flags the atlas got back. The fixture holds the same maps twice, with and
 * without the global search bit, while a separate row of three maps serves the routes that cross
 * maps. Memory tests make allocations fail and then check that scopes and handlers are back as
 * before.
 */
#include "routing/multimap/building/RouteBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "base/geometry/MapUnits.h"
#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/testing/RefusingHeap.h"
#include "guidance/route/Route.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/LegAtlas.h"
#include "routing/testing/TableJamData.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeAtlas;
using routing::testing::FakeAtlasDescription;
using routing::testing::FakeAtlasEdge;
using routing::testing::FakeAtlasMap;
using routing::testing::FakeJunction;

// One block of map units (about 1.2 km), a multiple of every coverage
// precision step.
constexpr std::int32_t kBlock = 1 << 16;

// Fractions are cut to whole units: 3.5 blocks give exactly 229376, while 0.2 blocks give 13107.
os::Point driverPoint(double x, double y) {
    return os::Point{static_cast<std::int32_t>(x * kBlock), static_cast<std::int32_t>(y * kBlock)};
}

FakeAtlasEdge driverEdge(std::uint32_t from, std::uint32_t to) {
    FakeAtlasEdge e;
    e.from = from;
    e.to = to;
    // The cost is the same in both directions, so the order of the two nodes does not matter to a
    // test.
    e.cost = 10;
    e.backCost = 10;
    return e;
}

// Map 0: blocks 0-4 by 0-2 in two coverage polygons (x below 2 and above),
// nodes along y = 0 with roads 0-1 and 2-3, its last node on the border to
// map 1.  Map 1: blocks 4-8, joined to map 0 by a junction.  Map 2: far
// off, joined to nothing.  Map 3 covers blocks 30-34 but is no routing map.
FakeAtlasDescription driverAtlas(std::uint32_t routingFlags = AtlasRoutingSource::kCanRoute) {
    FakeAtlasMap zero;
    zero.nodes = {driverPoint(0, 0), driverPoint(1, 0), driverPoint(3, 0), driverPoint(3.5, 0),
                  driverPoint(4, 0)};
    // No road joins nodes 1 and 2, so the roads in the first polygon have no link inside this map
    // to those in the second.
    zero.edges = {driverEdge(0, 1), driverEdge(2, 3), driverEdge(3, 4)};
    zero.borderNodes = {4};
    zero.coverage = {{driverPoint(0, 0), driverPoint(2, 0), driverPoint(2, 2), driverPoint(0, 2)},
                     {driverPoint(2, 0), driverPoint(4, 0), driverPoint(4, 2), driverPoint(2, 2)}};

    FakeAtlasMap one;
    // No road reaches the third node; it only puts a corner of the map at block (8, 2).
    one.nodes = {driverPoint(4, 0), driverPoint(6, 0), driverPoint(8, 2)};
    one.edges = {driverEdge(0, 1)};
    one.borderNodes = {0};

    FakeAtlasMap two;
    two.nodes = {driverPoint(20, 0), driverPoint(22, 0), driverPoint(24, 2)};
    two.edges = {driverEdge(0, 1)};

    // Starts as a copy of map 2 and then gets its own nodes. With routing set to false, a point
    // inside it counts as lying in no routing map.
    FakeAtlasMap notRouting = two;
    notRouting.nodes = {driverPoint(30, 0), driverPoint(34, 2)};
    notRouting.edges = {driverEdge(0, 1)};
    notRouting.routing = false;

    FakeAtlasDescription d;
    d.routingFlags = routingFlags;
    d.maps = {zero, one, two, notRouting};
    // Node 4 of map 0 and node 0 of map 1 lie on the same point, and the junction names both by
    // atlas-wide ids. It is the only link between maps here, so maps 0 and 2 are not connected.
    d.junctions = {FakeJunction{{RoutingGraph::makeElementId(0, 4), RoutingGraph::makeElementId(1, 0)},
                                driverPoint(4, 0)}};
    return d;
}

// A progress that records every position and can be cancelled.
class DriverProgress final : public os::ProgressBase {
public:
    DriverProgress() : os::ProgressBase(os::String(), 0, 100) {}
    void setPercent(std::int32_t percent, bool) override { positions.push_back(percent); }
    bool isCancelled() const override { return cancelled; }

    std::vector<std::int32_t> positions;
    bool cancelled = false;
};

// A jams source that records its opening and closing, and whether the
// routing caches were held off from memory releases meanwhile.
class DriverJams final : public RoutingJamsSource {
public:
    // Both lists grow together: an entry of heldOff tells whether the caches were protected at the
    // call with the same index. Looking at the closing call as well shows that the protection
    // lasts longer than the open source.
    void open(bool opening) override {
        calls.push_back(opening);
        const bool held =
            (os::MemoryPressure::instance().holdOffMask() & CachedRoutingGraph::kMemoryClass) != 0;
        heldOff.push_back(held);
    }
    std::unique_ptr<RoutingJamData> jamData(std::int32_t) override {
        // This throws from inside the build, after the source was opened and both ends were
        // located, so a test can see whether the scopes are undone on the way out.
        if (failWithoutMemory) throw std::bad_alloc();
        return std::make_unique<routing::testing::TableJamData>();
    }
    std::uint8_t levelByte() override { return 255; }

    std::vector<bool> calls;
    std::vector<bool> heldOff;
    bool failWithoutMemory = false;
};

app::RoutePlanPoint driverPlanPoint(os::Point position) { return app::RoutePlanPoint(position); }

// The mask belongs to the one shared MemoryPressure instance, so a build that left its bit set
// would still show here after returning.
bool routingCachesHeldOff() {
    return (os::MemoryPressure::instance().holdOffMask() & CachedRoutingGraph::kMemoryClass) != 0;
}

class RouteDriverTest : public ::testing::Test {
protected:
    // The radius is passed straight in, so these tests do not depend on how build() derives it.
    // The fixture's options are used, so a test changes them before calling.
    void prepare(AtlasRouteState& on, os::Point from, os::Point to, RouteBuildRequest& request,
                 RouteProgress* progress = nullptr, std::int32_t radius = 1000) {
        RouteBuilder::prepareRequest(on, driverPlanPoint(from), driverPlanPoint(to), options, radius,
                                     progress, request);
    }
    // Works on the atlas without the global search bit, which has no overview graph either, so
    // only the one-map way can give a route here.
    RouteHandle build(os::Point from, const app::RoutePlanPoint& to, RoutingJamsSource* jams = nullptr,
                      RouteProgress* progress = nullptr) {
        RouteHandle result;
        RouteBuilder::build(state, result, driverPlanPoint(from), to, options, jams, progress);
        return result;
    }

    // Each state refers to its atlas, so the atlas has to be declared before it: members are made
    // in this order and destroyed in reverse.
    FakeAtlas atlas{driverAtlas()};
    AtlasRouteState state{atlas};
    // The same maps built over all maps' search graphs.
    FakeAtlas globalAtlas{driverAtlas(AtlasRoutingSource::kCanRoute | AtlasRoutingSource::kGlobalSearch)};
    AtlasRouteState globalState{globalAtlas};
    app::RouteOptions options;
};

// The expected progress tells how far the request got: nothing when the start is in no routing
// map, 5 once the start is located, 10 once the destination is too, and 15 when the maps are
// connected. A one-map request ends at 10 because it skips the connection check.
TEST_F(RouteDriverTest, PrepareRequestLocatesBothEndsAndDecidesOnOneMap) {
    struct Case {
        const char* name;
        os::Point from;
        os::Point to;
        std::vector<std::int32_t> previousRoute;
        bool bothLocated;
        bool sameMap;
        std::int32_t startMap;
        std::int32_t endMap;
        std::vector<std::int32_t> progress;
    };
    // Directed ids are twice the element number plus a direction bit, with the map number added by
    // makeElementId(). The first is element 1 of map 0 with direction 1, the second element 0 of
    // map 1 with direction 0.
    const std::int32_t inMapZero = static_cast<std::int32_t>(RoutingGraph::makeElementId(0, 2 * 1 + 1));
    const std::int32_t inMapOne = static_cast<std::int32_t>(RoutingGraph::makeElementId(1, 2 * 0));
    const Case cases[] = {
        {"one map, one polygon", driverPoint(0.5, 0.5), driverPoint(1.5, 1), {}, true, true, 0, 0, {5, 10}},
        {"one map, previous route inside it",
         driverPoint(0.5, 0.5),
         driverPoint(1.5, 1),
         {inMapZero},
         true,
         true,
         0,
         0,
         {5, 10}},
        {"one map, a previous route element elsewhere",
         driverPoint(0.5, 0.5),
         driverPoint(1.5, 1),
         {inMapZero, inMapOne},
         true,
         false,
         0,
         0,
         {5, 10, 15}},
        {"one map, two polygons",
         driverPoint(0.5, 0.5),
         driverPoint(3.5, 1),
         {},
         true,
         false,
         0,
         0,
         {5, 10, 15}},
        {"maps joined by a junction",
         driverPoint(0.5, 0.5),
         driverPoint(5, 1),
         {},
         true,
         false,
         0,
         1,
         {5, 10, 15}},
        {"maps not joined", driverPoint(0.5, 0.5), driverPoint(21, 1), {}, false, false, 0, 2, {5, 10}},
        {"start in no map", driverPoint(12, 1), driverPoint(0.5, 0.5), {}, false, false, 0, 0, {}},
        {"destination in no routing map",
         driverPoint(0.5, 0.5),
         driverPoint(31, 1),
         {},
         false,
         false,
         0,
         0,
         {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverProgress progress;
        // Set before each call, which also clears what the case before it left in the shared
        // options.
        options.valueList = c.previousRoute;
        RouteBuildRequest request(&state, false);
        prepare(state, c.from, c.to, request, &progress, 1234);
        EXPECT_EQ(request.bothLocated, c.bothLocated);
        EXPECT_EQ(request.sameMap, c.sameMap);
        EXPECT_EQ(request.radius, 1234);
        EXPECT_EQ(request.to.position(), c.to);
        EXPECT_EQ(request.options.valueList, c.previousRoute);
        EXPECT_EQ(request.featureMask, options.featureMask());
        // The map numbers are compared only when the matching end was located: one position is
        // enough for the start map, but the end map needs two. The table's values for ends that
        // were not found are mere placeholders.
        if (!c.progress.empty()) {
            EXPECT_EQ(request.startMap, c.startMap);
        }
        if (c.progress.size() > 1) {
            EXPECT_EQ(request.endMap, c.endMap);
        }
        EXPECT_EQ(progress.positions, c.progress);
        EXPECT_FALSE(request.useGlobalSearch);
        EXPECT_FALSE(request.hasOverviewGraph);
    }
}

// A one-map request returns before it asks for the components, so the table does not exist until a
// request crosses maps. The second request ends in map 1, which the junction joins to map 0.
TEST_F(RouteDriverTest, TheComponentTableIsMadeOnlyForRequestsAcrossMaps) {
    RouteBuildRequest inOneMap(&state, false);
    prepare(state, driverPoint(0.5, 0.5), driverPoint(1.5, 1), inOneMap);
    EXPECT_FALSE(state.hasComponents());
    RouteBuildRequest across(&state, false);
    prepare(state, driverPoint(0.5, 0.5), driverPoint(5, 1), across);
    EXPECT_TRUE(state.hasComponents());
    EXPECT_TRUE(state.components().connected(0, 1));
    EXPECT_FALSE(state.components().connected(0, 2));
}

TEST_F(RouteDriverTest, AOneMapRequestWhoseMapCannotBeOpenedIsNotLocated) {
    // The ends can still be located without opening the map, so the request names one map and
    // fails only when that map is asked for. Such a request ends in an empty handle.
    atlas.setMissing(0, true);
    RouteBuildRequest request(&state, false);
    prepare(state, driverPoint(0.5, 0.5), driverPoint(1.5, 1), request);
    EXPECT_TRUE(request.sameMap);
    EXPECT_FALSE(request.bothLocated);
}

// The choice is copied from the atlas into the request at the start of prepareRequest(), so
// dispatch() needs only the request to pick the way.
TEST_F(RouteDriverTest, TheWaysToBuildFollowTheAtlasFlags) {
    RouteBuildRequest request(&globalState, false);
    prepare(globalState, driverPoint(0.5, 0.5), driverPoint(5, 1), request);
    EXPECT_TRUE(request.useGlobalSearch);
    EXPECT_FALSE(request.hasOverviewGraph);
}

// Both points lie in the first polygon of map 0, near the road between nodes 0 and 1, so the route
// comes from a single call to that map.
TEST_F(RouteDriverTest, ARouteInsideOneMapComesFromThatMapWithItsIdsMadeGlobal) {
    DriverJams jams;
    DriverProgress progress;
    RouteHandle result =
        build(driverPoint(0.2, 0.1), driverPlanPoint(driverPoint(1.1, 0.1)), &jams, &progress);
    ASSERT_FALSE(result.isEmpty());
    auto* route = dynamic_cast<MapRoute*>(result.route());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->mapNumber(), 0);
    EXPECT_EQ(atlas.map(0).lastRouteCall().count, 1u);
    // The map's jam data was asked for and handed to the map.
    EXPECT_NE(atlas.map(0).lastRouteCall().jams, nullptr);

    // Open, protected, then closed; the protection ends with the build.
    EXPECT_EQ(jams.calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(jams.heldOff, (std::vector<bool>{true, true}));
    EXPECT_FALSE(routingCachesHeldOff());
    // The maps opened for the build may close again.
    EXPECT_EQ(atlas.releasedFlags(), (std::vector<std::uint32_t>{RouteBuildRequest::kRoutingOpenFlag}));

    ASSERT_FALSE(progress.positions.empty());
    // The first report is the located start at 5. The last is 100, which dispatch() reports itself
    // once the one-map attempt has given a route; the attempt's own reports end at 90.
    EXPECT_EQ(progress.positions.front(), 5);
    EXPECT_EQ(progress.positions.back(), 100);
    // Positions may repeat but must never go back.
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
}

TEST_F(RouteDriverTest, NoRouteBelowTwentyMetresToTheFarthestTarget) {
    DriverJams jams;
    const os::Point from = driverPoint(0.2, 0.1);
    // The near point is 12 m east of the start, below the smallest distance a route is built for.
    const os::Point near{from.x + os::geo::metresToUnits(12.0f), from.y};
    RouteHandle none = build(from, driverPlanPoint(near), &jams);
    EXPECT_TRUE(none.isEmpty());
    // Nothing was located or opened, and no request was made.
    EXPECT_TRUE(atlas.openCalls().empty());
    EXPECT_TRUE(atlas.releasedFlags().empty());
    // The jams source is opened before the distance is checked, so it still sees one opening and
    // one closing.
    EXPECT_EQ(jams.calls, (std::vector<bool>{true, false}));

    // A destination that also has a far target position goes to its map
    // (which finds no way to the near one).
    app::RoutePlanPoint spread = driverPlanPoint(near);
    // The near target comes first in the list and the far one second. The far one, 0.9 blocks from
    // the start, is enough for the request to go ahead.
    spread.candidates.pushBack(near);
    spread.candidates.pushBack(driverPoint(1.1, 0.1));
    build(from, spread);
    // Only the call to the map is checked, not the returned handle, because the map finds no way
    // to the near position.
    EXPECT_EQ(atlas.map(0).lastRouteCall().count, 1u);
    EXPECT_EQ(atlas.releasedFlags().size(), 1u);
}

// Uses the atlas with the global search bit, so a second way is really tried after the map fails.
TEST_F(RouteDriverTest, AFailedOneMapAttemptFallsBackWithTheRestOfTheProgress) {
    DriverProgress progress;
    RouteHandle result;
    // One polygon of map 0 holds both ends, but the map finds no way between
    // them; the maps have no search graphs either, so no way finds a route.
    RouteBuilder::build(globalState, result, driverPlanPoint(driverPoint(1.2, 0.1)),
                        driverPlanPoint(driverPoint(1.9, 0.1)), options, nullptr, &progress);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(globalAtlas.map(0).lastRouteCall().count, 1u);
    // The 90 marks the end of the one-map attempt. From there on the second way reports inside
    // 90..100, so no later position may be smaller.
    const auto at90 = std::find(progress.positions.begin(), progress.positions.end(), 90);
    ASSERT_NE(at90, progress.positions.end());
    EXPECT_TRUE(std::all_of(at90, progress.positions.end(), [](std::int32_t p) { return p >= 90; }));
}

// Cancelling is not an error to the caller: the handle is as empty as when no route exists.
TEST_F(RouteDriverTest, ACancelledBuildGivesNoRoute) {
    DriverProgress progress;
    progress.cancelled = true;
    RouteHandle result =
        build(driverPoint(0.2, 0.1), driverPlanPoint(driverPoint(1.1, 0.1)), nullptr, &progress);
    EXPECT_TRUE(result.isEmpty());
}

// The exception leaves through the scopes in reverse order: the request gives its open flag back,
// the jams source is closed and the hold-off on the caches ends. Each of the three is checked.
TEST_F(RouteDriverTest, RunningOutOfMemoryLeavesTheBuildWithItsScopesUndone) {
    DriverJams jams;
    jams.failWithoutMemory = true;
    EXPECT_THROW(build(driverPoint(0.2, 0.1), driverPlanPoint(driverPoint(1.1, 0.1)), &jams), std::bad_alloc);
    EXPECT_EQ(jams.calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(routingCachesHeldOff());
    EXPECT_EQ(atlas.releasedFlags(), (std::vector<std::uint32_t>{RouteBuildRequest::kRoutingOpenFlag}));
}

// Three maps in a row joined at their border nodes, as an atlas that
// builds over all maps' search graphs (the row's own state has no such
// bit).
struct DriverRow {
    DriverRow() : row(routing::testing::LegTestAtlas::row(3, {100, 200}, 1000)), across(globalCopy(*row)) {
        // The copied atlas borrows the row's road graphs by pointer and does not own them.
        for (std::uint32_t n = 0; n < 3; ++n) across.setRoadGraph(n, &row->road(n));
    }
    static FakeAtlasDescription globalCopy(routing::testing::LegTestAtlas& atlas) {
        // Works on a copy of the description, so the row itself stays without the global search
        // bit and can serve as the counterexample.
        FakeAtlasDescription d = atlas.fake().description();
        d.routingFlags |= AtlasRoutingSource::kGlobalSearch;
        return d;
    }

    // The row must outlive the atlas that borrows its road graphs. Being declared first it is
    // destroyed last, after the atlas and its state.
    std::unique_ptr<routing::testing::LegTestAtlas> row;
    FakeAtlas across;
    AtlasRouteState acrossState{across};
};

TEST_F(RouteDriverTest, ARequestAcrossMapsIsBuiltOverAllMapsWhenTheAtlasSaysSo) {
    DriverRow row3;
    FakeAtlas& across = row3.across;
    AtlasRouteState& acrossState = row3.acrossState;
    std::unique_ptr<routing::testing::LegTestAtlas>& row = row3.row;

    const app::RoutePlanPoint to = driverPlanPoint({6000, 0});
    DriverProgress progress;
    RouteHandle result;
    RouteBuilder::build(acrossState, result, driverPlanPoint({0, 0}), to, options, nullptr, &progress);
    ASSERT_FALSE(result.isEmpty());
    auto* route = dynamic_cast<MultiMapRoute*>(result.route());
    ASSERT_NE(route, nullptr);
    std::vector<std::int32_t> maps;
    // Casting to a reference throws if a part is not a MapRoute, so a wrong kind of part fails the
    // test instead of being passed over.
    for (const auto& part : route->parts()) maps.push_back(dynamic_cast<MapRoute&>(*part).mapNumber());
    EXPECT_EQ(maps, (std::vector<std::int32_t>{0, 1, 2}));
    // Each of the three maps adds 100 + 200 = 300, so the whole route costs 900.
    EXPECT_EQ(route->pathCost(), 3 * (100 + 200));
    EXPECT_EQ(progress.positions.back(), 100);
    // Both ends located in maps that a junction joins; the build over all
    // maps then counts its own steps on the caller's range.
    ASSERT_GE(progress.positions.size(), 3u);
    EXPECT_EQ(std::vector<std::int32_t>(progress.positions.begin(), progress.positions.begin() + 3),
              (std::vector<std::int32_t>{5, 10, 15}));
    EXPECT_EQ(across.releasedFlags(), (std::vector<std::uint32_t>{RouteBuildRequest::kRoutingOpenFlag}));

    // Without the bit (and without an overview) the atlas gives none.
    RouteHandle none;
    // The same maps and points, but neither way across maps is on offer, so dispatch() returns the
    // cleared handle.
    RouteBuilder::build(row->state(), none, driverPlanPoint({0, 0}), to, options, nullptr, nullptr);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(RouteDriverTest, RefusedAllocationsEndInNoRouteOrARouteAndLeaveNothingBehind) {
    DriverRow row3;
    const app::RoutePlanPoint from = driverPlanPoint({0, 0});
    const app::RoutePlanPoint to = driverPlanPoint({6000, 0});
    // A refuseFirst of 0xFFFFFFFF stands for refusing all requests; other values are the number of
    // requests to refuse first. The last three cases refuse none up front and go by block size
    // alone.
    struct Case {
        const char* name;
        std::uint32_t refuseFirst;
        std::size_t refuseAbove;
    };
    const Case cases[] = {
        {"every request", 0xFFFFFFFFu, 0}, {"the first one", 1, 0},
        {"the first three", 3, 0},         {"pages", 0, 4000},
        {"large blocks", 0, 16384},        {"anything above 256 bytes", 0, 256},
    };
    std::uint32_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calculation thread's own registration, as the service holds it.
        os::ThrowOnOutOfMemory calculationThread;
        RouteHandle result;
        bool thrown = false;
        {
            // The refusing heap lives only in this block, so the checks that follow, which may
            // allocate themselves, run on a normal heap. Its count is read before it goes.
            os::testing::RefusingHeap heap;
            if (c.refuseFirst == 0xFFFFFFFFu) {
                heap.refuseAll(true);
            } else {
                heap.refuseNext(c.refuseFirst);
            }
            heap.refuseAbove(c.refuseAbove);
            try {
                RouteBuilder::build(row3.acrossState, result, from, to, options, nullptr, nullptr);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            refused += heap.refusals();
        }
        // Before anything is built, running out of memory leaves the build.
        if (c.refuseFirst == 0xFFFFFFFFu) {
            EXPECT_TRUE(thrown);
        }
        // Which cases throw and which recover is left open. What is ruled out is a partial result:
        // the handle is either empty or holds the complete route with the cost of 900.
        if (thrown || result.isEmpty()) {
            EXPECT_TRUE(result.isEmpty());
        } else {
            EXPECT_EQ(result.route()->pathCost(), 3 * (100 + 200));
        }
        // The build's own registration is gone again, and so is its
        // protection of the routing caches.
        EXPECT_EQ(os::Memory::setOutOfMemoryHandler(&os::Memory::outOfMemoryHandler),
                  &os::Memory::outOfMemoryHandler);
        EXPECT_FALSE(routingCachesHeldOff());
    }
    // Guards against a run in which no allocation was refused and the cases above proved nothing.
    EXPECT_GT(refused, 0u);
    // Nothing the refusals left behind disturbs the next build.
    RouteHandle again;
    // Uses the same atlas state as the refused builds, so anything half built and kept there would
    // show as a missing route or a wrong cost.
    RouteBuilder::build(row3.acrossState, again, from, to, options, nullptr, nullptr);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.route()->pathCost(), 3 * (100 + 200));
}

TEST(RoutingThreadRegistrationTest, TheRegistrationThrowsOnItsThreadAndPutsThePreviousHandlerBack) {
    // Starts from a null handler, a known value that can be recognised when the registration puts
    // it back. The handler found at the start is kept for the end of the test.
    const os::OutOfMemoryHandler before = os::Memory::setOutOfMemoryHandler(nullptr);
    RoutingThreadRegistration registration;
    RouteBuilder::registerRoutingThread(registration);
    EXPECT_EQ(os::Memory::setOutOfMemoryHandler(&os::Memory::outOfMemoryHandler),
              &os::Memory::outOfMemoryHandler);
    os::OutOfMemoryInfo info{100, 0};
    // The handler is called directly, so the throw is tested without having to exhaust memory.
    EXPECT_THROW(os::Memory::outOfMemoryHandler(&info), std::bad_alloc);
    RouteBuilder::restoreOutOfMemoryHandler(registration);
    // The returned null proves that the earlier handler was put back, and the same call reinstates
    // the one from before the test.
    EXPECT_EQ(os::Memory::setOutOfMemoryHandler(before), nullptr);
    // Restoring twice does nothing more.
    RouteBuilder::restoreOutOfMemoryHandler(registration);
    // Had the second restore done anything, the handler in force would no longer be the one just
    // reinstated.
    EXPECT_EQ(os::Memory::setOutOfMemoryHandler(before), before);
}

}  // namespace
}  // namespace routing::multimap
