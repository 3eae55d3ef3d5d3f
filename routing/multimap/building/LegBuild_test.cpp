// Builds that maps make with their own route operation, on the fake atlas:
// plan points restricted to one map, the whole route inside one map, one
// leg, and legs joined into one composite route.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "guidance/route/Route.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/FakeMapRoute.h"
#include "routing/testing/LegAtlas.h"
#include "routing/testing/RecordingProgress.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeMapRoute;
using routing::testing::FakeRouteStep;
using routing::testing::LegTestAtlas;
using routing::testing::RecordingProgress;

// Reads the ids by walking the route's own element iterator from position 0, so the tests compare
// what a consumer of the route would see, in travel order and with repeats kept.
std::vector<std::int32_t> legBuildElements(guidance::Route& route) {
    std::vector<std::int32_t> ids;
    for (guidance::RouteIteratorHolder it = route.createElementIterator(0); it.isValid(); it->next())
        ids.push_back(it->current().elementId);
    return ids;
}

// The graph makes its ids as unsigned words while plan points store signed ones, hence the cast.
// planPointInMap casts back before it decodes.
std::int32_t legBuildId(std::int32_t map, std::uint32_t local) {
    return static_cast<std::int32_t>(RoutingGraph::makeElementId(map, local));
}

app::RoutePlanPoint legBuildPoint(os::Point p, std::vector<std::int32_t> ids = {}) {
    app::RoutePlanPoint point(p);
    for (std::int32_t id : ids) point.elementIds.pushBack(id);
    return point;
}

