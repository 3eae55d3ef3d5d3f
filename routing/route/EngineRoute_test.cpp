// The engine route's numbers over a section from tables: times by vehicle
// and speed class, waits, shortcut times, jams and their stamp, route points
// of zones and transitions, features, coverage, advancing, clones, and a
// release of memory pressure running while a route is driven.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/MemoryStreams.h"
#include "routing/route/EngineRoute.h"
#include "routing/testing/FakeRouteSection.h"
#include "settings/Settings.h"

namespace routing {
namespace {

using testing::FakeJamSource;
using testing::FakeRouteElement;
using testing::FakeRouteSection;
using testing::makeEnds;

// Speeds of the fake section: index i is 36 (i + 1) km/h, 10 m/s at index 0.
// Four roads in a row, 1000 map units between points: 300, 200, 300 and
// 200 metres, costs as long; element 4 is a shortcut of 1 and 2.  The route
// runs over all four from the first point to the last: 1000 m.
class EngineRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        setVehicle(2);
        auto points = [](std::int32_t from, std::int32_t to) {
            std::vector<os::Point3> p;
            for (std::int32_t x = from; x <= to; x += 1000) p.push_back({x, 0, 0});
            return p;
        };
        s().addElement(0, 1, points(0, 3000), 300, 300);
        s().addElement(1, 2, points(3000, 5000), 200, 200);
        s().addElement(2, 3, points(5000, 8000), 300, 300);
        s().addElement(3, 4, points(8000, 10000), 200, 200);
        s().addShortcut({1, 1}, {1, 2});
    }
    void TearDown() override { app::testing::freshSettings(); }

    static void setVehicle(std::uint32_t v) { settings::Settings::instance().RoutingVehicle.set(v); }
    FakeRouteSection& s() { return *fake_; }

    std::unique_ptr<EngineRoute> route(std::vector<RouteElementRef> path, bool firstPoint = false) {
        const RouteEnds ends = makeEnds(s(), path.front().id, 0, 0, 1, path.back().id,
                                        s().at(path.back().id).record.length(), 2, 3);
        return EngineRoute::create(section_, ends, path, 0, nullptr, firstPoint);
    }
    std::unique_ptr<EngineRoute> plainRoute(bool firstPoint = false) {
        return route({{1, 0}, {1, 1}, {1, 2}, {1, 3}}, firstPoint);
    }
    std::unique_ptr<EngineRoute> shortcutRoute() { return route({{1, 0}, {1, 4}, {1, 3}}); }

    FakeRouteSection* fake_ = new FakeRouteSection;
    os::RefPtr<RouteSection> section_ = os::RefPtr<RouteSection>::adopt(fake_);
};

