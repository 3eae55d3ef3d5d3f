// The roadgraph_fuzz corpus, made by the map file writer: every version with
// the tables its second stage loads, both class entry layouts, and broken
// headers and tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/Stream.h"
#include "map/MapExceptions.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/GraphFuzzInput.h"
#include "mapwriter/RoadGraphWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// The fuzz input carries the header offset in front of the section bytes; the test below takes it
// back with graphHeaderOffset and skips kGraphFuzzPrefix bytes to reach the section.
Bytes seedInput(const w::RoadGraphDescription& d) {
    const w::WrittenRoadGraph written = w::writeRoadGraph(d);
    return testing::graphFuzzInput(written.headerOffset, written.bytes);
}

// Fills the optional tables with small values that load, so that a seed made from it by changing
// one field fails for that field alone. Callers change the returned copy.
w::RoadGraphDescription seedGraph(std::uint32_t version) {
    w::RoadGraphDescription d;
    d.version = version;
    d.viaTables = true;
    w::RoadClassRecord road;
    road.category = 22;
    road.restrictions = 3;
    d.classes = {road, {}};
    d.dictionary.tables = {{1, 2, {0, 1}, {}}, {2, 1, {3, 4}, {}}};
    d.dictionary.slotValues = {1, 2};
    d.borderNodes = {1, 2};
    d.profileCount = 2;
    d.profileKeys = {{0xC0DE, 1}};
    d.nodeLinks = w::NodeLinkRecord{4, 8, 16, 3};
    d.restrictionKinds = std::vector<std::uint32_t>{0, 7};
    d.junctions = true;
    d.classMaskCount = 2;
    d.classMasks = {0x3, 0x5};
    d.classMaskWidth = 1;
    d.classMaskValues = {1, 2};
    d.conditions = std::vector<w::TimeRuleRecord>{{{1, 1, 6, 0}, {12, 31, 22, 0}, 0x7F, false, false, true}};
    // The two entries differ in every field, and the groups below hold one and two of them, so a
    // reader that mixes up fields or group lengths gets different results.
    w::ClassEntryRecord a{2, 1, 4, 5, 0x10, true, 2};
    w::ClassEntryRecord b{13, 0, 6, 0, 0x01, false, 0};
    // Class entries are coded with the via tables, which version 25 lacks.
    if (version >= 26) d.classEntryGroups = std::vector<std::vector<w::ClassEntryRecord>>{{a}, {b, a}};
    return d;
}

// The names carry meaning: the test takes a leading v as the mark of a seed that must load. A new
// broken seed needs another first letter, or an exception like the one for version32.
testing::FuzzSeeds roadGraphFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, const w::RoadGraphDescription& d) {
        seeds.emplace_back(name, seedInput(d));
    };
    // Versions 28 and 30 are left out here: 30 follows with the newer entry layout, and 28 serves
    // as the base of nodes_2_26.
    for (std::uint32_t version : {25u, 26u, 27u, 29u, 31u})
        add("v" + std::to_string(version), seedGraph(version));
    w::RoadGraphDescription newer = seedGraph(30);
    newer.newerClassEntryLayout = true;
    newer.laneIndex = w::LaneIndexRecord{0xFFFFFFFCu, {1, 2, 3}};
    newer.profileBlock2 = std::vector<w::RoutingProfileRecord>(2);
    newer.descriptorLevel = 2;
    newer.profileBlock3 = std::vector<w::RoutingProfileRecord>(1);
    add("v30_newer_layout", newer);
    // Described exactly like v31 except for the version number, which the reader has to refuse.
    w::RoadGraphDescription version32 = seedGraph(31);
    version32.version = 32;
    add("version32", version32);
    w::RoadGraphDescription nodes = seedGraph(28);
    nodes.nodeCount = 1u << 26;
    add("nodes_2_26", nodes);
    w::RoadGraphDescription profiles = seedGraph(27);
    profiles.profileBlock1 = std::vector<w::RoutingProfileRecord>(33);
    add("profiles_33", profiles);
    w::RoadGraphDescription kinds = seedGraph(29);
    kinds.restrictionKinds = std::vector<std::uint32_t>{3, 16};
    add("restriction_kind_16", kinds);
    return seeds;
}

TEST(RoadGraphData, FuzzSeedCorpusIsTheWritersSections) {
    const testing::FuzzSeeds seeds = roadGraphFuzzSeeds();
    testing::expectCommittedFuzzSeeds(__FILE__, "roadgraph_fuzz", seeds);
    // The sound seeds reach the end of the second stage, the broken ones
    // fail where they are broken.
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const std::uint32_t offset = testing::graphHeaderOffset(bytes.data());
        // The source starts behind the prefix, so offset counts from the first section byte.
        testing::BorrowedSource source(bytes.data() + testing::kGraphFuzzPrefix,
                                       bytes.size() - testing::kGraphFuzzPrefix);
        std::unique_ptr<os::InputStream> header(source.openStream(offset, 0));
        const bool sound = name[0] == 'v' && name != "version32";
        try {
            // Either call may throw for a broken seed; the expectations after them run only when
            // both stages succeed. An exception of another type is not caught here and fails the
            // test.
            RoadGraphData graph(*header, source, offset, false);
            graph.ensureTables(source);
            EXPECT_TRUE(sound);
            // seedGraph sets entry groups from version 26 on, so v25 is the one sound seed without
            // class entries.
            EXPECT_EQ(graph.classEntries().empty(), name == "v25");
        } catch (const MapFormatException&) {
            EXPECT_FALSE(sound);
        }
    }
}

}  // namespace
}  // namespace map
