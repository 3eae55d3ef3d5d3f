/*
 * Drives MultiMapRoute with scripted parts whose answers the tests set and whose call counters
 * they read back. The fixture keeps plain pointers to parts the route owns, so a test can change a
 * part after it was appended and see whether the route asks again or answers from what it stored.
 * The tests cover the saved bytes, cached travel time and totals, combined queries, jam sources
 * per map, advancing, drawing geometry and cloning. Advancing moves finished parts from parts() to
 * passedParts(), and several tests start from that state through passFirstOfTwo.
 */
#include "routing/multimap/routes/MultiMapRoute.h"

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
#include "routing/multimap/routes/MapRoute.h"
#include "routing/testing/ScriptedRoute.h"

namespace routing::multimap {
namespace {

using testing::ScriptedAtlasJams;
using testing::ScriptedJams;
using testing::ScriptedRoute;

// A composite of scripted parts; parts[i] stays readable while the route
// lives.
struct CompositeOfScripted {
    MultiMapRoute route;
    // Kept in append order. An index does not shift when the route moves a part to its passed
    // list, so parts[0] may be a part already driven.
    std::vector<ScriptedRoute*> parts;

    // Fields set through the returned reference change after append, so totals the route took
    // while appending do not include them.
    ScriptedRoute& add() {
        auto part = std::make_unique<ScriptedRoute>();
        // The plain pointer has to be taken before the move, which leaves part null.
        parts.push_back(part.get());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return a reference.
        EXPECT_TRUE(route.append(std::move(part)));
        return *parts.back();
    }
    // A part of n points, the last one at distance 0, of the given length.
    ScriptedRoute& addWithPoints(std::int32_t firstId, std::uint32_t n, std::int32_t metres) {
        auto part = std::make_unique<ScriptedRoute>();
        // Set before append, so the route's totals count this length from the start.
        part->metres = metres;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Points still to come after this one. With n = 3 and metres = 100 the distances are 2
            // * 100 / 2 = 100, then 50, then 0. The division by n - 1 requires n to be at least 2.
            const auto left = static_cast<std::int32_t>(n - 1 - i);
            part->points.pushBack(ScriptedRoute::point(firstId + static_cast<std::int32_t>(i),
                                                       left * metres / static_cast<std::int32_t>(n - 1)));
        }
        parts.push_back(part.get());
        EXPECT_TRUE(route.append(std::move(part)));
        return *parts.back();
    }
    // Parts {1, 2} and {5, 6, ...} of secondPoints points, advanced by n:
    // the first part passed.
    void passFirstOfTwo(std::uint32_t secondPoints, std::uint32_t n) {
        addWithPoints(1, 2, 10);
        addWithPoints(5, secondPoints, 10);
        std::uint32_t passed = 0;
        // The point reached is of no interest here, so a null is passed for it. With n = 2 exactly
        // the first part is used up; a larger n also drives into the second.
        route.advance(n, passed, nullptr);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(route.passedParts().size(), 1u);
    }
};

std::vector<std::uint8_t> savedBytes(guidance::Route& route) {
    os::CBufferOutputStream out(64);
    route.save(out);
    return {out.bytes().begin(), out.bytes().end()};
}

TEST(MultiMapRoute, StreamFormIsTheCountThenEachMapRoute) {
    MultiMapRoute route;
    for (const auto& [map, data] : {std::pair<std::int32_t, std::uint8_t>{3, 0x11}, {40, 0x22}}) {
        auto inner = std::make_unique<ScriptedRoute>();
        // Two equal bytes per part make the border between one part's data and the next map number
        // visible.
        inner->data = {data, data};
        ASSERT_TRUE(route.append(std::make_unique<MapRoute>(std::move(inner), map)));
    }
    // Count 2, then map 3 with 11 11, then map 40 (0x28) with 22 22: 4 + 2 * (4 + 2) = 16 bytes,
    // with numbers in little-endian order.
    const std::vector<std::uint8_t> expected = {0x02, 0,    0,    0, 0x03, 0, 0,    0,
                                                0x11, 0x11, 0x28, 0, 0,    0, 0x22, 0x22};
    EXPECT_EQ(savedBytes(route), expected);

    // Without parts the count is still written, so the stream can be read back as an empty route.
    MultiMapRoute empty;
    EXPECT_EQ(savedBytes(empty), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(MultiMapRoute, TravelTimeIsCachedUntilTheJamStampGrows) {
    CompositeOfScripted c;
    c.add().time = {100, 5};
    c.add().time = {200, 0};
    ScriptedJams jams;
    jams.changeStamp = 7;

    // Both numbers of the time are summed: 100 + 200 and 5 + 0.
    EXPECT_EQ(c.route.travelTime(&jams, 60.0f), (guidance::TravelTime{300, 5}));
    EXPECT_EQ(c.parts[0]->calls.travelJams, &jams);
    // Same stamp, and no source at all: from the cache.
    EXPECT_EQ(c.route.travelTime(&jams, 60.0f), (guidance::TravelTime{300, 5}));
    EXPECT_EQ(c.route.travelTime(nullptr, 60.0f), (guidance::TravelTime{300, 5}));
    // The counters prove the cache was used; the times alone would be equal after a second round
    // of questions too.
    EXPECT_EQ(c.parts[0]->calls.travelTime, 1u);
    EXPECT_EQ(c.parts[1]->calls.travelTime, 1u);

    // A newer stamp asks again.
    c.parts[1]->time = {250, 9};
    jams.changeStamp = 8;
    // 100 + 250 and 5 + 9.
    EXPECT_EQ(c.route.travelTime(&jams, 60.0f), (guidance::TravelTime{350, 14}));
    EXPECT_EQ(c.parts[1]->calls.travelTime, 2u);

    // A part without a time answers for the route; nothing is cached, so
    // the next call asks again even with the same stamp.
    c.parts[0]->time = {-1, 0};
    // The stamp must grow once more, or the cached 350 would hide the part that has no time.
    jams.changeStamp = 9;
    EXPECT_EQ(c.route.travelTime(&jams, 60.0f), (guidance::TravelTime{-1, 0}));
    EXPECT_EQ(c.parts[1]->calls.travelTime, 2u) << "the parts after it are not asked";
    c.parts[0]->time = {10, 1};
    // 10 + 250 and 1 + 9 at the unchanged stamp 9, so the failed answer before was not kept.
    EXPECT_EQ(c.route.travelTime(&jams, 60.0f), (guidance::TravelTime{260, 10}));
}

TEST(MultiMapRoute, AppendingANewPartInvalidatesTheCachedTravelTime) {
    CompositeOfScripted c;
    c.add().time = {100, 5};
    EXPECT_EQ(c.route.travelTime(nullptr, 0.0f), (guidance::TravelTime{100, 5}));
    c.add().time = {20, 0};
    // A null source brings no newer stamp, so only the append itself can have dropped the cached
    // 100.
    EXPECT_EQ(c.route.travelTime(nullptr, 0.0f), (guidance::TravelTime{120, 5}));
}

TEST(MultiMapRoute, FeaturesAskEachPartOnlyForWhatIsStillMissing) {
    CompositeOfScripted c;
    c.add().featureBits = guidance::Route::kTollRoad;
    c.add().featureBits = guidance::Route::kTollRoad | guidance::Route::kFerry;
    c.add().featureBits = guidance::Route::kUnpavedRoad;

    // An empty mask is answered without asking a part.
    EXPECT_EQ(c.route.features(0), 0u);
    for (const ScriptedRoute* part : c.parts) {
        EXPECT_EQ(part->featureCalls(), 0u);
    }

    // The first part supplies the toll bit, so the second is asked for the ferry bit alone,
    // although it has both. That completes the mask before the third part's turn.
    const std::uint32_t mask = guidance::Route::kTollRoad | guidance::Route::kFerry;
    EXPECT_EQ(c.route.features(mask), mask);
    EXPECT_EQ(c.parts[1]->lastFeatureMask(), guidance::Route::kFerry);
    EXPECT_EQ(c.parts[2]->featureCalls(), 0u) << "nothing was left to ask for";
}

TEST(MultiMapRoute, QueriesCombineThePartsAnswers) {
    struct Case {
        bool endA, endB, costsA, costsB;
        bool atEnd, hasPathCost;
    };
    // Both questions are an "and" over the parts: one part saying no, whether first or second,
    // makes the answer no.
    const Case cases[] = {
        {true, true, true, true, true, true},
        {true, false, true, false, false, false},
        {false, true, false, true, false, false},
    };
    for (const Case& k : cases) {
        CompositeOfScripted c;
        ScriptedRoute& a = c.add();
        ScriptedRoute& b = c.add();
        a.end = k.endA;
        b.end = k.endB;
        a.costs = k.costsA;
        b.costs = k.costsB;
        EXPECT_EQ(c.route.atEnd(), k.atEnd);
        EXPECT_EQ(c.route.hasPathCost(), k.hasPathCost);
    }

    CompositeOfScripted c;
    c.add().covered = {1};
    c.add().covered = {2};
    c.parts[0]->jamCost = 30;
    c.parts[1]->jamCost = 40;
    // Element 2 asks both parts, element 3 asks both in vain, and element 1 stops at the first
    // part. The second part is therefore asked twice in three searches.
    EXPECT_TRUE(c.route.coversElement(2));
    EXPECT_FALSE(c.route.coversElement(3));
    EXPECT_TRUE(c.route.coversElement(1));
    EXPECT_EQ(c.parts[1]->calls.coversElement, 2u) << "the first part covering it ends the search";
    EXPECT_EQ(c.route.jamTime(nullptr), 70);
    // A part that cannot tell its jam time makes the whole answer -1, not 40 - 1 = 39.
    c.parts[0]->jamCost = -1;
    EXPECT_EQ(c.route.jamTime(nullptr), -1);

    c.route.trimCaches();
    EXPECT_EQ(c.parts[0]->calls.trimCaches, 1u);
    EXPECT_EQ(c.parts[1]->calls.trimCaches, 1u);

    c.parts[0]->metres = 100;
    c.parts[1]->metres = 20;
    os::Vector<guidance::JamRun> runs;
    // The result is the sum of the lengths covered, 100 + 20, and both parts add their runs to the
    // same vector.
    EXPECT_EQ(c.route.jamRuns(0, runs, nullptr), 120);
    EXPECT_EQ(runs.size(), 2u);
}

// Parts of maps 3 and 40 with jams for map 40 only: the caller's source
// reaches each part, which answers with its own map's jams or without.
TEST(MultiMapRoute, JamQuestionsReachEachMapsPartWithTheCallersSource) {
    MultiMapRoute route;
    ScriptedRoute* withJams = nullptr;
    for (const std::int32_t map : {3, 40}) {
        auto part = std::make_unique<ScriptedRoute>();
        // Cost and jam time differ by a factor of ten, so the sum shows which of the two each part
        // gave: 30 or 300 for map 3, 400 or 4000 for map 40.
        part->cost = map * 10;
        part->jamCost = map * 100;
        part->metres = map;
        // Both parts would report status 2, so a different status for map 3 can only come from the
        // missing jam source.
        part->runStatus = 2;
        if (map == 40) withJams = part.get();
        ASSERT_TRUE(route.append(std::make_unique<MapRoute>(std::move(part), map)));
    }
    ScriptedAtlasJams jams;
    jams.mapsWithJams = {40};

    EXPECT_EQ(route.jamTime(&jams), 30 + 4000) << "map 3 without jams gives its path cost";
    // The part sees the source handed out for its own map, not the caller's.
    EXPECT_EQ(withJams->calls.jamTimeJams, jams.handedOut);
    os::Vector<guidance::JamRun> runs;
    EXPECT_EQ(route.jamRuns(0, runs, &jams), 43);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].status, guidance::JamRun::kNoJamInformation);
    EXPECT_EQ(runs[1].status, 2);
    // Two questions over two parts. Map 3 is asked for each time, as nothing remembers that it had
    // no jams.
    ASSERT_EQ(jams.requests.size(), 4u);
    const std::int32_t maps[] = {3, 40, 3, 40};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(jams.requests[i].map, maps[i]) << i;
    }
    // The sources made per map are released once the question is answered.
    EXPECT_EQ(jams.alive, 0);
}