TEST(EngineRouteTimes, TimeForLengthRoundsAndIsAtLeastOne) {
    struct Case {
        std::uint32_t metres;
        float speed;
        std::int32_t seconds;
    };
    const Case cases[] = {
        {1000, 5.0f, 720}, {1000, 15.0f, 240}, {0, 5.0f, 1},   {1, 50.0f, 1},
        {130, 36.0f, 13},  {124, 36.0f, 12},   {10, 0.4f, -1}, {10, 0.5f, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(EngineRoute::timeForLength(c.metres, c.speed), c.seconds);
    }
}

TEST_F(EngineRouteTest, TimesByVehicleFromTheWholeRouteOrItsElements) {
    auto r = plainRoute();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length(), 1000);
    EXPECT_EQ(r->pathCost(), 1000);
    struct Case {
        std::uint32_t vehicle;
        guidance::TravelTime time;
    };
    // Walking and cycling take the whole length at their speed; a car the
    // elements' speeds: 100 s at 10 m/s.
    const Case cases[] = {{0, {720, 0}}, {1, {240, 0}}, {2, {100, 0}}, {3, {100, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        setVehicle(c.vehicle);
        EXPECT_EQ(r->travelTime(nullptr, 0.0f), c.time);
    }
    // Speed class 1 with speed group 1 is index 9: 360 km/h.
    s().at(1).record.classWord = 1u | (1u << 28);
    setVehicle(2);
    EXPECT_EQ(plainRoute()->travelTime(nullptr, 0.0f), (guidance::TravelTime{82, 0}));

    // Used up: walking still takes a second; a car nothing.
    std::uint32_t passed = 0;
    while (r->advance(100, passed, nullptr)) {
    }
    EXPECT_TRUE(r->atEnd());
    EXPECT_EQ(r->length(), 0);
    setVehicle(0);
    EXPECT_EQ(r->travelTime(nullptr, 0.0f), (guidance::TravelTime{1, 0}));
    setVehicle(2);
    EXPECT_EQ(r->travelTime(nullptr, 0.0f), (guidance::TravelTime{0, 0}));
}

TEST_F(EngineRouteTest, WaitsOfTimedAttributesThatHoldForTheProfile) {
    FakeRouteElement& e = s().at(2);
    e.record.attributeWord = 1u << 8;
    s().lists[1] = {
        {6, 2, 1, 0},    // 120 s
        {6, 5, 1, 7},    // its condition does not hold
        {6, 9, 2, 0},    // another profile's
        {3, 100, 1, 0},  // not a wait
        {6, 1, 3, 0},    // 60 s
    };
    s().failing = {7};
    EXPECT_EQ(plainRoute()->travelTime(nullptr, 0.0f).seconds, 100);
    e.record.lengthWord |= RouteElementRecord::kTimedAttributes;
    auto r = plainRoute();
    EXPECT_EQ(r->travelTime(nullptr, 0.0f).seconds, 280);
    // The profile of the section's lowest mask bit.
    s().mask = 0x06;
    EXPECT_EQ(plainRoute()->profileIndex(), 1u);
    EXPECT_EQ(plainRoute()->travelTime(nullptr, 0.0f).seconds, 100 + 540 + 60);
}

TEST_F(EngineRouteTest, AShortcutSlowerThanAPlainRoadTakesItsHalvesTimes) {
    // Speed index 1 (72 km/h) for the shortcut itself, index 0 for its halves.
    s().at(4).record.classWord = 1;
    EXPECT_EQ(shortcutRoute()->travelTime(nullptr, 0.0f).seconds, 30 + 25 + 20);
    s().at(4).record.cost = 501;
    EXPECT_EQ(shortcutRoute()->travelTime(nullptr, 0.0f).seconds, 30 + 20 + 30 + 20);
}

TEST_F(EngineRouteTest, JamsScaleTimesAndANewerStampEmptiesTheDelayCache) {
    FakeJamSource jams;
    // The shortcut has information; its delay is its halves'.
    jams.info = {RouteElementRef{1, 4}.directed()};
    jams.entries[RouteElementRef{1, 1}.directed()] = {1, 2, 1};
    auto r = shortcutRoute();
    // 50 s for the shortcut, scaled by (500 + 200) / 500.
    EXPECT_EQ(r->travelTime(&jams, 0.0f), (guidance::TravelTime{30 + 70 + 20, 20}));
    jams.entries[RouteElementRef{1, 1}.directed()] = {1, 3, 1};
    EXPECT_EQ(r->travelTime(&jams, 0.0f), (guidance::TravelTime{120, 20}));
    jams.currentStamp = 2;
    EXPECT_EQ(r->travelTime(&jams, 0.0f), (guidance::TravelTime{30 + 90 + 20, 40}));

    // A plain element: its own ratio, waits not scaled.
    FakeJamSource plain;
    plain.entries[RouteElementRef{1, 2}.directed()] = {1, 3, 2};
    EXPECT_EQ(plainRoute()->travelTime(&plain, 0.0f), (guidance::TravelTime{30 + 20 + 45 + 20, 15}));

    // Jam time in cost units over the plain elements; closed is -1.
    auto p = plainRoute();
    EXPECT_EQ(p->jamTime(nullptr), 1000);
    EXPECT_EQ(p->jamTime(&plain), 1000 + 150);
    plain.entries[RouteElementRef{1, 3}.directed()] = {app::JamSource::kClosed, 1, 1};
    EXPECT_EQ(p->jamTime(&plain), -1);
}

TEST_F(EngineRouteTest, JamRunsOfEqualStatus) {
    FakeJamSource jams;
    jams.entries[RouteElementRef{1, 1}.directed()] = {1, 2, 1};
    jams.entries[RouteElementRef{1, 2}.directed()] = {1, 2, 1};
    auto r = plainRoute();
    os::Vector<guidance::JamRun> runs;
    EXPECT_EQ(r->jamRuns(0, runs, &jams), 1000);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].status, app::JamSource::kNoInfo);
    EXPECT_EQ(runs[0].length, 300u);
    EXPECT_EQ(runs[0].seconds, 30);
    EXPECT_EQ(runs[1].status, 1);
    EXPECT_EQ(runs[1].length, 500u);
    EXPECT_EQ(runs[1].seconds, 40 + 60);
    EXPECT_EQ(runs[2].length, 200u);
    // Over the shortcut unpacked by a length limit, the same runs.
    os::Vector<guidance::JamRun> unpacked;
    EXPECT_EQ(shortcutRoute()->jamRuns(400, unpacked, &jams), 1000);
    ASSERT_EQ(unpacked.size(), 3u);
    EXPECT_EQ(unpacked[1].length, 500u);
    // Without jam information, one run.
    os::Vector<guidance::JamRun> none;
    EXPECT_EQ(r->jamRuns(0, none, nullptr), 1000);
    EXPECT_EQ(none.size(), 1u);
}

