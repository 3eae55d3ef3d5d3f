// The routingqueries_fuzz corpus, made by the map file writer: each seed is
// a reference and a limit followed by a map.  The small road network in
// graph versions 27 to 31; object points of the first routing layout and
// node chains of the second, the reference on the first object; street
// references of a map with traffic locations, inline and shared node lists,
// the reference on the first entry; and a road chain read from the start of
// the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/RoadObjectWriter.h"
#include "mapwriter/RoutingMapWriter.h"
#include "mapwriter/StreetReferenceWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

Bytes seed(std::uint32_t reference, std::uint32_t limit, const Bytes& map) {
    Bytes out;
    for (std::uint32_t word : {reference, limit}) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    out.insert(out.end(), map.begin(), map.end());
    return out;
}

testing::FuzzSeeds routingQueriesFuzzSeeds() {
    testing::FuzzSeeds seeds;
    for (std::uint32_t version = 27; version <= 31; ++version) {
        w::RoutingMapDescription d = testing::smallRoadNetworkMap();
        d.network->graph.version = version;
        // Three ids of 2 bits from the file's first byte.
        seeds.emplace_back("network_v" + std::to_string(version),
                           seed(0, 3u | 2u << 16, w::writeRoutingMap(d).bytes));
    }

    w::RoutingMapDescription polylines = testing::smallRoadNetworkMap();
    const w::WrittenObjects points = w::writeObjectPolylines(3, 24, {{{10, 20}, {30, 5}}, {}}, 5);
    polylines.header.crossingCountWidth = 0xF3;
    polylines.sections[2].bytes = points.bytes;
    const w::WrittenRoutingMap withPoints = w::writeRoutingMap(polylines);
    seeds.emplace_back("object_points",
                       seed(withPoints.sectionPositions[2] * 8 + points.bitOffsets[0], 0, withPoints.bytes));

    w::RoutingMapDescription chains = testing::smallRoadNetworkMap();
    chains.header.version = 22;
    const w::WrittenObjects nodes = w::writeObjectNodeChains(3, {{2, 3, 0}, {1}}, 3);
    chains.sections[2].bytes = nodes.bytes;
    const w::WrittenRoutingMap withChains = w::writeRoutingMap(chains);
    seeds.emplace_back("object_node_chains",
                       seed(withChains.sectionPositions[2] * 8 + nodes.bitOffsets[0], 0, withChains.bytes));

    w::RoutingMapDescription streets = testing::smallRoadNetworkMap();
    streets.header.version = 22;
    w::StreetReferenceData data;
    data.nodeIdBits = 3;
    data.sharedLists = {{2, 3}};
    w::StreetReferenceItem single;
    single.node = 1;
    w::StreetReferenceItem inlined;
    inlined.node = 0;
    inlined.list = w::StreetNodeList::Inline;
    inlined.nodes = {1, 2};
    w::StreetReferenceItem shared;
    shared.node = 3;
    shared.list = w::StreetNodeList::Shared;
    data.entries = {{{3, 9}, {single, inlined, shared}}};
    const w::WrittenStreetReferences references = w::writeStreetReferences(data);
    streets.sections[3].bytes = references.bytes;
    streets.afterDirectory = w::writeStreetRecordHeader(w::streetRecordHeaderFor(data));
    streets.directory[4] = 32;
    const w::WrittenRoutingMap withStreets = w::writeRoutingMap(streets);
    seeds.emplace_back("street_references", seed(withStreets.sectionPositions[3] + references.entries.at(0),
                                                 500, withStreets.bytes));
    return seeds;
}

TEST(RoutingVectorMap, QueriesFuzzSeedCorpusIsTheWritersMaps) {
    testing::expectCommittedFuzzSeeds(__FILE__, "routingqueries_fuzz", routingQueriesFuzzSeeds());
}

}  // namespace
}  // namespace map