TEST(MultiMapRoute, HasPassedPointsAsksThePassedPartsThenTheFirst) {
    // No part is passed yet. The second part says true both times, but the result follows the
    // first part alone.
    for (const bool first : {false, true}) {
        CompositeOfScripted c;
        c.add().passedAny = first;
        c.add().passedAny = true;
        EXPECT_EQ(c.route.hasPassedPoints(), first);
    }
    MultiMapRoute empty;
    EXPECT_FALSE(empty.hasPassedPoints());

    // Once a part is passed it answers for the route.
    CompositeOfScripted c;
    c.passFirstOfTwo(2, 2);
    // The part being driven now says no, so the true below must come from the passed part.
    c.parts[1]->passedAny = false;
    EXPECT_TRUE(c.route.hasPassedPoints());
}

TEST(MultiMapRoute, TotalsGrowWithEachAppendedPart) {
    MultiMapRoute empty;
    EXPECT_TRUE(empty.bounds().isNull());
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.pathCost(), 0);

    MultiMapRoute route;
    auto first = std::make_unique<ScriptedRoute>();
    first->metres = 100;
    first->cost = 1600;
    first->box = os::Rect(0, 0, 10, 10);
    ScriptedRoute& a = *first;
    ASSERT_TRUE(route.append(std::move(first)));
    // The first append found no valid totals and computed them.
    EXPECT_EQ(route.length(), 100);
    // Remembered so that the check after the second append can show that no further question was
    // put to the first part.
    const std::uint32_t asked = a.calls.length;

    auto second = std::make_unique<ScriptedRoute>();
    second->metres = 50;
    second->cost = 800;
    second->box = os::Rect(20, -5, 30, 5);
    ASSERT_TRUE(route.append(std::move(second)));
    // Not recomputed: the first part is not asked again.
    a.metres = 7;
    EXPECT_EQ(route.length(), 150);
    EXPECT_EQ(route.pathCost(), 2400);
    // The smallest rectangle around both boxes; the second one reaches further up, to -5, and the
    // first further down, to 10.
    EXPECT_EQ(route.bounds(), os::Rect(0, -5, 30, 10));
    EXPECT_EQ(a.calls.length, asked);

    route.recomputeTotals();
    EXPECT_EQ(route.length(), 57);
}

