/*
 * Checks the map route wrappers against scripted inner routes and jam sources that record the
 * calls they get. Several tests keep a bare reference to the inner route before moving it into the
 * wrapper, to see what reached it; that reference is good only while the wrapper lives. Expected
 * ids come from the same encoder the wrappers use, so the tests show where ids are made global,
 * not how their bits are laid out.
 */
#include "routing/multimap/routes/MapRoute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/collections/Vector.h"
#include "base/streams/MemoryStreams.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"
#include "routing/testing/ScriptedRoute.h"

namespace routing::multimap {
namespace {

using testing::ScriptedAtlasJams;
using testing::ScriptedJams;
using testing::ScriptedRoute;

std::int32_t mapRouteId(std::int32_t map, std::int32_t local) {
    return static_cast<std::int32_t>(
        app::RoutingGraph::makeElementId(map, static_cast<std::uint32_t>(local)));
}

// Takes the holder by value and copies each point, so the result outlives the iterator. The loop
// relies on isValid, not on what next returns.
std::vector<guidance::RoutePoint> walkedPoints(guidance::RouteIteratorHolder it) {
    std::vector<guidance::RoutePoint> out;
    for (; it.isValid(); it->next()) out.push_back(it->currentConst());
    return out;
}

TEST(MapRoute, StreamFormIsTheMapNumberThenTheInnerRoutesData) {
    // Both numbers fit in one byte, as the expected bytes need: map 40 gives 28 00 00 00 AA BB CC.
    for (const std::int32_t map : {3, 40}) {
        auto inner = std::make_unique<ScriptedRoute>();
        inner->data = {0xAA, 0xBB, 0xCC};
        MapRoute route(std::move(inner), map);
        os::CBufferOutputStream out(16);
        route.save(out);
        const std::vector<std::uint8_t> bytes(out.bytes().begin(), out.bytes().end());
        const std::vector<std::uint8_t> expected = {
            static_cast<std::uint8_t>(map), 0, 0, 0, 0xAA, 0xBB, 0xCC};
        EXPECT_EQ(bytes, expected) << "map " << map;
    }
}

TEST(MapRoute, SequencesGiveGlobalIdsAndKeepMinusOne) {
    for (const std::int32_t map : {3, 40}) {
        SCOPED_TRACE(map);
        auto inner = std::make_unique<ScriptedRoute>();
        inner->points.pushBack(ScriptedRoute::point(7, 120, 5000));
        inner->points.pushBack(ScriptedRoute::point(-1, 0, 6000));
        inner->elements.pushBack(ScriptedRoute::item(7, 1, 2));
        inner->elements.pushBack(ScriptedRoute::item(9, 2, -1));
        MapRoute route(std::move(inner), map);

        // Points: the element made global, position and distance as they were.
        const auto points = walkedPoints(route.createPointIterator(0));
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0].elementId, mapRouteId(map, 7));
        EXPECT_EQ(points[0].position.x, 5000);
        EXPECT_EQ(points[0].distance, 120);
        EXPECT_EQ(points[1].elementId, -1);
        using Factory = guidance::RouteIteratorHolder (guidance::RouteBase::*)(std::int32_t);
        // Each factory gets 1, so a forwarded offset starts at the second point, whose id is -1;
        // an offset lost on the way would show element 7 first.
        for (const Factory factory :
             {&guidance::RouteBase::createTurnIterator, &guidance::RouteBase::createShapeIterator,
              &guidance::RouteBase::createMarkIterator}) {
            EXPECT_EQ(walkedPoints((route.*factory)(1)).front().elementId, -1);
        }

        // Element items: all three ids made global, -1 kept.
        const auto items = walkedPoints(route.createElementIterator(0));
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].elementId, mapRouteId(map, 7));
        EXPECT_EQ(items[0].position.x, mapRouteId(map, 1));
        EXPECT_EQ(items[0].position.y, mapRouteId(map, 2));
        EXPECT_EQ(items[1].position.y, -1);
        // The scripted route gives the continuation backwards: element 9 first, then element 7,
        // whose x is still node 1.
        const auto back = walkedPoints(route.createContinuationIterator(false));
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].elementId, mapRouteId(map, 9));
        EXPECT_EQ(back[1].position.x, mapRouteId(map, 1));

        // A clone of a wrapped iterator goes on by itself.
        guidance::RouteIteratorHolder it = route.createElementIterator(0);
        // Copying the holder goes through the wrapper's clone, so copy stays on element 7 while it
        // moves on to 9.
        guidance::RouteIteratorHolder copy(it);
        it->next();
        ASSERT_TRUE(copy.isValid());
        EXPECT_EQ(copy->currentConst().elementId, mapRouteId(map, 7));
        EXPECT_EQ(it->currentConst().elementId, mapRouteId(map, 9));
    }
}

