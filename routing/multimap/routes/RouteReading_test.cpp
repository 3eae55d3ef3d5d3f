/*
 * Saves routes over several maps to bytes, reads them back with readAtlasRoute and compares
 * elements, totals and the bytes saved again. Two tests run on a fake atlas that records how its
 * maps are opened and can be told to fail; one of them damages good bytes piece by piece and
 * expects no route. The last test uses real written maps and the overload for a program atlas,
 * which finds its routing source through an installed factory. That factory is shared state, so
 * the test saves it first and puts it back at the end.
 */
#include "routing/multimap/routes/RouteReading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/AtlasRouteFixture.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/RegionAtlas.h"

namespace routing::multimap {
namespace {

using testing::FakeAtlas;

// Lists the elements of all parts in driving order, so two routes can be compared without looking
// at how they are divided into parts.
std::vector<std::int32_t> routeReadingElements(guidance::Route& route) {
    std::vector<std::int32_t> out;
    for (guidance::RouteIteratorHolder it = route.createElementIterator(0); it.isValid(); it->next())
        out.push_back(it->currentConst().elementId);
    return out;
}

// A FakeAtlas is itself the routing source, so this takes the overload that needs no installed
// factory.
std::unique_ptr<MultiMapRoute> routeReadingRead(FakeAtlas& atlas, const std::vector<std::uint8_t>& bytes) {
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return readAtlasRoute(atlas, in);
}

TEST(RouteReading, AWrittenRouteReadsBackWithTheSameElements) {
    FakeAtlas atlas(testing::atlasRouteTestAtlas());
    const std::unique_ptr<MultiMapRoute> written = testing::atlasRouteTestRoute(atlas);
    ASSERT_EQ(written->parts().size(), 2u);
    const std::vector<std::uint8_t> bytes = testing::atlasRouteTestBytes(*written);

    const std::unique_ptr<MultiMapRoute> read = routeReadingRead(atlas, bytes);
    ASSERT_NE(read, nullptr);
    const std::vector<std::int32_t> elements = routeReadingElements(*written);
    ASSERT_EQ(elements.size(), 6u);
    // The route begins in map 0 and ends in map 2. The map numbers are not consecutive, so a
    // reader that used the part's index as its map number would fail here.
    EXPECT_EQ(elements[0], static_cast<std::int32_t>(app::RoutingGraph::makeElementId(0, 0)));
    EXPECT_EQ(elements[5], static_cast<std::int32_t>(app::RoutingGraph::makeElementId(2, 1)));
    EXPECT_EQ(routeReadingElements(*read), elements);
    EXPECT_EQ(read->length(), written->length());
    EXPECT_EQ(read->pathCost(), written->pathCost());
    // Saving again also catches differences in the part data that the elements and totals do not
    // show.
    EXPECT_EQ(testing::atlasRouteTestBytes(*read), bytes);

    // Each map was opened for its records with the routing load mode.
    ASSERT_EQ(atlas.openCalls().size(), 2u);
    for (const FakeAtlas::OpenCall& call : atlas.openCalls()) {
        EXPECT_EQ(call.flags, AtlasRoutingSource::kRecordUse);
        EXPECT_EQ(call.kind, AtlasRoutingSource::kRoutingMapsOnly);
        EXPECT_EQ(call.loadMode, AtlasRoutingSource::kLoadRouting);
    }
    EXPECT_EQ(atlas.openCalls()[1].map, 2u);

    // A count of 0 is valid: the loop over the parts does not run and an empty route is returned,
    // not null.
    const std::vector<std::uint8_t> none = {0, 0, 0, 0};
    const std::unique_ptr<MultiMapRoute> empty = routeReadingRead(atlas, none);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->parts().empty());
}

TEST(RouteReading, StreamsThatDoNotHoldTheirRouteGiveNone) {
    FakeAtlas probe(testing::atlasRouteTestAtlas());
    const std::vector<std::uint8_t> good = testing::atlasRouteTestBytes(*testing::atlasRouteTestRoute(probe));
    const std::size_t secondMap = testing::kAtlasRouteSecondMap;
    // Several cases write relative to this offset. The check makes sure it really is the second
    // part's map number, or they would damage something else.
    ASSERT_EQ(good[secondMap], 2);

    // A case changes the bytes, the atlas or both; an empty atlas function leaves the atlas as it
    // is.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::function<void(FakeAtlas&)> atlas;
    };
    // Returns a function that shortens the bytes to n. It captures n by value because it runs long
    // after this call has ended.
    const auto cut = [](std::size_t n) { return [n](std::vector<std::uint8_t>& b) { b.resize(n); }; };
    const auto word = [](std::size_t at, std::uint32_t v) {
        return [at, v](std::vector<std::uint8_t>& b) { b = testing::atlasRouteTestWithWord(b, at, v); };
    };
    // Leaves the bytes good, so only the atlas can be the reason for the missing route.
    const auto same = [](std::vector<std::uint8_t>&) {};
    // Cuts at 4 and 6 bytes fail on the size check: a count of 2 needs 8 more bytes, and 0 or 2
    // are left. The count 0x40000000 times 4 is 2^32, which would wrap to 0 in 32 bits and pass;
    // the reader multiplies in 64 bits. A count of 3 passes that check and fails only when the
    // third map number is read at the end of the stream.
    const Case cases[] = {
        {"empty", cut(0), {}},
        {"short count", cut(3), {}},
        {"count without parts", cut(4), {}},
        {"short map number", cut(6), {}},
        {"second part missing", cut(secondMap), {}},
        {"part data cut short", cut(good.size() - 4), {}},
        {"count beyond the stream", word(0, 0x40000000), {}},
        {"count one more than written", word(0, 3), {}},
        {"map beyond the atlas", word(secondMap, 3), {}},
        {"the junction map", word(secondMap, 158), {}},
        {"no routing map", word(secondMap, 1), {}},
        {"element the map lacks", word(secondMap + 4 + 8, 9), {}},
        {"one-way edge against", word(testing::atlasRouteSecondPartDirection(3), 0), {}},
        {"map that cannot be had", same, [](FakeAtlas& a) { a.setMissing(2, true); }},
        {"map whose opening throws", same, [](FakeAtlas& a) { a.setOpenThrows(0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh atlas per case, so a map set missing or throwing does not affect the next one.
        FakeAtlas atlas(testing::atlasRouteTestAtlas());
        // Calling an empty std::function would throw, hence the test before the call.
        if (c.atlas) c.atlas(atlas);
        std::vector<std::uint8_t> bytes = good;
        c.change(bytes);
        // The case with a throwing map must give null as well: the reader catches the
        // os::Exception and lets nothing out.
        EXPECT_EQ(routeReadingRead(atlas, bytes), nullptr);
    }
}

// The maps of the demo tool's region, written, made into an atlas and read
// through the program's atlas as it stores and restores a route.
TEST(RouteReading, ARouteOverWrittenMapsReadsBackThroughTheAtlas) {
    // The references below point into this object, so it has to live until the end of the test.
    const testing::WrittenRegionAtlas made;
    const std::unique_ptr<testing::RegionMaps>& region = made.region;
    const std::vector<std::uint32_t>& number = made.number;
    const std::unique_ptr<map::Atlas>& atlas = made.atlas;
    ASSERT_NE(atlas, nullptr);
    // Kept for the last statement, which restores it for tests that run later in the same process.
    const AtlasRoutingSourceFactory before = installedAtlasRoutingSources();
    // The overload for a map::Map gets its source through this factory and returns null without
    // one.
    installAtlasRoutingSources(&makeAtlasRoutingSource);
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*atlas);
    ASSERT_NE(source, nullptr);
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;

    // In two towns' maps, the map's own route from its first node to the
    // first node at least two roads away.
    MultiMapRoute written;
    // t is the town's index in the region; number[t] is the number its map has in the atlas, and
    // this is what the route stores.
    for (const std::uint32_t t : {0u, 1u}) {
        SCOPED_TRACE(t);
        ASSERT_NE(number[t], 0xFFFFFFFFu);
        RoutingMapOperations* map =
            source->openMap(number[t], AtlasRoutingSource::kRoutingUse, AtlasRoutingSource::kRoutingMapsOnly,
                            AtlasRoutingSource::kLoadRouting);
        ASSERT_NE(map, nullptr);
        const map::demo::TownGraph& town = region->roads.towns[t];
        // A town counts its nodes from 0; modelNodes turns such an index into the one used by the
        // whole region's model, where the coordinates are.
        const auto pointOf = [&](std::uint32_t node) {
            const map::demo::Node& p = region->model.nodes[town.modelNodes[node]];
            return os::Point{p.x, p.y};
        };
        std::unique_ptr<guidance::Route> route;
        // Tries the town's nodes in turn and stops at the first with a route of at least two
        // elements. Two towns then give the four or more elements checked below.
        for (std::uint32_t b = 1; b < town.modelNodes.size(); ++b) {
            route = map->buildRoute(app::RoutePlanPoint(pointOf(0)), app::RoutePlanPoint(pointOf(b)),
                                    &options, nullptr, nullptr, nullptr);
            if (route && routeReadingElements(*route).size() >= 2) break;
        }
        ASSERT_NE(route, nullptr);
        ASSERT_TRUE(written.append(
            std::make_unique<MapRoute>(std::move(route), static_cast<std::int32_t>(number[t]))));
    }
    const std::vector<std::int32_t> elements = routeReadingElements(written);
    ASSERT_GE(elements.size(), 4u);
    // First and last element lie in the first and second town's map, so the parts are in the order
    // they were appended.
    EXPECT_EQ(app::RoutingGraph::mapOfElementId(static_cast<std::uint32_t>(elements.front())),
              static_cast<std::int32_t>(number[0]));
    EXPECT_EQ(app::RoutingGraph::mapOfElementId(static_cast<std::uint32_t>(elements.back())),
              static_cast<std::int32_t>(number[1]));
    const std::vector<std::uint8_t> bytes = testing::atlasRouteTestBytes(written);
    // Released before reading, so the reader has to open the maps through a source of its own.
    source.reset();

    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::unique_ptr<MultiMapRoute> read = readAtlasRoute(*atlas, in);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(routeReadingElements(*read), elements);
    EXPECT_EQ(read->length(), written.length());
    EXPECT_EQ(testing::atlasRouteTestBytes(*read), bytes);

    // The same stream naming a map the atlas lacks, and one cut short.
    const std::vector<std::uint8_t> unknown = testing::atlasRouteTestWithWord(bytes, 4, atlas->mapCount());
    os::CMemoryInputStream unknownIn(unknown.data(), static_cast<std::uint32_t>(unknown.size()));
    EXPECT_EQ(readAtlasRoute(*atlas, unknownIn), nullptr);
    // One byte less still passes the size check on the count; the shortage shows only in the last
    // part's data.
    os::CMemoryInputStream cut(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1));
    EXPECT_EQ(readAtlasRoute(*atlas, cut), nullptr);

    // Without the installed source the atlas reads no route.
    installAtlasRoutingSources(nullptr);
    os::CMemoryInputStream again(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(readAtlasRoute(*atlas, again), nullptr);
    installAtlasRoutingSources(before);
}

}  // namespace
}  // namespace routing::multimap