TEST(MultiMapRoute, AdvanceMovesFinishedPartsAndMeasuresToTheRouteEnd) {
    CompositeOfScripted c;
    c.addWithPoints(1, 3, 100);
    c.addWithPoints(10, 2, 50);
    guidance::RoutePoint out;
    std::uint32_t passed = 0;

    // The points are 1, 2, 3 at distances 100, 50, 0 and then 10, 11 at 50, 0. Two steps end on
    // point 2, still inside the first part.
    EXPECT_TRUE(c.route.advance(2, passed, &out));
    EXPECT_EQ(passed, 2u);
    EXPECT_EQ(out.elementId, 2);
    EXPECT_EQ(out.distance, 50 + 50) << "the part's own distance plus the part after it";
    EXPECT_EQ(c.route.parts().size(), 2u);

    // The first part runs out, the second goes on.
    EXPECT_TRUE(c.route.advance(2, passed, &out));
    EXPECT_EQ(passed, 2u);
    EXPECT_EQ(out.elementId, 10);
    EXPECT_EQ(out.distance, 50);
    ASSERT_EQ(c.route.parts().size(), 1u);
    EXPECT_EQ(c.route.passedParts().size(), 1u);
    // Changed after the advance, yet length() gives 20 and not 50: the advance only made the
    // totals invalid, and they are computed when next asked for.
    c.parts[0]->metres = 0;
    c.parts[1]->metres = 20;
    EXPECT_EQ(c.route.length(), 20) << "the totals are of the remaining parts";

    // More than remain: every part finished.
    EXPECT_FALSE(c.route.advance(10, passed, &out));
    EXPECT_EQ(passed, 1u);
    EXPECT_EQ(out.elementId, 11);
    EXPECT_TRUE(c.route.parts().empty());
    EXPECT_EQ(c.route.passedParts().size(), 2u);
    EXPECT_EQ(c.route.length(), 0);
    // With no part left, passed is set to 0 and does not keep the 1 from the call before.
    EXPECT_FALSE(c.route.advance(1, passed, &out));
    EXPECT_EQ(passed, 0u);
}