// Each case restricts the same mixed list of ids, so only the map number passed in decides what is
// kept.
TEST(LegBuildTest, APlanPointKeepsTheLocalIdsOfOneMap) {
    // Ids of maps 3 and 40 alternate around a -1, which decodes to no map and is skipped. With no
    // map asked for, the first id sets the wanted map to 3, so 7 and 8 stay in their order and
    // both ids of map 40 are dropped.
    const std::vector<std::int32_t> ids = {legBuildId(3, 7), legBuildId(40, 9), -1, legBuildId(3, 8),
                                           legBuildId(40, 0x00FFFFFF)};
    struct Case {
        const char* name;
        // False passes a null pointer instead of a map number, so nothing can be written back.
        bool given;
        std::int32_t map;
        std::int32_t wanted;
        std::vector<std::int32_t> kept;
    };
    // A null pointer and 158 take the same path: both start the search at the junction map number,
    // which the first decodable id replaces. Any other number is kept even when no id belongs to
    // it, as with map 5.
    const Case cases[] = {
        {"no map: the first id's", false, 0, 3, {7, 8}},
        {"158 stands for none", true, 158, 3, {7, 8}},
        {"a map of 32 and above", true, 40, 40, {9, 0x00FFFFFF}},
        {"a map without ids", true, 5, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::RoutePlanPoint source = legBuildPoint({12, 34}, ids);
        source.name = u"there";
        // The target starts with a position and an id of its own, to show that both are replaced
        // and the 99 is not kept among the results.
        app::RoutePlanPoint out = legBuildPoint({0, 0}, {99});
        std::int32_t map = c.map;
        RouteBuilder::planPointInMap(out, source, c.given ? &map : nullptr);
        EXPECT_EQ(std::vector<std::int32_t>(out.elementIds.begin(), out.elementIds.end()), c.kept);
        EXPECT_EQ(out.position(), (os::Point{12, 34}));
        EXPECT_TRUE(out.name.equals(u"there"));
        if (c.given) {
            EXPECT_EQ(map, c.wanted);
        }
    }
    // A point restricted in place keeps what it had of that map.
    app::RoutePlanPoint same = legBuildPoint({5, 6}, ids);
    std::int32_t forty = 40;
    // Source and target are one object here. This works only because the ids are copied before the
    // target's list is emptied.
    RouteBuilder::planPointInMap(same, same, &forty);
    EXPECT_EQ(std::vector<std::int32_t>(same.elementIds.begin(), same.elementIds.end()),
              (std::vector<std::int32_t>{9, 0x00FFFFFF}));

    // Without ids no map is found: the number stays "none".
    app::RoutePlanPoint out;
    std::int32_t none = 158;
    RouteBuilder::planPointInMap(out, legBuildPoint({1, 1}), &none);
    EXPECT_EQ(none, 158);
}

TEST(LegBuildTest, TheOneMapRouteIsTheMapsOwnWithItsIdsMadeGlobal) {
    // Two maps in a row, each with a road of cost 100 and one of cost 200. Map 1 runs from x 2000
    // to 4000, with its roads meeting at 3000.
    std::unique_ptr<LegTestAtlas> a = LegTestAtlas::row(2, {100, 200}, 1000);
    RouteBuildRequest request(&a->state(), false);
    request.startMap = 1;
    request.endMap = 1;
    // Element ids of map 1 reach the map as local ids; those of map 0 are
    // left out.
    request.from = legBuildPoint({2000, 0}, {static_cast<std::int32_t>(a->road(1, 0)),
                                             static_cast<std::int32_t>(a->road(0, 1))});
    request.to = legBuildPoint({4000, 0});
    RecordingProgress progress;
    RouteHandle result;
    RouteBuilder::buildInOneMap(a->state(), result, request, nullptr, &progress);
    ASSERT_FALSE(result.isEmpty());
    // The map's route comes wrapped in a MapRoute, which carries the map number needed to turn
    // local ids into global ones.
    auto* route = dynamic_cast<MapRoute*>(result.route());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->mapNumber(), 1);
    EXPECT_EQ(legBuildElements(*route),
              (std::vector<std::int32_t>{static_cast<std::int32_t>(a->road(1, 0)),
                                         static_cast<std::int32_t>(a->road(1, 1))}));
    // Both roads of map 1 are travelled: 100 + 200.
    EXPECT_EQ(route->pathCost(), 300);
    // The fake records the ids as the map received them, so this sees the restricted start point
    // and not the request's.
    EXPECT_EQ(a->fake().map(1).lastRouteCall().fromElements, std::vector<std::uint32_t>{a->localRoad(1, 0)});
    ASSERT_FALSE(progress.positions.empty());
    // Opening the map is reported as 20 before the route is built; the map's own progress is then
    // fitted into the range from 20 to 100.
    EXPECT_EQ(progress.positions.front(), 20);

    // Alternatives the map finds as the options ask go with its route, all
    // of them speaking global ids.
    routing::testing::LegTestRow row = LegTestAtlas::rowMaps(2, {100, 200}, 1000);
    // The map has three alternatives to offer but the options ask for two. The limit is applied by
    // the map, as buildInOneMap passes on whatever it is given.
    row.maps[1].alternatives = 3;
    LegTestAtlas withAlternatives(std::move(row.maps), std::move(row.junctions));
    RouteBuildRequest asking(&withAlternatives.state(), false);
    asking.startMap = 1;
    asking.endMap = 1;
    asking.from = legBuildPoint({2000, 0});
    asking.to = legBuildPoint({4000, 0});
    asking.options.extra = 2;
    RouteHandle several;
    RouteBuilder::buildInOneMap(withAlternatives.state(), several, asking, nullptr, nullptr);
    // A route set is made only when the map returned alternatives; otherwise the handle holds the
    // single route, as in the first half of this test.
    ASSERT_NE(several.routeSet(), nullptr);
    ASSERT_EQ(several.routeSet()->alternativeCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto* alternative = dynamic_cast<MapRoute*>(several.routeSet()->alternative(i));
        ASSERT_NE(alternative, nullptr);
        EXPECT_EQ(alternative->mapNumber(), 1);
        EXPECT_EQ(legBuildElements(*alternative), legBuildElements(*several.route()));
    }

    // No route: cancelled, a map that cannot be had, a map that finds none.
    struct Case {
        const char* name;
        bool cancel;
        bool missing;
        os::Point to;
    };
    // The last case ends where it starts, for which the fake map gives no route. The other two
    // stop before the map is asked to build.
    const Case failures[] = {
        {"cancelled", true, false, {4000, 0}},
        {"missing map", false, true, {4000, 0}},
        {"no route in the map", false, false, {2000, 0}},
    };
    // A new atlas for each case keeps a map marked missing from affecting the next one.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LegTestAtlas> b = LegTestAtlas::row(2, {100, 200}, 1000);
        b->fake().setMissing(1, c.missing);
        RouteBuildRequest failing(&b->state(), false);
        failing.startMap = 1;
        failing.endMap = 1;
        failing.from = legBuildPoint({2000, 0});
        failing.to = legBuildPoint(c.to);
        RecordingProgress cancelled;
        cancelled.cancelled = c.cancel;
        RouteHandle empty;
        RouteBuilder::buildInOneMap(b->state(), empty, failing, nullptr, &cancelled);
        EXPECT_TRUE(empty.isEmpty());
    }
}