TEST_F(EngineRouteTest, ZoneAndTransitionPoints) {
    struct Case {
        const char* name;
        bool zoneOnFirst;
        bool firstPoint;
        std::vector<std::int32_t> zoneXs;
    };
    const Case cases[] = {
        {"a zone from the second element on", false, false, {3000}},
        {"a zone from the first element, flag clear", true, false, {}},
        {"a zone from the first element, flag set", true, true, {0}},
    };
    s().lists[2] = {{9, 42, 1, 0}};
    s().lists[3] = {{9, 42, 1, 0}, {10, 0, 1, 0}};
    s().at(1).record.attributeWord = 3u << 8;
    s().at(2).record.attributeWord = 3u << 8;
    s().transitionTexts[{RouteElementRef{1, 1}.directed(), RouteElementRef{1, 2}.directed()}] =
        os::String(u"Exit 7");
    s().transitionTexts[{RouteElementRef{1, 2}.directed(), RouteElementRef{1, 3}.directed()}] =
        os::String(u"Exit 8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s().at(0).record.attributeWord = c.zoneOnFirst ? 2u << 8 : 0u;
        auto r = plainRoute(c.firstPoint);
        std::vector<std::int32_t> zones;
        std::vector<std::u16string> transitions;
        for (const guidance::RoutePoint& p : r->routePoints()) {
            if (p.hasFlags(EngineRoute::kZoneEntry)) {
                zones.push_back(p.position.x);
                EXPECT_EQ(std::u16string(p.name.c_str()), u"42");
                EXPECT_EQ(p.distance, 1000 - p.position.x / 10);
            }
            if (p.hasFlags(EngineRoute::kTransitionPoint)) {
                transitions.push_back(p.name.c_str());
                EXPECT_EQ(p.distance, 1000 - p.position.x / 10);
            }
        }
        EXPECT_EQ(zones, c.zoneXs);
        EXPECT_EQ(transitions, (std::vector<std::u16string>{u"Exit 7", u"Exit 8"}));
        EXPECT_EQ(r->features(guidance::Route::kMarkedPoint) != 0, !c.zoneXs.empty());
    }
    // Advancing past a point drops it; the next time is computed afresh.
    auto r = plainRoute();
    EXPECT_EQ(r->travelTime(nullptr, 0.0f).seconds, 100);
    std::uint32_t passed = 0;
    r->advance(6, passed, nullptr);
    EXPECT_EQ(passed, 6u);
    EXPECT_EQ(r->length(), 400);
    // The transition at 5000 was passed; the one at 8000 is ahead.
    ASSERT_EQ(r->routePoints().size(), 1u);
    EXPECT_EQ(r->routePoints()[0].position.x, 8000);
    EXPECT_EQ(r->travelTime(nullptr, 0.0f).seconds, 40);
}