TEST(MultiMapRoute, GeometryAheadIsHandedOverAtThePartTheDriverIsOn) {
    CompositeOfScripted c;
    ScriptedRoute& done = c.add();
    // A part at its end still gives its piece, but the starting point and status are taken from
    // the first part that is not at its end.
    done.end = true;
    done.from = {1, 1};
    done.status = 11;
    done.pieces = 1;
    ScriptedRoute& current = c.add();
    current.from = {2, 2};
    current.status = 22;
    current.pieces = 2;
    ScriptedRoute& later = c.add();
    later.from = {3, 3};
    later.to = {4, 4};
    later.status = 33;
    later.pieces = 1;

    const render::MapViewport view;
    os::Point from;
    os::Point to;
    os::Vector<render::PolylineHandle> pieces;
    std::int32_t status = 0;
    ScriptedJams jams;
    // 1 + 2 + 1 pieces in part order. A scripted piece carries its part's start as record, so the
    // records run 1, 2, 2, 3. The end point is the last part's.
    EXPECT_EQ(c.route.remainingPart(view, from, to, pieces, status, &jams), 4);
    EXPECT_EQ(from, (os::Point{2, 2}));
    EXPECT_EQ(status, 22);
    EXPECT_EQ(to, (os::Point{4, 4}));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].record, 1);
    EXPECT_EQ(pieces[1].record, 2);
    EXPECT_EQ(pieces[3].record, 3);
    EXPECT_EQ(later.calls.drawingJams, &jams);
}

