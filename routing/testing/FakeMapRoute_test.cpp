// The fake atlas's own route operations carry logic the multi-map build
// tests rely on: the cheapest way along a map's edges, the checked stream
// form, route end candidates and the route part of a leg.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/RefusingHeap.h"
#include "base/threads/Progress.h"
#include "guidance/route/RoutePoint.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoute.h"

namespace routing::testing {
namespace {

// A square 0-1-2-3 with the diagonal 0-2:
//   edge 0: 0 -> 1 (cost 10), edge 1: 1 -> 2 (cost 10),
//   edge 2: 0 -> 2 one-way against (only 2 -> 0, cost 5),
//   edge 3: 0 -> 3 (cost 4), edge 4: 3 -> 2 (cost 30 along, 3 back).
FakeAtlasMap fakeRouteSquare() {
    FakeAtlasMap m;
    m.nodes = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    auto edge = [](std::uint32_t from, std::uint32_t to, std::uint32_t cost, std::uint32_t back) {
        FakeAtlasEdge e;
        e.from = from;
        e.to = to;
        e.cost = cost;
        e.backCost = back;
        // Length is taken from the cost along the edge, never from the cost back. Edge 4 is
        // therefore 30 * 10 = 300 long in both directions, although travelling it from 2 to 3
        // costs only 3.
        e.length = cost * 10;
        return e;
    };
    m.edges = {edge(0, 1, 10, 10), edge(1, 2, 10, 10), edge(0, 2, 5, 5), edge(0, 3, 4, 4), edge(3, 2, 30, 3)};
    // Closing the way along leaves only 2 -> 0. The first build case depends on this: with 0 -> 2
    // open, the diagonal at 5 would beat 0-1-2 at 20.
    m.edges[2].along = false;
    return m;
}

// Gives an empty list for a null route and for a route of another type, since dynamic_cast yields
// null for both. A comparison with expected elements then fails instead of crashing.
std::vector<std::uint32_t> fakeRouteElements(const guidance::Route* route) {
    const auto* fake = dynamic_cast<const FakeMapRoute*>(route);
    return fake == nullptr ? std::vector<std::uint32_t>{} : fake->elements();
}

// Says cancelled from the first query on, so the result of a build does not depend on when or how
// often it asks.
class FakeRouteCancelled final : public os::ProgressBase {
public:
    FakeRouteCancelled() : os::ProgressBase(os::String(), 0, 100) {}
    bool isCancelled() const override { return true; }
};

TEST(FakeMapRouteBuild, TakesTheCheapestWayTheEdgesAllow) {
    struct Case {
        os::Point from, to;
        std::vector<std::uint32_t> elements;
    };
    const Case cases[] = {
        // 0 -> 2: the diagonal is closed that way; 0-1-2 (20) beats 0-3-2 (34).
        {{10, 10}, {990, 990}, {0, 1}},
        // 2 -> 0: the diagonal (5) is open that way.
        {{990, 990}, {10, 10}, {2}},
        // 2 -> 3: against edge 4 costs 3.
        {{990, 990}, {10, 990}, {4}},
        // 3 -> 1: 3-0-1 (14) beats 3-2-1 (40).
        {{10, 990}, {990, 10}, {3, 0}},
    };
    FakeRoutingMap map(fakeRouteSquare());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.elements));
        auto route = map.buildRoute(app::RoutePlanPoint(c.from), app::RoutePlanPoint(c.to), nullptr, nullptr,
                                    nullptr, nullptr);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(fakeRouteElements(route.get()), c.elements);
    }
    // The route's measures follow its steps.
    auto route = map.buildRoute(app::RoutePlanPoint({990, 990}), app::RoutePlanPoint({10, 990}), nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->pathCost(), 3);
    EXPECT_EQ(route->length(), 300);
}

TEST(FakeMapRouteBuild, GivesNoRouteWithoutAWayOnOneNodeOrWhenCancelled) {
    FakeAtlasMap oneWay = fakeRouteSquare();
    // The ways out of node 2 are edges 1, 2 and 4 travelled against their direction, so clearing
    // this flag closes all three. Edges 0 and 1 stay open along, so the cancelled build below
    // would otherwise have a way.
    for (FakeAtlasEdge& e : oneWay.edges) e.against = false;
    oneWay.edges[2].along = false;
    FakeRoutingMap map(oneWay);
    // Nothing leaves node 2 along its edges.
    EXPECT_EQ(map.buildRoute(app::RoutePlanPoint({1000, 1000}), app::RoutePlanPoint({0, 0}), nullptr, nullptr,
                             nullptr, nullptr),
              nullptr);
    // Both points lie nearest to node 0, so there is no element to travel between them. A fake
    // route needs at least one step, hence null and not an empty route.
    EXPECT_EQ(map.buildRoute(app::RoutePlanPoint({5, 5}), app::RoutePlanPoint({0, 0}), nullptr, nullptr,
                             nullptr, nullptr),
              nullptr);
    FakeRouteCancelled cancelled;
    EXPECT_EQ(map.buildRoute(app::RoutePlanPoint({0, 0}), app::RoutePlanPoint({1000, 1000}), nullptr, nullptr,
                             &cancelled, nullptr),
              nullptr);
    EXPECT_EQ(map.lastRouteCall().progress, &cancelled);
    EXPECT_EQ(map.lastRouteCall().count, 3u);
}

