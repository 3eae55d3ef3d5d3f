// The atlasroute_fuzz corpus: a route over two maps as the composite route
// writes it, an empty one, and the streams the reading must refuse (a count
// beyond the stream, a map the atlas lacks, a map that does not route, a
// part cut short, a one-way edge travelled against its way).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "routing/testing/AtlasRouteFixture.h"
#include "routing/testing/FakeAtlas.h"

namespace routing::multimap {
namespace {

using testing::atlasRouteTestWithWord;
using testing::kAtlasRouteSecondMap;

TEST(AtlasRouteFuzzSeeds, CommittedSeedsAreWhatTheMultiMapRouteWrites) {
    testing::FakeAtlas atlas(testing::atlasRouteTestAtlas());
    const std::vector<std::uint8_t> route =
        testing::atlasRouteTestBytes(*testing::atlasRouteTestRoute(atlas));
    std::vector<std::uint8_t> cut = route;
    cut.resize(route.size() - 5);
    const map::testing::FuzzSeeds seeds = {
        {"two_parts", route},
        {"no_parts", {0, 0, 0, 0}},
        {"count_beyond", atlasRouteTestWithWord(route, 0, 0x40000000)},
        {"unknown_map", atlasRouteTestWithWord(route, kAtlasRouteSecondMap, 7)},
        {"no_routing_map", atlasRouteTestWithWord(route, kAtlasRouteSecondMap, 1)},
        {"cut_short", cut},
        {"one_way_against", atlasRouteTestWithWord(route, testing::atlasRouteSecondPartDirection(3), 0)},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "atlasroute_fuzz", seeds);
}

}  // namespace
}  // namespace routing::multimap
