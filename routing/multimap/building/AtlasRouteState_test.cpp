/*
 * Checks AtlasRouteState against fake atlases built in memory. One test asks for the routing maps,
 * their joint bounds and the map and polygon under a point; another follows the overview as it
 * comes from the atlas's own files, from files handed over and from a changed location; the last
 * watches the shared memory holder count as the result cache comes and goes. A state works on an
 * atlas it is given by reference, so the atlas is declared first and outlives it.
 */
#include "routing/multimap/building/AtlasRouteState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/MemoryPressure.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/OverviewDataWriter.h"
#include "routing/testing/FakeAtlas.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeAtlas;
using routing::testing::FakeAtlasDescription;
using routing::testing::FakeAtlasEdge;
using routing::testing::FakeAtlasMap;

constexpr std::int32_t kStateBlock = 1 << 16;

// The two nodes are opposite corners, so a map spans blocks x0 to x1 in x and 0 to 2 in y:
// stateMap(4, 8) reaches from x 262144 to 524288.
FakeAtlasMap stateMap(std::int32_t x0, std::int32_t x1, bool routing = true) {
    FakeAtlasMap m;
    m.nodes = {{x0 * kStateBlock, 0}, {x1 * kStateBlock, 2 * kStateBlock}};
    m.edges = {FakeAtlasEdge{}};
    m.edges[0].to = 1;
    m.routing = routing;
    return m;
}

// The overview node table in an atlas file of its own.
class StateOverviewFiles final : public OverviewFiles {
public:
    explicit StateOverviewFiles(std::vector<std::uint8_t> bytes)
        : bytes_(std::move(bytes)), source_(bytes_.data(), bytes_.size()) {}
    os::StreamSource& atlasFile() override { return source_; }
    std::unique_ptr<os::StreamSource> mapFile(std::int32_t, std::uint64_t&) override { return nullptr; }

private:
    // Must stay declared before source_: members are initialised in this order, and source_ takes
    // its pointer and size from the filled vector.
    std::vector<std::uint8_t> bytes_;
    map::testing::BorrowedSource source_;
};

std::vector<std::uint8_t> stateOverviewFile() {
    map::writer::OverviewNodeDescription nodes;
    nodes.groups = {{{RoutingGraph::makeElementId(0, 1)}, {}}};
    std::vector<std::uint8_t> file(8, 0);
    const std::vector<std::uint8_t> table = map::writer::writeOverviewNodes(nodes);
    // The eight zero bytes already in the file put the table at offset 8.
    file.insert(file.end(), table.begin(), table.end());
    return file;
}

