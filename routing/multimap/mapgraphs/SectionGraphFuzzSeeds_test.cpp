// The sectiongraph_fuzz corpus, made by the map file writer: the small road
// network in graph versions 27 to 31, and the map of four nodes with border
// nodes, one-way roads and a node that no road leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/RoutingMapWriter.h"

namespace routing::multimap {
namespace {

map::testing::FuzzSeeds sectionGraphFuzzSeeds() {
    map::testing::FuzzSeeds seeds;
    for (std::uint32_t version = 27; version <= 31; ++version) {
        map::writer::RoutingMapDescription d = map::testing::smallRoadNetworkMap();
        d.network->graph.version = version;
        seeds.emplace_back("network_v" + std::to_string(version), map::writer::writeRoutingMap(d).bytes);
    }
    seeds.emplace_back("border_nodes",
                       map::writer::writeRoutingMap(map::testing::borderNodeMap(0xB0D1)).bytes);
    return seeds;
}

TEST(SectionGraphFuzzSeeds, CommittedSeedsAreTheWritersMaps) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "sectiongraph_fuzz", sectionGraphFuzzSeeds());
}

}  // namespace
}  // namespace routing::multimap
