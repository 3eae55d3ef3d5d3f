// The routingmap_fuzz corpus, made by the map file writer: the small road
// network in graph versions 27 to 31, the container without a section
// table, and refused forms (no directory, a header language the map has no
// texts in, graph versions 24 and 32, a section table entry pointing in
// front of the file).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

testing::FuzzSeeds routingMapFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, const w::RoutingMapDescription& d) {
        seeds.emplace_back(name, w::writeRoutingMap(d).bytes);
    };

    for (std::uint32_t version = 27; version <= 31; ++version) {
        w::RoutingMapDescription d = testing::smallRoadNetworkMap();
        d.network->graph.version = version;
        add("network_v" + std::to_string(version), d);
    }
    w::RoutingMapDescription plain = testing::smallRoadNetworkMap();
    plain.withSectionTable = false;
    plain.furtherTexts.push_back({1033, {u"Main St", u"River Rd"}});
    add("no_section_table_two_languages", plain);

    w::RoutingMapDescription orphan = testing::smallRoadNetworkMap();
    orphan.withDirectory = false;
    add("no_directory", orphan);
    w::RoutingMapDescription foreign = testing::smallRoadNetworkMap();
    foreign.header.language = 1031;
    add("no_language_to_show", foreign);
    for (std::uint32_t version : {24u, 32u}) {
        w::RoutingMapDescription d = testing::smallRoutingMap();
        d.graph.version = version;
        add("graph_v" + std::to_string(version), d);
    }
    const w::WrittenRoutingMap written = w::writeRoutingMap(testing::smallRoadNetworkMap());
    Bytes before = written.bytes;
    testing::putU32(before, written.sectionTable + 2 * 8, written.sectionTable + 4);
    seeds.emplace_back("section_before_the_file", before);
    return seeds;
}

TEST(RoutingVectorMap, FuzzSeedCorpusIsTheWritersMaps) {
    testing::expectCommittedFuzzSeeds(__FILE__, "routingmap_fuzz", routingMapFuzzSeeds());
}

}  // namespace
}  // namespace map