TEST(AtlasRouteStateTest, TheRoutingMapsAndTheMapThatHoldsAPoint) {
    FakeAtlasDescription d;
    d.maps = {stateMap(0, 4), stateMap(10, 14, false), stateMap(4, 8)};
    // Map 3: two polygons.
    FakeAtlasMap split = stateMap(20, 24);
    split.coverage = {{{20 * kStateBlock, 0},
                       {22 * kStateBlock, 0},
                       {22 * kStateBlock, 2 * kStateBlock},
                       {20 * kStateBlock, 2 * kStateBlock}},
                      {{22 * kStateBlock, 0},
                       {24 * kStateBlock, 0},
                       {24 * kStateBlock, 2 * kStateBlock},
                       {22 * kStateBlock, 2 * kStateBlock}}};
    d.maps.push_back(split);
    FakeAtlas atlas(d);
    AtlasRouteState state(atlas);

    const std::vector<std::int32_t> maps = state.listRoutingMaps();
    // The numbers are positions in the atlas, so the list has a gap at 1, the map made with
    // routing false.
    EXPECT_EQ(maps, (std::vector<std::int32_t>{0, 2, 3}));
    // The routing maps only.
    EXPECT_EQ(state.bounds(), os::Rect(0, 0, 24 * kStateBlock, 2 * kStateBlock));

    struct Case {
        const char* name;
        os::Point point;
        bool found;
        std::int32_t map;
        std::uint32_t polygon;
    };
    // In blocks, x 5 lies in map 2 (4 to 8), 11 only in the non-routing map 1 (10 to 14), 23 in
    // the right half of map 3 (22 to 24), and 50 past them all. The zeros in the rows not found
    // are not compared.
    const Case cases[] = {
        {"first map", {kStateBlock, kStateBlock}, true, 0, 0},
        {"a later map", {5 * kStateBlock, kStateBlock}, true, 2, 0},
        {"no routing map there", {11 * kStateBlock, kStateBlock}, false, 0, 0},
        {"second polygon", {23 * kStateBlock, kStateBlock}, true, 3, 1},
        {"outside every map", {50 * kStateBlock, kStateBlock}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start values that no case expects, so a lookup that reports success without writing both
        // outputs fails.
        std::int32_t map = -1;
        std::uint32_t polygon = 99;
        EXPECT_EQ(state.findRoutingMapOf(c.point, maps, map, polygon), c.found);
        if (c.found) {
            EXPECT_EQ(map, c.map);
            EXPECT_EQ(polygon, c.polygon);
        }
    }
    EXPECT_NE(state.getRoutingMap(2), nullptr);
    EXPECT_EQ(state.getRoutingMap(-1), nullptr);
    EXPECT_EQ(state.getRoutingMap(7), nullptr);
}

TEST(AtlasRouteStateTest, TheOverviewIsReadOnceAndADamagedOneCountsAsNone) {
    FakeAtlasDescription d;
    d.maps = {stateMap(0, 4)};
    FakeAtlas atlas(d);
    AtlasRouteState state(atlas);
    // The source has no overview.
    EXPECT_FALSE(state.hasOverviewGraph());
    EXPECT_EQ(state.overview(), nullptr);

    StateOverviewFiles files(stateOverviewFile());
    d.overview = {68, 4, 8};
    FakeAtlas withOverview(d);
    // The atlas gets a bare pointer, so files is declared before it and before the states that
    // read through it.
    withOverview.setOverviewFiles(&files);
    AtlasRouteState located(withOverview);
    ASSERT_TRUE(located.hasOverviewGraph());
    ASSERT_NE(located.overview()->overviewNodes(), nullptr);
    EXPECT_EQ(located.overview()->overviewNodes()->nodeOf(0, 1), 0);
    // The same pointer twice shows that the state keeps the overview between calls.
    EXPECT_EQ(located.overview(), located.overview());

    // Handed over from outside: positions into files that hold no table.
    located.setOverview(std::make_unique<StateOverviewFiles>(std::vector<std::uint8_t>(12, 0xFF)),
                        {68, 4, 8});
    // The files handed over replace the table already read, and their twelve 0xFF bytes yield
    // none.
    EXPECT_FALSE(located.hasOverviewGraph());
    // A location in the source's own files again.
    located.setOverviewLocation({68, 4, 8});
    EXPECT_TRUE(located.hasOverviewGraph());
    // On a fresh state the location set here wins over the good one in the atlas's description;
    // with 0 in place of 4 there is no overview.
    AtlasRouteState relocated(withOverview);
    relocated.setOverviewLocation({68, 0, 8});
    EXPECT_FALSE(relocated.hasOverviewGraph());
}

TEST(AtlasRouteStateTest, TheResultCacheIsAMemoryHolderWhileTheStateKeepsIt) {
    FakeAtlasDescription d;
    d.maps = {stateMap(0, 4)};
    FakeAtlas atlas(d);
    auto& pressure = os::MemoryPressure::instance();
    // The counter is shared and may not start at zero, so the checks below are relative to this
    // value.
    const std::uint32_t holders = pressure.holderCount();
    {
        AtlasRouteState state(atlas);
        EXPECT_FALSE(state.hasRouteResultCache());
        RouteResultCache& cache = state.routeResultCache();
        EXPECT_EQ(&state.routeResultCache(), &cache);
        EXPECT_EQ(pressure.holderCount(), holders + 1);
        // From here on the reference cache must not be used.
        state.dropRouteResultCache();
        EXPECT_FALSE(state.hasRouteResultCache());
        EXPECT_EQ(pressure.holderCount(), holders);
        // Made again so that the state still has a cache when the block ends, and its destruction
        // must take the holder off.
        state.routeResultCache();
    }
    EXPECT_EQ(pressure.holderCount(), holders);
}

}  // namespace
}  // namespace routing::multimap