TEST(MapRoute, CoversOnlyElementsOfItsOwnMap) {
    auto inner = std::make_unique<ScriptedRoute>();
    inner->covered = {12};
    ScriptedRoute& seen = *inner;
    MapRoute route(std::move(inner), 40);
    // Local id 12 is covered, so only the map number can reject this one. The call count of 0
    // shows that the inner route was asked neither for it nor for -1.
    EXPECT_FALSE(route.coversElement(mapRouteId(3, 12)));
    EXPECT_FALSE(route.coversElement(-1));
    EXPECT_EQ(seen.calls.coversElement, 0u);
    EXPECT_TRUE(route.coversElement(mapRouteId(40, 12)));
    EXPECT_EQ(seen.calls.lastCovered, 12);
    EXPECT_FALSE(route.coversElement(mapRouteId(40, 13)));
}

TEST(MapRoute, JamQuestionsGoToTheJamsOfItsMap) {
    auto inner = std::make_unique<ScriptedRoute>();
    inner->time = {90, 4};
    inner->cost = 700;
    inner->jamCost = 950;
    inner->metres = 400;
    inner->runStatus = 2;
    ScriptedRoute& seen = *inner;
    MapRoute route(std::move(inner), 40);
    const render::MapViewport view;
    os::Point from;
    os::Point to;
    os::Vector<render::PolylineHandle> pieces;
    std::int32_t status = 0;

    // No source, and a source of one map only: no jams for the inner route.
    ScriptedJams plain;
    for (app::JamSource* none :
         {static_cast<app::JamSource*>(nullptr), static_cast<app::JamSource*>(&plain)}) {
        // A non-null value put in first means the null found below must come from the call. plain
        // is no MultiMapJamSource, so jamsOfMap turns it into null too.
        seen.calls.travelJams = &plain;
        EXPECT_EQ(route.travelTime(none, 50.0f), (guidance::TravelTime{90, 4}));
        EXPECT_EQ(seen.calls.travelJams, nullptr);
        route.remainingPart(view, from, to, pieces, status, none);
        EXPECT_EQ(seen.calls.drawingJams, nullptr);
    }

    // A source without jams for map 40.
    ScriptedAtlasJams atlasJams;
    atlasJams.mapsWithJams = {3};
    // 700 is the scripted cost; 950 here would mean that the inner route's jamTime was asked.
    EXPECT_EQ(route.jamTime(&atlasJams), 700) << "the path cost without jams";
    os::Vector<guidance::JamRun> runs;
    // The base class answers, with one run over the whole inner length of 400; status 2 would have
    // come from the inner route.
    EXPECT_EQ(route.jamRuns(0, runs, &atlasJams), 400);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].status, guidance::JamRun::kNoJamInformation);
    EXPECT_EQ(runs[0].length, 400u);
    EXPECT_EQ(seen.calls.jamRunJams, nullptr);

    // With jams for map 40 each question gets the map's own source, of the
    // kind that question asks, deleted afterwards.
    atlasJams.mapsWithJams = {40};
    // Earlier questions were recorded too; clearing them lets the count of 4 below cover just the
    // calls that follow.
    atlasJams.requests.clear();
    EXPECT_EQ(route.travelTime(&atlasJams, 50.0f), (guidance::TravelTime{90, 4}));
    // Only the address is compared, since the source itself is already deleted when the question
    // returns.
    EXPECT_EQ(seen.calls.travelJams, atlasJams.handedOut);
    EXPECT_EQ(route.jamTime(&atlasJams), 950);
    EXPECT_EQ(seen.calls.jamTimeJams, atlasJams.handedOut);
    route.remainingPart(view, from, to, pieces, status, &atlasJams);
    EXPECT_EQ(seen.calls.drawingJams, atlasJams.handedOut);
    // Emptied so that the run left by the jamless call cannot pass for this one's.
    runs.resize(0);
    EXPECT_EQ(route.jamRuns(0, runs, &atlasJams), 400);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].status, 2);
    EXPECT_EQ(seen.calls.jamRunJams, atlasJams.handedOut);
    ASSERT_EQ(atlasJams.requests.size(), 4u);
    const std::int32_t kinds[] = {MultiMapJamSource::kForTimes, MultiMapJamSource::kForWeights,
                                  MultiMapJamSource::kForDrawing, MultiMapJamSource::kForTimes};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(atlasJams.requests[i].map, 40);
        EXPECT_EQ(atlasJams.requests[i].kind, kinds[i]) << i;
    }
    EXPECT_EQ(atlasJams.alive, 0);
}

TEST(MapRoute, AdvanceTagsThePassedPointOnly) {
    auto inner = std::make_unique<ScriptedRoute>();
    inner->points.pushBack(ScriptedRoute::point(5, 30));
    inner->points.pushBack(ScriptedRoute::point(-1, 0));
    MapRoute route(std::move(inner), 40);
    guidance::RoutePoint out;
    std::uint32_t passed = 0;
    // One of the two points is passed and one is left, hence true. Asking for 5 next passes the
    // single point left and returns false, with its -1 unchanged.
    EXPECT_TRUE(route.advance(1, passed, &out));
    EXPECT_EQ(passed, 1u);
    EXPECT_EQ(out.elementId, mapRouteId(40, 5));
    EXPECT_EQ(out.distance, 30);
    EXPECT_FALSE(route.advance(5, passed, &out));
    EXPECT_EQ(out.elementId, -1);

    // Nothing passed: out keeps what the caller had, an id of another map.
    out.elementId = mapRouteId(3, 8);
    // Both points are used up, so passed is 0. Composing here would put map 40 on an id that
    // already belongs to map 3.
    EXPECT_FALSE(route.advance(1, passed, &out));
    EXPECT_EQ(passed, 0u);
    EXPECT_EQ(out.elementId, mapRouteId(3, 8));
}

