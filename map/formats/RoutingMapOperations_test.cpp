/*
 * Writes small routing maps into memory, opens them and compares their answers with values worked
 * out from the descriptions they were written from. Several answers are asked for both from
 * RoutingVectorMap and through the Map interface, and the two must agree. Order counts within a
 * test where a call changes the map: an applied request or a failed load decides what the next
 * call meets. The last test uses a route's section and the map's own section on two threads at
 * once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/indexes/ObjectKindIndex.h"
#include "map/sections/GraphRecords.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/KindIndexWriter.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace w = writer;

// Throws std::bad_cast for a map of another class. The map must not be null, which the tests
// assert first, and it stays owned by the pointer.
RoutingVectorMap& routingOf(const std::unique_ptr<Map>& map) { return dynamic_cast<RoutingVectorMap&>(*map); }

// Feature masks of requests (bits: vehicle kind 2, route type, option
// combination): the defaults, the second option set, route type 2.
constexpr std::uint32_t kDefaultRequest = 0x504;
// Compared with the default 0x504, the second option trades bit 0x400 for 0x1000, and route type 2
// trades 0x100 for 0x10000000. routingFeatureMask builds the same masks from avoidHighways and
// from optimization 2 and looks for them among the class masks.
constexpr std::uint32_t kSecondOption = 0x1104;
constexpr std::uint32_t kRouteType2 = 0x10000404;

TEST(RoutingMapOperationsTest, TheFeatureMaskTellsWhatTheMapCanDoForARequest) {
    ASSERT_EQ(app::RouteOptions().featureMask(), kDefaultRequest);
    struct Case {
        const char* what;
        std::uint32_t version;
        std::uint32_t served;  // the graph's capability mask
        std::uint32_t byte47, byte51, secondMode;
        bool rules;
        std::vector<std::uint32_t> profileMasks;
        std::uint32_t expected;
    };
    // Expected values are sums: 0x10 for version 27 and up, 0x04 and 0x08 for the capability
    // bytes, 0x20 for rules, 0x40 and 0x80 for the two profiles, 0x01 for an unserved vehicle. The
    // last row is 0x01 + 0x04 + 0x10 + 0x20 + 0x40 = 0x75. Mask lists must ascend, because
    // holdsMask halves them: in the row of nine it reaches 0x1104 through indexes 4, 2 and 3.
    const Case cases[] = {
        {"plain", 27, 0xFFFFFFFF, 0, 0, 0, false, {}, 0x10},
        {"capability bytes and rules", 27, 0xFFFFFFFF, 5, 1, 0, true, {}, 0x3C},
        {"version 28 has no second-option bit", 28, 0xFFFFFFFF, 0, 0, 0, false, {0x04}, 0x10},
        {"second option carried", 29, 0xFFFFFFFF, 0, 0, 0, false, {0x104, kSecondOption, kRouteType2}, 0x50},
        {"route type 2 needs the second-mode byte", 29, 0xFFFFFFFF, 0, 0, 0, false, {kRouteType2}, 0x10},
        {"route type 2 last, second option absent between",
         29,
         0xFFFFFFFF,
         0,
         0,
         1,
         false,
         {0x104, 0x504, kRouteType2},
         0x90},
        {"both found by halving",
         29,
         0xFFFFFFFF,
         0,
         0,
         1,
         false,
         {1, 2, 3, kSecondOption, 0x2000, 0x4000, 0x8000, kRouteType2, 0x20000000},
         0xD0},
        {"neither found", 29, 0xFFFFFFFF, 0, 0, 1, false, {1, 0x1103, 0x1105, kRouteType2 + 1}, 0x10},
        {"unserved vehicle", 27, 0x1, 0, 0, 0, false, {}, 0x11},
        {"unserved vehicle, whatever else", 29, 0x1, 1, 0, 0, true, {kSecondOption}, 0x75},
    };
    // Raised before use, so the ten cases carry 0x101 to 0x10A; no two maps opened in these tests
    // share a stamp.
    std::uint32_t stamp = 0x100;
    for (const Case& c : cases) {
        w::RoutingMapDescription d = testing::smallRoutingMap();
        d.header.stamp = ++stamp;
        d.graph.version = c.version;
        d.graph.optionalValue = c.served;
        d.graph.storedByte47 = c.byte47;
        d.graph.storedByte51 = c.byte51;
        d.graph.storedBytes76 = {c.secondMode, 0};
        if (c.rules) d.graph.conditions = std::vector<w::TimeRuleRecord>{{}};
        d.graph.classMasks = c.profileMasks;
        // Version 29 graphs are written with a value beside each class mask, so the value list is
        // sized to match. The zeros do not affect the result, as routingFeatureMask looks at the
        // masks alone.
        if (c.version >= 29) {
            d.graph.classMaskWidth = 1;
            d.graph.classMaskValues.assign(c.profileMasks.size(), 0);
        }
        std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
        ASSERT_TRUE(map) << c.what;
        RoutingVectorMap& routing = routingOf(map);
        const app::RouteOptions request;
        EXPECT_EQ(routing.routingFeatureMask(&request), c.expected) << c.what;
        EXPECT_EQ(map->getRoutingFeatures(&request), c.expected) << c.what;
        EXPECT_EQ(routing.routingCapabilityMask(), c.served) << c.what;
        EXPECT_EQ(map->getRoutingGraphFlags(), c.served) << c.what;
    }
}

// routingFeatureMask applies its parameters to the section the map keeps, and null leaves the
// request there as it was. The order of the calls therefore matters: null gives 0x10 after vehicle
// kind 0 and 0x11 after kind 2.
TEST(RoutingMapOperationsTest, AVehicleTheMapServesClearsBitZeroAndNoRequestKeepsTheLastOne) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = 0x200;
    d.graph.optionalValue = 0x1;  // vehicle kind 0 only
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = routingOf(map);
    app::RouteOptions kind0;
    kind0.vehicleClass = 0;
    EXPECT_EQ(routing.routingFeatureMask(&kind0), 0x10u);
    EXPECT_EQ(routing.routingFeatureMask(nullptr), 0x10u);
    const app::RouteOptions kind2;
    EXPECT_EQ(routing.routingFeatureMask(&kind2), 0x11u);
    EXPECT_EQ(routing.routingFeatureMask(nullptr), 0x11u);
}

// load adds its bits to the loaded-sections word after loadDetails returns, so an exception leaves
// the word at 12. The next load then passes the same check on the word and reads again, instead of
// taking the tables for loaded.
TEST(RoutingMapOperationsTest, AFailedLoadLeavesTheWordAndTheNextLoadTriesAgain) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = 0x300;
    // The second stage rejects a restriction kind above 15.
    d.graph.restrictionKinds = std::vector<std::uint32_t>{16};
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x04);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = routingOf(map);
    // Both flags ask for the second stage. The second round is also the retry: it could not throw
    // if the first failure had marked the tables as loaded.
    for (std::uint32_t flags : {0x01u, 0x10u}) {
        EXPECT_THROW(map->load(flags), MapFormatException) << flags;
        EXPECT_EQ(routing.loadedSections(), 12u) << flags;
        EXPECT_FALSE(routing.graph()->isLoaded()) << flags;
    }
    // 0x08 does not ask for the second stage, so the bad restriction kind is not met.
    EXPECT_TRUE(map->load(0x08));
}

TEST(RoutingMapOperationsTest, TheGraphStampLocatesTheRoutingTileData) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = 0x400;
    d.graph.optionalTable = 24;  // back from the graph's header
    const w::WrittenRoutingMap written = w::writeRoutingMap(d);
    std::unique_ptr<Map> map = testing::openRoutingMap(written.bytes);
    ASSERT_TRUE(map);
    const std::uint32_t position = written.dataOffset - 24;

    // Four bytes, because writeGraphStamp puts out the low 32 bits alone; graphStamp below gives
    // the 64-bit value.
    os::CBufferOutputStream out(16);
    EXPECT_TRUE(map->writeGraphStamp(out));
    ASSERT_EQ(out.bytes().size(), 4u);
    const Bytes word(out.bytes().begin(), out.bytes().end());
    EXPECT_EQ(testing::u32At(word, 0), position);

    std::uint64_t at = 0;
    // The caller owns the cloned source. It spans the whole map, so the position can be used on it
    // unchanged.
    std::unique_ptr<os::StreamSource> source(map->graphStamp(at));
    ASSERT_TRUE(source);
    EXPECT_EQ(at, position);
    EXPECT_EQ(source->size(), written.bytes.size());
    std::unique_ptr<os::InputStream> tile(source->openStream(at, 4));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->readUInt32(), testing::u32At(written.bytes, position));

    // A zero stamp: nothing written, no source.
    d.graph.optionalTable = 0;
    d.header.stamp = 0x401;
    std::unique_ptr<Map> none = testing::openRoutingMap(w::writeRoutingMap(d).bytes);
    ASSERT_TRUE(none);
    os::CBufferOutputStream nothing(16);
    EXPECT_FALSE(none->writeGraphStamp(nothing));
    EXPECT_EQ(nothing.bytes().size(), 0u);
    EXPECT_EQ(std::unique_ptr<os::StreamSource>(none->graphStamp(at)), nullptr);
}

TEST(RoutingMapOperationsTest, ObjectTypesComeFromTheAdditionalIndex) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = 0x500;
    // objectTypes reads the fourth word, at byte 12. It is 0 here and filled in by the writer: 32,
    // since the index follows eight words of four bytes.
    d.directory = {11, 22, 33, 0, 55, 66, 77, 88};
    w::KindIndexWriter index(true);
    index.add(0, 5, 0, 3);
    index.add(1, 0x20, 3, 2);
    index.add(2, 7, 5, 1);
    d.additionalIndex = index.bytes();
    const w::WrittenRoutingMap written = w::writeRoutingMap(d);
    std::unique_ptr<Map> map = testing::openRoutingMap(written.bytes);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = routingOf(map);

    std::uint64_t position = 0;
    const RoutingVectorMap::Directory* directory = routing.additionalIndexDirectory(&position);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(position, written.directory);
    EXPECT_EQ(testing::u32At(Bytes(directory->begin(), directory->end()), 12), 32u);
    EXPECT_EQ(routing.additionalIndexCount(), 0u);

    // The first pass asks RoutingVectorMap, the second the Map interface. objectTypes closes and
    // reopens the one kind index the map holds; the cursor of a pass is freed at its end, before
    // the next request.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<TypeCursor> cursor(pass == 0 ? routing.objectTypes() : map->createTypeCursor());
        ASSERT_TRUE(cursor) << pass;
        std::vector<ObjectKey> keys;
        for (const ObjectKey* k = cursor->current(); k != nullptr; k = cursor->next()) keys.push_back(*k);
        // An index without subtypes gives none (0xFFFF).
        EXPECT_EQ(keys, (std::vector<ObjectKey>{{0, 5, 0xFFFF}, {1, 0x20, 0xFFFF}, {2, 7, 0xFFFF}})) << pass;
    }
    EXPECT_EQ(routing.keepKindIndexOpen(), 1);

    // Without an index behind the directory there are no types.
    d.additionalIndex.reset();
    d.header.stamp = 0x501;
    std::unique_ptr<Map> without = testing::openRoutingMap(w::writeRoutingMap(d).bytes);
    ASSERT_TRUE(without);
    EXPECT_EQ(std::unique_ptr<TypeCursor>(without->createTypeCursor()), nullptr);
}

TEST(RoutingMapOperationsTest, TextsAndTheEmptyQuery) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = 0x600;
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = routingOf(map);
    os::String text;
    // The same string takes both texts, so the second call must replace what the first left.
    ASSERT_TRUE(routing.getText(1, text, 1049));
    EXPECT_EQ(testing::ascii(text), "River Road");
    ASSERT_TRUE(routing.getText(0, text, 1049));
    EXPECT_EQ(testing::ascii(text), "Main Street");

    std::uint32_t word = 7;
    EXPECT_EQ(RoutingVectorMap::emptyQuery(word), 0);
    EXPECT_EQ(word, 0u);
}

// Sections made from one map keep separate requests but share one stream set, which
// createRoutingSection makes at its first call and reuses. That set must differ from the map's
// own.
TEST(RoutingMapOperationsTest, RoutingSectionsWeighForTheirRequestAndShareTheirStreams) {
    w::RoutingMapDescription d = testing::smallRoadNetworkMap();
    d.header.stamp = 0x700;
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = routingOf(map);
    app::RouteOptions truck;
    truck.vehicleClass = 4;
    std::unique_ptr<RoutingProfileSection> first(map->createRoutingSection(&truck));
    const app::RouteOptions car;
    std::unique_ptr<RoutingProfileSection> second(routing.createRoutingSection(&car));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->profileState().requestMask(), truck.featureMask());
    EXPECT_EQ(second->profileState().requestMask(), car.featureMask());
    EXPECT_EQ(&first->streams(), &second->streams());
    EXPECT_NE(&first->streams(), routing.streamSet());
    // The request must not alter the graph: the truck's section and the map's own read the same
    // end nodes.
    for (std::uint32_t e = 0; e < 3; ++e) {
        EdgeRecord a;
        EdgeRecord b;
        first->readEdge(e, a);
        routing.roadSection()->readEdge(e, b);
        EXPECT_EQ(a.nodeA, b.nodeA) << e;
        EXPECT_EQ(a.nodeB, b.nodeB) << e;
    }

    MapFileLocation location;
    location.streamSource = new testing::MemorySource(w::writeRoutingMap(d).bytes);
    // A map that was constructed but not opened has no graph, so createRoutingSection returns null
    // before making any streams.
    RoutingVectorMap unopened(location);
    EXPECT_EQ(unopened.createRoutingSection(&car), nullptr);
}

// The route thread uses nothing but its section and a list of expected ends that is complete
// before it starts, while the main thread uses the map. The two sections read through separate
// streams.
TEST(RoutingMapOperationsTest, ARouteSectionAndTheMapsOwnSectionServeTwoThreadsAtOnce) {
    w::RoutingMapDescription d = testing::smallRoadNetworkMap();
    d.header.stamp = 0x800;
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
    ASSERT_TRUE(map);
    RoutingVectorMap& routing = routingOf(map);
    const app::RouteOptions car;
    std::unique_ptr<RoutingProfileSection> route(routing.createRoutingSection(&car));
    ASSERT_TRUE(route);

    std::vector<std::uint32_t> expectedEnds;
    for (std::uint32_t e = 0; e < 3; ++e) {
        EdgeRecord r;
        route->readEdge(e, r);
        expectedEnds.push_back(r.nodeB);
    }
    const std::uint32_t expectedMask = routing.routingFeatureMask(&car);

    std::atomic<int> routeMismatches{0};
    std::atomic<int> mapMismatches{0};
    std::thread routeThread([&] {
        for (int i = 0; i < 300; ++i) {
            EdgeRecord r;
            const auto e = static_cast<std::uint32_t>(i % 3);
            route->readEdge(e, r);
            if (r.nodeB != expectedEnds[e]) ++routeMismatches;
        }
    });
    // Each round applies the request to the map's own section again, so that section's state is
    // being set while the route thread reads edges through the other one.
    for (int i = 0; i < 300; ++i) {
        os::String text;
        if (routing.routingFeatureMask(&car) != expectedMask || !routing.getText(i % 2, text, 1049) ||
            testing::ascii(text) != (i % 2 == 0 ? "Main Street" : "River Road"))
            ++mapMismatches;
    }
    routeThread.join();
    EXPECT_EQ(routeMismatches.load(), 0);
    EXPECT_EQ(mapMismatches.load(), 0);
}

}  // namespace
}  // namespace map