TEST(FakeMapRouteBuild, GivesTheAlternativesAskedForUpToWhatTheMapHas) {
    FakeAtlasMap square = fakeRouteSquare();
    square.alternatives = 2;
    FakeRoutingMap map(square);
    struct Case {
        std::int32_t asked;
        bool room;
        std::size_t given;
    };
    // The number given is the smaller of the count asked for and the map's 2, so asking for 3
    // gives 2. The last case passes no vector to fill, and the main route must still come.
    const Case cases[] = {{0, true, 0}, {1, true, 1}, {3, true, 2}, {3, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        app::RouteOptions options;
        options.extra = c.asked;
        std::vector<std::unique_ptr<guidance::Route>> alternatives;
        auto route = map.buildRoute(app::RoutePlanPoint({10, 10}), app::RoutePlanPoint({990, 990}), &options,
                                    nullptr, nullptr, c.room ? &alternatives : nullptr);
        ASSERT_NE(route, nullptr);
        ASSERT_EQ(alternatives.size(), c.given);
        for (const auto& alternative : alternatives)
            EXPECT_EQ(fakeRouteElements(alternative.get()), fakeRouteElements(route.get()));
    }
}

TEST(FakeMapRouteStream, ReadsBackWhatItWroteAndRefusesDamage) {
    FakeRoutingMap map(fakeRouteSquare());
    auto route = map.buildRoute(app::RoutePlanPoint({10, 990}), app::RoutePlanPoint({990, 10}), nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(route, nullptr);
    os::CBufferOutputStream written(64);
    route->save(written);
    // The route 3-0-1 has two steps, so the stream is 2 + 2 * 8 = 18 words or 72 bytes. Words 2 to
    // 9 hold edge 3 travelled against, words 10 to 17 edge 0 travelled along; the damage below
    // counts on this order.
    const std::vector<std::uint8_t> bytes(written.bytes().begin(), written.bytes().end());
    {
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        auto read = map.readRoute(in);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(dynamic_cast<FakeMapRoute&>(*read).steps(), dynamic_cast<FakeMapRoute&>(*route).steps());
        EXPECT_TRUE(in.atEnd());
    }
    // Word w of the stream set to a value: tag 0, count 1, then 8 words per
    // step (element, direction, cost, length, from x, from y, to x, to y).
    struct Damage {
        const char* what;
        std::size_t word;
        std::uint32_t value;
    };
    // Each entry changes a single word, so a refusal traces back to it. Word 2 + 8 = 10 is the
    // element of the second step, which runs along its edge; naming edge 2 there asks for the
    // closed way 0 -> 2. A count of 3 needs 26 words where 18 exist. The cost 77 replaces 4, and x
    // = 5 replaces the 0 of node 3.
    const Damage damages[] = {
        {"wrong tag", 0, 0x12345678u},
        {"no steps", 1, 0},
        {"too many steps", 1, FakeMapRoute::kMaxSteps + 1},
        {"more steps than the stream holds", 1, 3},
        {"unknown element", 2, 99},
        {"direction out of range", 3, 2},
        {"one-way travelled against", 2 + 8, 2},
        {"cost the map does not give", 4, 77},
        {"point the map does not have", 6, 5},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<std::uint8_t> damaged = bytes;
        for (int b = 0; b < 4; ++b) damaged[d.word * 4 + b] = static_cast<std::uint8_t>(d.value >> (8 * b));
        os::CMemoryInputStream in(damaged.data(), static_cast<std::uint32_t>(damaged.size()));
        EXPECT_THROW(map.readRoute(in), os::FormatException);
    }
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(cut));
        EXPECT_THROW(map.readRoute(in), os::FormatException);
    }
}

TEST(FakeMapRouteEnds, ListsTheEdgesWithinTheRadiusNearestFirst) {
    FakeRoutingMap map(fakeRouteSquare());
    multimap::EndCandidates out;
    // 100 from edge 0 (y = 0), 900 from edge 4 (y = 1000), on the diagonal's
    // far side from edge 3 (x = 0).
    const app::RoutePlanPoint point({400, 100});
    // The radius is a plain distance while out.distance is squared: edge 0 is 100 away and gives
    // 10000. The diagonal is (400 - 100) / sqrt(2), about 212, away and so within 350; edge 3 at
    // 400 and edge 1 at 600 are not.
    ASSERT_EQ(map.routeEndCandidates(point, true, 0, nullptr, out, 350), 1);
    EXPECT_EQ(out.element, 0u);
    EXPECT_EQ(out.point, (os::Point{400, 0}));
    EXPECT_FLOAT_EQ(out.distance, 100.0f * 100.0f);
    ASSERT_EQ(out.candidates.size(), 2u);
    EXPECT_EQ(out.candidates[0].element, 0u);
    EXPECT_EQ(out.candidates[0].nodes[0], 0u);
    EXPECT_EQ(out.candidates[0].nodes[1], 1u);
    EXPECT_EQ(out.candidates[0].nodes[2], 0u);
    EXPECT_EQ(out.candidates[1].element, 2u);  // the diagonal, about 212 away

    // The point's own elements are the only ones that count.
    app::RoutePlanPoint own({400, 100});
    own.elementIds.pushBack(3);
    // A radius of 5000 reaches all five edges, so distance alone would put edge 0 first. The
    // listed edge 3 comes back alone, and it replaces the two candidates out still held from the
    // call above.
    ASSERT_EQ(map.routeEndCandidates(own, false, 0, nullptr, out, 5000), 1);
    EXPECT_EQ(out.element, 3u);
    ASSERT_EQ(out.candidates.size(), 1u);

    EXPECT_EQ(map.routeEndCandidates(point, true, 0, nullptr, out, 50), 0);
}