TEST(MultiMapRoute, GeometryPassedStartsAtTheFirstPartDriven) {
    CompositeOfScripted c;
    // Three steps: two finish the first part and one goes into the second, so both have geometry
    // behind the driver.
    c.passFirstOfTwo(3, 3);
    c.parts[0]->from = {5, 5};
    c.parts[0]->pieces = 2;
    c.parts[1]->from = {6, 6};
    c.parts[1]->pieces = 1;

    const render::MapViewport view;
    os::Point from;
    os::Point to;
    os::Vector<render::PolylineHandle> pieces;
    EXPECT_EQ(c.route.passedPart(view, from, to, pieces), 3);
    EXPECT_EQ(from, (os::Point{5, 5}));
    // The two pieces of the passed part come first, so index 2 is the piece of the part still
    // being driven.
    EXPECT_EQ(pieces[2].record, 6);
}

TEST(MultiMapRoute, CloneCopiesBothListsAndGoesOnByItself) {
    CompositeOfScripted c;
    c.passFirstOfTwo(3, 2);

    std::unique_ptr<guidance::Route> copy = c.route.clone();
    ASSERT_NE(copy, nullptr);
    // The cast to a reference throws if the copy has another type, which fails the test.
    auto& composite = dynamic_cast<MultiMapRoute&>(*copy);
    EXPECT_EQ(composite.parts().size(), 1u);
    EXPECT_EQ(composite.passedParts().size(), 1u);
    EXPECT_EQ(composite.length(), c.route.length());
    EXPECT_TRUE(composite.hasPassedPoints());

    std::uint32_t passed = 0;
    // Drives the original past its end. The copy must still stand before point 5, the first of its
    // remaining part.
    c.route.advance(5, passed, nullptr);
    guidance::RoutePoint out;
    EXPECT_TRUE(composite.advance(1, passed, &out));
    EXPECT_EQ(out.elementId, 5);

    // This part is in the passed list by now. One part that cannot be copied, even a passed one,
    // leaves no clone at all instead of an incomplete route.
    c.parts[1]->failClone = true;
    EXPECT_EQ(c.route.clone(), nullptr);
}

}  // namespace
}  // namespace routing::multimap