TEST(MapRoute, CloneOwnsACloneOfTheInnerRoute) {
    auto inner = std::make_unique<ScriptedRoute>();
    inner->elements.pushBack(ScriptedRoute::item(4, 0, 1));
    inner->data = {1, 2};
    ScriptedRoute& original = *inner;
    auto route = std::make_unique<MapRoute>(std::move(inner), 40);
    std::unique_ptr<guidance::Route> copy = route->clone();
    ASSERT_NE(copy, nullptr);
    auto& mapCopy = dynamic_cast<MapRoute&>(*copy);
    EXPECT_EQ(mapCopy.mapNumber(), 40);
    EXPECT_NE(&mapCopy.inner(), &original);
    // Destroys the original inner route as well; a copy that still borrowed it would read freed
    // memory in the next line.
    route.reset();
    EXPECT_EQ(walkedPoints(copy->createElementIterator(0)).front().elementId, mapRouteId(40, 4));

    // A failed inner clone must give null, not a wrapper around nothing whose forwards would
    // dereference null.
    auto failing = std::make_unique<ScriptedRoute>();
    failing->failClone = true;
    EXPECT_EQ(MapRoute(std::move(failing), 1).clone(), nullptr);
}

// A map's build result over routes it owns; refresh moves to the next.
class MapRouteTestBuildResult final : public MapBuildResult {
public:
    // Slots emptied by refresh stay in the vector, so at keeps counting. With two routes, route
    // gives the first, then the second after one refresh, then null after two.
    std::vector<std::unique_ptr<ScriptedRoute>> routes;
    std::size_t at = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> refreshes;

    guidance::Route* route() override { return at < routes.size() ? routes[at].get() : nullptr; }
    void refresh(std::int32_t a, std::int32_t b) override {
        refreshes.emplace_back(a, b);
        // The route the result held goes with the refresh.
        if (at < routes.size()) routes[at].reset();
        ++at;
    }
};

TEST(MapRouteResult, WrapsEachRouteOfTheResultAndOwnsOnlyTheWrapper) {
    // The bare pointer stays usable because handle holds a count to the end of the test; adopt
    // takes over the first count rather than adding one.
    auto* built = new MapRouteTestBuildResult;
    for (std::int32_t id : {1, 2}) {
        built->routes.push_back(std::make_unique<ScriptedRoute>());
        built->routes.back()->elements.pushBack(ScriptedRoute::item(id, 0, 0));
    }
    const os::RefPtr<MapBuildResult> handle = os::RefPtr<MapBuildResult>::adopt(built);
    {
        MapRouteResult result(handle, 40);
        ASSERT_TRUE(result.hasRoute());
        EXPECT_EQ(result.route()->mapNumber(), 40);
        EXPECT_EQ(&result.route()->inner(), built->routes[0].get());
        EXPECT_EQ(walkedPoints(result.route()->createElementIterator(0)).front().elementId,
                  mapRouteId(40, 1));

        // The first route is deleted inside this call, so what the walk below reads must come from
        // a wrapper made anew over the second.
        result.refresh(3, 4);
        ASSERT_EQ(built->refreshes.size(), 1u);
        EXPECT_EQ(built->refreshes[0], (std::pair<std::int32_t, std::int32_t>{3, 4}));
        ASSERT_TRUE(result.hasRoute());
        EXPECT_EQ(walkedPoints(result.route()->createElementIterator(0)).front().elementId,
                  mapRouteId(40, 2));
    }
    // The result's handle was counted and let go again, and the route the
    // result still holds was not the wrapper's to delete.
    EXPECT_EQ(handle->refCount(), 1);
    ASSERT_NE(built->route(), nullptr);
    EXPECT_EQ(dynamic_cast<ScriptedRoute&>(*built->route()).elements.size(), 1u);

    // A refresh that leaves the result without a route leaves none.
    MapRouteResult result(handle, 40);
    // at moves from 1 to 2, past the two slots, so route gives null and wrap makes no wrapper.
    result.refresh(0, 0);
    EXPECT_FALSE(result.hasRoute());
    EXPECT_EQ(result.route(), nullptr);
}

TEST(MapRouteResult, AResultWithoutRouteHasNone) {
    // With no routes at all, an at of 0 is already past the end and the constructor makes no
    // wrapper.
    const auto handle = os::RefPtr<MapBuildResult>::adopt(new MapRouteTestBuildResult);
    const MapRouteResult result(handle, 2);
    EXPECT_FALSE(result.hasRoute());
}

}  // namespace
}  // namespace routing::multimap