TEST(FakeMapRoutePart, JoinsTheLegsElementsOnlyWhenTheyMakeAWay) {
    FakeRoutingMap map(fakeRouteSquare());
    struct Case {
        const char* what;
        std::vector<multimap::RoutePartElement> elements;
        bool made;
    };
    // Each element is written as direction, then edge index, with 1 for along. Consecutive
    // elements must share a node: {0, 2} runs 2 -> 0 and {1, 0} goes on 0 -> 1, whereas edge 0
    // ends at node 1 and edge 4 starts at node 3.
    const Case cases[] = {
        {"along two edges", {{1, 0}, {1, 1}}, true},
        {"against the one-way diagonal's closed way", {{1, 2}}, false},
        {"the diagonal the open way, then back along edge 0", {{0, 2}, {1, 0}}, true},
        {"a gap between the elements", {{1, 0}, {1, 4}}, false},
        {"an element the map lacks", {{1, 9}}, false},
        {"no elements", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake reads no position.
        const multimap::EdgePosition position;
        auto part = map.routePart(nullptr, nullptr, position, position, c.elements, 7, true);
        EXPECT_EQ(part != nullptr, c.made);
        // These checks run for the refused cases too, so a call has to be recorded whether or not
        // it yields a part.
        EXPECT_EQ(map.lastPartCall().attributeByte, 7u);
        EXPECT_EQ(map.lastPartCall().cost, -1);
        EXPECT_TRUE(map.lastPartCall().firstPart);
    }
}

TEST(FakeMapRouteWalk, AdvancesOverItsElementsAndWalksThemBothWays) {
    FakeRoutingMap map(fakeRouteSquare());
    auto route = map.buildRoute(app::RoutePlanPoint({10, 990}), app::RoutePlanPoint({990, 10}), nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(route, nullptr);
    auto collect = [](guidance::RouteIteratorHolder it) {
        std::vector<std::int32_t> ids;
        for (; it.isValid(); it->next()) ids.push_back(it->current().elementId);
        return ids;
    };
    EXPECT_EQ(collect(route->createElementIterator(0)), (std::vector<std::int32_t>{3, 0}));
    EXPECT_EQ(collect(route->createContinuationIterator(false)), (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(collect(route->createPointIterator(0)), (std::vector<std::int32_t>{3, 0, -1}));
    std::uint32_t passed = 0;
    EXPECT_TRUE(route->advance(1, passed, nullptr));
    EXPECT_EQ(passed, 1u);
    // Edge 3 with cost 4 and length 40 is passed, which leaves edge 0 with 10 and 100 of the
    // former sums 14 and 140.
    EXPECT_EQ(route->pathCost(), 10);
    EXPECT_EQ(route->length(), 100);
    EXPECT_TRUE(route->coversElement(0));
    EXPECT_FALSE(route->coversElement(3));
    EXPECT_EQ(collect(route->createContinuationIterator(true)), (std::vector<std::int32_t>{0, 3}));
    auto copy = route->clone();
    ASSERT_NE(copy, nullptr);
    // The copy takes over the cursor, so its elements start at edge 0 and not at the passed edge
    // 3.
    EXPECT_EQ(collect(copy->createElementIterator(0)), (std::vector<std::int32_t>{0}));
}

TEST(FakeMapRouteMemory, ARefusedPointVectorEndsTheRouteNotTheProgram) {
    FakeRoutingMap map(fakeRouteSquare());
    const multimap::EdgePosition position;
    const std::vector<multimap::RoutePartElement> elements = {{1, 0}, {1, 1}};
    // This route and the element list are made while the heap still answers, so they are not
    // touched by the refusals that follow.
    auto made = map.routePart(nullptr, nullptr, position, position, elements, 0, true);
    ASSERT_NE(made, nullptr);
    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    EXPECT_THROW(map.routePart(nullptr, nullptr, position, position, elements, 0, true), std::bad_alloc);
    // clone reports refused memory as null, unlike routePart, which throws, so its result has to
    // be checked. The clone made once the heap answers again shows that the failed try left the
    // route usable.
    EXPECT_EQ(made->clone(), nullptr);
    heap.refuseAll(false);
    EXPECT_NE(made->clone(), nullptr);
}

}  // namespace
}  // namespace routing::testing