// Holders and map numbers are parallel lists: entry i of one belongs to entry i of the other, and
// a successful leg appends to both.
TEST(LegBuildTest, LegsAreBuiltInTheirMapsAndJoinedInOrder) {
    std::unique_ptr<LegTestAtlas> a = LegTestAtlas::row(2, {100, 200}, 1000);
    const app::RouteOptions options;
    LegHolders holders;
    LegMaps maps;
    ASSERT_EQ(RouteBuilder::buildLeg(a->state(), 0, legBuildPoint({0, 0}), legBuildPoint({2000, 0}), options,
                                     nullptr, nullptr, holders, maps),
              1);
    ASSERT_EQ(RouteBuilder::buildLeg(a->state(), 1, legBuildPoint({2000, 0}), legBuildPoint({3000, 0}),
                                     options, nullptr, nullptr, holders, maps),
              1);
    EXPECT_EQ(maps, (LegMaps{0, 1}));
    // A leg the map cannot build, or any leg once cancelled, adds nothing.
    RecordingProgress cancelled;
    cancelled.cancelled = true;
    EXPECT_EQ(RouteBuilder::buildLeg(a->state(), 1, legBuildPoint({3000, 0}), legBuildPoint({3000, 0}),
                                     options, nullptr, nullptr, holders, maps),
              0);
    // The same points gave a leg above, so only the cancellation can make this call return 0.
    EXPECT_EQ(RouteBuilder::buildLeg(a->state(), 1, legBuildPoint({2000, 0}), legBuildPoint({3000, 0}),
                                     options, nullptr, &cancelled, holders, maps),
              0);
    EXPECT_EQ(holders.size(), 2u);

    // Joining moves each route out of its holder, so the same holders cannot be assembled a second
    // time.
    std::unique_ptr<MultiMapRoute> route = RouteBuilder::assembleRoute(a->state(), holders, maps, nullptr);
    ASSERT_NE(route, nullptr);
    // The first leg crosses both roads of map 0 and the second only the first road of map 1, up to
    // x 3000.
    EXPECT_EQ(legBuildElements(*route),
              (std::vector<std::int32_t>{static_cast<std::int32_t>(a->road(0, 0)),
                                         static_cast<std::int32_t>(a->road(0, 1)),
                                         static_cast<std::int32_t>(a->road(1, 0))}));
    EXPECT_EQ(route->pathCost(), 100 + 200 + 100);
    EXPECT_EQ(route->length(), 100 + 200 + 100);
}

TEST(LegBuildTest, AssemblyFailsAsAWholeAndZeroLegsGiveAnEmptyRoute) {
    std::unique_ptr<LegTestAtlas> a = LegTestAtlas::row(1, {100}, 1000);
    // Makes a new holder with its own one-step route on every call. A shared holder would be empty
    // once its route had been taken for an earlier leg.
    const auto holder = [] {
        std::vector<FakeRouteStep> steps(1);
        steps[0].element = 0;
        steps[0].cost = 10;
        steps[0].length = 10;
        steps[0].to = os::Point{10, 0};
        return os::RefPtr<LegHolder>::adopt(new LegHolder(std::make_unique<FakeMapRoute>(std::move(steps))));
    };
    LegHolders none;
    // With no legs the loop never runs, so the result is a composite without parts. Null is kept
    // for failure, and callers can tell the two apart.
    std::unique_ptr<MultiMapRoute> empty = RouteBuilder::assembleRoute(a->state(), none, {}, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->parts().empty());
    EXPECT_TRUE(empty->bounds().isNull() || empty->bounds().isEmpty());
    EXPECT_EQ(empty->length(), 0);
    EXPECT_EQ(empty->pathCost(), 0);

    struct Case {
        const char* name;
        LegHolders holders;
        LegMaps maps;
        bool cancel;
    };
    // In the first three cases leg 0 is good and leg 1 fails, so a part has already been joined
    // when null is returned and the partial composite is dropped. With two holders and one map
    // number, index 1 is past the end of the numbers. The array is not const because assembly
    // takes the routes out of the holders.
    Case cases[] = {
        {"a missing holder", {holder(), nullptr}, {0, 0}, false},
        {"a holder without its route",
         {holder(), os::RefPtr<LegHolder>::adopt(new LegHolder(nullptr))},
         {0, 0},
         false},
        {"a leg without its map number", {holder(), holder()}, {0}, false},
        {"cancelled", {holder()}, {0}, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProgress progress;
        progress.cancelled = c.cancel;
        EXPECT_EQ(RouteBuilder::assembleRoute(a->state(), c.holders, c.maps, &progress), nullptr);
    }
}

}  // namespace
}  // namespace routing::multimap
