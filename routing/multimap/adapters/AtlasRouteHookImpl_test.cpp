#include "routing/multimap/adapters/AtlasRouteHookImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "map/atlas/Atlas.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/testing/RegionAtlas.h"

namespace routing::multimap {
namespace {

// The maps of the demo tool's region as the program's atlas, which finds
// its routing maps through the installed hook; the hook and the routing
// sources installed before are put back after each test.
class AtlasRouteEngineHookTest : public ::testing::Test {
protected:
    AtlasRouteEngineHookTest() {
        installAtlasRoutingSources(&makeAtlasRoutingSource);
        installAtlasRouteHook();
    }
    ~AtlasRouteEngineHookTest() override {
        installAtlasRouteHook(false);
        map::setAtlasRouteHook(hookBefore_);
        installAtlasRoutingSources(sourcesBefore_);
    }

    const testing::WrittenRegionAtlas made_;
    const AtlasRoutingSourceFactory sourcesBefore_ = installedAtlasRoutingSources();
    map::AtlasRouteHook* const hookBefore_ = map::atlasRouteHook();
};

// The routing map found at a point is the candidate whose coverage holds
// it: each town's own map for a node of that town, none once that map is no
// candidate, and none for a point no map covers.
TEST_F(AtlasRouteEngineHookTest, TheRoutingMapAtAPointIsTheCandidateWhoseCoverageHoldsIt) {
    const std::unique_ptr<testing::RegionMaps>& region = made_.region;
    ASSERT_NE(made_.atlas, nullptr);

    const std::uint32_t count = made_.atlas->mapCount();
    const std::vector<std::uint32_t> all(count, 1u);
    ASSERT_GE(region->roads.towns.size(), 2u);
    for (std::uint32_t t = 0; t < region->roads.towns.size(); ++t) {
        SCOPED_TRACE(t);
        ASSERT_LT(made_.number[t], count);
        const map::demo::TownGraph& town = region->roads.towns[t];
        const map::demo::Node& node = region->model.nodes[town.modelNodes[town.modelNodes.size() / 2]];
        const os::Point at{node.x, node.y};
        std::int32_t found = -1;
        ASSERT_TRUE(made_.atlas->findRoutingMapAt(all, at, found));
        EXPECT_EQ(found, static_cast<std::int32_t>(made_.number[t]));

        std::vector<std::uint32_t> others = all;
        others[made_.number[t]] = 0;
        found = -1;
        if (made_.atlas->findRoutingMapAt(others, at, found)) {
            EXPECT_NE(found, static_cast<std::int32_t>(made_.number[t]));
        }
    }
    std::int32_t found = -1;
    EXPECT_FALSE(made_.atlas->findRoutingMapAt(all, os::Point{-0x7FFFFFF0, -0x3FFFFFF0}, found));
    EXPECT_FALSE(
        made_.atlas->findRoutingMapAt(std::vector<std::uint32_t>(count, 0u), os::Point{0, 0}, found));
    EXPECT_EQ(found, -1);
}

}  // namespace
}  // namespace routing::multimap