TEST_F(EngineRouteTest, Features) {
    struct Case {
        const char* name;
        std::uint32_t classWord;
        std::uint32_t found;
    };
    const Case cases[] = {
        {"toll", RouteElementRecord::kToll, guidance::Route::kTollRoad},
        {"ferry 26", 26u << 16, guidance::Route::kFerry},
        {"ferry 27", 27u << 16, guidance::Route::kFerry},
        {"unpaved 10", 10u << 16, guidance::Route::kUnpavedRoad},
        {"unpaved 66", 66u << 16, guidance::Route::kUnpavedRoad},
        {"toll ferry", RouteElementRecord::kToll | (26u << 16),
         guidance::Route::kTollRoad | guidance::Route::kFerry},
        {"road kind 4", 4u << 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s().at(2).record.classWord = c.classWord;
        EXPECT_EQ(plainRoute()->features(0xF), c.found);
        EXPECT_EQ(plainRoute()->features(guidance::Route::kTollRoad), c.found & guidance::Route::kTollRoad);
    }
    // Inside a shortcut whose summary holds a toll code beside a free one.
    s().at(2).record.classWord = 0;
    s().at(1).record.classWord = RouteElementRecord::kToll;
    s().at(4).record.featureSummary = (1u << 10) | (1u << 11);
    EXPECT_EQ(shortcutRoute()->features(0xF), guidance::Route::kTollRoad);
    // A summary of free roads only is believed.
    s().at(4).record.featureSummary = 1u << 10;
    EXPECT_EQ(shortcutRoute()->features(0xF), 0u);
}

TEST_F(EngineRouteTest, CoversTheNextHundredElementsAndThePassedPoint) {
    FakeRouteSection& sec = s();
    std::vector<RouteElementRef> path;
    const std::int32_t base = static_cast<std::int32_t>(sec.elementCount());
    for (std::int32_t i = 0; i < 150; ++i) {
        const auto node = static_cast<std::uint32_t>(10 + i);
        sec.addElement(node, node + 1, {{i * 1000, 0, 0}, {(i + 1) * 1000, 0, 0}}, 10, 10);
        path.push_back({1, base + i});
    }
    const RouteEnds ends = makeEnds(sec, base, 0, 0, 11, base + 149, 10, 1, 159);
    auto r = EngineRoute::create(section_, ends, path, 0, nullptr, false);
    const auto key = [base](std::int32_t i) {
        return static_cast<std::int32_t>(RouteElementRef{1, base + i}.directed());
    };
    EXPECT_TRUE(r->coversElement(key(0)));
    EXPECT_TRUE(r->coversElement(key(99)));
    EXPECT_FALSE(r->coversElement(key(100)));
    EXPECT_FALSE(r->coversElement(static_cast<std::int32_t>(RouteElementRef{0, base + 1}.directed())));
    std::uint32_t passed = 0;
    guidance::RoutePoint point;
    r->advance(1, passed, &point);
    EXPECT_EQ(point.elementId, key(0));
    EXPECT_EQ(point.value32, 10);
    EXPECT_EQ(point.distance, 1500);
    EXPECT_TRUE(r->coversElement(key(0)));
    EXPECT_TRUE(r->coversElement(key(100)));
    EXPECT_FALSE(r->coversElement(key(101)));
}

// The points a route still has, as advance hands them out.
std::vector<std::pair<std::int32_t, std::int32_t>> remainingPoints(guidance::Route& r) {
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    std::uint32_t passed = 0;
    guidance::RoutePoint p;
    for (bool more = !r.atEnd(); more;) {
        more = r.advance(1, passed, &p);
        if (passed == 1) points.push_back({p.position.x, p.distance});
    }
    return points;
}

TEST_F(EngineRouteTest, TheCloneOfAnAdvancedRouteIsInItsSourcesState) {
    s().lists[2] = {{9, 42, 1, 0}};
    s().at(3).record.attributeWord = 2u << 8;
    for (std::uint32_t steps : {0u, 1u, 3u, 5u, 8u}) {
        SCOPED_TRACE(steps);
        auto source = shortcutRoute();
        std::uint32_t passed = 0;
        source->advance(steps, passed, nullptr);
        std::unique_ptr<guidance::Route> made = source->clone();
        ASSERT_NE(made, nullptr);
        auto& copy = static_cast<EngineRoute&>(*made);
        EXPECT_EQ(copy.length(), source->length());
        EXPECT_EQ(copy.passedPoints(), source->passedPoints());
        EXPECT_EQ(copy.currentPoint().position, source->currentPoint().position);
        EXPECT_EQ(copy.routePoints().size(), source->routePoints().size());
        EXPECT_EQ(copy.travelTime(nullptr, 0.0f), source->travelTime(nullptr, 0.0f));
        EXPECT_EQ(copy.hasPassedPoints(), source->hasPassedPoints());
        EXPECT_EQ(copy.atEnd(), source->atEnd());
        EXPECT_EQ(copy.features(0xF), source->features(0xF));
        EXPECT_EQ(remainingPoints(copy), remainingPoints(*source));
    }
}

TEST_F(EngineRouteTest, SavedAndReadBackTheSameElements) {
    auto r = shortcutRoute();
    os::CBufferOutputStream out(64);
    r->save(out);
    os::CMemoryInputStream in(out.bytes().data(), out.bytes().size());
    const RouteStream stream = readRouteStream(in, s());
    auto back = EngineRoute::create(section_, stream.ends, stream.path, 0, nullptr, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(stream.path, (std::vector<RouteElementRef>{{1, 0}, {1, 4}, {1, 3}}));
    EXPECT_EQ(back->length(), r->length());
    EXPECT_EQ(back->pathCost(), r->pathCost());
    EXPECT_EQ(remainingPoints(*back), remainingPoints(*r));
}

TEST_F(EngineRouteTest, BoundsHoldTheEndsAndTheElementsAhead) {
    auto r = plainRoute();
    EXPECT_EQ(r->bounds(), (os::Rect{-1, -1, 10001, 1}));
    std::uint32_t passed = 0;
    r->advance(7, passed, nullptr);
    // The ends stay; only the elements ahead count.
    EXPECT_EQ(r->bounds(), (os::Rect{0, -1, 10001, 1}));
}

// Memory pressure asks on whatever thread runs short: here a second thread
// releases everything without a pause while the route is driven, unpacked,
// cloned and asked about its elements.
TEST_F(EngineRouteTest, AReleaseOnAnotherThreadWhileTheRouteIsDriven) {
    std::atomic<bool> stop{false};
    std::thread releaser([&stop] {
        while (!stop.load()) os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    });
    FakeJamSource jams;
    jams.entries[RouteElementRef{1, 2}.directed()] = {1, 2, 1};
    std::uint32_t points = 0;
    for (int round = 0; round < 60; ++round) {
        auto r = route({{1, 0}, {1, 4}, {1, 4}, {1, 4}, {1, 3}});
        ASSERT_NE(r, nullptr);
        std::uint32_t passed = 0;
        guidance::RoutePoint p;
        bool more = true;
        while (more) {
            more = r->advance(1, passed, &p);
            points += passed;
            EXPECT_TRUE(r->coversElement(p.elementId));
            r->travelTime(&jams, 0.0f);
            r->features(0xF);
            r->hasPassedPoints();
            r->trimCaches();
            os::Vector<guidance::JamRun> runs;
            r->jamRuns(100, runs, &jams);
            if (points % 3 == 0) {
                std::unique_ptr<guidance::Route> copy = r->clone();
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->length(), r->length());
            }
        }
    }
    stop.store(true);
    releaser.join();
    EXPECT_EQ(points, 60u * 21u);
}

}  // namespace
}  // namespace routing
